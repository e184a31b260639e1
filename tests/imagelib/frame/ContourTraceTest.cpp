// Tracers and sketchers: contour lengths of hand-counted shapes, the
// closing copy, the border rule, both tracers agreeing, the nine filters,
// the stop lines of a full store and allocation failures.
#include "ContourKit.h"
#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// (kind, point count) of every stored record, outer records first.
using Summary = std::vector<std::pair<int, int32_t>>;

// Collects (kind, point count) from each outer record and then each inner record, reading only up
// to the stored counts. One comparison therefore checks the order, lengths and kinds of every
// contour at once.
Summary Summarise(const CONTOURGROUP& g)
{
    Summary s;
    for (int32_t i = 0; i < g.OuterCount; ++i)
        s.emplace_back(g.Outer[i].Kind, g.Outer[i].PointCount);
    for (int32_t i = 0; i < g.InnerCount; ++i)
        s.emplace_back(g.Inner[i].Kind, g.Inner[i].PointCount);
    return s;
}

// One named picture and the summary that both tracers must produce for it. The name also becomes
// the suffix of the test's name.
struct ShapeCase {
    const char* name;
    Picture picture;
    Summary expected;
};

// A 5 x 5 block from (1,1) to (5,5) whose centre pixel (3,3) is cleared. Its outline has 2 x (5 +
// 5) - 4 = 16 points, and the hole's edge has 4.
Picture BlockWithHole()
{
    return Picture(7, 7).Fill(1, 1, 5, 5).Clear(3, 3, 3, 3);
}

// The counts are worked by hand. The line of ten gives 18 because the outline goes out over all 10
// pixels and comes back over the 8 inner ones. The 2 x 3 block gives 2 x (2 + 3) - 4 = 6, and the
// two-pixel line gives 2. The table expects kind 1 for outer records and 5 for inner ones. The
// cleared ring of three has no inner record.
std::vector<ShapeCase> Shapes()
{
    return {
        {"IsolatedPixel", Picture(5, 5).Fill(2, 2, 2, 2), {{1, 1}}},
        {"BlockWithCentreCleared", BlockWithHole(), {{1, 16}, {5, 4}}},
        {"RingOfThree", Picture(5, 5).Fill(1, 1, 3, 3).Clear(2, 2, 2, 2), {{1, 8}}},
        {"LineOfTen", Picture(12, 3).Fill(1, 1, 10, 1), {{1, 18}}},
        // A hole under a one-pixel top wall, above a three-pixel bottom wall.
        {"HoleUnderThinTopWall",
         Picture(7, 7).Fill(1, 1, 5, 5).Clear(2, 2, 4, 2),
         {{1, 16}, {5, 8}}},
        {"TwoObjects", Picture(8, 5).Fill(1, 1, 2, 3).Fill(5, 2, 6, 2), {{1, 6}, {1, 2}}},
    };
}

class ContourShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ContourShapes, FastAndGuardedTracersFindTheHandCountedContours)
{
    const ShapeCase& c = GetParam();
    // Each call gets its own copy, so the test can later check that both sketches left their
    // pixels as they found them.
    Picture fastImage = c.picture, guardedImage = c.picture;
    const int32_t area = c.picture.width * c.picture.height;
    Store fast(area, 8, 8);  // room for the whole image: the fast tracer
    // The fourth argument 1 lets a store grow. The full-store tests pass 0 and keep the capacity
    // unchanged.
    Store guarded(2, 8, 8);  // grows through the guarded tracer
    ASSERT_EQ(SCSketchContour(fastImage.data(), c.picture.width, c.picture.height, 0, &fast.g), 0);
    ASSERT_EQ(
        SCSketchContour(guardedImage.data(), c.picture.width, c.picture.height, 1, &guarded.g), 0);
    EXPECT_EQ(Summarise(fast.g), c.expected);
    EXPECT_EQ(Summarise(guarded.g), c.expected);
    // The summaries are already equal, so the counts match and records at the same index can be
    // compared point by point.
    for (int32_t i = 0; i < fast.g.OuterCount; ++i)
        EXPECT_EQ(Chain(fast.g.Outer[i]), Chain(guarded.g.Outer[i]));
    for (int32_t i = 0; i < fast.g.InnerCount; ++i)
        EXPECT_EQ(Chain(fast.g.Inner[i]), Chain(guarded.g.Inner[i]));
    // Whatever marking a tracer does on the image must be undone before the call returns.
    EXPECT_EQ(fastImage.pixels, c.picture.pixels);
    EXPECT_EQ(guardedImage.pixels, c.picture.pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContourShapes, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             return info.param.name;
                         });

// The hole's chain starts at the pixel above the cleared centre and then goes left, below and
// right. It spans x 2..4 and y 2..4, which gives MinY 2 and Width 3.
TEST(ContourTrace, HoleEdgeIsTheFourPixelsBesideItStartingAbove)
{
    Picture p = BlockWithHole();
    Store s(49, 4, 4);
    ASSERT_EQ(SCSketchContour(p.data(), 7, 7, 0, &s.g), 0);
    ASSERT_EQ(s.g.InnerCount, 1);
    const std::vector<CONTOURPOINT> expected = {{3, 2}, {2, 3}, {3, 4}, {4, 3}};
    EXPECT_EQ(Chain(s.g.Inner[0]), expected);
    EXPECT_EQ(s.g.Inner[0].MinY, 2);
    EXPECT_EQ(s.g.Inner[0].Width, 3);
    // The outer outline runs clockwise along the top row first.
    ASSERT_EQ(s.g.OuterCount, 1);
    EXPECT_EQ(s.g.Outer[0].Points[0], (CONTOURPOINT{1, 1}));
    EXPECT_EQ(s.g.Outer[0].Points[1], (CONTOURPOINT{2, 1}));
    // 16 outer points plus 4 inner: the group's count is the sum of its records' counts, and the
    // closing copies are not counted.
    EXPECT_EQ(s.g.PointCount, 20);
}

TEST(ContourTrace, ContourIsFollowedByACopyOfItsStart)
{
    Picture p = Picture(12, 3).Fill(1, 1, 10, 1);
    int32_t offsets[8];
    const int32_t w = 12;
    // Eight neighbour offsets in a row-major image of width w. They start at the upper left and go
    // clockwise: up, upper right, right, lower right, down, lower left, left.
    const int32_t table[8] = {-w - 1, -w, 1 - w, 1, w + 1, w, w - 1, -1};
    std::copy(table, table + 8, offsets);
    // After the trace, 10 entries are set, one for each distinct pixel, even though the chain
    // passes 18 points.
    std::vector<uint8_t> visited(p.pixels.size(), 0);
    // The buffer holds 18 points plus the closing copy, so the copy's place is index 18.
    std::vector<CONTOURPOINT> points(19);  // N + 1 positions exactly
    EXPECT_EQ(SCGetContour_Internal(1, 1, p.data(), w, visited.data(), offsets, 1, points.data()),
              18);
    // Indices 0..9 run from x = 1 to 10, indices 10..17 come back from x = 9 to 2, and index 18
    // repeats the start.
    EXPECT_EQ(points[9], (CONTOURPOINT{10, 1}));  // the far end
    EXPECT_EQ(points[17], (CONTOURPOINT{2, 1}));
    EXPECT_EQ(points[18], (CONTOURPOINT{1, 1}));  // closing copy
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 1), 10);
}

TEST(ContourTrace, StandAloneTracerClipsAtTheImageAndCapsItsPoints)
{
    // A line along the top edge of its image: outside counts as background.
    Picture p = Picture(4, 2).Fill(0, 0, 3, 0);
    std::vector<CONTOURPOINT> points(8);
    // The line runs 4 points out along row 0 and 2 back, giving 6. The copy of (0,0) lands at
    // index 6, inside the cap of 8.
    EXPECT_EQ(SCGetContour(0, 0, p.data(), 4, 2, 1, points.data(), 8), 6);
    EXPECT_EQ(points[3], (CONTOURPOINT{3, 0}));
    EXPECT_EQ(points[6], (CONTOURPOINT{0, 0}));
    // The cap is tested before the closing rule: the copy fills the last place.
    EXPECT_EQ(SCGetContour(0, 0, p.data(), 4, 2, 1, points.data(), 7), 7);

    std::vector<CONTOURPOINT> one(1), two(2);
    // A cap of 1 or 2 stops the trace at that many points, so the second point is (1,0). A cap of
    // 0, or a null buffer, returns 0.
    EXPECT_EQ(SCGetContour(0, 0, p.data(), 4, 2, 1, one.data(), 1), 1);
    EXPECT_EQ(SCGetContour(0, 0, p.data(), 4, 2, 1, two.data(), 2), 2);
    EXPECT_EQ(two[1], (CONTOURPOINT{1, 0}));
    EXPECT_EQ(SCGetContour(0, 0, p.data(), 4, 2, 1, two.data(), 0), 0);
    EXPECT_EQ(SCGetContour(0, 0, p.data(), 4, 2, 1, nullptr, 5), 0);
}

TEST(ContourTrace, BoundingBoxWidensFromTheFirstPoint)
{
    const CONTOURPOINT points[] = {{5, 5}, {7, 2}, {-1, 9}};
    int32_t minX, maxX, minY, maxY;
    // The box starts at the first point and widens with each further one. With one point, all four
    // bounds equal that point.
    SCCalculateBoundingBox(points, 3, &minX, &maxX, &minY, &maxY);
    EXPECT_EQ(std::vector<int32_t>({minX, maxX, minY, maxY}), std::vector<int32_t>({-1, 7, 2, 9}));
    SCCalculateBoundingBox(points, 1, &minX, &maxX, &minY, &maxY);
    EXPECT_EQ(std::vector<int32_t>({minX, maxX, minY, maxY}), std::vector<int32_t>({5, 5, 5, 5}));
}

// Every pixel of the outer rows and columns is set except (5,1) and (5,3). None of them starts a
// contour: only the two-pixel line inside is traced, and the frame compares equal afterwards.
TEST(ContourSketch, BorderPixelsAreIgnoredAndPutBack)
{
    Picture p(6, 5);
    p.Fill(0, 0, 5, 0)
        .Fill(0, 4, 5, 4)
        .Fill(0, 1, 0, 3)
        .Fill(5, 2, 5, 2);  // the whole frame bar one
    p.Fill(2, 2, 3, 2);     // inside
    const Picture before = p;
    Store s(30, 4, 4);
    ASSERT_EQ(SCSketchContour(p.data(), 6, 5, 0, &s.g), 0);
    EXPECT_EQ(Summarise(s.g), (Summary{{1, 2}}));
    EXPECT_EQ(s.g.Outer[0].MinX, 2);
    EXPECT_EQ(p.pixels, before.pixels);
}

TEST(ContourSketch, ContoursOfSeveralCallsShareTheStoreAndGrowthMovesTheirPoints)
{
    // The blocks are 3 x 2 at (2,2), a lone pixel at (8,2), and 6 x 4 at (12,1).
    Picture p = Picture(20, 6).Fill(2, 2, 4, 3).Fill(8, 2, 8, 2).Fill(12, 1, 17, 4);
    Store s(10, 2, 2);  // below the image area: guarded tracer, growing
    // The second call appends to the same store rather than replacing the first call's records.
    ASSERT_EQ(SCSketchContour(p.data(), 20, 6, 1, &s.g), 0);
    ASSERT_EQ(SCSketchContour(p.data(), 20, 6, 1, &s.g), 0);
    // 3 x 2 block: 6, lone pixel: 1, 6 x 4 block: 16; twice.
    EXPECT_EQ(Summarise(s.g), (Summary{{1, 16}, {1, 6}, {1, 1}, {1, 16}, {1, 6}, {1, 1}}));
    EXPECT_EQ(s.g.PointCount, 2 * (16 + 6 + 1));
    // A single growth step of 65536 covers all 46 points. The first 16-point outline already
    // exceeds the 10 places the store started with.
    EXPECT_EQ(s.g.PointCapacity, 10 + 65536);
    // Records come in the order of their start pixels: row 1 before row 2, then left to right. The
    // second call repeats this order.
    const CONTOURPOINT starts[] = {{12, 1}, {2, 2}, {8, 2}};
    for (int32_t i = 0; i < s.g.OuterCount; ++i) {
        const CONTOURINFO& r = s.g.Outer[i];
        // Every record's points must lie inside the final array, so the growth step must have
        // moved the points already stored.
        ASSERT_TRUE(r.Points >= s.g.Points &&
                    r.Points + r.PointCount <= s.g.Points + s.g.PointCount);
        EXPECT_EQ(r.Points[0], starts[i % 3]);
    }
}

// With a zero width or height, none of the three calls allocates anything, and the one pixel
// passed in stays unread.
TEST(ContourSketch, EmptyImageTracesNothingAndAllocatesNothing)
{
    Store s(0, 0, 0);
    uint8_t pixel = 255;
    EXPECT_EQ(SCSketchContour(&pixel, 0, 5, 1, &s.g), 0);
    EXPECT_EQ(SCSketchContour(&pixel, 5, 0, 1, &s.g), 0);
    EXPECT_EQ(SCSketchContourWithFilter(&pixel, 0, 0, 1, &s.g, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0),
              0);
    EXPECT_EQ(s.g.Points, nullptr);
    EXPECT_EQ(pixel, 255);
}

// ---- Filters ----------------------------------------------------------------

struct FilterArgs {
    // The defaults leave every filter off: FilterArgs{} keeps both contours in the point-count
    // test.
    int32_t c1 = 0, c2 = 0, ow1 = 0, ow2 = 0, oh1 = 0, oh2 = 0, iw1 = 0, iw2 = 0, ih1 = 0, ih2 = 0;
    int32_t y1 = -1, y2 = -1, x1 = -1, x2 = -1, ey1 = -1, ey2 = -1, ex1 = -1, ex2 = -1;
};

// Always passes 1 as the fourth argument, so the store can grow from its empty start.
int SketchFiltered(Picture& p, CONTOURGROUP& g, const FilterArgs& a)
{
    return SCSketchContourWithFilter(p.data(), p.width, p.height, 1, &g, a.c1, a.c2, a.ow1, a.ow2,
                                     a.oh1, a.oh2, a.iw1, a.iw2, a.ih1, a.ih2, a.y1, a.y2, a.x1,
                                     a.x2, a.ey1, a.ey2, a.ex1, a.ex2);
}

// The MinY of each outer record, in stored order, tells which shapes survived the filter.
std::vector<int32_t> OuterMinY(const CONTOURGROUP& g)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < g.OuterCount; ++i)
        v.push_back(g.Outer[i].MinY);
    return v;
}

TEST(ContourFilter, PointCountPairKeepsSeventyAndDropsSixtyNine)
{
    // A 20 x 17 block has 2 x (20 + 17) - 4 = 70 outline points; cutting a
    // corner pixel lets the outline step across it diagonally: 69.
    Picture p = Picture(50, 60).Fill(2, 2, 21, 18).Fill(2, 30, 21, 46).Clear(21, 30, 21, 30);
    Store s(0, 0, 0);
    FilterArgs a;
    a.c1 = 70;
    a.c2 = 600;
    // The pair 70..600 keeps the 70-point outline, so its lower bound is inclusive, and it drops
    // the 69-point one.
    ASSERT_EQ(SketchFiltered(p, s.g, a), 0);
    ASSERT_EQ(s.g.OuterCount, 1);
    EXPECT_EQ(s.g.Outer[0].PointCount, 70);
    EXPECT_EQ(s.g.Outer[0].MinY, 2);

    Store all(0, 0, 0);
    // Unfiltered, both blocks are kept, with the one at row 2 first.
    ASSERT_EQ(SketchFiltered(p, all.g, FilterArgs{}), 0);
    EXPECT_EQ(Summarise(all.g), (Summary{{1, 70}, {1, 69}}));
}

struct SizeCase {
    const char* name;
    FilterArgs args;
    bool kept;
};

FilterArgs Sizes(int32_t ow1, int32_t ow2, int32_t oh1, int32_t oh2)
{
    FilterArgs a;
    a.ow1 = ow1, a.ow2 = ow2, a.oh1 = oh1, a.oh2 = oh2;
    return a;
}

class ContourSizeFilter : public ::testing::TestWithParam<SizeCase> {};

// In these cases a pair whose first value is not below its second is off. The size pairs act only
// when the width pair is on: the height pair then decides if it is on, and the width pair decides
// otherwise.
TEST_P(ContourSizeFilter, WidthDecidesOnlyWhenTheHeightPairIsOff)
{
    Picture p = Picture(204, 54).Fill(2, 2, 201, 51);  // 200 wide, 50 high
    Store s(0, 0, 0);
    ASSERT_EQ(SketchFiltered(p, s.g, GetParam().args), 0);
    EXPECT_EQ(s.g.OuterCount, GetParam().kept ? 1 : 0);
}

// For example, with heights 20..120 on, the 200-wide block is kept although widths 20..120 would
// exclude it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContourSizeFilter,
    ::testing::Values(SizeCase{"BothOnOnlyHeightTested", Sizes(20, 120, 20, 120), true},
                      SizeCase{"HeightOffWidthTested", Sizes(20, 120, 0, 0), false},
                      SizeCase{"HeightOffWidthFits", Sizes(20, 300, 5, 1), true},
                      SizeCase{"BothOnHeightOutside", Sizes(20, 300, 60, 120), false},
                      SizeCase{"WidthOffKeepsAll", Sizes(120, 20, 60, 120), true}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(ContourFilter, InnerContoursUseTheInnerSizePairs)
{
    Picture p = BlockWithHole();  // outer 5 x 5, inner 3 x 3
    FilterArgs a;
    a.iw1 = 4, a.iw2 = 9, a.ih1 = 0, a.ih2 = 0;  // inner width 4..9, height pair off
    Store s(0, 0, 0);
    ASSERT_EQ(SketchFiltered(p, s.g, a), 0);
    // The hole's width of 3 is outside 4..9, so only it is dropped. The outer block is judged by
    // the outer pairs, which are off.
    EXPECT_EQ(Summarise(s.g), (Summary{{1, 16}}));
}

TEST(ContourFilter, ExcludedBoxDropsOnlyWhatLiesWhollyInside)
{
    Picture p(1100, 900);
    p.Fill(300, 200, 309, 209);    // inside the excluded box
    p.Fill(600, 149, 609, 158);    // reaches row 149
    p.Fill(1045, 400, 1055, 405);  // reaches past column 1050
    Store s(0, 0, 0);
    FilterArgs a;
    // The excluded box covers rows 150..850 and columns 150..1050. Only the square at (300,200)
    // lies wholly inside it. The others reach row 149 or column 1055 and stay.
    a.ey1 = 150, a.ey2 = 850, a.ex1 = 150, a.ex2 = 1050;
    ASSERT_EQ(SketchFiltered(p, s.g, a), 0);
    EXPECT_EQ(OuterMinY(s.g), (std::vector<int32_t>{149, 400}));
}

TEST(ContourFilter, RowAndColumnRangesKeepWhatLiesWhollyWithin)
{
    // There are three blocks: (5,5)-(8,8), (20,5)-(24,8) and (5,20)-(8,24). The rows 10..10 case
    // is off, so the columns decide alone. The columns 0..8 case shows that the bound is
    // inclusive.
    Picture p = Picture(40, 30).Fill(5, 5, 8, 8).Fill(20, 5, 24, 8).Fill(5, 20, 8, 24);
    struct {
        int32_t y1, y2, x1, x2;
        std::vector<int32_t> minY;
    } cases[] = {
        {0, 10, -1, -1, {5, 5}},   // rows 0..10, columns off
        {-1, -1, 0, 10, {5, 20}},  // columns 0..10
        {0, 10, 0, 10, {5}},       // both
        {10, 10, 0, 10, {5, 20}},  // empty row range: off
        {0, 30, 0, 8, {5, 20}},    // a box reaching column 8 is within
    };
    for (const auto& c : cases) {
        FilterArgs a;
        a.y1 = c.y1, a.y2 = c.y2, a.x1 = c.x1, a.x2 = c.x2;
        Store s(0, 0, 0);
        ASSERT_EQ(SketchFiltered(p, s.g, a), 0);
        std::vector<int32_t> minY = OuterMinY(s.g);
        // Sorted, because only which blocks survive is checked, not their order.
        std::sort(minY.begin(), minY.end());
        EXPECT_EQ(minY, c.minY) << c.y1 << ".." << c.y2 << " x " << c.x1 << ".." << c.x2;
    }
}

// ---- A full store and failing allocations -------------------------------------

TEST(ContourFullStore, StopsWithTheWarningAndTheStartPixelAndRestoresTheImage)
{
    struct {
        bool filtered;
        const char* stopLine;
    } cases[] = {{false, "] Error! #3658 Stop at (2, 3)\n"},
                 {true, "] Error! #3659 Stop at (2, 3)\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopLine);
        CapturedLog log;
        // Border row 0 is ignored, so the first contour starts at (2,3), the block's corner.
        Picture p = Picture(8, 8).Fill(0, 0, 7, 0).Fill(2, 3, 4, 5);  // border row, 3 x 3 block
        const Picture before = p;
        Store s(5, 4, 4);  // 8 outline points and the copy do not fit
        const int status =
            c.filtered ? SCSketchContourWithFilter(p.data(), 8, 8, 0, &s.g, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, -1, -1, -1, -1, -1, -1, -1, -1)
                       : SCSketchContour(p.data(), 8, 8, 0, &s.g);
        // The call fails, keeps none of the partial contour, and leaves the store at its size of 5
        // because the fourth argument 0 forbids growth.
        EXPECT_EQ(status, -1);
        EXPECT_EQ(p.pixels, before.pixels);
        EXPECT_EQ(s.g.PointCount, 0);
        EXPECT_EQ(s.g.PointCapacity, 5);
        const std::string text = log.Text();
        const size_t warning = text.find("] Warning! #3921 Buffer is full.\n");
        ASSERT_NE(warning, std::string::npos) << text;
        // The stop line is searched for after the warning's position, so the two must come in this
        // order. Each entry point writes its own stop line.
        EXPECT_NE(text.find(c.stopLine, warning), std::string::npos) << text;
    }
}

TEST(ContourFullStore, InnerModeStopAndInsertionStopsNameTheirTracer)
{
    // The hole's edge needs 4 + 1 positions behind the 16 outer points.
    struct {
        bool filtered;
        int32_t points, outer, inner;
        const char* stopLine;
    } cases[] = {{false, 18, 4, 4, "] Error! #4119 Stop at (3, 2)\n"},
                 {true, 18, 4, 4, "] Error! #3795 Stop at (3, 2)\n"},
                 {false, 100, 0, 4, "] Error! #4866 Stop at (1, 1)\n"},  // fast tracer
                 {false, 100, 4, 0, "] Error! #7281 Stop at (3, 2)\n"},
                 {false, 30, 0, 4, "] Error! #2758 Stop at (1, 1)\n"},  // guarded tracer
                 {false, 30, 4, 0, "] Error! #6592 Stop at (3, 2)\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopLine);
        CapturedLog log;
        Picture p = BlockWithHole();
        Store s(c.points, c.outer, c.inner);
        const int status =
            c.filtered ? SCSketchContourWithFilter(p.data(), 7, 7, 0, &s.g, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, -1, -1, -1, -1, -1, -1, -1, -1)
                       : SCSketchContour(p.data(), 7, 7, 0, &s.g);
        EXPECT_EQ(status, -1);
        // The picture must be restored on every stop path.
        EXPECT_EQ(p.pixels, BlockWithHole().pixels);
        EXPECT_NE(log.Text().find(c.stopLine), std::string::npos) << log.Text();
    }
}

TEST(ContourFullStore, FilteredSketchGoesOnPastFullLists)
{
    CapturedLog log;
    Picture p = Picture(12, 5).Fill(2, 2, 2, 2).Fill(5, 2, 5, 2).Fill(8, 2, 8, 2);
    // The outer list holds one record. The filtered sketch stores the first lone pixel, logs each
    // further one, and still returns 0.
    Store s(100, 1, 0);
    EXPECT_EQ(SCSketchContourWithFilter(p.data(), 12, 5, 0, &s.g, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1,
                                        -1, -1, -1, -1, -1, -1, -1),
              0);
    EXPECT_EQ(s.g.OuterCount, 1);
    const std::string text = log.Text();
    const size_t first = text.find("#3145");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("#3145", first + 1), std::string::npos);  // once for each further pixel
}

// Supplies FailAllocation and LiveBlocks, used below.
class ContourSketchAllocation : public FailingAllocator {};

TEST_F(ContourSketchAllocation, FailuresAtTheMapAndAtGrowthLeaveTheImageAndNoLeak)
{
    struct {
        int failAt;  // allocation after the store's own
        int32_t points;
    } cases[] = {{1, 100}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        // The top row is filled so that border pixels are in play when the failure happens.
        Picture p = BlockWithHole().Fill(0, 0, 6, 0);
        const Picture before = p;
        {
            Store s(c.points, 4, 4);
            ASSERT_EQ(s.status, 0);
            const size_t storeBlocks = LiveBlocks();
            FailAllocation(c.failAt);
            EXPECT_EQ(SCSketchContour(p.data(), 7, 7, 1, &s.g), ERR_LOWMEMORY);
            // Whatever the sketch allocated before failing has been released.
            EXPECT_EQ(LiveBlocks(), storeBlocks);
            EXPECT_EQ(s.g.OuterCount + s.g.InnerCount, 0);
        }
        EXPECT_EQ(p.pixels, before.pixels);
        // Destroying the store frees its own blocks too.
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

}  // namespace
