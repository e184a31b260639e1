// The edge detector's border check on crafted upright documents of a
// 600 x 500 page at 300 dpi (0.8 mm: 9 pixels, 3 mm: 35): which sides take
// part, which ends are near the border, the span and the three sample
// lines, the dark test against the backing level, and the move.
#include "McdEdgeBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using mcdtest::BoxPage;
using mcdtest::EdgeBench;
using mcdtest::kRegion;
using mcdtest::PagePoints;

namespace {

constexpr int32_t kWidth = 600, kHeight = 500;

std::vector<uint8_t> Flat(int grey)
{
    return std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight, static_cast<uint8_t>(grey));
}

// A document 10 pixels below the top of the page whose right side is
// bounded by x = 400 (pt2_x[0]) and x = 390 (pt_x[2]): its sample columns
// are 395, 392 and 397 over rows 50 to 280. The left side is bounded by
// x = 100 (pt2_x[2]) and 110 (pt_x[0]), over the same rows.
const PagePoints kNearTop = {
    {{110, 10}, {400, 10}, {420, 30}, {420, 300}, {390, 320}, {100, 320}, {80, 300}, {80, 30}}};
// The box through them.
constexpr double kNearTopBox[4] = {10, 420, 320, 80};

struct Check {
    EdgeBench bench{20, 20};

    // Ratio 2; the fitted intercepts, scaled, equal the current ones, but
    // the right side's, which lies `rightMoved` pixels inside.
    MCDEdgeState State(std::vector<uint8_t> page, const PagePoints& points, const double box[4],
                       double rightMoved, uint8_t background = 0)
    {
        bench.UsePage(std::move(page), kWidth, kHeight, 300, 2.0);
        MCDEdgeState s = bench.Begin();
        s.call.background_in = background;
        mcdtest::SetPoints(s, points);
        for (int k = 0; k < 4; ++k) {
            s.slope[k] = k % 2 == 0 ? 0.0 : kMcdVerticalSlope;
            s.intercept[k] = box[k];
            s.fitted_intercept[k] = box[k] / 2.0;
        }
        s.fitted_intercept[1] = (box[1] - rightMoved) / 2.0;
        return s;
    }
};

// The right side pulled in to x = 390 (its points and pt2_x[0]).
void ExpectRightMoved(const MCDEdgeState& s, bool moved)
{
    const int32_t x = moved ? 390 : 420;
    EXPECT_EQ(s.intercept[1], moved ? 390.0 : 420.0);
    EXPECT_EQ(s.pt_x[1], x);
    EXPECT_EQ(s.pt2_x[1], x);
    EXPECT_EQ(s.pt2_x[0], moved ? 390 : 400);
    EXPECT_EQ(s.pt_x[2], 390);
}

}  // namespace

TEST(McdBorderCheck, ABoxNearTheTopIsPulledInOnADarkPage)
{
    // Through the second phase: every error above 50 gives the box, then the
    // check. The right and left sides moved 30 and 28 pixels since the fit
    // (fitted 130 and 36, ratio 3); the top and bottom moved 10 and 20 but
    // neither of their ends is near a border.
    struct Case {
        int grey;
        bool moved;
    };
    for (const Case& c : {Case{10, true}, Case{200, false}}) {
        SCOPED_TRACE(c.grey);
        EdgeBench bench(20, 20);
        bench.UsePage(Flat(c.grey), kWidth, kHeight, 300, 3.0);
        MCDEdgeState s = bench.Begin();
        mcdtest::SetPoints(s, kNearTop);
        const double fitted[4] = {0.0, 130.0, 100.0, 36.0};
        for (int k = 0; k < 4; ++k) {
            s.theta[k] = 0.05;
            s.error[k] = 60.0;
            s.intercept[k] = fitted[k];
        }
        EXPECT_EQ(mcdEdgeSecondPhase(s), 0.0);
        EXPECT_EQ(s.flag_use_lines, 0);
        EXPECT_EQ(bench.theta[kRegion], 0.0);

        // The right side moves to the smaller of pt2_x[0] and pt_x[2], the
        // left to the larger of pt2_x[2] and pt_x[0].
        const PagePoints moved = {{{110, 10},
                                   {390, 10},
                                   {390, 30},
                                   {390, 300},
                                   {390, 320},
                                   {110, 320},
                                   {110, 300},
                                   {110, 30}}};
        const PagePoints& expected = c.moved ? moved : kNearTop;
        const double intercepts[4] = {10, c.moved ? 390.0 : 420.0, 320, c.moved ? 110.0 : 80.0};
        const PagePoints points = mcdtest::GetPoints(s);
        for (int p = 0; p < kMcdEdgePoints; ++p) {
            EXPECT_EQ(points[p].x, expected[p].x) << "point " << p;
            EXPECT_EQ(points[p].y, expected[p].y) << "point " << p;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s.intercept[k], intercepts[k]) << "side " << k;
    }
}

TEST(McdBorderCheck, TheDarkTestFollowsTheBackingLevel)
{
    // Only the right side takes part (moved 30). Its sample columns: 395,
    // the middle, 392 and 397, the quarters.
    struct Case {
        const char* name;
        int grey;
        int brightColumn;  // 0: none
        uint8_t background;
        bool moved;
    };
    const Case cases[] = {
        {"means of 29, no backing level", 29, 0, 0, true},
        {"means of 30, no backing level", 30, 0, 0, false},
        {"means of 69, backing 50", 69, 0, 50, true},
        {"means of 70, backing 50", 70, 0, 50, false},
        {"a bright third quarter, no backing level", 10, 397, 0, false},
        {"a bright third quarter, backing 50", 10, 397, 50, true},
        {"a bright middle, backing 50", 10, 395, 50, false},
        {"a bright first quarter, backing 50", 10, 392, 50, false},
        {"backing 199", 10, 0, 199, true},
        {"backing 200", 10, 0, 200, false},
        {"backing 255", 10, 0, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> page = Flat(c.grey);
        if (c.brightColumn > 0)
            for (int32_t y = 0; y < kHeight; ++y)
                page[static_cast<size_t>(y) * kWidth + c.brightColumn] = 255;
        Check check;
        MCDEdgeState s = check.State(page, kNearTop, kNearTopBox, 30.0, c.background);
        mcdBorderCheck(s);
        ExpectRightMoved(s, c.moved);
        EXPECT_EQ(s.intercept[3], 80.0);  // the left side never takes part
    }
}

TEST(McdBorderCheck, OnlyAMovedSideWithAnEndNearTheBorderIsChecked)
{
    struct Case {
        const char* name;
        double moved;           // how far the fit lay inside the box
        int32_t topY, bottomY;  // pt2_y[0] and pt_y[2]
        bool pulled;
    };
    const Case cases[] = {
        {"moved 10", 10.0, 10, 320, true},
        {"moved 9.9: within 0.8 mm", 9.9, 10, 320, false},
        {"moved -9, outwards", -9.0, 10, 320, false},
        {"moved -10, outwards", -10.0, 10, 320, true},
        {"top end at 34", 30.0, 34, 320, true},
        {"top end at 35", 30.0, 35, 320, false},
        {"bottom end at 466", 30.0, 100, 466, true},
        {"bottom end at 465", 30.0, 100, 465, false},
        // Rows 50 ... 49 and 50 ... 50: nothing sampled. 50 ... 51: one row.
        {"an empty span", 30.0, 10, 89, false},
        {"a span of no rows", 30.0, 10, 90, false},
        {"a span of one row", 30.0, 10, 91, true},
        // Rows -60 ... 560, clamped to 0 ... 499 (499 left out).
        {"a span past the page", 30.0, -100, 600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePoints points = kNearTop;
        points[kMcdPt2_0].y = c.topY;
        points[kMcdPt2].y = c.bottomY;
        Check check;
        MCDEdgeState s = check.State(Flat(10), points, kNearTopBox, c.moved);
        mcdBorderCheck(s);
        ExpectRightMoved(s, c.pulled);
    }
}

TEST(McdBorderCheck, TopAndBottomOfADocumentAtTheLeftBorder)
{
    // The document's page runs from y = 120 to 300; the fitted top and
    // bottom lay at 100 and 330, 20 and 30 outside. The gaps are sampled
    // along columns 60 ... 279: rows 115, 112 and 117 above, 305, 302 and
    // 307 below. A page whose document reaches up to row 100 keeps the top.
    const PagePoints points = {{{40, 100},
                                {300, 100},
                                {320, 120},
                                {320, 300},
                                {300, 320},
                                {40, 330},
                                {20, 310},
                                {20, 110}}};
    const double box[4] = {100, 320, 330, 20};
    struct Case {
        const char* name;
        int32_t documentTop;
        bool topPulled;
    };
    for (const Case& c : {Case{"gap above", 120, true}, Case{"no gap above", 100, false}}) {
        SCOPED_TRACE(c.name);
        Check check;
        MCDEdgeState s = check.State(BoxPage(kWidth, kHeight, 10, 200, 40, c.documentTop, 300, 300),
                                     points, box, 0.0);
        s.fitted_intercept[0] = 80.0 / 2.0;
        s.fitted_intercept[2] = 300.0 / 2.0;
        mcdBorderCheck(s);
        // Bottom: the smaller of pt2_y[1] and pt_y[3].
        EXPECT_EQ(s.intercept[2], 300.0);
        EXPECT_EQ(s.pt_y[3], 300);
        EXPECT_EQ(s.pt_y[2], 300);
        EXPECT_EQ(s.pt2_y[2], 300);
        EXPECT_EQ(s.pt2_y[1], 300);
        // Top: the larger of pt2_y[3] and pt_y[1].
        const int32_t top = c.topPulled ? 120 : 100;
        EXPECT_EQ(s.intercept[0], c.topPulled ? 120.0 : 100.0);
        EXPECT_EQ(s.pt_y[0], top);
        EXPECT_EQ(s.pt2_y[0], top);
        EXPECT_EQ(s.pt2_y[3], c.topPulled ? 120 : 110);
        EXPECT_EQ(s.pt_y[1], 120);
    }
}

TEST(McdBorderCheck, TheRightSideIsCheckedBeforeTheTop)
{
    // A document in the top-right corner. The right side (moved 50, its top
    // end at y = 20) is pulled in from x = 590 to 540 first; then the top
    // (moved 20) no longer has an end near a border: pt_x[1] = 540 is not
    // beyond 565. Checked first, the top would have moved down to y = 40.
    const PagePoints points = {{{300, 20},
                                {540, 20},
                                {590, 40},
                                {590, 200},
                                {540, 220},
                                {300, 220},
                                {280, 200},
                                {280, 40}}};
    const double box[4] = {20, 590, 220, 280};
    Check check;
    MCDEdgeState s = check.State(Flat(10), points, box, 50.0);
    s.fitted_intercept[0] = 0.0;
    mcdBorderCheck(s);
    EXPECT_EQ(s.intercept[1], 540.0);
    EXPECT_EQ(s.pt_x[1], 540);
    EXPECT_EQ(s.pt2_x[1], 540);
    EXPECT_EQ(s.intercept[0], 20.0);
    EXPECT_EQ(s.pt_y[0], 20);
    EXPECT_EQ(s.pt2_y[0], 20);
}
