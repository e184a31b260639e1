// The shape matchers on edge maps drawn by the test: exact outlines score
// the outline weight, and the search ranges, skips and tie orders hold.
#include "punchhole/PhrMatch.h"

#include "HoleKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using phrtest::Fields;
using phrtest::Plane;
using phrtest::RingPoint;
using phrtest::Templates;

constexpr uint8_t kDark = 50;
constexpr uint8_t kLight = 200;

// Independent count of the lattice points strictly inside a circle.
int32_t DiscPoints(int32_t r)
{
    int32_t n = 0;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx)
            n += dx * dx + dy * dy < r * r ? 1 : 0;
    return n;
}

PHRCircleHole Untouched()
{
    return PHRCircleHole{-1, -1, -1, -1};
}

struct CircleScene {
    Plane edge, mask;
    Templates templates;
    CircleScene(int32_t w, int32_t h) : edge(w, h), mask(w, h), templates(w) {}
    PHRCircleHole Match(int32_t xFrom, int32_t yFrom, int32_t xTo, int32_t yTo, int32_t rMin,
                        int32_t rMax, uint8_t bg = kDark)
    {
        PHRCircleHole result = Untouched();
        PHRCircleMatch(xFrom, yFrom, xTo, yTo, rMin, rMax, edge.data(), mask.data(), edge.w, edge.h,
                       bg, templates.get(), &result);
        return result;
    }
};

TEST(PhrCircleMatch, AnExactRingWithACleanInteriorScoresTheOutlineWeight)
{
    for (int32_t r : {15, 27, 39}) {
        for (uint8_t bg : {kDark, kLight}) {
            SCOPED_TRACE(testing::Message() << "r " << r << " bg " << int(bg));
            CircleScene s(140, 120);
            s.edge.Ring(70, 60, r);
            EXPECT_EQ(Fields(s.Match(65, 55, 75, 65, r - 3, r + 3, bg)),
                      Fields(PHRCircleHole{70, 60, r, bg == kDark ? 150 : 160}));
        }
    }
}

// Radii run from max(rMin, 15) while below min(rMax, 40).
TEST(PhrCircleMatch, TriesRadiiFromFifteenUpToThirtyNine)
{
    const struct {
        int32_t ring, rMin, rMax, found;  // found 0: nothing qualifies
    } cases[] = {
        {15, 10, 16, 15}, {15, 10, 15, 0},  {12, 10, 20, 0}, {40, 40, 45, 0},
        {39, 36, 41, 39}, {39, 39, 44, 39}, {16, 16, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ring " << c.ring << " radii " << c.rMin << ".." << c.rMax);
        CircleScene s(140, 120);
        s.edge.Ring(70, 60, c.ring);
        const PHRCircleHole m = s.Match(70, 60, 70, 60, c.rMin, c.rMax);
        if (c.found == 0) {
            EXPECT_EQ(m.score, 0);
            EXPECT_EQ(m.radius, -1);  // the other fields are left alone
        } else {
            EXPECT_EQ(m.radius, c.found);
            EXPECT_EQ(m.score, 150);
        }
    }
    // A ring of radius 40 is never matched as 40, whatever the window.
    CircleScene s(140, 120);
    s.edge.Ring(70, 60, 40);
    const PHRCircleHole m = s.Match(60, 50, 80, 70, 35, 44);
    EXPECT_NE(m.radius, 40);
}

TEST(PhrCircleMatch, ACentreOnAnEdgePixelIsNeverChosen)
{
    CircleScene s(120, 100);
    s.edge.Ring(50, 50, 20);
    EXPECT_EQ(s.Match(45, 45, 55, 55, 17, 23).score, 150);

    s.edge.Set(50, 50);
    const PHRCircleHole c = s.Match(45, 45, 55, 55, 17, 23);
    EXPECT_FALSE(c.x == 50 && c.y == 50) << c.score;
}

TEST(PhrCircleMatch, EqualScoresKeepTheUpperThenTheLeftCandidate)
{
    CircleScene row(200, 120);
    row.edge.Ring(100, 60, 20).Ring(50, 60, 20);
    EXPECT_EQ(Fields(row.Match(40, 50, 110, 70, 18, 22)), Fields(PHRCircleHole{50, 60, 20, 150}));

    CircleScene column(200, 200);
    column.edge.Ring(50, 130, 20).Ring(130, 60, 20);
    EXPECT_EQ(Fields(column.Match(40, 50, 140, 140, 18, 22)),
              Fields(PHRCircleHole{130, 60, 20, 150}));
}

// Near the border the points outside count 0 while the disc count that
// divides the interior penalty stays the template's full count.
TEST(PhrCircleMatch, ACentreNearTheBorderReadsOnlyThePointsInside)
{
    const int32_t r = 20, x = 5, y = 50, d = 18;
    CircleScene s(100, 100);
    s.edge.Ring(x, y, r);
    int32_t visible = 0;
    for (int32_t m = 0; m < 360; ++m) {
        const phrtest::Point p = RingPoint(r, m);
        visible += s.edge.Inside(x + p.x, y + p.y) ? 1 : 0;
    }
    ASSERT_GT(visible, 180);
    EXPECT_EQ(s.Match(x, y, x, y, r, r + 1).score, (visible * 150) / 360);

    s.mask.Fill(x, y - 1, x + 2, y - 1);  // three page-coloured pixels inside
    EXPECT_EQ(s.Match(x, y, x, y, r, r + 1).score,
              (-3 * 1500) / (2 * DiscPoints(d)) + (visible * 150) / 360);
}

struct SquareScene {
    Plane edge, mask;
    SquareScene(int32_t w, int32_t h) : edge(w, h), mask(w, h) {}
    PHRSquareHole Match(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t bg = kDark)
    {
        PHRSquareHole result{-1, -1, -1, -1, -1};
        PHRSquareMatch(x, y, width, height, 5, 2, edge.data(), mask.data(), edge.w, edge.h, bg,
                       &result);
        return result;
    }
};

TEST(PhrSquareMatch, AnExactBoxOutlineScoresTheOutlineWeight)
{
    for (uint8_t bg : {kDark, kLight}) {
        SquareScene s(120, 100);
        s.edge.Box(30, 25, 40, 40);
        for (const auto& start : {std::vector<int32_t>{30, 25, 40}, {34, 21, 38}, {26, 29, 42}}) {
            SCOPED_TRACE(testing::Message() << "bg " << int(bg) << " from " << start[0] << ","
                                            << start[1] << " size " << start[2]);
            EXPECT_EQ(Fields(s.Match(start[0], start[1], start[2], start[2], bg)),
                      Fields(PHRSquareHole{30, 69, 25, 64, bg == kDark ? 150 : 160}));
        }
    }
}

// Two exact outlines, neither inside the other's interior, both score 150:
// the left-most, then upper-most, then smaller box wins.
TEST(PhrSquareMatch, EqualScoresKeepTheLeftThenUpperThenSmallerBox)
{
    const struct {
        int32_t ax, ay, as, bx, by, bs;
        int32_t x0, y0, size;
    } cases[] = {
        {31, 25, 40, 30, 25, 40, 30, 25, 40},
        {31, 25, 40, 30, 26, 40, 30, 26, 40},
        {30, 26, 40, 30, 25, 40, 30, 25, 40},
        {30, 25, 41, 30, 25, 40, 30, 25, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " and " << c.bx << "," << c.by);
        SquareScene s(120, 100);
        s.edge.Box(c.ax, c.ay, c.as, c.as).Box(c.bx, c.by, c.bs, c.bs);
        EXPECT_EQ(Fields(s.Match(30, 25, 40, 40)),
                  Fields(PHRSquareHole{c.x0, c.x0 + c.size - 1, c.y0, c.y0 + c.size - 1, 150}));
    }
}

TEST(PhrSquareMatch, InteriorPixelsCostInProportionToTheInteriorArea)
{
    SquareScene s(120, 100);
    s.edge.Box(30, 25, 40, 40);
    s.mask.Fill(40, 40, 49, 40);  // ten page-coloured pixels
    s.edge.Fill(45, 50, 46, 50);  // two stray edges
    const int32_t area = 34 * 34;
    EXPECT_EQ(s.Match(30, 25, 40, 40).score, -((10 * 1500 + 2 * 1500) / (2 * area)) + 150);
    EXPECT_EQ(s.Match(30, 25, 40, 40, kLight).score, -((10 * 200 + 2 * 300) / (2 * area)) + 160);
}

TEST(PhrSquareMatch, NothingOutsideTheImageOrWithoutAnOutlineQualifies)
{
    SquareScene s(60, 60);
    s.edge.Box(2, 2, 40, 40);
    const PHRSquareHole none = s.Match(40, 40, 40, 40);  // every place reaches past the image
    EXPECT_EQ(none.score, 0);
    EXPECT_EQ(none.x0, -1);
    Plane empty(60, 60);
    PHRSquareHole m{};
    PHRSquareMatch(10, 10, 30, 30, 5, 2, empty.data(), empty.data(), 60, 60, kDark, &m);
    EXPECT_EQ(m.score, 0);
}

// A vertical slot of radius R: the upper half ring around (x, y), the
// lower half ring around (x, y + length) and the two sides between.
void DrawVerticalSlot(Plane& p, int32_t x, int32_t y, int32_t R, int32_t length, int32_t rightSide)
{
    p.Ring(x, y, R, 180, 359).Ring(x, y + length, R, 0, 179);
    p.Fill(x - R, y, x - R, y + length).Fill(rightSide, y, rightSide, y + length);
}

void DrawHorizontalSlot(Plane& p, int32_t x, int32_t y, int32_t R, int32_t length)
{
    p.Ring(x, y, R, 90, 269).Ring(x + length, y, R, 270, 359).Ring(x + length, y, R, 0, 89);
    p.Fill(x, y - R, x + length, y - R).Fill(x, y + R, x + length, y + R);
}

TEST(PhrEllipseMatch, AnExactSlotScoresTheOutlineWeight)
{
    const Templates templates(200);
    PHREllipseHole vertical{};
    {
        Plane edge(200, 200), mask(200, 200);
        DrawVerticalSlot(edge, 100, 50, 25, 60, 125);
        PHREllipseMatch(100, 50, 25, 100, 110, 25, edge.data(), mask.data(), 200, 200, kDark,
                        templates.get(), &vertical);
    }
    EXPECT_EQ(vertical.score, 150);
    EXPECT_EQ(vertical.radius, 25);

    PHREllipseHole horizontal{};
    {
        Plane edge(200, 200), mask(200, 200);
        DrawHorizontalSlot(edge, 40, 100, 30, 100);
        PHREllipseMatch(40, 100, 29, 140, 100, 31, edge.data(), mask.data(), 200, 200, kLight,
                        templates.get(), &horizontal);
    }
    EXPECT_EQ(horizontal.score, 160);
    EXPECT_EQ(horizontal.radius, 30);
}

TEST(PhrEllipseMatch, WritesEveryFieldAndScoresZeroOutsideItsRadii)
{
    const Templates templates(200);
    Plane edge(200, 200), mask(200, 200);
    const struct {
        int32_t x1, y1, r1, x2, y2, r2;
        PHREllipseHole expected;
    } cases[] = {
        // R = 16 gives d = 14: too small an interior.
        {60, 100, 16, 120, 104, 16, {60, 102, 120, 102, 16, 0}},
        {60, 100, 15, 120, 100, 17, {60, 100, 120, 100, 16, 0}},
        {60, 100, 41, 120, 100, 41, {60, 100, 120, 100, 41, 0}},
        // Equal steps along x and y count as vertical: the ends share a column.
        {10, 20, 16, 30, 40, 16, {20, 20, 20, 40, 16, 0}},
    };
    for (const auto& c : cases) {
        PHREllipseHole e{-1, -1, -1, -1, -1, -1};
        PHREllipseMatch(c.x1, c.y1, c.r1, c.x2, c.y2, c.r2, edge.data(), mask.data(), 200, 200,
                        kDark, templates.get(), &e);
        EXPECT_EQ(Fields(e), Fields(c.expected));
    }
}

TEST(PhrDoublePunchMatch, TheUnionOutlineOfTwoDiscsScoresTheOutlineWeight)
{
    const Templates templates(160);
    Plane edge(160, 160), mask(160, 160);
    edge.DiscUnion(60, 60, 90, 80, 24);
    PHREllipseHole e{};
    PHRDoublePunchMatch(60, 60, 23, 90, 80, 25, edge.data(), mask.data(), 160, 160, kDark,
                        templates.get(), &e);
    EXPECT_EQ(Fields(e), Fields(PHREllipseHole{60, 60, 90, 80, 24, 150}));

    // Interior pixels cost a quarter of the disc count each way.
    mask.Fill(60, 60, 63, 60);
    PHRDoublePunchMatch(60, 60, 24, 90, 80, 24, edge.data(), mask.data(), 160, 160, kDark,
                        templates.get(), &e);
    EXPECT_EQ(e.score, ((4 * -1500) / (4 * DiscPoints(21))) + 150);
}

// Radii without a template give no ring point and no disc: the score is
// 0 instead of a division by zero.
TEST(PhrDoublePunchMatch, RadiiWithoutATemplateScoreZero)
{
    const Templates templates(200);
    Plane edge(200, 200), mask(200, 200);
    edge.Ring(60, 100, 40).Ring(120, 100, 40);
    for (int32_t r : {50, 60, 4}) {
        PHREllipseHole e{};
        PHRDoublePunchMatch(60, 100, r, 120, 100, r, edge.data(), mask.data(), 200, 200, kDark,
                            templates.get(), &e);
        EXPECT_EQ(e.score, 0) << r;
        EXPECT_EQ(e.radius, r);
    }
}

// A hand-made outline: the left and right columns of a box, so each row's
// span runs from x0 to x1.
std::vector<CONTOURPOINT> BoxSides(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<CONTOURPOINT> points;
    for (int32_t y = y0; y <= y1; ++y) {
        points.push_back({x0, y});
        points.push_back({x1, y});
    }
    return points;
}

TEST(PhrAmoebaMatch, NineteenVeryDarkPixelsInsideAreAcceptedAndTwentyAreNot)
{
    const std::vector<CONTOURPOINT> outline = BoxSides(10, 10, 40, 30);
    for (int32_t dark : {0, 19, 20, 45}) {
        SCOPED_TRACE(dark);
        Plane darkMask(60, 50, 255);
        darkMask.Fill(0, 0, 59, 5, 0);   // very dark outside the outline's rows
        darkMask.Fill(0, 12, 8, 28, 0);  // and left of its spans
        for (int32_t k = 0; k < dark; ++k)
            darkMask.Set(12 + k % 25, 12 + k / 25, 0);
        PHRSquareHole r{-1, -1, -1, -1, -1};
        PHRAmoebaMatch(outline.data(), int32_t(outline.size()), 10, 10, 40, 30, nullptr,
                       darkMask.data(), 60, 50, &r);
        EXPECT_EQ(Fields(r), dark < 20 ? Fields(PHRSquareHole{10, 40, 10, 30, 100})
                                       : Fields(PHRSquareHole{-1, -1, -1, -1, 0}));
    }
}

// A straight run of `straight` points, then `zigzag` diagonal steps that
// end no straight run: c = straight - 2.
CONTOURINFO Chain(std::vector<CONTOURPOINT>& points, int32_t straight, int32_t zigzag,
                  bool vertical)
{
    points.clear();
    for (int32_t i = 0; i < straight; ++i)
        points.push_back(vertical ? CONTOURPOINT{0, i} : CONTOURPOINT{i, 0});
    for (int32_t i = 0; i < zigzag; ++i) {
        const int32_t along = straight + i, side = (i % 2 == 0) ? 1 : 0;
        points.push_back(vertical ? CONTOURPOINT{side, along} : CONTOURPOINT{along, side});
    }
    CONTOURINFO info{};
    info.Points = points.data();
    info.PointCount = int32_t(points.size());
    return info;
}

TEST(PhrIsSquareContour, SquareWhenFewerPointsThanTwiceTheStraightOnes)
{
    std::vector<CONTOURPOINT> points;
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical);
        CONTOURINFO atTwice = Chain(points, 10, 6, vertical);  // n 16, c 8
        EXPECT_EQ(PHRIsSquareContour(&atTwice), 0);
        CONTOURINFO below = Chain(points, 10, 5, vertical);  // n 15, c 8
        EXPECT_EQ(PHRIsSquareContour(&below), 1);
    }
    // A traced box outline is square; a traced ring is not.
    Plane box(60, 60);
    box.Box(10, 10, 30, 30);
    phrtest::Store boxStore(60 * 60);
    ASSERT_EQ(SCSketchContour(box.data(), 60, 60, 0, &boxStore.g), 0);
    ASSERT_GE(boxStore.g.OuterCount, 1);
    EXPECT_EQ(PHRIsSquareContour(&boxStore.g.Outer[0]), 1);

    Plane ring(80, 80);
    ring.Ring(40, 40, 25);
    phrtest::Store ringStore(80 * 80);
    ASSERT_EQ(SCSketchContour(ring.data(), 80, 80, 0, &ringStore.g), 0);
    ASSERT_GE(ringStore.g.OuterCount, 1);
    EXPECT_EQ(PHRIsSquareContour(&ringStore.g.Outer[0]), 0);
}

}  // namespace
