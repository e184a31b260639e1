// The edge detector's third phase: corners from the side lines, their check
// and the fallback to the page box, the box pulled in to the document's
// edges, the provisional bounds in the document's frame and their rounding,
// kept by the final search on a dark document; the log lines of the phase
// and of the outputs; and a region whose box scales past the page.
#include "DebugFixture.h"
#include "McdEdgeBench.h"

#include "multicrop/outputs/McdProducers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using mcdtest::EdgeBench;
using mcdtest::kRegion;
using mcdtest::PagePoints;

namespace {

// A 600 x 1000 page at 300 dpi (one millimetre is 11 pixels) holding a
// document of 200 on a backing of 15 over columns 150 .. 450 and rows
// 150 .. 850. The region's map box (ratio 3) lands a few pixels outside it:
// columns 147 .. 453, rows 153 .. 855.
constexpr int32_t kPageW = 600, kPageH = 1000;
constexpr int32_t kDocL = 150, kDocT = 150, kDocR = 450, kDocB = 850;

// The extreme points of that document and a box of lines through its sides
// (the right and left lines vertical).
const PagePoints kBoxPoints = {{{200, 150},
                                {400, 150},
                                {450, 400},
                                {450, 600},
                                {400, 850},
                                {200, 850},
                                {150, 600},
                                {150, 400}}};

struct CornerLines {
    double slope[4], intercept[4];
};
const CornerLines kBoxLines = {{0.0, 1000.0, 0.0, 1000.0}, {150.0, 450.0, 850.0, 150.0}};

class CornerCraft {
public:
    explicit CornerCraft(const std::vector<uint8_t>& page)
    {
        bench.UsePage(page, kPageW, kPageH, 300, 3.0);
        bench.min_x[kRegion] = 49;
        bench.max_x[kRegion] = 151;
        bench.min_y[kRegion] = 51;
        bench.max_y[kRegion] = 285;
    }
    CornerCraft() : CornerCraft(mcdtest::BoxPage(kPageW, kPageH, 15, 200, kDocL, kDocT, kDocR, kDocB)) {}

    MCDEdgeState State(const CornerLines& lines, int32_t useLines, double angle = 0.05)
    {
        MCDEdgeState s = bench.Begin();
        mcdtest::SetPoints(s, kBoxPoints);
        for (int k = 0; k < 4; ++k) {
            s.slope[k] = lines.slope[k];
            s.intercept[k] = lines.intercept[k];
        }
        s.flag_use_lines = useLines;
        bench.theta[kRegion] = angle;  // as the rebuild leaves it
        return s;
    }
    double CornerX(int k) const { return bench.point_x[4 * kRegion + k]; }
    double CornerY(int k) const { return bench.point_y[4 * kRegion + k]; }

    EdgeBench bench{20, 20};
};

}  // namespace

TEST(McdCorners, VerticalLinesGiveTheirCornersTheXOfAnExtremePoint)
{
    // Corner 0 joins the top line (y = 0.1 x + 100) and the right line. A
    // right line at least 130 steep takes pt_x[1] = 470 when its slope is
    // exactly 1000 or negative and pt2_x[0] = 480 when positive, the y of
    // the top line there; a flatter one is intersected (at x = 500 for
    // these intercepts). Corner 1 with a vertical bottom line (the right
    // one not) takes its x from pt_x[1] or pt2_x[0] too, its y from the
    // right line.
    struct Case {
        const char* name;
        int corner;
        double rightSlope, rightIntercept, bottomSlope;
        double x, y;
    };
    const double steep = 129.9;
    const Case cases[] = {
        {"right 1000", 0, 1000.0, 0.0, 0.0, 470, 0.1 * 470 + 100},
        {"right -200", 0, -200.0, 0.0, 0.0, 470, 0.1 * 470 + 100},
        {"right +200", 0, 200.0, 0.0, 0.0, 480, 0.1 * 480 + 100},
        {"right 130.0", 0, 130.0, 0.0, 0.0, 480, 0.1 * 480 + 100},
        {"right -130.0", 0, -130.0, 0.0, 0.0, 470, 0.1 * 470 + 100},
        {"right 129.9 intersected", 0, steep, 150 - steep * 500, 0.0, 500, 150},
        {"bottom 1000", 1, 0.2, 0.0, 1000.0, 470, 0.2 * 470},
        {"bottom -300", 1, 0.2, 0.0, -300.0, 470, 0.2 * 470},
        {"bottom +300", 1, 0.2, 0.0, 300.0, 480, 0.2 * 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CornerCraft crafted;
        MCDEdgeState s = crafted.State(kBoxLines, 1);
        mcdtest::SetPoints(s, {{{200, 100},
                                {480, 100},
                                {470, 300},
                                {460, 900},
                                {400, 950},
                                {200, 950},
                                {150, 600},
                                {150, 400}}});
        s.slope[0] = 0.1;
        s.intercept[0] = 100.0;
        s.slope[1] = c.rightSlope;
        s.intercept[1] = c.rightIntercept;
        s.slope[2] = c.bottomSlope;
        s.intercept[2] = 900.0;
        mcdIntersectCorners(s);
        EXPECT_NEAR(crafted.CornerX(c.corner), c.x, 1e-9);
        EXPECT_NEAR(crafted.CornerY(c.corner), c.y, 1e-9);
    }
}

TEST(McdCorners, UnusableCornersFallBackToTheTightenedBox)
{
    // CornerLines y = 100, y = x + b1, y = 900, y = -x + 500: corner 0 lies at
    // x = -(b1 - 100), the others at x = -200 (for b1 = 1100), -400, 400.
    struct Case {
        const char* name;
        CornerLines lines;
        int32_t useLines;
        bool fallback;
    };
    const Case cases[] = {
        {"corner at -1000.0", {{0.0, 1.0, 0.0, -1.0}, {100.0, 1100.0, 900.0, 500.0}}, 1, false},
        {"corner at -1000.5", {{0.0, 1.0, 0.0, -1.0}, {100.0, 1100.5, 900.0, 500.0}}, 1, true},
        // Two identical lines meet at 0 / 0.
        {"top and right the same line",
         {{0.5, 0.5, 0.0, -1.0}, {100.0, 100.0, 900.0, 500.0}},
         1,
         true},
        {"lines not to be used", kBoxLines, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CornerCraft crafted;
        MCDEdgeState s = crafted.State(c.lines, c.useLines, 0.05);
        mcdEdgeThirdPhase(s, 0.05);
        EdgeBench& b = crafted.bench;
        if (!c.fallback) {
            EXPECT_DOUBLE_EQ(crafted.CornerX(0), -1000.0);
            EXPECT_DOUBLE_EQ(crafted.CornerY(0), 100.0);
            EXPECT_DOUBLE_EQ(b.theta[kRegion], -0.05);
            continue;
        }
        // The box found on the page is the document's; the angle is 0 and
        // stays 0 when negated.
        EXPECT_EQ(b.min_x[kRegion], kDocL);
        EXPECT_EQ(b.max_x[kRegion], kDocR);
        EXPECT_EQ(b.min_y[kRegion], kDocT);
        EXPECT_EQ(b.max_y[kRegion], kDocB);
        EXPECT_EQ(b.theta[kRegion], 0.0);
        const double x[4] = {kDocR, kDocR, kDocL, kDocL}, y[4] = {kDocT, kDocB, kDocB, kDocT};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(crafted.CornerX(k), x[k]) << "corner " << k;
            EXPECT_EQ(crafted.CornerY(k), y[k]) << "corner " << k;
        }
        // Upright: the frame is the box, its ends one past the last pixel.
        EXPECT_EQ(b.str_x[kRegion], kDocL);
        EXPECT_EQ(b.end_x[kRegion], kDocR + 1);
        EXPECT_EQ(b.str_y[kRegion], kDocT);
        EXPECT_EQ(b.end_y[kRegion], kDocB + 1);
        // The lines go out as they stood.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(b.slope[4 * kRegion + k], c.lines.slope[k]);
            EXPECT_EQ(b.intercept[4 * kRegion + k], c.lines.intercept[k]);
        }
    }
}

TEST(McdCorners, TheCopiesOptionSearchesTheRightBoundBetweenTheSidesPoints)
{
    // A bright tab juts out 5 pixels right of the document over rows
    // 160 .. 180, far above the right side's points (rows 400 and 600,
    // searched 3 mm = 33 rows beyond them). Every option pulls the right
    // bound to the tab; option 2 then searches again between the points and
    // finds the document's own edge. The corners stay the lines'.
    std::vector<uint8_t> page =
        mcdtest::BoxPage(kPageW, kPageH, 15, 200, kDocL, kDocT, kDocR, kDocB);
    for (int32_t y = 160; y <= 180; ++y)
        for (int32_t x = kDocR + 1; x <= kDocR + 5; ++x)
            page[static_cast<size_t>(y) * kPageW + x] = 200;
    for (int32_t option : {0, 1, 2, 3}) {
        SCOPED_TRACE(option);
        CornerCraft crafted(page);
        crafted.bench.option = option;
        MCDEdgeState s = crafted.State(kBoxLines, 1, 0.05);
        mcdEdgeThirdPhase(s, 0.05);
        const EdgeBench& b = crafted.bench;
        EXPECT_EQ(b.max_x[kRegion], option == 2 ? kDocR : kDocR + 5);
        EXPECT_EQ(b.min_x[kRegion], kDocL);
        EXPECT_EQ(b.min_y[kRegion], kDocT);
        EXPECT_EQ(b.max_y[kRegion], kDocB);
        EXPECT_EQ(crafted.CornerX(0), kDocR);
        EXPECT_EQ(crafted.CornerY(0), kDocT);
        EXPECT_DOUBLE_EQ(b.theta[kRegion], -0.05);
    }
}

TEST(McdCorners, ADarkDocumentKeepsWhatTheCornersGaveIt)
{
    // A document of 40 on the backing of 15: no position is bright enough
    // or steps far enough from its neighbour for the final search to take
    // a sample. The region keeps the angle and bounds of its corners.
    CornerCraft crafted(mcdtest::BoxPage(kPageW, kPageH, 15, 40, kDocL, kDocT, kDocR, kDocB));
    const CornerLines tilted = {{0.02, -50.0, 0.02, -50.0}, {146.0, 22950.0, 846.0, 7650.0}};
    MCDEdgeState s = crafted.State(tilted, 1, -0.02);
    mcdEdgeThirdPhase(s, -0.02);
    ASSERT_EQ(mcdEdgeSamples(s).count, 0);
    const EdgeBench before = crafted.bench;
    ASSERT_DOUBLE_EQ(before.theta[kRegion], 0.02);

    mcdFrameSearch(s);
    const EdgeBench& after = crafted.bench;
    EXPECT_EQ(after.theta, before.theta);
    EXPECT_EQ(after.str_x, before.str_x);
    EXPECT_EQ(after.str_y, before.str_y);
    EXPECT_EQ(after.end_x, before.end_x);
    EXPECT_EQ(after.end_y, before.end_y);
    EXPECT_EQ(after.min_x, before.min_x);
    EXPECT_EQ(after.min_y, before.min_y);
    EXPECT_EQ(after.max_x, before.max_x);
    EXPECT_EQ(after.max_y, before.max_y);
}

TEST(McdCorners, ExtentRule)
{
    // At 300 dpi the tolerance of the last rule is 1.3 mm, 15 pixels.
    struct Case {
        const char* name;
        double a, b, c, d;
        double low, high;
    };
    const Case cases[] = {
        {"both pairs close", 10.0, 12.0, 310.0, 311.0, 11.0, 310.5},
        {"low pair apart: its outer value", 10.0, 30.0, 310.0, 311.0, 10.0, 310.5},
        {"pairs 4.9 apart are close", 10.0, 14.9, 310.0, 311.0, 12.45, 310.5},
        {"pairs 5.1 apart are apart", 10.0, 15.1, 310.0, 311.0, 10.0, 310.5},
        // Exactly 5.0 is neither: no rule pairs them, the sorted values decide.
        {"pairs 5.0 apart are neither", 10.0, 15.0, 310.0, 311.0, 15.0, 310.0},
        {"high pair apart: its outer value", 10.0, 12.0, 300.0, 320.0, 11.0, 320.0},
        {"(a, c) and (b, d) pair up", 10.0, 310.0, 12.0, 311.0, 11.0, 310.5},
        {"(a, c) high, (b, d) low", 310.0, 10.0, 311.0, 12.0, 11.0, 310.5},
        {"(a, d) close, (b, c) apart, a below b", 10.0, 320.0, 300.0, 13.0, 11.5, 320.0},
        {"(a, d) close, (b, c) apart, a above b", 310.0, 10.0, 30.0, 313.0, 10.0, 311.5},
        {"no pairs: inner values within 15", 0.0, 14.0, 285.0, 300.0, 14.0, 285.0},
        // 15.9 apart truncates to 15, within the tolerance at both ends.
        {"no pairs: inner values 15.9 in", 0.0, 15.9, 284.1, 300.0, 15.9, 284.1},
        {"no pairs: outer values beyond 15", 0.0, 40.0, 80.0, 300.0, 0.0, 300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const McdExtent e = mcdExtentRule(c.a, c.b, c.c, c.d, 15);
        EXPECT_DOUBLE_EQ(e.low, c.low);
        EXPECT_DOUBLE_EQ(e.high, c.high);
    }
}

TEST(McdCorners, RoundingOfFrameBounds)
{
    // On a page 1000 wide.
    EXPECT_EQ(mcdRoundHigh(998.4, 1000), 999);
    EXPECT_EQ(mcdRoundHigh(998.6, 1000), 1000);
    EXPECT_EQ(mcdRoundHigh(998.5, 1000), 1000);
    EXPECT_EQ(mcdRoundHigh(999.3, 1000), 999);
    EXPECT_EQ(mcdRoundHigh(999.6, 1000), 1001);
    EXPECT_EQ(mcdRoundLow(-0.7), 0);
    EXPECT_EQ(mcdRoundLow(10.49), 10);
    EXPECT_EQ(mcdRoundLow(10.5), 11);
}

TEST(McdCorners, TurnedCornersGiveTheFrameBounds)
{
    // A 300 x 200 rectangle turned so that the frame at t = 0.1 holds it
    // upright at x' 100 .. 400, y' 50 .. 250: the chosen angle is -0.1
    // (the phase negates it). The lines are not read here: the corners are
    // placed through a rebuild whose lines meet at the turned corners.
    const double t = 0.1, c = std::cos(t), s = std::sin(t);
    const double fx[4] = {400, 400, 100, 100}, fy[4] = {50, 250, 250, 50};
    double px[4], py[4];
    for (int k = 0; k < 4; ++k) {
        px[k] = fx[k] * c - fy[k] * s;
        py[k] = fx[k] * s + fy[k] * c;
    }
    // Line k through corners k - 1 and k (top: 3 and 0).
    CornerLines lines;
    for (int k = 0; k < 4; ++k) {
        const int a = (k + 3) % 4, b = k;
        lines.slope[k] = (py[b] - py[a]) / (px[b] - px[a]);
        lines.intercept[k] = py[a] - lines.slope[k] * px[a];
    }
    CornerCraft crafted;
    MCDEdgeState st = crafted.State(lines, 1, -t);
    mcdEdgeThirdPhase(st, -t);
    const EdgeBench& b = crafted.bench;
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(crafted.CornerX(k), px[k], 1e-9);
        EXPECT_NEAR(crafted.CornerY(k), py[k], 1e-9);
    }
    EXPECT_DOUBLE_EQ(b.theta[kRegion], t);
    EXPECT_EQ(b.str_x[kRegion], 100);
    EXPECT_EQ(b.end_x[kRegion], 401);
    EXPECT_EQ(b.str_y[kRegion], 50);
    EXPECT_EQ(b.end_y[kRegion], 251);
}

class McdThirdPhaseLog : public DebugFolderTest {};

TEST_F(McdThirdPhaseLog, LogsTheAngleCornersFrameAndExit)
{
    // The box lines of the document: corners (450, 150), (450, 850),
    // (150, 850), (150, 150); at the chosen angle -0.05 the frame turns by
    // 0.05. The tightened box gives the region's bounds.
    nDebugLevel = 3;
    CornerCraft crafted;
    MCDEdgeState s = crafted.State(kBoxLines, 1, -0.05);
    s.flag_theta_is_right[1] = 1;
    mcdEdgeThirdPhase(s, -0.05);
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    mcdtest::ExpectInOrder(
        log,
        {
            "]  \n  angle(1): -0.050000 (-2.864789)\n",
            "]  \n  slope[0]: 0.000000\n  slope[1]: 1000.000000\n  slope[2]: 0.000000\n"
            "  slope[3]: 1000.000000\n",
            "]  \n  intercept[0]: 150.000000\n  intercept[1]: 450.000000\n",
            "]  \n  flag_theta_is_right[0]: 0.000000\n  flag_theta_is_right[1]: 1.000000\n",
            "]  \n  four intersection point:\n  01_(x,y) : ( 450.000000 , 150.000000 )\n"
            "  12_(x,y) : ( 450.000000 , 850.000000 )\n  23_(x,y) : ( 150.000000 , 850.000000 )\n"
            "  30_(x,y) : ( 150.000000 , 150.000000 )\n",
            "]  \n  after translation range:\n  str_x :  ",
            "\n  <=Out MCDDetectEdgePartition <MCDDetect> \n [MCDDetectEdgePartition:",
            "] Time=",
        });
}

TEST_F(McdThirdPhaseLog, ProducersLogEntryExitAndTime)
{
    struct Case {
        const char* unit;
        const char* function;
        const char* tag;
    };
    const Case cases[] = {
        {"MCDCropOnly", "MCDCropOnly", "MCDCropOnly"},
        {"MCDDeskew", "MCDDeskew", "MCDDeskew"},
        {"MCDDeskewOnly", "MCDDeskewOnly", "MCDDesOnly"},
        {"MCDChangebackground", "MCDChangeBackground", "MCDChangBack"},
    };
    const std::vector<uint8_t> page(4 * 4, 100);
    std::vector<uint8_t> out(4 * 4, 0);
    nDebugLevel = 2;
    MCDCropOnly(page.data(), 4, 4, 0, 0, 2, 2, 1, out.data(), 0, 1);
    MCDDeskew(page.data(), 4, 4, 0, 0, 2, 2, 1, 0.0, out.data(), 0, 1, 0, 0, 0, 0);
    MCDDeskewOnly(page.data(), 4, 4, 0, 0, 2, 2, 0.0, out.data(), 1, 0, 0);
    MCDChangeBackground(page.data(), 4, 4, 0, 0, 2, 2, 1, 0.0, out.data(), 0, 1);
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    std::vector<std::string> lines;
    for (const Case& c : cases) {
        const std::string unit = std::string(" [") + c.unit + ":";
        lines.push_back(std::string("\t\n =>In ") + c.function + " <" + c.tag + "> \n" + unit);
        lines.push_back(std::string("\t\n <=Out ") + c.function + " <" + c.tag + "> \n" + unit);
        lines.push_back(std::string("\t\n[") + c.unit + ":");
        lines.push_back("] Time=");
    }
    mcdtest::ExpectInOrder(log, lines);
}

// A region whose map box runs to the map's last column and row with no cut
// on any side: on a 2551 x 3301 page at 300 dpi the 100-dpi map is
// 851 x 1101 (rounded up) plus its frame, and its last column and row
// scale to 851 x 3 = 2553 and 1101 x 3 = 3303, past the page.
class McdZeroCut : public ::testing::Test {
protected:
    static constexpr int32_t kW = 2551, kH = 3301;
    EdgeBench bench{853, 1103};
};

TEST_F(McdZeroCut, ABoxPastThePageIsKeptOnIt)
{
    // A dark page: no search finds an edge, so the box stays as placed.
    bench.UsePage(std::vector<uint8_t>(static_cast<size_t>(kW) * kH, 15), kW, kH, 300, 3.0);
    bench.min_x[kRegion] = 600;
    bench.max_x[kRegion] = 851;
    bench.min_y[kRegion] = 800;
    bench.max_y[kRegion] = 1101;
    MCDEdgeState s = bench.Begin();
    mcdtest::SetPoints(s, {{{1900, 2400},
                            {2500, 2400},
                            {2550, 2500},
                            {2550, 3250},
                            {2500, 3300},
                            {1900, 3300},
                            {1800, 3250},
                            {1800, 2500}}});
    s.flag_use_lines = 0;
    mcdEdgeThirdPhase(s, 0.0);
    EXPECT_EQ(bench.max_x[kRegion], kW - 1);
    EXPECT_EQ(bench.max_y[kRegion], kH - 1);
    EXPECT_EQ(bench.min_x[kRegion], 1800);
    EXPECT_EQ(bench.min_y[kRegion], 2400);
    EXPECT_EQ(bench.end_x[kRegion], kW - 1);  // the last column: kept at size - 1
    EXPECT_EQ(bench.end_y[kRegion], kH - 1);
    // The frame search finds nothing on a dark page and leaves the region.
    mcdFrameSearch(s);
    EXPECT_EQ(bench.max_x[kRegion], kW - 1);
    EXPECT_EQ(bench.theta[kRegion], 0.0);
}

TEST_F(McdZeroCut, ADocumentInThePagesCornerIsFoundOnThePage)
{
    // The whole detector on a document filling the page's bottom-right
    // corner from (1800, 2400): its map region reaches the last column and
    // row.
    bench.UsePage(mcdtest::BoxPage(kW, kH, 15, 200, 1800, 2400, kW - 1, kH - 1), kW, kH, 300, 3.0);
    bench.DrawBox(600, 800, 851, 1101);
    ASSERT_EQ(bench.Detect(), 0);
    const int32_t i = kRegion;
    EXPECT_NEAR(bench.theta[i], 0.0, 0.03);
    EXPECT_GE(bench.min_x[i], 0);
    EXPECT_GE(bench.min_y[i], 0);
    EXPECT_LE(bench.max_x[i], kW - 1);
    EXPECT_LE(bench.max_y[i], kH - 1);
    EXPECT_NEAR(bench.str_x[i], 1800, 20);
    EXPECT_NEAR(bench.str_y[i], 2400, 20);
}
