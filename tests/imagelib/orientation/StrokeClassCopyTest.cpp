// A stroke's two-point class and slant, and the two copies of a stroke,
// on hand-made points whose slopes and classes are worked out in the
// comments; log lines read back from a debug folder of the test's own.
#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using aotest::BoxOf;
using aotest::Pt;
using aotest::Steps;
using aotest::StrokeOf;

bool SameRecord(const AOStroke& a, const AOStroke& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Line(int32_t line, const char* rest)
{
    return "[AOstroke:" + std::to_string(line) + "] " + rest;
}

// The lines AssignStroke writes at level 2: its own and AssignStrokeOri's
// entry and exit lines, between them the compared points and the slant
// when there are more than four points.
std::string AssignLines(const std::string& detail)
{
    return Line(214, "AssignStroke in \n") + Line(145, "AssignStrokeOri in \n") + detail +
           Line(207, "AssignStrokeOri out\n") + Line(224, "AssignStroke out\n");
}

TEST_F(StrokeLog, AssignStrokeDerivesClassAndTwoPointSlant)
{
    const struct {
        const char* name;
        std::vector<Pt> points;
        double slant;
        uint8_t ori;
        std::string detail;  // level-2 lines
    } cases[] = {
        // Points 1 (5,4) and 4 (5,7): 0 / -3, a negative zero.
        {"a row", aotest::RowRun(5, 3, 6), -0.0, AO_ORI_HORIZONTAL,
         Line(152, "x1=5, y1=4, x2=5, y2=7\n") + Line(157, "slant=-0.000000\n")},
        {"a column", Steps({3, 5}, 1, 0, 6), 1000.0, AO_ORI_VERTICAL,
         Line(152, "x1=4, y1=5, x2=7, y2=5\n") + Line(157, "slant=1000.000000\n")},
        // Points 1 (4,4) and 3 (6,6); point 0 and point 3 lie 3 rows and 3
        // columns apart, so right-falling stays.
        {"down-right diagonal", Steps({3, 3}, 1, 1, 5), 1.0, AO_ORI_RIGHT_FALLING,
         Line(152, "x1=4, y1=4, x2=6, y2=6\n") + Line(157, "slant=1.000000\n")},
        // Points 1 (4,8) and 4 (7,5); point 0 and point 4 lie 4 rows apart.
        {"down-left diagonal", Steps({3, 9}, 1, -1, 6), -1.0, AO_ORI_LEFT_FALLING,
         Line(152, "x1=4, y1=8, x2=7, y2=5\n") + Line(157, "slant=-1.000000\n")},
        // Three points: points 0 and 2 give 2.0; point 1 shares point 0's
        // column, so the column test makes it vertical.
        {"three points", {{5, 5}, {6, 5}, {7, 6}}, 2.0, AO_ORI_VERTICAL, ""},
        // Points 1 (5,4) and 6 (7,9): -2 / -5; point 0 and point 6 lie 2
        // rows apart, so right-falling stays.
        {"a shallow slope",
         {{5, 3}, {5, 4}, {5, 5}, {6, 6}, {6, 7}, {6, 8}, {7, 9}, {7, 10}},
         0.4,
         AO_ORI_RIGHT_FALLING,
         Line(152, "x1=5, y1=4, x2=7, y2=9\n") + Line(157, "slant=0.400000\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AOStroke s = StrokeOf(c.points);
        const aotest::Box box = BoxOf(s, int32_t(c.points.size()));
        s.pointCount = 0;  // AssignStroke stores the count
        nDebugLevel = 2;
        AssignStroke(&s, box.maxX, box.maxY, box.minX, box.minY, int32_t(c.points.size()), 0);
        EXPECT_EQ(s.pointCount, int32_t(c.points.size()));
        EXPECT_EQ(s.maxX, box.maxX);
        EXPECT_EQ(s.maxY, box.maxY);
        EXPECT_EQ(s.minX, box.minX);
        EXPECT_EQ(s.minY, box.minY);
        EXPECT_DOUBLE_EQ(s.slant, c.slant);
        EXPECT_EQ(std::signbit(s.slant), std::signbit(c.slant));
        EXPECT_EQ(s.ori, c.ori);
        EXPECT_EQ(Lines(), AssignLines(c.detail));
        RemoveLog();

        // At level 1 only the four entry and exit lines.
        nDebugLevel = 1;
        AssignStroke(&s, box.maxX, box.maxY, box.minX, box.minY, int32_t(c.points.size()), 0);
        EXPECT_EQ(Lines(), AssignLines(""));
        RemoveLog();
    }
}

// The slope bands and their refinements by the distance of point 0 from
// point N - 2 (E), on strokes of up to four points: the slope is taken
// from point 0 to the last point.
TEST(StrokeClass, SlopeBandsAndTheirRefinements)
{
    const struct {
        const char* name;
        std::vector<Pt> points;
        double slant;
        uint8_t ori;
    } cases[] = {
        // 7 rows over 40 columns, 0.175: the horizontal band is tested
        // before the right-falling one.
        {"0.175 in both bands", {{0, 0}, {3, 20}, {7, 40}}, 0.175, AO_ORI_HORIZONTAL},
        {"-0.175", {{0, 40}, {3, 20}, {7, 0}}, -0.175, AO_ORI_HORIZONTAL},
        // 0.18; E (5,25) lies 5 rows from point 0.
        {"0.18 right-falling", {{0, 0}, {5, 25}, {9, 50}}, 0.18, AO_ORI_RIGHT_FALLING},
        // Slope below 1 and E within a row of point 0: horizontal.
        {"0.5, E in the next row", {{0, 0}, {1, 2}, {4, 8}}, 0.5, AO_ORI_HORIZONTAL},
        // Slope 1: the row test first, then the column test.
        {"1, two points", {{5, 5}, {6, 6}}, 1.0, AO_ORI_HORIZONTAL},
        {"1, E within a column", {{0, 0}, {1, 0}, {2, 1}, {3, 3}}, 1.0, AO_ORI_VERTICAL},
        {"1, E far in both", {{0, 0}, {1, 2}, {2, 2}, {3, 3}}, 1.0, AO_ORI_RIGHT_FALLING},
        // Slope above 1: only the column test.
        {"3, E in the next row", {{0, 0}, {1, 3}, {6, 2}}, 3.0, AO_ORI_RIGHT_FALLING},
        {"5.5", {{0, 0}, {4, 5}, {11, 2}}, 5.5, AO_ORI_RIGHT_FALLING},
        {"6 is vertical", {{0, 0}, {4, 5}, {12, 2}}, 6.0, AO_ORI_VERTICAL},
        // Left-falling: -1 and flatter take the row test.
        {"-1, E in the same row", {{5, 5}, {6, 4}}, -1.0, AO_ORI_HORIZONTAL},
        {"-0.5, E far", {{0, 8}, {2, 4}, {4, 0}}, -0.5, AO_ORI_LEFT_FALLING},
        // Steeper than -1: the column test.
        {"-2, E within a column", {{0, 4}, {2, 3}, {4, 2}}, -2.0, AO_ORI_VERTICAL},
        {"-2, E in the same row", {{0, 4}, {0, 1}, {4, 2}}, -2.0, AO_ORI_LEFT_FALLING},
        {"-6 is vertical", {{0, 9}, {4, 5}, {12, 7}}, -6.0, AO_ORI_VERTICAL},
        // Few points in one column: 1000.0 and vertical at once.
        {"one point", {{4, 4}}, 1000.0, AO_ORI_VERTICAL},
        {"four points, ends in one column",
         {{0, 3}, {1, 4}, {2, 4}, {3, 3}},
         1000.0,
         AO_ORI_VERTICAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AOStroke s = StrokeOf(c.points);
        AssignStrokeOri(&s, 0);
        EXPECT_DOUBLE_EQ(s.slant, c.slant);
        EXPECT_EQ(s.ori, c.ori);
    }
}

// The first argument moves the first compared point; the class tests keep
// to point 0 and point N - 2.
TEST(StrokeClass, FirstMovesTheFirstComparedPoint)
{
    // Flat along row 5, then down-right. Point 6 is (8,6).
    const std::vector<Pt> points = {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}};
    const struct {
        int32_t first;
        double slant;
    } cases[] = {
        {0, 0.6},  // point 1 (5,1): -3 / -5
        {3, 1.0},  // point 4 (6,4): -2 / -2
    };
    for (const auto& c : cases) {
        AOStroke s = StrokeOf(points);
        AssignStrokeOri(&s, c.first);
        EXPECT_DOUBLE_EQ(s.slant, c.slant) << c.first;
        EXPECT_EQ(s.ori, AO_ORI_RIGHT_FALLING) << c.first;
    }
    // Few points: point first against the last point.
    AOStroke s = StrokeOf({{0, 0}, {2, 1}, {4, 6}});
    AssignStrokeOri(&s, 1);  // (2,1) against (4,6): -2 / -5
    EXPECT_DOUBLE_EQ(s.slant, 0.4);
}

// Counts and first points that would reach outside the point lists leave
// the record as it was.
TEST(StrokeClass, OutOfRangeCountOrFirstWritesNothing)
{
    const struct {
        const char* name;
        int32_t count, first;
    } cases[] = {
        {"no points", 0, 0},
        {"negative count", -3, 0},
        {"201 points", 201, 0},
        {"negative first", 6, -1},
        {"first point beyond the lists", 6, 199},
        {"few points, first beyond the lists", 3, 200},
        {"one point, first not 0", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AOStroke s = StrokeOf(Steps({3, 9}, 1, -1, 6));
        s.pointCount = c.count;
        s.slant = 7.5;
        s.ori = 99;
        const AOStroke before = s;
        AssignStrokeOri(&s, c.first);
        EXPECT_TRUE(SameRecord(s, before));
    }
    // 200 points and a first of 198 (compared point 199) are inside.
    AOStroke s = StrokeOf(Steps({0, 0}, 1, 0, AO_STROKE_MAX_POINTS));
    AssignStrokeOri(&s, 198);  // (199, 0) against (198, 0): one column
    EXPECT_EQ(s.slant, 1000.0);
    EXPECT_EQ(s.ori, AO_ORI_VERTICAL);
}

TEST(StrokeClass, AssignStrokeStoresTheBoxAsBytes)
{
    AOStroke s = StrokeOf(aotest::RowRun(5, 3, 6));
    s.pointCount = 0;
    AssignStroke(&s, 0x105, 0x208, 0x103, -253, 6, 0);
    EXPECT_EQ(s.maxX, 5);
    EXPECT_EQ(s.maxY, 8);
    EXPECT_EQ(s.minX, 3);
    EXPECT_EQ(s.minY, 3);
    EXPECT_EQ(s.pointCount, 6);
    EXPECT_EQ(s.ori, AO_ORI_HORIZONTAL);
}

// The source's points 2 to 5 are (5,7), (6,6), (7,5), (8,4): box rows 5-8,
// columns 4-7; four points, so point 0 against point 3: -3 / 3 = -1.0,
// and point 0 and point 2 lie 2 rows apart: left-falling.
TEST(StrokeCopy, CopyStrokeExCopiesARangeAndDerivesTheClass)
{
    const std::vector<Pt> source = Steps({3, 9}, 1, -1, 8);
    const std::vector<Pt> copied = {{5, 7}, {6, 6}, {7, 5}, {8, 4}};
    auto check = [&](const AOStroke& d, const AOStroke& before) {
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(d.list_x[i], copied[size_t(i)].x) << i;
            EXPECT_EQ(d.list_y[i], copied[size_t(i)].y) << i;
        }
        EXPECT_EQ(d.pointCount, 4);
        EXPECT_EQ(d.maxX, 8);
        EXPECT_EQ(d.maxY, 7);
        EXPECT_EQ(d.minX, 5);
        EXPECT_EQ(d.minY, 4);
        EXPECT_DOUBLE_EQ(d.slant, -1.0);
        EXPECT_EQ(d.ori, AO_ORI_LEFT_FALLING);
        EXPECT_EQ(d.id, before.id);
        EXPECT_EQ(d.farX, before.farX);
        EXPECT_EQ(d.runLength, before.runLength);
    };
    {
        SCOPED_TRACE("into another record");
        const AOStroke src = StrokeOf(source);
        AOStroke dst = StrokeOf(Steps({100, 100}, 1, 1, 8));
        dst.id = 17;
        dst.farX = 44;
        dst.runLength = 9;
        const AOStroke before = dst;
        CopyStrokeEx(&dst, &src, 2, 5);
        check(dst, before);
        EXPECT_EQ(dst.list_x[4], 104);  // points beyond the copy stay
    }
    {
        SCOPED_TRACE("into the same record");
        AOStroke s = StrokeOf(source);
        s.id = 17;
        s.farX = 44;
        s.runLength = 9;
        const AOStroke before = s;
        CopyStrokeEx(&s, &s, 2, 5);
        check(s, before);
    }
}

TEST(StrokeCopy, CopyStrokeExOutsideItsRangeWritesNothing)
{
    const struct {
        int32_t first, last;
    } cases[] = {{5, 2}, {-1, 3}, {190, 200}, {0, -1}};
    const AOStroke src = StrokeOf(Steps({3, 9}, 1, -1, 8));
    for (const auto& c : cases) {
        AOStroke dst = StrokeOf(Steps({100, 100}, 1, 1, 8));
        dst.ori = AO_ORI_RIGHT_FALLING;
        const AOStroke before = dst;
        CopyStrokeEx(&dst, &src, c.first, c.last);
        EXPECT_TRUE(SameRecord(dst, before)) << c.first << ".." << c.last;
    }
    // The whole lists, 0 to 199, are a range.
    AOStroke dst{};
    const AOStroke whole = StrokeOf(Steps({0, 3}, 1, 0, AO_STROKE_MAX_POINTS));
    CopyStrokeEx(&dst, &whole, 0, 199);
    EXPECT_EQ(dst.pointCount, 200);
    EXPECT_EQ(dst.list_x[199], 199);
    EXPECT_EQ(dst.ori, AO_ORI_VERTICAL);
}

// Points, count, slant, box and class only.
TEST(StrokeCopy, CopyStrokeCopiesTheOutlineOnly)
{
    AOStroke src = StrokeOf(Steps({3, 9}, 1, -1, 6));
    src.slant = -1.25;
    src.maxX = 8, src.maxY = 9, src.minX = 3, src.minY = 4;
    src.ori = AO_ORI_LEFT_FALLING;
    src.id = 3;
    src.farX = 1, src.farY = 2, src.farIndex = 3;
    src.bulge = 4.5;
    src.bendType = AO_BEND_BELOW_CHORD;
    src.leftArea[2] = 70;

    AOStroke dst = StrokeOf(Steps({100, 100}, 1, 1, 10));
    dst.id = 12;
    dst.farX = 21, dst.farY = 22, dst.farIndex = 23;
    dst.bulge = 0.5;
    dst.bendType = AO_BEND_STRAIGHT;
    dst.leftArea[2] = 5;
    dst.runLength = 31;
    AOStroke expected = dst;
    for (int32_t i = 0; i < 6; ++i) {
        expected.list_x[i] = src.list_x[i];
        expected.list_y[i] = src.list_y[i];
    }
    expected.pointCount = 6;
    expected.slant = -1.25;
    expected.maxX = 8, expected.maxY = 9, expected.minX = 3, expected.minY = 4;
    expected.ori = AO_ORI_LEFT_FALLING;

    CopyStroke(&dst, &src);
    EXPECT_TRUE(SameRecord(dst, expected));
    EXPECT_EQ(dst.list_x[6], 106);  // the destination's point 6 stays
}

// A count beyond the lists copies the 200 points the record holds and
// the count as it is.
TEST(StrokeCopy, CopyStrokeReadsAtMostTheRecordsPoints)
{
    AOStroke src = StrokeOf(Steps({0, 255}, 1, -1, AO_STROKE_MAX_POINTS));
    src.pointCount = 250;
    AOStroke dst{};
    dst.id = 12;
    dst.ori = 3;
    CopyStroke(&dst, &src);
    EXPECT_EQ(dst.pointCount, 250);
    EXPECT_EQ(std::memcmp(dst.list_x, src.list_x, AO_STROKE_MAX_POINTS), 0);
    EXPECT_EQ(std::memcmp(dst.list_y, src.list_y, AO_STROKE_MAX_POINTS), 0);
    EXPECT_EQ(dst.id, 12);
}

TEST_F(StrokeLog, CopiesWriteTheirLinesAtLevelOne)
{
    const AOStroke src = StrokeOf(Steps({3, 9}, 1, -1, 8));
    AOStroke dst{};
    nDebugLevel = 1;
    CopyStrokeEx(&dst, &src, 2, 5);
    EXPECT_EQ(Lines(),
              Line(97, "CopyStrokeEx in \n") + AssignLines("") + Line(133, "CopyStrokeEx out\n"));
    RemoveLog();
    CopyStrokeEx(&dst, &src, 5, 2);
    EXPECT_EQ(Lines(), Line(97, "CopyStrokeEx in \n") + Line(133, "CopyStrokeEx out\n"));
    RemoveLog();
    CopyStroke(&dst, &src);
    EXPECT_EQ(Lines(), Line(67, "CopyStroke in \n") + Line(87, "CopyStroke out\n"));
    RemoveLog();

    nDebugLevel = 0;
    CopyStroke(&dst, &src);
    EXPECT_FALSE(Exists("DebugLog.Log"));
}

}  // namespace
