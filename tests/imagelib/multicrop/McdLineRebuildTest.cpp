// The edge detector's side lines rebuilt as a rectangle at the chosen
// angle: the slopes from the first trusted side, the intercepts at a small
// tilt and by the best-edge choice, the turned-frame intercept of steep
// lines, and the first two phases together on a turned document.
#include "McdEdgeBench.h"

#include "FixtureScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using mcdtest::EdgeBench;
using mcdtest::kRegion;
using mcdtest::PagePoints;

namespace {


// The side lines from the state: y = slope x + intercept, or for
// |slope| >= 130 x cos(a) - y sin(a) = intercept. Distance of a point from
// line k.
double DistanceFromLine(const MCDEdgeState& s, int k, double angle, double x, double y)
{
    if (std::fabs(s.slope[k]) >= 130.0)
        return std::fabs(x * std::cos(angle) - y * std::sin(angle) - s.intercept[k]);
    return std::fabs(s.slope[k] * x - y + s.intercept[k]) / std::hypot(s.slope[k], 1.0);
}

// Every line passes within `tolerance` of its side at 10, 50 and 90 % of its
// length. Corners TL, TR, BR, BL: side k runs from corner k to corner k + 1
// (top, right, bottom, left).
void ExpectAlongSides(const MCDEdgeState& s, double angle, const qtxtest::Quad& corners,
                      double tolerance)
{
    for (int k = 0; k < 4; ++k) {
        const qtxtest::Point& p = corners[k];
        const qtxtest::Point& q = corners[(k + 1) % 4];
        for (double f : {0.1, 0.5, 0.9}) {
            const double x = p.x + f * (q.x - p.x), y = p.y + f * (q.y - p.y);
            EXPECT_LT(DistanceFromLine(s, k, angle, x, y), tolerance)
                << "side " << k << " at " << f;
        }
    }
}

double V(const MCDEdgeState& s, int side, int point)
{
    return s.PointY(point) - s.slope[side] * s.PointX(point);
}

double TurnedFrame(double x, double y, double angle)
{
    return x * std::cos(angle) - y * std::sin(angle);
}

// A crafted region on a 300-dpi page (2 mm: 23 pixels).
class RebuildCraft {
public:
    MCDEdgeState State(const PagePoints& points, int flagged, double fittedSlope)
    {
        MCDEdgeState s = bench.Begin();
        mcdtest::SetPoints(s, points);
        s.flag_theta_is_right[flagged] = 1;
        s.slope[flagged] = fittedSlope;
        return s;
    }
    EdgeBench bench{20, 20};
};

// A box whose top-left corner sits 10 pixels above the top line and whose
// other top points lie on a line falling 1 in 100 from left to right.
const PagePoints kOddTopLeft = {
    {{150, 100}, {450, 97}, {480, 120}, {483, 420}, {450, 450}, {150, 453}, {120, 430}, {117, 88}}};

}  // namespace

TEST(McdLineRebuild, SlopesFollowTheAngleAndTheFirstTrustedSide)
{
    struct Case {
        const char* name;
        double angle;
        int flags[4];
        double fitted;         // the first flagged side's fitted slope
        double along, across;  // expected: sides 0 and 2, sides 1 and 3
    };
    const double t = std::tan(0.05), tSmall = std::tan(0.0015);
    const Case cases[] = {
        // Rebuilt slopes keep the fitted slope's sign.
        {"flat top side", 0.05, {1, 0, 0, 0}, -0.05, -t, 1.0 / t},
        {"steep right side, the first of two", 0.05, {0, 1, 0, 1}, 20.0, -t, 1.0 / t},
        {"steep left side, turned the other way", -0.05, {0, 0, 0, 1}, -20.0, t, -1.0 / t},
        {"flat top side rising the wrong way", 0.05, {1, 0, 0, 0}, 0.03, t, -1.0 / t},
        // A right side that is not steep enough counts as flat: it and the
        // left side take tan(a), the top and bottom turn steep.
        {"flat right side", 0.0015, {0, 1, 0, 0}, 0.01, -1.0 / tSmall, tSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildCraft crafted;
        MCDEdgeState s = crafted.State(kOddTopLeft, 0, 0.0);
        for (int k = 0; k < 4; ++k)
            s.flag_theta_is_right[k] = c.flags[k];
        for (int k = 0; k < 4; ++k)
            if (c.flags[k] == 1) {
                s.slope[k] = c.fitted;
                break;
            }
        mcdRebuildLines(s, c.angle);
        EXPECT_DOUBLE_EQ(s.slope[0], c.along);
        EXPECT_DOUBLE_EQ(s.slope[2], c.along);
        EXPECT_DOUBLE_EQ(s.slope[1], c.across);
        EXPECT_DOUBLE_EQ(s.slope[3], c.across);
        EXPECT_EQ(crafted.bench.theta[kRegion], c.angle);
        EXPECT_EQ(s.flag_use_lines, 1);
    }
}

TEST(McdLineRebuild, ASmallTiltTakesTheOutermostPoint)
{
    // Top side, slope -tan(a). Inside 0.002 < |a| < 0.026 it passes through
    // the candidate with the smallest y - slope x, the odd corner pt2_3. At
    // the band's ends the best-edge choice decides among pt0, pt2_0 and
    // pt2_3 by their distances to pt2: (353, 353, 365) at 0.01, (357, 353,
    // 370) at 0.026, (350, 353, 362) at 0.002; all lie within 23.
    struct Case {
        double angle;
        int point;
    };
    const Case cases[] = {
        {0.01, kMcdPt2_3},  {0.0021, kMcdPt2_3}, {0.0259, kMcdPt2_3},
        {-0.01, kMcdPt2_3}, {0.026, kMcdPt2_0},  {0.002, kMcdPt0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        RebuildCraft crafted;
        MCDEdgeState s = crafted.State(kOddTopLeft, 0, -std::tan(c.angle));
        mcdRebuildLines(s, c.angle);
        ASSERT_DOUBLE_EQ(s.slope[0], -std::tan(c.angle));
        EXPECT_DOUBLE_EQ(s.intercept[0], V(s, 0, c.point));
    }
}

TEST(McdLineRebuild, SteepLinesTakeTheirPositionInTheTurnedFrame)
{
    // A flat right side at a = 0.0015: the top and bottom lines turn steep
    // (slope -1 / tan(a)). The top chooses among pt0, pt3, pt2_3 by their x
    // distance to pt_x[2] = 450: (300, 330, 333), so pt3; the bottom among
    // pt2, pt1, pt2_1 by the distance to pt_x[0] = 150: pt1. No second
    // candidate lies 6 to 9 away.
    RebuildCraft crafted;
    const double a = 0.0015;
    MCDEdgeState s = crafted.State(kOddTopLeft, 1, 0.01);
    mcdRebuildLines(s, a);
    ASSERT_GE(std::fabs(s.slope[0]), 130.0);
    EXPECT_NEAR(s.intercept[0], 120 * std::cos(a) + 430 * std::sin(-a), 1e-12);
    EXPECT_NEAR(s.intercept[2], 480 * std::cos(a) + 120 * std::sin(-a), 1e-12);
    // The flat sides keep y - slope x. The right side's candidates pt1,
    // pt2_1, pt2_0 lie 310, 10 and 333 from pt3 that way: 10 is set aside,
    // 310 and 333 are 23 apart, not within 23: the larger, pt2_0.
    EXPECT_DOUBLE_EQ(s.intercept[1], V(s, 1, kMcdPt2_0));
}

TEST(McdLineRebuild, ASecondCandidateSixToNinePixelsOffGivesTheMidpoint)
{
    // At a = 0.0015 the right side is steep. Its candidates pt1, pt2_1 and
    // pt2_0 lie 1700, 1720 and x - 100 from pt_x[3] = 100; with 2 mm (23
    // pixels) the best edge is 1700, pt1. The first other candidate
    // differing from it by 6 to 9 gives the midpoint.
    struct Case {
        const char* name;
        int32_t x2_1, x2_0;  // pt2_x[1], pt2_x[0]
        int partner;         // -1: none
    };
    const Case cases[] = {
        {"third 7 off", 1820, 1793, kMcdPt2_0},
        {"third 6 off", 1820, 1794, kMcdPt2_0},
        {"third 9 off", 1820, 1791, kMcdPt2_0},
        {"third 5 off", 1820, 1795, -1},
        {"third 10 off", 1820, 1790, -1},
        // All three within 23: the smallest, 1700; the second (7 off)
        // comes before the third (8 off).
        {"second and third both near", 1807, 1808, kMcdPt2_1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PagePoints points = {{{300, 150},
                              {c.x2_0, 150},
                              {1800, 200},
                              {c.x2_1, 900},
                              {1780, 950},
                              {300, 950},
                              {100, 900},
                              {100, 200}}};
        RebuildCraft crafted;
        const double a = 0.0015;
        MCDEdgeState s = crafted.State(points, 0, -std::tan(a));
        mcdRebuildLines(s, a);
        ASSERT_GE(s.slope[1], 130.0);
        double x = 1800, y = 200;
        if (c.partner >= 0) {
            x = 0.5 * (x + s.PointX(c.partner));
            y = 0.5 * (y + s.PointY(c.partner));
        }
        EXPECT_NEAR(s.intercept[1], TurnedFrame(x, y, a), 1e-12);
    }
}

TEST(McdLineRebuild, LinesRunAlongTheSidesOfATurnedRectangle)
{
    // The extreme points of a kit-drawn 200 x 120 rectangle (map = page,
    // ratio 1), the top side trusted at the true angle: every rebuilt line
    // passes within a pixel and a half of the true side, at a small tilt,
    // by the best-edge choice, and with steep lines in the turned frame.
    for (double degrees : {5.73, -2.86, 0.573, 1.15, 0.086, -0.086}) {
        SCOPED_TRACE(degrees);
        const double a = degrees * M_PI / 180.0;
        EdgeBench bench(320, 260);
        bench.DrawTurned(160, 130, 200, 120, degrees);
        MCDEdgeState s = bench.Begin();
        ASSERT_EQ(mcdFindExtremePoints(s), kMcdAllPointsFound);
        s.flag_theta_is_right[0] = 1;
        s.slope[0] = -std::tan(a);
        mcdRebuildLines(s, a);

        const qtxtest::Quad corners =
            qtxtest::PlacementCorners({1.6, 1.3, 2.0, 1.2, degrees}, 100.0, 100.0);
        ExpectAlongSides(s, a, corners, 1.5);
    }
}

TEST(McdLineRebuild, AFittedTurnedDocumentIsRebuiltAtItsAngle)
{
    // The first two phases on a kit-drawn document of 2 x 1.2 inches turned
    // by 4 degrees: the map at 100 dpi, the page at 300 dpi (ratio 3).
    constexpr double degrees = 4.0;
    const qtxtest::Placement where{1.5, 1.25, 2.0, 1.2, degrees};
    EdgeBench bench(300, 250);
    bench.DrawTurned(150, 125, 200, 120, degrees);
    qtxtest::Scene scene = qtxtest::PlainScene(3.0, 2.5, 300.0, 300.0, 1, 10);
    qtxtest::SceneLayer layer;
    layer.where = where;
    layer.fill = [](double, double) { return qtxtest::Grey(200); };
    scene.layers.push_back(layer);
    const qtxtest::RenderedScene page = qtxtest::RenderScene(scene);
    bench.UsePage(page.image.pixels, page.image.width, page.image.height, 300, 3.0);

    MCDEdgeState s = bench.Begin();
    ASSERT_EQ(mcdEdgeFirstPhase(s), kMcdAllPointsFound);
    const double angle = mcdEdgeSecondPhase(s);
    const double truth = degrees * M_PI / 180.0;
    EXPECT_NEAR(angle, truth, 0.005);
    EXPECT_EQ(s.flag_use_lines, 1);
    EXPECT_EQ(bench.theta[kRegion], angle);
    // Each line runs along its side of the document, within 2 mm: it passes
    // through the innermost of candidates lying within 2 mm of each other,
    // and a turned outline's extreme point lies down the next side from the
    // true corner (here the top line goes through pt2_3, 4.5 pixels below
    // the top-left corner).
    const qtxtest::Quad corners = qtxtest::PlacementCorners(where, 300.0, 300.0);
    ExpectAlongSides(s, angle, corners, 23.0);
}
