// The contour search of a block's canvas: boundary following, the filing
// of outer and inner contours, the length window, full tables and store,
// and the area filter. Shapes are drawn on the canvas here; the expected
// contours are worked by hand from the follower's rules.
#include "CanvasKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using aotest::Canvas;
using aotest::ContourRun;

// Field order is minX, maxX, minY, maxY, unlike Canvas::Fill and Clear, which Draw calls with
// minX, minY, maxX, maxY. The case tables below are written in this struct's order.
struct Box {
    int32_t minX, maxX, minY, maxY;
};

// pointCount, start and box are checked against the contour at the same index of its table; start
// is the contour's first point.
struct ExpectedContour {
    int32_t pointCount;  // -1: not checked
    AOPContourPoint start;
    Box box;
};

// Ink boxes and holes are drawn by Draw; outer and inner list the expected contours in table
// order, left empty when none is filed.
struct Case {
    const char* what;
    std::vector<Box> ink;
    std::vector<Box> holes;
    std::vector<ExpectedContour> outer;
    std::vector<ExpectedContour> inner;
};

// Holes are cleared after all ink is drawn, and the frame is cleared last, so a hole cuts through
// any ink box it overlaps.
Canvas Draw(const std::vector<Box>& ink, const std::vector<Box>& holes = {})
{
    Canvas canvas;
    for (const Box& b : ink)
        canvas.Fill(b.minX, b.minY, b.maxX, b.maxY);
    for (const Box& b : holes)
        canvas.Clear(b.minX, b.minY, b.maxX, b.maxY);
    canvas.ClearFrame();
    return canvas;
}

// A filed contour: closed on its start, unbroken, on foreground, with the
// box, centre and size of its points.
void ExpectWellFormed(const Canvas& canvas, const AOPContour& c)
{
    // A filed contour's length lies in the window; the cases below show 6 points kept and 5
    // dropped, 999 kept and 1000 dropped.
    ASSERT_GE(c.pointCount, AOP_MIN_CONTOUR_POINTS);
    ASSERT_LE(c.pointCount, AOP_MAX_CONTOUR_POINTS);
    const AOPContourPoint first = c.points[0];
    const AOPContourPoint last = c.points[c.pointCount - 1];
    // The last point repeats the first, so a closed trace over n border pixels has n + 1 points: 8
    // + 1 = 9 for a 3 x 3 square.
    EXPECT_TRUE(first.x == last.x && first.y == last.y);
    Box box = {first.x, first.x, first.y, first.y};
    for (int32_t i = 0; i < c.pointCount; ++i) {
        const AOPContourPoint p = c.points[i];
        EXPECT_NE(canvas.at(p.x, p.y), 0) << "point " << i;
        if (i > 0) {
            const int32_t dx = std::abs(p.x - c.points[i - 1].x);
            const int32_t dy = std::abs(p.y - c.points[i - 1].y);
            // Consecutive points are 8-neighbours and never equal.
            EXPECT_TRUE(dx <= 1 && dy <= 1 && dx + dy > 0) << "step to point " << i;
        }
        box = {std::min(box.minX, p.x), std::max(box.maxX, p.x), std::min(box.minY, p.y),
               std::max(box.maxY, p.y)};
    }
    EXPECT_EQ(c.minX, box.minX);
    EXPECT_EQ(c.maxX, box.maxX);
    EXPECT_EQ(c.minY, box.minY);
    EXPECT_EQ(c.maxY, box.maxY);
    // Centres are box midpoints in integer division: 10..12 gives 11.
    EXPECT_EQ(c.centreX, (box.minX + box.maxX) / 2);
    EXPECT_EQ(c.centreY, (box.minY + box.maxY) / 2);
    // Width and height count pixels inclusively: 10..12 gives 3.
    EXPECT_EQ(c.width, box.maxX - box.minX + 1);
    EXPECT_EQ(c.height, box.maxY - box.minY + 1);
}

void ExpectTable(const Canvas& canvas, const AOPContourTable& table,
                 const std::vector<ExpectedContour>& expected, const char* which)
{
    // ASSERT stops the check before indexing a table shorter than expected.
    ASSERT_EQ(table.count, int32_t(expected.size())) << which;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << which << " contour " << i);
        const AOPContour& c = table.contours[i];
        const ExpectedContour& e = expected[i];
        ExpectWellFormed(canvas, c);
        // A negative pointCount skips only the length check; start and box are still compared.
        if (e.pointCount >= 0) {
            EXPECT_EQ(c.pointCount, e.pointCount);
        }
        EXPECT_EQ(c.points[0].x, e.start.x);
        EXPECT_EQ(c.points[0].y, e.start.y);
        EXPECT_EQ(c.minX, e.box.minX);
        EXPECT_EQ(c.maxX, e.box.maxX);
        EXPECT_EQ(c.minY, e.box.minY);
        EXPECT_EQ(c.maxY, e.box.maxY);
    }
}

// Both tables' contours lie one behind the other in the store.
void ExpectStoreFilled(const ContourRun& run)
{
    // Each contour's points lie inside the filled part of the store, and their lengths add up to
    // its count, so dropped traces leave no points behind.
    int32_t total = 0;
    for (const AOPContourTable* t : {&run.outerTable, &run.innerTable})
        for (int32_t i = 0; i < t->count; ++i) {
            EXPECT_GE(t->contours[i].points, run.store.points);
            EXPECT_LE(t->contours[i].points + t->contours[i].pointCount,
                      run.store.points + run.store.count);
            total += t->contours[i].pointCount;
        }
    EXPECT_EQ(run.store.count, total);
}

TEST(AOPFindContour, ShapesFiledAsOuterAndInner)
{
    // A straight line of n pixels is traced out and back in 2(n - 1) + 1 points: 11 pixels give
    // 21, 500 give 999 and 501 give 1001, while the foot adds one, making 1000. A solid w x h
    // rectangle gives its 2(w + h) - 4 border pixels plus the closing point: 3 x 3 gives 9, 5 x 5
    // gives 17, 7 x 7 gives 25 and 11 x 11 gives 41. Round the 3 x 3 hole, the inner trace visits
    // the 12 ink pixels beside its sides, skipping the ring's corners, plus the closing point: 13.
    const Case cases[] = {
        {"solid 3 x 3 square", {{10, 12, 10, 12}}, {}, {{9, {10, 10}, {10, 12, 10, 12}}}, {}},
        {"line of 11 pixels: out and back",
         {{10, 20, 10, 10}},
         {},
         {{21, {10, 10}, {10, 20, 10, 10}}},
         {}},
        {"line of 500 pixels: 999 points kept",
         {{10, 509, 10, 10}},
         {},
         {{999, {10, 10}, {10, 509, 10, 10}}},
         {}},
        {"line of 500 pixels with a foot: 1000 points dropped",
         {{10, 509, 10, 10}, {509, 509, 11, 11}},
         {},
         {},
         {}},
        {"line of 501 pixels: 1001 points dropped", {{10, 510, 10, 10}}, {}, {}, {}},
        {"7 x 7 square with a 3 x 3 hole",
         {{10, 16, 10, 16}},
         {{12, 14, 12, 14}},
         {{25, {10, 10}, {10, 16, 10, 16}}},
         {{13, {12, 11}, {11, 15, 11, 15}}}},
        {"ring one pixel thick: its hole's boundary is marked by the outer trace",
         {{10, 14, 10, 14}},
         {{11, 13, 11, 13}},
         {{17, {10, 10}, {10, 14, 10, 14}}},
         {}},
        {"hole under a one-pixel top wall, reached from below",
         {{10, 20, 10, 20}},
         {{13, 17, 11, 15}},
         {{41, {10, 10}, {10, 20, 10, 20}}},
         {{-1, {13, 16}, {12, 18, 10, 16}}}},
        {"single pixel", {{30, 30, 30, 30}}, {}, {}, {}},
        {"2 x 2 square: 5 points", {{30, 31, 30, 31}}, {}, {}, {}},
        {"line of 3 pixels: 5 points", {{30, 32, 30, 30}}, {}, {}, {}},
        {"plus of five pixels: 5 points", {{31, 31, 30, 32}, {30, 32, 31, 31}}, {}, {}, {}},
        {"pentagon round a one-pixel hole: 6 points kept",
         {{30, 31, 30, 30}, {32, 32, 31, 31}, {31, 31, 32, 32}, {30, 30, 31, 31}},
         {},
         {{6, {30, 30}, {30, 32, 30, 32}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Canvas canvas = Draw(c.ink, c.holes);
        ContourRun run;
        // Find returns 0 even when nothing is filed, as for the single pixel and the 5-point
        // shapes.
        ASSERT_EQ(run.Find(canvas), 0);
        ExpectTable(canvas, run.outerTable, c.outer, "outer");
        ExpectTable(canvas, run.innerTable, c.inner, "inner");
        ExpectStoreFilled(run);
    }
}

TEST(AOPFindContour, SquarePointsInTracingOrder)
{
    const Canvas canvas = Draw({{10, 12, 10, 12}});
    ContourRun run;
    ASSERT_EQ(run.Find(canvas), 0);
    ASSERT_EQ(run.outerTable.count, 1);
    const AOPContour& c = run.outerTable.contours[0];
    // The trace starts at the top-left pixel and runs right along the top row, down the right
    // side, back along the bottom and up the left, closing on the start.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}, {11, 12}, {10, 12}, {10, 11}, {10, 10}};
    ASSERT_EQ(c.pointCount, int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.points[i].x, expected[i].first) << i;
        EXPECT_EQ(c.points[i].y, expected[i].second) << i;
    }
    // The first filed contour starts the store.
    EXPECT_EQ(c.points, run.store.points);
    EXPECT_EQ(c.centreX, 11);
    EXPECT_EQ(c.centreY, 11);
    EXPECT_EQ(c.width, 3);
    EXPECT_EQ(c.height, 3);
    // The interior pixel is never visited.
    EXPECT_EQ(run.Marked(11, 11), 0);
    EXPECT_EQ(run.Marked(12, 12), 1);
}

TEST(AOPFindContour, OuterClockwiseHoleFromAboveCounterClockwise)
{
    const Canvas canvas = Draw({{10, 16, 10, 16}}, {{12, 14, 12, 14}});
    ContourRun run;
    ASSERT_EQ(run.Find(canvas), 0);
    ASSERT_EQ(run.outerTable.count, 1);
    ASSERT_EQ(run.innerTable.count, 1);
    // The outer trace and the inner trace from above turn in opposite senses, shown by opposite
    // signs of their shoelace sums.
    EXPECT_GT(aotest::Shoelace(run.outerTable.contours[0]), 0);
    EXPECT_LT(aotest::Shoelace(run.innerTable.contours[0]), 0);
}

TEST(AOPMakeContour, TracesIntoTheStoreWithoutCountingThem)
{
    const Canvas canvas = Draw({{10, 16, 10, 16}}, {{12, 14, 12, 14}});
    ContourRun run(40);
    auto trace = [&](const Canvas& on, int32_t x, int32_t y, int32_t dir) {
        return AOP_MakeContour(x, y, on.data(), dir, AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
                               &run.store);
    };
    // The trace writes from points[count] on and returns its length, but leaves count for the
    // caller to advance; here points go to index 5 onward.
    run.store.count = 5;
    EXPECT_EQ(trace(canvas, 10, 10, AOP_START_OUTER), 25);
    EXPECT_EQ(run.store.count, 5);
    EXPECT_EQ(run.store.points[5].x, 10);
    // Index 5 + 24 holds the 25th, closing point, back on row 10.
    EXPECT_EQ(run.store.points[5 + 24].y, 10);
    // With count unchanged, the inner trace overwrites from index 5, starting at (12, 11).
    EXPECT_EQ(trace(canvas, 12, 11, AOP_START_INNER), 13);
    EXPECT_EQ(run.store.points[5].x, 12);
    EXPECT_EQ(run.store.points[5].y, 11);

    // Room for 3 points: the trace runs to its end and only 3 are stored.
    run.store.count = 37;
    EXPECT_EQ(trace(canvas, 10, 10, AOP_START_OUTER), 25);
    EXPECT_EQ(run.store.points[37].x, 10);
    EXPECT_EQ(run.store.points[39].x, 12);
    // With no room at all, 25 still comes back.
    run.store.count = 40;
    EXPECT_EQ(trace(canvas, 10, 10, AOP_START_OUTER), 25);

    // An isolated pixel: one point.
    const Canvas dot = Draw({{30, 30, 30, 30}});
    run.store.count = 0;
    // An isolated pixel yields one point and is marked.
    EXPECT_EQ(trace(dot, 30, 30, AOP_START_OUTER), 1);
    EXPECT_EQ(run.Marked(30, 30), 1);
}

TEST(AOPMakeContour, RefusesBadArguments)
{
    const Canvas canvas = Draw({{10, 12, 10, 12}});
    ContourRun run(20);
    // A copy of the neighbour table that differs in entry 3; the function refuses it.
    int32_t otherOffsets[AOP_DIRECTIONS];
    std::copy(AOP_NEIGHBOUR_OFFSETS, AOP_NEIGHBOUR_OFFSETS + AOP_DIRECTIONS, otherOffsets);
    otherOffsets[3] = 2;
    AOPContourPointStore negative = run.store;
    negative.count = -1;
    // A store whose point array is null.
    AOPContourPointStore noPoints = {nullptr, 0, 20};
    struct Bad {
        const char* what;
        int32_t x, y, dir;
        const uint8_t* canvas;
        const int32_t* offsets;
        uint8_t* mark;
        AOPContourPointStore* store;
    };
    // As these cases use them, direction 0 starts an outer trace, which needs background above the
    // start, and direction 4 starts an inner trace, which needs background below it; directions 2,
    // 8 and -1 are refused.
    const Bad cases[] = {
        {"no canvas", 10, 10, 0, nullptr, AOP_NEIGHBOUR_OFFSETS, run.mark.data(), &run.store},
        {"no offsets", 10, 10, 0, canvas.data(), nullptr, run.mark.data(), &run.store},
        {"other offsets", 10, 10, 0, canvas.data(), otherOffsets, run.mark.data(), &run.store},
        {"no mark buffer", 10, 10, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS, nullptr, &run.store},
        {"no store", 10, 10, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(), nullptr},
        {"store without points", 10, 10, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &noPoints},
        {"negative count", 10, 10, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &negative},
        {"start left of the canvas", -1, 10, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS,
         run.mark.data(), &run.store},
        {"start below the canvas", 10, AO_CANVAS_SIZE, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS,
         run.mark.data(), &run.store},
        {"direction 8", 10, 10, 8, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &run.store},
        {"direction -1", 10, 10, -1, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &run.store},
        {"direction 2", 10, 10, 2, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &run.store},
        {"start on background", 9, 10, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &run.store},
        {"outer start under ink", 10, 11, 0, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &run.store},
        {"inner start over ink", 10, 11, 4, canvas.data(), AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
         &run.store},
    };
    // Every refusal returns 0 points.
    for (const Bad& b : cases)
        EXPECT_EQ(AOP_MakeContour(b.x, b.y, b.canvas, b.dir, b.offsets, b.mark, b.store), 0)
            << b.what;
    // No refused call marks the start pixel.
    EXPECT_EQ(run.Marked(10, 10), 0);
}

TEST(AOPMakeContour, ForegroundOnTheCanvasEdgeStaysInside)
{
    // The frame is not cleared: the follower treats what lies beyond the
    // canvas as background.
    Canvas canvas;
    const int32_t last = AO_CANVAS_SIZE - 1;
    // A 3 x 3 square in the top-left corner and a 4 x 2 block in the bottom-right corner, both
    // touching the canvas edge.
    canvas.Fill(0, 0, 2, 2).Fill(last - 3, last - 1, last, last);
    ContourRun run(100);
    EXPECT_EQ(AOP_MakeContour(0, 0, canvas.data(), AOP_START_OUTER, AOP_NEIGHBOUR_OFFSETS,
                              run.mark.data(), &run.store),
              9);
    // All 8 pixels of the 4 x 2 block lie on its border, giving 8 + 1 = 9; since count stays 0,
    // this trace overwrites the first from index 0.
    EXPECT_EQ(AOP_MakeContour(last - 3, last - 1, canvas.data(), AOP_START_OUTER,
                              AOP_NEIGHBOUR_OFFSETS, run.mark.data(), &run.store),
              9);
    // The trace runs right along row last - 1 for points 0..3, then steps down, so point 4 is the
    // corner (last, last).
    EXPECT_EQ(run.store.points[4].x, last);
    EXPECT_EQ(run.store.points[4].y, last);
}

TEST(AOPContourAnalysis, BoxCentreAndSize)
{
    const AOPContourPoint square[] = {{10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12},
                                      {11, 12}, {10, 12}, {10, 11}, {10, 10}};
    int32_t v[8] = {};
    // Outputs are maxX, minX, maxY, minY, centreX, centreY, width and height, as the square's
    // expected 12, 10, 12, 10, 11, 11, 3, 3 show.
    ASSERT_EQ(
        AOP_ContourAnalysis(square, 9, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 8), (std::vector<int32_t>{12, 10, 12, 10, 11, 11, 3, 3}));

    // Centres truncate toward zero; a single point is a 1 x 1 box.
    const AOPContourPoint negative[] = {{-3, -4}, {0, 1}};
    ASSERT_EQ(
        AOP_ContourAnalysis(negative, 2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
        0);
    // x runs -3..0 and y -4..1; (-3 + 0) / 2 and (-4 + 1) / 2 are both -1.5, truncated to -1;
    // width is 4 and height 6.
    EXPECT_EQ(std::vector<int32_t>(v, v + 8), (std::vector<int32_t>{0, -3, 1, -4, -1, -1, 4, 6}));
    ASSERT_EQ(AOP_ContourAnalysis(negative + 1, 1, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                                  &v[7]),
              0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 8), (std::vector<int32_t>{0, 0, 1, 1, 0, 1, 1, 1}));

    // Refused calls return -1 and write no output, as the unchanged 5s show.
    int32_t untouched[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    int32_t* u = untouched;
    EXPECT_EQ(AOP_ContourAnalysis(square, 0, u, u + 1, u + 2, u + 3, u + 4, u + 5, u + 6, u + 7),
              -1);
    EXPECT_EQ(AOP_ContourAnalysis(nullptr, 9, u, u + 1, u + 2, u + 3, u + 4, u + 5, u + 6, u + 7),
              -1);
    EXPECT_EQ(AOP_ContourAnalysis(square, 9, u, u + 1, u + 2, u + 3, u + 4, u + 5, u + 6, nullptr),
              -1);
    EXPECT_EQ(std::vector<int32_t>(u, u + 8), std::vector<int32_t>(8, 5));
}

// Three shapes side by side on one top row, traced left to right: a solid
// 16 x 16 square (61 points), a 12 x 12 square (45) and an 8 x 9 rectangle (31).
Canvas ThreeShapes()
{
    // Box order is minX, maxX, minY, maxY: the shapes share top row 10 and start at x 10, 30 and
    // 50.
    return Draw({{10, 25, 10, 25}, {30, 41, 10, 21}, {50, 57, 10, 18}});
}

TEST(AOPFindContour, TraceBeyondTheStoreIsDroppedAndNextOneFits)
{
    const Canvas canvas = ThreeShapes();
    // With room for 100 points, the 61 points fit; the 45-point square would need 106 and is
    // dropped; the 31-point rectangle then fits at index 61, ending at 92.
    ContourRun bounded(100);
    ASSERT_EQ(bounded.Find(canvas), 0);
    ASSERT_EQ(bounded.outerTable.count, 2);
    EXPECT_EQ(bounded.outerTable.contours[0].pointCount, 61);
    EXPECT_EQ(bounded.outerTable.contours[0].points, bounded.store.points);
    EXPECT_EQ(bounded.outerTable.contours[1].pointCount, 31);
    EXPECT_EQ(bounded.outerTable.contours[1].minX, 50);
    EXPECT_EQ(bounded.outerTable.contours[1].points, bounded.store.points + 61);
    EXPECT_EQ(bounded.store.count, 92);
    EXPECT_EQ(bounded.innerTable.count, 0);
    ExpectWellFormed(canvas, bounded.outerTable.contours[1]);

    ContourRun unbounded;
    ASSERT_EQ(unbounded.Find(canvas), 0);
    EXPECT_EQ(unbounded.outerTable.count, 3);
    // The dropped trace is marked all the same: marks match those of a run with a full-size store.
    EXPECT_EQ(bounded.mark, unbounded.mark);
}

TEST(AOPFindContour, FullTables)
{
    // Outer table full: the later squares are still traced and marked.
    const Canvas shapes = ThreeShapes();
    // With the outer table held to one contour, only the first square is filed and stored (61
    // points), yet the later shapes are traced, as their marks show.
    ContourRun outerFull(aotest::kSmallStore, 1);
    ASSERT_EQ(outerFull.Find(shapes), 0);
    ASSERT_EQ(outerFull.outerTable.count, 1);
    EXPECT_EQ(outerFull.outerTable.contours[0].minX, 10);
    EXPECT_EQ(outerFull.store.count, 61);
    EXPECT_EQ(outerFull.Marked(30, 10), 1);
    EXPECT_EQ(outerFull.Marked(57, 18), 1);

    // Inner table full: no inner-start trace. The hole reaches down to the
    // bottom wall, which the outer trace marks, so only an inner start
    // from above would trace it; its upper edge stays unmarked.
    const Canvas holed = Draw({{10, 16, 10, 16}}, {{12, 14, 12, 15}});
    ContourRun innerRoom;
    ASSERT_EQ(innerRoom.Find(holed), 0);
    // With room, the hole is filed from above, starting at (12, 11).
    ASSERT_EQ(innerRoom.innerTable.count, 1);
    EXPECT_EQ(innerRoom.innerTable.contours[0].points[0].x, 12);
    EXPECT_EQ(innerRoom.innerTable.contours[0].points[0].y, 11);
    ContourRun innerFull(aotest::kSmallStore, 1, 0);
    ASSERT_EQ(innerFull.Find(holed), 0);
    EXPECT_EQ(innerFull.outerTable.count, 1);
    EXPECT_EQ(innerFull.innerTable.count, 0);
    // Only the outer contour's 25 points are stored.
    EXPECT_EQ(innerFull.store.count, 25);
    // (12, 11) above the hole and (11, 13) to its left stay unmarked.
    EXPECT_EQ(innerFull.Marked(12, 11), 0);
    EXPECT_EQ(innerFull.Marked(11, 13), 0);

    // A hole reached from below is an outer-start trace: made and marked,
    // not filed.
    const Canvas walled = Draw({{10, 20, 10, 20}}, {{13, 17, 11, 15}});
    ContourRun walledFull(aotest::kSmallStore, 1, 0);
    ASSERT_EQ(walledFull.Find(walled), 0);
    EXPECT_EQ(walledFull.outerTable.count, 1);
    EXPECT_EQ(walledFull.innerTable.count, 0);
    // The 41 points are the outer contour alone; the trace from below, at (13, 16), stores nothing
    // that remains.
    EXPECT_EQ(walledFull.store.count, 41);
    EXPECT_EQ(walledFull.Marked(13, 16), 1);
}

TEST(AOPFindContour, RefusesBadArguments)
{
    const Canvas canvas = Draw({{10, 12, 10, 12}});
    ContourRun run;
    int32_t otherOffsets[AOP_DIRECTIONS] = {};
    // A table whose contour array is null.
    AOPContourTable noContours = {nullptr, 0, 10};
    // A null canvas, an all-zero offset table, a table without contours, a null inner table and an
    // area search at step 0 each return -1.
    EXPECT_EQ(AOP_FindContour(nullptr, 300, AOP_NEIGHBOUR_OFFSETS, run.mark.data(), &run.store,
                              &run.outerTable, &run.innerTable),
              -1);
    EXPECT_EQ(AOP_FindContour(canvas.data(), 300, otherOffsets, run.mark.data(), &run.store,
                              &run.outerTable, &run.innerTable),
              -1);
    EXPECT_EQ(AOP_FindContour(canvas.data(), 300, AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
                              &run.store, &noContours, &run.innerTable),
              -1);
    EXPECT_EQ(AOP_FindContour(canvas.data(), 300, AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
                              &run.store, &run.outerTable, nullptr),
              -1);
    EXPECT_EQ(AOP_FindContourInArea(canvas.data(), 300, AOP_NEIGHBOUR_OFFSETS, run.mark.data(), 0,
                                    0, 0, 0, 0, 599, 599, -1, -1, -1, -1, &run.store,
                                    &run.outerTable, &run.innerTable),
              -1);
    // A refused call files and marks nothing.
    EXPECT_EQ(run.outerTable.count, 0);
    EXPECT_EQ(run.Marked(10, 10), 0);
}

// Boxes are page pixels in minX, maxX, minY, maxY order; kept says whether the square's outer
// contour is filed.
struct AreaCase {
    const char* what;
    int32_t step;
    Box assigned;  // page pixels
    Box avoided;
    bool kept;
};

TEST(AOPFindContourInArea, AssignedAndAvoidedAreas)
{
    // A 3 x 3 square at canvas 10..12 of a block whose canvas starts at
    // page (100, 200).
    const Canvas canvas = Draw({{10, 12, 10, 12}});
    const Box everywhere = {0, 99999, 0, 99999};
    // An avoided area entirely at negative page coordinates, clear of the block.
    const Box nowhere = {-10, -5, -10, -5};
    // At step 1, the square's canvas box 10..12 lies at page x 110..112 and y 210..212. An avoided
    // area touching the box on any pixel drops the contour, and an assigned area must hold the
    // whole box. At step 2, page p maps to canvas (p - origin) / 2, truncated: y 225 gives 12,
    // which holds the bottom row, while y 223 gives 11, which does not.
    const AreaCase cases[] = {
        {"whole page, nothing avoided", 1, everywhere, nowhere, true},
        {"avoided area touches the box on one pixel", 1, everywhere, {112, 150, 212, 250}, false},
        {"avoided area one column clear right", 1, everywhere, {113, 150, 200, 250}, true},
        {"avoided area ends on the left column", 1, everywhere, {0, 110, 0, 999}, false},
        {"avoided area one column clear left", 1, everywhere, {0, 109, 0, 999}, true},
        {"avoided area ends on the top row", 1, everywhere, {0, 999, 0, 210}, false},
        {"avoided area one row clear above", 1, everywhere, {0, 150, 0, 209}, true},
        {"avoided area starts on the bottom row", 1, everywhere, {0, 999, 212, 999}, false},
        {"avoided area one row clear below", 1, everywhere, {0, 999, 213, 999}, true},
        {"avoided area covers the box", 1, everywhere, {0, 999, 0, 999}, false},
        {"assigned area ends one column short", 1, {0, 111, 0, 999}, nowhere, false},
        {"assigned area ends on the box", 1, {0, 112, 0, 999}, nowhere, true},
        {"assigned area starts one row late", 1, {0, 999, 211, 999}, nowhere, false},
        {"assigned area starts on the box", 1, {110, 999, 210, 999}, nowhere, true},
        // Step 2: page x 125 is canvas 12.5, truncated to 12.
        {"step 2: avoided from page x 125 (canvas 12)", 2, everywhere, {125, 999, 0, 999}, false},
        {"step 2: avoided from page x 126 (canvas 13)", 2, everywhere, {126, 999, 0, 999}, true},
        {"step 2: assigned to page y 225 (canvas 12)", 2, {0, 999, 0, 225}, nowhere, true},
        {"step 2: assigned to page y 223 (canvas 11)", 2, {0, 999, 0, 223}, nowhere, false},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.what);
        ContourRun run;
        // After the mark buffer come the canvas's page origin (100, 200), the step, then the
        // assigned and the avoided area, each as minX, minY, maxX, maxY.
        ASSERT_EQ(AOP_FindContourInArea(canvas.data(), 300, AOP_NEIGHBOUR_OFFSETS, run.mark.data(),
                                        100, 200, c.step, c.assigned.minX, c.assigned.minY,
                                        c.assigned.maxX, c.assigned.maxY, c.avoided.minX,
                                        c.avoided.minY, c.avoided.maxX, c.avoided.maxY, &run.store,
                                        &run.outerTable, &run.innerTable),
                  0);
        EXPECT_EQ(run.outerTable.count, c.kept ? 1 : 0);
        EXPECT_EQ(run.store.count, c.kept ? 9 : 0);
        // The square is traced and marked whether or not the area filter files it.
        EXPECT_EQ(run.Marked(10, 10), 1);
    }
}

TEST(AOPFindContourInArea, DroppedContourLeavesItsMarks)
{
    // An avoided canvas column 16 drops the outer contour (box to 16) but
    // not the hole's (box 11..15), whose points take the dropped ones' place.
    const Canvas canvas = Draw({{10, 16, 10, 16}}, {{12, 14, 12, 14}});
    ContourRun run;
    // Origin (0, 0) and step 1 make page and canvas coordinates equal; the avoided area is column
    // 16, rows 0..599.
    ASSERT_EQ(AOP_FindContourInArea(canvas.data(), 300, AOP_NEIGHBOUR_OFFSETS, run.mark.data(), 0,
                                    0, 1, 0, 0, 599, 599, 16, 0, 16, 599, &run.store,
                                    &run.outerTable, &run.innerTable),
              0);
    EXPECT_EQ(run.outerTable.count, 0);
    ASSERT_EQ(run.innerTable.count, 1);
    // With the outer contour dropped, the inner contour's 13 points start the store.
    EXPECT_EQ(run.innerTable.contours[0].points, run.store.points);
    EXPECT_EQ(run.store.count, 13);
    // The dropped outer trace still marked its pixels.
    EXPECT_EQ(run.Marked(16, 16), 1);
}

}  // namespace
