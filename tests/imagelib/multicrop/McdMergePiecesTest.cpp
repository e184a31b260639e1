// Joining pieces of one document, on crafted records of an A4 page at 300
// dpi. The thresholds there: frames agree within trunc(300 x 3 / 25.4) + 1
// = 36; with 12.7 mm between documents the gap limit is trunc(300 x 11.6 /
// 25.4) = 137, with 5 mm trunc(300 x 3.9 / 25.4) = 46. The cut-card
// windows (truncated): 2 mm 23, 8 mm 94, 9.5 mm 112, 15.5 mm 183, 33.5 mm
// 395, 39.5 mm 466, 82 mm 968, 88 mm 1039; the photo windows (exact):
// 46 mm 543.3, 65 mm 767.7, 78 mm 921.3, 102 mm 1204.7.
#include "McdRegionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace mcdtest;

namespace {

const McdPage kA4{300, 300, 2480, 3508};

// Two pieces one above the other: width w, heights h1 and h2, gap g.
std::vector<RegionRow> Column(int32_t w, int32_t h1, int32_t g, int32_t h2, double t1 = 0.0,
                              double t2 = 0.0)
{
    const int32_t x = 300, y = 400;
    return {Frame(x, y, x + w, y + h1, t1), Frame(x, y + h1 + g, x + w, y + h1 + g + h2, t2)};
}
// The same side by side: heights w, widths h1 and h2.
std::vector<RegionRow> Row(int32_t w, int32_t h1, int32_t g, int32_t h2)
{
    const int32_t x = 300, y = 400;
    return {Frame(x, y, x + h1, y + w), Frame(x + h1 + g, y, x + h1 + g + h2, y + w)};
}

// The same pieces listed the other way round.
std::vector<RegionRow> Lower(std::vector<RegionRow> rows)
{
    std::swap(rows[0], rows[1]);
    return rows;
}

int32_t Merged(std::vector<RegionRow> rows, double distMm, bool loose = false)
{
    RegionTable t(rows);
    mcdMergePieces(t.view, kA4, distMm, loose);
    return t.Count();
}

// A point turned by a, as a join turns the points of the frame it drops.
void TurnPoint(int32_t& x, int32_t& y, double a)
{
    const double nx = x * std::cos(a) + y * std::sin(a), ny = y * std::cos(a) - x * std::sin(a);
    x = static_cast<int32_t>(nx);
    y = static_cast<int32_t>(ny);
}
RegionRow Turned(RegionRow r, double a)
{
    TurnPoint(r.str_x, r.str_y, a);
    TurnPoint(r.end_x, r.end_y, a);
    TurnPoint(r.min_x, r.min_y, a);
    TurnPoint(r.max_x, r.max_y, a);
    return r;
}
RegionRow Union(const RegionRow& a, const RegionRow& b, double theta)
{
    RegionRow u;
    u.str_x = std::min(a.str_x, b.str_x);
    u.str_y = std::min(a.str_y, b.str_y);
    u.min_x = std::min(a.min_x, b.min_x);
    u.min_y = std::min(a.min_y, b.min_y);
    u.end_x = std::max(a.end_x, b.end_x);
    u.end_y = std::max(a.end_y, b.end_y);
    u.max_x = std::max(a.max_x, b.max_x);
    u.max_y = std::max(a.max_y, b.max_y);
    u.theta = theta;
    return u;
}

void ExpectRow(const RegionRow& got, const RegionRow& want)
{
    EXPECT_EQ(FrameOf(got), FrameOf(want));
    EXPECT_EQ(BoxOf(got), BoxOf(want));
    EXPECT_EQ(got.theta, want.theta);
}

}  // namespace

TEST(McdMergePieces, NormalModeTests)
{
    struct Case {
        const char* what;
        std::vector<RegionRow> pieces;
        double distMm;
        int32_t left;
    };
    const Case cases[] = {
        // The gap test: below the limit, and at it (the shapes fail the
        // other tests: 500 wide is no card and no photo).
        {"column gap 136", Column(500, 300, 136, 300), 12.7, 1},
        {"column gap 137", Column(500, 300, 137, 300), 12.7, 2},
        {"row gap 136", Row(500, 300, 136, 300), 12.7, 1},
        {"row gap 137", Row(500, 300, 137, 300), 12.7, 2},
        {"distance 0 switches joining off", Column(500, 300, 10, 300), 0.0, 2},
        {"distance 0.5: the gap limit is trunc(300 x 0.5 / 25.4) = 5", Column(500, 300, 4, 300),
         0.5, 1},
        {"distance 0.5, gap 5", Column(500, 300, 5, 300), 0.5, 2},
        // Distances beyond the int32 pixels: the limit is held there, and
        // one that is not a number joins nothing by distance.
        {"distance 1e9 mm", Column(500, 300, 2000, 300), 1e9, 1},
        {"distance -1e9 mm", Column(500, 300, 10, 300), -1e9, 2},
        {"distance NaN", Column(500, 300, 10, 300), std::nan(""), 2},
        {"distance NaN, cut card", Column(1003, 59, 141, 425), std::nan(""), 1},
        // A card cut in two: 85 mm wide, 5 and 36 mm high, 12 mm apart
        // (1003; 59, 425; 141). The gap test fails; the cut-card test holds
        // (and so does the lying-photo test: 53 by 85 mm).
        {"cut card", Column(1003, 59, 141, 425), 12.7, 1},
        {"cut card, thick piece first", Column(1003, 425, 141, 59), 12.7, 1},
        {"cut card side by side", Row(1003, 59, 141, 425), 12.7, 1},
        {"cut card, lower piece listed first", Lower(Column(1003, 59, 141, 425)), 12.7, 1},
        {"cut card side by side, right piece first", Lower(Row(1003, 59, 141, 425)), 12.7, 1},
        // With 5 mm and the whole below 46 mm only the cut-card test holds.
        {"cut card alone", Column(1003, 25, 114, 397), 5.0, 1},
        {"cut card alone, thick piece first", Column(1003, 397, 114, 25), 5.0, 1},
        {"cut card alone, 76 mm wide", Column(900, 25, 114, 397), 5.0, 2},
        {"cut card alone, gap 112", Column(1003, 25, 112, 397), 5.0, 2},
        {"cut card alone, thick piece 395", Column(1003, 25, 114, 395), 5.0, 2},
        // A standing photo: 600 wide, 1000 high, ratio 1.67.
        {"photo standing", Column(600, 400, 200, 400), 5.0, 1},
        {"photo standing, ratio 1.79", Column(560, 400, 200, 400), 5.0, 2},
        {"photo standing, 1210 high", Column(700, 500, 210, 500), 5.0, 2},
        {"zero-width pieces: no ratio", Column(0, 400, 200, 400), 5.0, 2},
        // A lying photo: 1000 wide, 600 high.
        {"photo lying", Column(1000, 200, 200, 200), 5.0, 1},
        {"photo lying, 800 high", Column(1000, 300, 200, 300), 5.0, 2},
        {"photo lying side by side", Row(1000, 200, 200, 200), 5.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Merged(c.pieces, c.distMm), c.left) << c.what;
}

TEST(McdMergePieces, AlignmentAndAngle)
{
    struct Case {
        const char* what;
        std::vector<RegionRow> pieces;
        int32_t left;
    };
    std::vector<RegionRow> shifted36 = Column(500, 300, 100, 300);
    shifted36[1].str_x += 36;
    shifted36[1].end_x += 36;
    std::vector<RegionRow> shifted37 = Column(500, 300, 100, 300);
    shifted37[1].str_x += 37;
    std::vector<RegionRow> rowShifted37 = Row(500, 300, 100, 300);
    rowShifted37[1].end_y -= 37;
    const Case cases[] = {
        {"frames 36 apart", shifted36, 1},
        {"left sides 37 apart", shifted37, 2},
        {"bottoms 37 apart", rowShifted37, 2},
        {"angles 0.0199 apart", Column(500, 300, 100, 300, 0.0, 0.0199), 1},
        {"angles 0.02 apart", Column(500, 300, 100, 300, 0.0, 0.02), 2},
        {"angles 0.025 apart", Column(500, 300, 100, 300, 0.1, 0.075), 2},
        {"cut card at angles 0.02 apart", Column(1003, 59, 141, 425, 0.05, 0.03), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Merged(c.pieces, 12.7), c.left) << c.what;
}

TEST(McdMergePieces, TheFrameKept)
{
    // Normal mode: j's frame when j's angle is not 0, the other points
    // turned into it; else k's, j's points turned and k's angle taken.
    {
        const std::vector<RegionRow> in = Column(500, 300, 100, 300, 0.01, 0.015);
        RegionTable t(in);
        mcdMergePieces(t.view, kA4, 12.7, false);
        ASSERT_EQ(t.Count(), 1);
        ExpectRow(t.Row(0), Union(in[0], Turned(in[1], 0.01 - 0.015), 0.01));
    }
    {
        const std::vector<RegionRow> in = Column(500, 300, 100, 300, 0.0, 0.012);
        RegionTable t(in);
        mcdMergePieces(t.view, kA4, 12.7, false);
        ASSERT_EQ(t.Count(), 1);
        ExpectRow(t.Row(0), Union(Turned(in[0], 0.012), in[1], 0.012));
    }
    // Loose mode joins any pair in line whatever the gap and at angles up
    // to 45 apart; the larger region keeps its frame.
    for (bool firstLarger : {false, true}) {
        std::vector<RegionRow> in = {Frame(100, 100, 600, 400, 0.0),
                                     Frame(1500, 2500, 2300, 3300, 0.3)};
        if (firstLarger)
            in[0] = Frame(100, 100, 1100, 1400, 0.0);
        RegionTable t(in);
        mcdMergePieces(t.view, kA4, 12.7, true);
        ASSERT_EQ(t.Count(), 1);
        if (firstLarger)
            ExpectRow(t.Row(0), Union(in[0], Turned(in[1], -0.3), 0.0));
        else
            ExpectRow(t.Row(0), Union(Turned(in[0], 0.3), in[1], 0.3));
    }
    // Loose mode still needs the pair in line one way or the other.
    EXPECT_EQ(Merged({Frame(100, 100, 600, 400), Frame(1500, 2500, 2300, 3300, 50.0)}, 12.7, true),
              2);
}

TEST(McdMergePieces, PassesRepeatUntilNothingJoins)
{
    // Three pieces in a column, listed top, bottom, middle: top and bottom
    // lie too far apart, so the first pass joins top and middle and the
    // second joins the bottom to them.
    const std::vector<RegionRow> in = {Frame(300, 400, 800, 700), Frame(300, 1500, 800, 1800),
                                       Frame(300, 800, 800, 1400)};
    RegionTable t(in);
    mcdMergePieces(t.view, kA4, 12.7, false);
    ASSERT_EQ(t.Count(), 1);
    EXPECT_EQ(FrameOf(t.Row(0)), (std::vector<int32_t>{300, 400, 800, 1800}));

    // A third region apart from the pair keeps its place after the join.
    std::vector<RegionRow> three = Column(500, 300, 100, 300);
    three.insert(three.begin() + 1, Frame(1500, 2500, 2000, 3000, 0.2));
    RegionTable u(three);
    mcdMergePieces(u.view, kA4, 12.7, false);
    ASSERT_EQ(u.Count(), 2);
    EXPECT_EQ(FrameOf(u.Row(0)), (std::vector<int32_t>{300, 400, 800, 1100}));
    EXPECT_EQ(FrameOf(u.Row(1)), (std::vector<int32_t>{1500, 2500, 2000, 3000}));
    EXPECT_EQ(u.theta[1], 0.2);
}

TEST(McdMergePieces, AfterAJoinTheRegionBeforeIsPairedOn)
{
    // A, B, C, D: C joins A (gap 100). The pass then pairs index 1 (B) with
    // nothing more and goes on at index 2, now D, from A: D joins A + C
    // (gap 100). B lies 60 off A across, so it joins neither A + C + D nor
    // (D being taken) anything else. Pairing B with D first would give
    // A + C and B + D instead.
    const std::vector<RegionRow> in = {Frame(300, 0, 800, 300), Frame(360, 1000, 860, 1300),
                                       Frame(300, 400, 800, 700), Frame(330, 800, 830, 900)};
    RegionTable t(in);
    mcdMergePieces(t.view, kA4, 12.7, false);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(FrameOf(t.Row(0)), (std::vector<int32_t>{300, 0, 830, 900}));
    EXPECT_EQ(FrameOf(t.Row(1)), (std::vector<int32_t>{360, 1000, 860, 1300}));
}
