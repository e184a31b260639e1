// The stroke analyser's small checks: the tallies' sort order, the better
// of two stroke sets, the ink-change cut along a stroke and the search for
// a left-falling stroke hanging from a vertical one, on hand-made strokes
// and small pictures whose answers are worked out in the comments.
#include "orientation/strokes/AOstrokeSteps.h"

#include "HandStrokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using aotest::PlaceStroke;
using aotest::Pt;
using aotest::Steps;
using aotest::StrokeBuffer;
using aotest::StrokeOf;

TEST(StrokeChecks, CompareGivesTheSecondMinusTheFirst)
{
    const struct {
        int32_t a, b, result;
    } cases[] = {
        {3, 7, 4},
        {7, 3, -4},
        {5, 5, 0},
        // Differences beyond 32 bits keep their sign at the limit.
        {INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX, INT32_MIN, INT32_MIN},
        {-1, INT32_MAX, INT32_MAX},
        {0, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(AO_Compare(&c.a, &c.b), c.result);
    }
}

// 50 tallies as the anticlockwise connection sorts them, and values from
// the whole int32 range, against the standard sort from largest down.
TEST(StrokeChecks, QsortWithTheCompareOrdersFromLargestToSmallest)
{
    std::vector<int32_t> tallies(50);
    uint32_t seed = 12345;
    for (int32_t& t : tallies) {
        seed = seed * 1103515245u + 12345u;
        t = int32_t((seed >> 16) % 9);  // many equal counts
    }
    std::vector<int32_t> wide = {INT32_MIN, 7, INT32_MAX, -3, 0, INT32_MIN + 1, INT32_MAX - 1, 7};
    for (std::vector<int32_t> values : {tallies, wide}) {
        std::vector<int32_t> expected = values;
        std::sort(expected.begin(), expected.end(), std::greater<int32_t>());

        std::vector<int32_t> byExport = values;
        std::qsort(byExport.data(), byExport.size(), sizeof(int32_t),
                   [](const void* a, const void* b) -> int {
                       return AO_Compare(static_cast<const int32_t*>(a),
                                         static_cast<const int32_t*>(b));
                   });
        EXPECT_EQ(byExport, expected);

        std::vector<int32_t> byComparator = values;
        std::qsort(byComparator.data(), byComparator.size(), sizeof(int32_t), aoCompareDescending);
        EXPECT_EQ(byComparator, expected);
    }
}

// A stroke set: records of the given classes and point counts.
struct Rec {
    uint8_t ori;
    int32_t points;
};

std::vector<AOStroke> Set(const std::vector<Rec>& recs)
{
    std::vector<AOStroke> set(recs.size() + 1);  // one record beyond the count
    for (size_t k = 0; k < recs.size(); ++k) {
        set[k].ori = recs[k].ori;
        set[k].pointCount = recs[k].points;
    }
    return set;
}

TEST(StrokeChecks, BetterStrokeSetHasTheLongerSlantedStroke)
{
    const struct {
        const char* name;
        std::vector<Rec> a, b;
        bool aWins;
    } cases[] = {
        {"equal longest slanted strokes",
         {{AO_ORI_LEFT_FALLING, 12}},
         {{AO_ORI_RIGHT_FALLING, 12}},
         true},
        {"setB's slanted stroke longer",
         {{AO_ORI_LEFT_FALLING, 12}},
         {{AO_ORI_HORIZONTAL, 2}, {AO_ORI_LEFT_FALLING, 13}},
         false},
        {"straight strokes do not count",
         {{AO_ORI_LEFT_FALLING, 12}, {AO_ORI_HORIZONTAL, 40}},
         {{AO_ORI_VERTICAL, 30}, {AO_ORI_RIGHT_FALLING, 11}},
         true},
        {"setA without a slanted stroke",
         {{AO_ORI_VERTICAL, 30}},
         {{AO_ORI_RIGHT_FALLING, 2}},
         false},
        {"neither has a slanted stroke", {{AO_ORI_HORIZONTAL, 9}}, {{AO_ORI_VERTICAL, 9}}, false},
        {"both empty", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AOStroke> a = Set(c.a), b = Set(c.b);
        AOStroke* better =
            GetBetterStroke(a.data(), int32_t(c.a.size()), b.data(), int32_t(c.b.size()));
        EXPECT_EQ(better, c.aWins ? a.data() : b.data());
    }
}

// Only the records within each count are read.
TEST(StrokeChecks, BetterStrokeSetReadsTheCountedRecordsOnly)
{
    std::vector<AOStroke> a = Set({{AO_ORI_LEFT_FALLING, 12}, {AO_ORI_LEFT_FALLING, 90}});
    std::vector<AOStroke> b = Set({{AO_ORI_LEFT_FALLING, 12}, {AO_ORI_LEFT_FALLING, 50}});
    EXPECT_EQ(GetBetterStroke(a.data(), 1, b.data(), 1), a.data());
    EXPECT_EQ(GetBetterStroke(a.data(), 1, b.data(), 2), b.data());
    EXPECT_EQ(GetBetterStroke(a.data(), 0, b.data(), 0), b.data());
    EXPECT_EQ(GetBetterStroke(a.data(), -4, b.data(), 1), b.data());
}

// Images for the cut along a stroke: 255 paper, 0 ink.
struct Picture {
    int32_t width, height;
    std::vector<uint8_t> pixels;
    Picture(int32_t w, int32_t h, uint8_t fill) : width(w), height(h), pixels(size_t(w * h), fill)
    {}
    uint8_t& at(int32_t row, int32_t column) { return pixels.at(size_t(row * width + column)); }
};

// A stroke of 8 points along row 5, columns 3 to 10 (point k at column
// 3 + k), over ink at the given columns of row 5.
struct RowCase {
    const char* name;
    std::vector<int32_t> inkColumns;
    int32_t index;        // *pointIndex on entry
    int32_t result;       // 2 cut, 0 not
    int32_t indexAfter;   // *pointIndex afterwards
    int32_t firstErased;  // first column set to 255 in the target, -1 none
};

TEST(StrokeChecks, CheckRunlengthCutsWhereTheInkChanges)
{
    const RowCase cases[] = {
        // Point 2 (column 5) on ink, point 3 on paper: cut at 3, columns
        // 6 to 10 erased.
        {"ink to paper", {3, 4, 5}, 4, 2, 3, 6},
        {"index 3 looks from point 1", {3, 4, 5}, 3, 2, 3, 6},
        {"paper to ink", {7, 8, 9, 10}, 4, 2, 4, 7},
        {"index 2 is too close to the start", {3, 4, 5}, 2, 0, 2, -1},
        {"index n - 1 is too close to the end", {3, 4, 5}, 7, 0, 7, -1},
        {"index 0", {3, 4, 5}, 0, 0, 0, -1},
        {"index beyond the stroke", {3, 4, 5}, 9, 0, 9, -1},
        {"wholly on ink", {3, 4, 5, 6, 7, 8, 9, 10}, 4, 0, 4, -1},
        {"wholly on paper", {}, 4, 0, 4, -1},
        // Index n - 2 = 6 compares points 4 to 6 only: the change at
        // point 7 (column 10) is not seen, the one at point 6 is.
        {"n - 2, change after point 6", {3, 4, 5, 6, 7, 8, 9}, 6, 0, 6, -1},
        {"index 5 also stops at point 6", {3, 4, 5, 6, 7, 8, 9}, 5, 0, 5, -1},
        {"n - 2, change at point 6", {3, 4, 5, 6, 7, 8}, 6, 2, 6, 9},
        // From point 2 the next two points are looked at as well.
        {"change two points on", {3, 4, 5, 6}, 4, 2, 4, 7},
    };
    const AOStroke stroke = StrokeOf(aotest::RowRun(5, 3, 8));
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source(14, 8, 255), target(14, 8, 77);
        for (int32_t column : c.inkColumns)
            source.at(5, column) = 0;
        const Picture sourceBefore = source;
        int32_t index = c.index;
        EXPECT_EQ(
            CheckRunlength(source.pixels.data(), target.pixels.data(), &stroke, 0, 0, 14, &index),
            c.result);
        EXPECT_EQ(index, c.indexAfter);
        EXPECT_EQ(source.pixels, sourceBefore.pixels);
        Picture expected(14, 8, 77);
        for (int32_t column = c.firstErased; c.firstErased >= 0 && column <= 10; ++column)
            expected.at(5, column) = 255;
        EXPECT_EQ(target.pixels, expected.pixels);
    }
}

// Pixels are reached by walking from point to point, one row and one
// column a step, over rows width bytes apart.
TEST(StrokeChecks, CheckRunlengthWalksFromPointToPoint)
{
    {
        SCOPED_TRACE("a bent stroke of 8-neighbours");
        // Down-right to (3,3), down to (5,3), down-right to (7,5), down.
        const AOStroke stroke =
            StrokeOf({{1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 4}, {7, 5}, {8, 5}});
        Picture source(9, 10, 255), target(9, 10, 77);
        for (Pt p : std::vector<Pt>{{1, 1}, {2, 2}, {3, 3}, {4, 3}})
            source.at(p.x, p.y) = 0;
        int32_t index = 4;  // point 2 on ink, point 4 the first on paper
        EXPECT_EQ(
            CheckRunlength(source.pixels.data(), target.pixels.data(), &stroke, 0, 0, 9, &index),
            2);
        EXPECT_EQ(index, 4);
        Picture expected(9, 10, 77);
        for (Pt p : std::vector<Pt>{{5, 3}, {6, 4}, {7, 5}, {8, 5}})
            expected.at(p.x, p.y) = 255;
        EXPECT_EQ(target.pixels, expected.pixels);
    }
    {
        SCOPED_TRACE("a gap: the walk lags behind the points");
        // Along row 3: columns 1 to 4, then 8 to 11. Walking from point 2
        // (column 3) the pixels read are columns 3, 4 and 5; column 5 is
        // ink, so the cut is at point 4. Erasing starts at point 4's own
        // pixel (column 8).
        const AOStroke stroke =
            StrokeOf({{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 8}, {3, 9}, {3, 10}, {3, 11}});
        Picture source(13, 6, 255), target(13, 6, 77);
        source.at(3, 5) = 0;
        int32_t index = 4;
        EXPECT_EQ(
            CheckRunlength(source.pixels.data(), target.pixels.data(), &stroke, 0, 0, 13, &index),
            2);
        EXPECT_EQ(index, 4);
        Picture expected(13, 6, 77);
        for (int32_t column = 8; column <= 11; ++column)
            expected.at(3, column) = 255;
        EXPECT_EQ(target.pixels, expected.pixels);
    }
}

// A record names at most 200 points: a larger pointCount reads and erases
// points 0 to 199 only (the images are exactly two rows of 200).
TEST(StrokeChecks, CheckRunlengthReadsAtMostTheRecordsPoints)
{
    AOStroke stroke = StrokeOf(aotest::RowRun(1, 0, AO_STROKE_MAX_POINTS));
    stroke.pointCount = 250;
    std::vector<uint8_t> source(2 * 200, 255), target(2 * 200, 77);
    source[200 + 196] = 0;  // point 196 on ink
    int32_t index = 198;    // compares points 196 to 198
    EXPECT_EQ(CheckRunlength(source.data(), target.data(), &stroke, 0, 0, 200, &index), 2);
    EXPECT_EQ(index, 197);
    std::vector<uint8_t> expected(2 * 200, 77);
    for (int32_t column = 197; column < 200; ++column)
        expected[size_t(200 + column)] = 255;
    EXPECT_EQ(target, expected);

    index = 199;  // n - 1 of the 200 points read
    EXPECT_EQ(CheckRunlength(source.data(), target.data(), &stroke, 0, 0, 200, &index), 0);
}

// A buffer with a vertical stroke (id 0) and a left-falling one (id 1)
// listed in the word.
struct HangScene {
    StrokeBuffer buffer{4};
    AOWord word = aotest::EmptyWord();
};

TEST(StrokeChecks, FindVerticalPLooksBelowTheVerticalStrokesLowerEnd)
{
    const std::vector<Pt> down = Steps({3, 5}, 1, 0, 6);  // (3,5)..(8,5), lower end last
    const std::vector<Pt> up = Steps({8, 5}, -1, 0, 6);   // (8,5)..(3,5), lower end first
    const struct {
        const char* name;
        std::vector<Pt> vertical;
        Pt leftStart;  // first point of the left-falling stroke
        int32_t result;
    } cases[] = {
        {"drawn downwards, hanging at (R + 2, C - 2)", down, {10, 3}, 1},
        {"drawn upwards", up, {10, 3}, -1},
        {"one point: lower end is index 0", {{8, 5}}, {10, 3}, -1},
        {"at the lower end itself", down, {8, 5}, 1},
        {"one row too far down", down, {11, 5}, 0},
        {"one column too far left", down, {10, 2}, 0},
        {"right of the end", down, {8, 6}, 0},
        {"above the end", down, {7, 5}, 0},
        // The upper end does not count.
        {"below the upper end", down, {4, 4}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HangScene scene;
        AOStroke& v = PlaceStroke(scene.buffer, 0, AO_ORI_VERTICAL, c.vertical, 1);
        v.pointCount = int32_t(c.vertical.size());
        AOStroke& l =
            PlaceStroke(scene.buffer, 1, AO_ORI_LEFT_FALLING, Steps(c.leftStart, 1, -1, 4), 1);
        l.pointCount = 4;
        scene.word.leftFallBend1[0] = 1;
        scene.word.leftFallBend1Count = 1;
        EXPECT_EQ(FindVerticalP(scene.buffer.data(), &scene.word, 2), c.result);
    }
}

TEST(StrokeChecks, FindVerticalPWordListsAndCounts)
{
    // Vertical strokes 0 (downwards, lower end (8,5)) and 2 (upwards, lower
    // end (8,12)); left-falling 1 hangs from stroke 0, 3 from stroke 2.
    auto scene = [](HangScene& s) {
        PlaceStroke(s.buffer, 0, AO_ORI_VERTICAL, Steps({3, 5}, 1, 0, 6), 1).pointCount = 6;
        PlaceStroke(s.buffer, 1, AO_ORI_LEFT_FALLING, Steps({9, 4}, 1, -1, 4), 1).pointCount = 4;
        PlaceStroke(s.buffer, 2, AO_ORI_VERTICAL, Steps({8, 12}, -1, 0, 6), 1).pointCount = 6;
        PlaceStroke(s.buffer, 3, AO_ORI_LEFT_FALLING, Steps({9, 11}, 1, -1, 4), 1).pointCount = 4;
    };
    const struct {
        const char* name;
        std::vector<int32_t> bend1, other;
        int32_t count;
        int32_t result;
    } cases[] = {
        {"the last matched vertical stroke decides", {1}, {3}, 4, -1},
        {"only stroke 0 matched", {1}, {}, 4, 1},
        {"found through the other list", {}, {1}, 4, 1},
        {"no left-falling stroke listed", {}, {}, 4, 0},
        {"count 0", {1}, {3}, 0, 0},
        {"negative count", {1}, {3}, -2, 0},
        // Stroke 3 lies beyond count 3: its id is passed over, and so
        // stroke 2 matches nothing.
        {"ids beyond count passed over", {1}, {3}, 3, 1},
        {"negative and large ids passed over", {-1, 1000}, {}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HangScene s;
        scene(s);
        for (int32_t id : c.bend1)
            s.word.leftFallBend1[s.word.leftFallBend1Count++] = id;
        for (int32_t id : c.other)
            s.word.leftFallOther[s.word.leftFallOtherCount++] = id;
        EXPECT_EQ(FindVerticalP(s.buffer.data(), &s.word, c.count), c.result);
    }
}

// Only vertical strokes, and only those with points, have a lower end.
TEST(StrokeChecks, FindVerticalPLooksAtVerticalStrokesOnly)
{
    for (uint8_t ori : {AO_ORI_HORIZONTAL, AO_ORI_LEFT_FALLING, AO_ORI_RIGHT_FALLING}) {
        HangScene s;
        PlaceStroke(s.buffer, 0, ori, Steps({3, 5}, 1, 0, 6), 1).pointCount = 6;
        PlaceStroke(s.buffer, 1, AO_ORI_LEFT_FALLING, Steps({9, 4}, 1, -1, 4), 1).pointCount = 4;
        s.word.leftFallBend1[0] = 1;
        s.word.leftFallBend1Count = 1;
        EXPECT_EQ(FindVerticalP(s.buffer.data(), &s.word, 2), 0) << int(ori);
        s.buffer[0].ori = AO_ORI_VERTICAL;
        EXPECT_EQ(FindVerticalP(s.buffer.data(), &s.word, 2), 1) << int(ori);
        s.buffer[0].pointCount = 0;
        EXPECT_EQ(FindVerticalP(s.buffer.data(), &s.word, 2), 0) << int(ori);
    }
}

}  // namespace
