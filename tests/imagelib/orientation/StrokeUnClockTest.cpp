// The anticlockwise stroke connection on small stroke images (255 stroke
// pixels on 0) whose traces, tallies and cuts are worked out by hand in the
// comments; (row, column) throughout.
#include "orientation/strokes/AOstroke.h"

#include "StrokeLog.h"
#include "TracerKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using aotest::Draw;
using aotest::Join;
using aotest::kDead;
using aotest::kFree;
using aotest::kStart;
using aotest::kTaken;
using aotest::ListedPoints;
using aotest::Pt;
using aotest::Segment;
using aotest::StrokeImage;

int32_t Connect(StrokeImage& image, Pt start, AOStroke& s)
{
    return strokeConnectByUnClock(&image.At(start.x, start.y), start.x, start.y, image.width,
                                  image.height, image.stride, &s);
}

const auto UnClockLine = aotest::LogLine;

// The lines at level 1 of a call that stores a stroke after checks calls
// of strokePointCheck.
std::string StoredLines(int32_t checks)
{
    std::string lines = UnClockLine(898, "strokeConnectByUnClock in \n");
    for (int32_t i = 0; i < checks; ++i)
        lines += UnClockLine(605, "strokePointCheck in \n") + UnClockLine(825, "strokePointCheck out\n");
    return lines + UnClockLine(214, "AssignStroke in \n") + UnClockLine(145, "AssignStrokeOri in \n") +
           UnClockLine(207, "AssignStrokeOri out\n") + UnClockLine(224, "AssignStroke out\n") +
           UnClockLine(1791, "strokeConnectByUnClock out\n");
}

TEST_F(StrokeLog, ConnectTracesCutsAndMarks)
{
    const struct {
        const char* name;
        std::vector<Pt> picture;
        Pt start;
        int32_t result;
        std::vector<Pt> kept;    // the stroke's points; the start pixel is 60, the rest 128
        std::vector<Pt> traced;  // the lists' points when a cut leaves more there
        std::vector<Pt> dead;    // pixels that become 20
        aotest::Box box;         // maxX, maxY, minX, minY
        int32_t checks;          // strokePointCheck calls
    } cases[] = {
        {"single pixel", {{5, 5}}, {5, 5}, 0, {}, {}, {{5, 5}}, {}, 0},
        // One step: (6,5) is given back.
        {"two pixels", {{5, 5}, {6, 5}}, {5, 5}, 0, {}, {}, {{5, 5}}, {}, 0},
        // Class 2: the box has no area. The bend test holds (fullest row
        // from column 3 meets the fullest column's run in row 5); the row
        // peak search finds no row 2 above the middle count 6.
        {"row",
         Segment({5, 3}, {5, 8}),
         {5, 3},
         2,
         Segment({5, 3}, {5, 8}),
         {},
         {},
         {5, 8, 5, 3},
         0},
        // Every row holds one point: nothing to cut.
        {"column",
         Segment({3, 5}, {8, 5}),
         {3, 5},
         2,
         Segment({3, 5}, {8, 5}),
         {},
         {},
         {8, 5, 3, 5},
         0},
        // Corner to corner, 4 x 4 >= 5 x 1 x 1: class 1.
        {"diagonal",
         Segment({3, 3}, {7, 7}),
         {3, 3},
         1,
         Segment({3, 3}, {7, 7}),
         {},
         {},
         {7, 7, 3, 3},
         0},
        // Row 8 is the peak (7 against the middle count 1); it lies in the
        // lower part, so the cut is the last point before its run, (7,3);
        // the corner (8,3) after it fails the pre-test.
        {"L",
         Join({Segment({3, 3}, {8, 3}), Segment({8, 4}, {8, 9})}),
         {3, 3},
         2,
         Segment({3, 3}, {7, 3}),
         Join({Segment({3, 3}, {8, 3}), Segment({8, 4}, {8, 9})}),
         {},
         {7, 3, 3, 3},
         1},
        // From (3,7) below-right comes before right: (3,8) is never taken.
        // Row 3 is the peak, in the upper part: cut after its run at
        // (3,7); (4,8) fails the pre-test.
        {"7",
         Join({Segment({3, 3}, {3, 8}), Segment({4, 8}, {9, 8})}),
         {3, 3},
         2,
         Segment({3, 3}, {3, 7}),
         Join({Segment({3, 3}, {3, 7}), Segment({4, 8}, {9, 8})}),
         {},
         {3, 7, 3, 3},
         1},
        // The start moves to (5,7). Row 5 is cut after (5,5), but (6,4)
        // lies outside the checked range: the cut is abandoned and the box
        // is that of the points up to (5,5).
        {"start moved",
         {{5, 5}, {5, 6}, {5, 7}, {6, 4}},
         {5, 5},
         2,
         {{5, 7}, {5, 6}, {5, 5}, {6, 4}},
         {},
         {},
         {5, 7, 5, 5},
         1},
        // Turns below-right at (3,5). Rows 3 and 7, columns 3 to 6 hold
        // several points: the row-target scan; (7,3) and (7,6) are
        // unbalanced but pass the row rule with a next point in row 7, and
        // (7,7) follows its target with a point outside the checked range.
        {"Z",
         Join({Segment({3, 3}, {3, 7}), Segment({4, 6}, {7, 3}), Segment({7, 4}, {7, 8})}),
         {3, 3},
         2,
         Join({Segment({3, 3}, {3, 5}), Segment({4, 6}, {7, 3}), Segment({7, 4}, {7, 8})}),
         {},
         {},
         {7, 8, 3, 3},
         3},
        // Row, diagonal, column: the fullest row and column do not meet, so
        // the wide path is cut by columns. Column 11 is the peak; of its
        // points (6,11) lies nearer the middle row 4, but (7,11) after it
        // passes the column rule: the cut is abandoned, the box is that of
        // the points up to (6,11).
        {"hook",
         Join({Segment({3, 3}, {3, 8}), Segment({4, 9}, {6, 11}), Segment({7, 11}, {9, 11})}),
         {3, 3},
         2,
         Join({Segment({3, 3}, {3, 8}), Segment({4, 9}, {6, 11}), Segment({7, 11}, {9, 11})}),
         {},
         {},
         {6, 11, 3, 3},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeImage image = Draw(14, 14, c.picture);
        AOStroke s{};
        RemoveLog();
        nDebugLevel = 1;
        EXPECT_EQ(Connect(image, c.start, s), c.result);
        EXPECT_EQ(Lines(), c.result == 0 ? UnClockLine(898, "strokeConnectByUnClock in \n")
                                         : StoredLines(c.checks));
        nDebugLevel = 0;

        EXPECT_EQ(s.pointCount, int32_t(c.kept.size()));
        const std::vector<Pt>& listed = c.traced.empty() ? c.kept : c.traced;
        EXPECT_EQ(ListedPoints(s, listed.size()), listed);
        if (c.result != 0) {
            EXPECT_EQ(s.maxX, c.box.maxX);
            EXPECT_EQ(s.maxY, c.box.maxY);
            EXPECT_EQ(s.minX, c.box.minX);
            EXPECT_EQ(s.minY, c.box.minY);
        }
        StrokeImage expected = Draw(14, 14, c.picture);
        for (size_t i = 0; i < c.kept.size(); ++i)
            expected.At(c.kept[i].x, c.kept[i].y) = i == 0 ? kStart : kTaken;
        for (const Pt& p : c.dead)
            expected.At(p.x, p.y) = kDead;
        EXPECT_EQ(image.bytes, expected.bytes);
    }
}

TEST(StrokePointCheck, CornerOfAnLAndTheRangeRule)
{
    const std::vector<Pt> down = {{3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 4}, {6, 5}, {6, 6}};
    const AOStroke l = aotest::StrokeOf(down);
    const struct {
        int32_t index, result;
        const char* why;
    } cases[] = {
        {1, 1, "outside 2..N - 3"},
        {2, 1, "column rule: index <= 3"},
        // Neighbours (5,3) and (6,4): x(P) = x(B), but x(A2) != x(A) and
        // x(F1) != x(F0).
        {3, 0, "the corner fails the pre-test"},
        {4, 1, "row rule: x(P) = x(B) = x(A)"},
        {5, 1, "outside 2..N - 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strokePointCheck(&l, c.index), c.result) << c.why;

    // Running up and left the last point is not below and right of the
    // first: every point passes.
    const AOStroke up = aotest::StrokeOf(std::vector<Pt>(down.rbegin(), down.rend()));
    for (int32_t index = 0; index < 7; ++index)
        EXPECT_EQ(strokePointCheck(&up, index), 1) << index;
}

// Five rows of 48 pixels joined at alternate ends. At each end of a row
// the trace steps diagonally onto the joining pixel or off it before it
// would take the pixel beside or below, so it runs along rows 1 and 5 up
// to column 47 and rows 3 and 7 from column 47; the 200th point is (9,8).
TEST(StrokeConnectLimits, TraceEndsAtTwoHundredPoints)
{
    std::vector<Pt> path;
    for (const auto& part :
         {Segment({1, 1}, {1, 47}), std::vector<Pt>{{2, 48}}, Segment({3, 47}, {3, 1}),
          std::vector<Pt>{{4, 1}}, Segment({5, 1}, {5, 47}), std::vector<Pt>{{6, 48}},
          Segment({7, 47}, {7, 1}), std::vector<Pt>{{8, 1}}, Segment({9, 1}, {9, 48})})
        path.insert(path.end(), part.begin(), part.end());
    const std::vector<Pt> unvisited = {{1, 48}, {3, 48}, {5, 48}, {7, 48}};
    std::vector<Pt> picture = Join({path, unvisited});
    StrokeImage image = Draw(50, 11, picture);
    AOStroke s{};
    EXPECT_NE(Connect(image, {1, 1}, s), 0);

    ASSERT_GE(s.pointCount, 2);
    ASSERT_LE(s.pointCount, AO_STROKE_MAX_POINTS);
    EXPECT_EQ(ListedPoints(s, AO_STROKE_MAX_POINTS),
              std::vector<Pt>(path.begin(), path.begin() + AO_STROKE_MAX_POINTS));
    for (size_t i = 0; i < path.size(); ++i) {
        const uint8_t want = i >= size_t(s.pointCount) ? kFree : i == 0 ? kStart : kTaken;
        EXPECT_EQ(image.At(path[i].x, path[i].y), want) << "point " << i;
    }
    for (const Pt& p : unvisited)
        EXPECT_EQ(image.At(p.x, p.y), kFree);
}

// Rows and columns from 50 on are never taken.
TEST(StrokeConnectLimits, RowFiftyIsNeverTaken)
{
    // A start in row 55 is a dead start.
    StrokeImage row = Draw(60, 60, Segment({55, 3}, {55, 8}));
    StrokeImage rowExpected = row;
    AOStroke s{};
    s.pointCount = 7;
    EXPECT_EQ(Connect(row, {55, 3}, s), 0);
    EXPECT_EQ(s.pointCount, 0);
    rowExpected.At(55, 3) = kDead;
    EXPECT_EQ(row.bytes, rowExpected.bytes);

    // A column from row 40 ends in row 49: ten points, no cut.
    StrokeImage column = Draw(60, 60, Segment({40, 5}, {55, 5}));
    AOStroke t{};
    EXPECT_EQ(Connect(column, {40, 5}, t), 2);
    EXPECT_EQ(t.pointCount, 10);
    EXPECT_EQ(t.maxX, 49);
    for (int32_t r = 41; r <= 55; ++r)
        EXPECT_EQ(column.At(r, 5), r < 50 ? kTaken : kFree) << r;

    // A row reaching column 50 does not move its start beyond column 49.
    StrokeImage wide = Draw(60, 60, Join({Segment({5, 40}, {5, 55}), {{6, 39}}}));
    AOStroke w{};
    Connect(wide, {5, 40}, w);
    EXPECT_EQ(ListedPoints(w, 1), (std::vector<Pt>{Pt{5, 49}}));
    EXPECT_EQ(wide.At(5, 49), kStart);
    for (int32_t col = 50; col <= 55; ++col)
        EXPECT_EQ(wide.At(5, col), kFree) << col;
}

// Row 5 runs to the image's last column and (6,2) hangs below-left of the
// start, so the start moves right. Rows are 20 bytes apart in a 20-wide
// image: the byte after (5,19) is (6,0), which must not be taken for the
// run's continuation.
TEST(StrokeConnectLimits, StartMoveStopsAtTheLastColumn)
{
    StrokeImage image = Draw(20, 20, Join({Segment({5, 3}, {5, 19}), {{6, 2}}, {{6, 0}}}), 20);
    AOStroke s{};
    // The path (5,19) left to (5,3), then (6,2): one full row, no peak.
    EXPECT_EQ(Connect(image, {5, 3}, s), 2);
    EXPECT_EQ(ListedPoints(s, 18), Join({Segment({5, 19}, {5, 3}), {{6, 2}}}));
    EXPECT_EQ(s.pointCount, 18);
    EXPECT_EQ(image.At(5, 19), kStart);
    EXPECT_EQ(image.At(6, 0), kFree);
}

}  // namespace
