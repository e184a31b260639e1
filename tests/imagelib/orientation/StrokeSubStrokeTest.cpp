// A stroke record made one of its own sub-strokes, and the line fit over a
// range of points, on hand-made strokes whose far points, areas, offsets
// and slopes are worked out in the comments.
#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using aotest::PlaceStroke;
using aotest::Pt;
using aotest::StrokeBuffer;

TEST(StrokeRangeFit, DoLeastSquareExFits)
{
    std::vector<Pt> alternating;
    for (int32_t i = 0; i < AO_STROKE_MAX_POINTS; ++i)
        alternating.push_back({254 + i % 2, 254 + i % 2});
    const struct {
        const char* name;
        std::vector<Pt> points;  // x from list_x, y from the values
        int32_t first, last, step, n;
        double slope, intercept;
        int32_t result;
    } cases[] = {
        {"a diagonal", {{0, 0}, {1, 1}, {2, 2}}, 0, 2, 1, 3, 1.0, 0.0, 0},
        {"first above last", {{0, 0}, {1, 1}, {2, 2}}, 2, 0, 1, 3, 1000.0, 0.0, 90},
        // n x Sxx = 200 x 12954100 and Sx x Sx pass 2^31.
        {"200 points near 255", alternating, 0, 199, 1, 200, 1.0, 0.0, 0},
        // x 0, 1, 2 and y 1, 3, 5 with n 4: Sx 3, Sxx 5, Sy 9, Sxy 13,
        // d = 20 - 9 = 11, slope (52 - 27) / 11, intercept (9 - 3 x 25/11) / 4.
        {"n is not the number of points",
         {{0, 1}, {1, 3}, {2, 5}},
         0,
         2,
         1,
         4,
         25.0 / 11.0,
         6.0 / 11.0,
         0},
        // Positions 2, 4, 6 (x = y there); the odd positions would spoil
        // the line.
        {"every second position",
         {{0, 0}, {1, 90}, {2, 2}, {3, 90}, {4, 4}, {5, 90}, {6, 6}},
         1,
         3,
         2,
         3,
         1.0,
         0.0,
         0},
        {"one row", {{4, 1}, {4, 2}, {4, 3}}, 0, 2, 1, 3, 1000.0, 0.0, 90},
        // Unsigned bytes: x 200..202 against y 250..252.
        {"coordinates above 127", {{200, 250}, {201, 251}, {202, 252}}, 0, 2, 1, 3, 1.0, 50.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AOStroke s{};
        std::vector<uint8_t> ys(AO_STROKE_MAX_POINTS, 0);
        for (size_t i = 0; i < c.points.size(); ++i) {
            s.list_x[i] = uint8_t(c.points[i].x);
            ys[i] = uint8_t(c.points[i].y);
        }
        double slope = -7.0, intercept = -7.0;
        EXPECT_EQ(DoLeastSquareEx(&s, ys.data(), c.first, c.last, c.step, c.n, &slope, &intercept),
                  c.result);
        EXPECT_DOUBLE_EQ(slope, c.slope);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
    }
}

// Arguments that would read outside the point lists or divide by n < 1.
TEST(StrokeRangeFit, DoLeastSquareExArgumentRanges)
{
    AOStroke s{};
    for (int32_t i = 0; i < AO_STROKE_MAX_POINTS; ++i) {
        s.list_x[i] = uint8_t(i);
        s.list_y[i] = uint8_t(i);
    }
    const struct {
        int32_t first, last, step, n, result;
    } cases[] = {
        {0, 199, 1, 200, 0}, {0, 200, 1, 201, 90}, {0, 99, 2, 100, 0}, {0, 100, 2, 101, 90},
        {0, 5, 0, 6, 90},    {0, 5, -1, 6, 90},    {-1, 5, 1, 7, 90},  {0, 5, 1, 0, 90},
        {0, 5, 1, -6, 90},   {7, 7, 1, 1, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.first << ".." << c.last << " step " << c.step << " n " << c.n);
        double slope = -7.0, intercept = -7.0;
        EXPECT_EQ(DoLeastSquareEx(&s, s.list_y, c.first, c.last, c.step, c.n, &slope, &intercept),
                  c.result);
        EXPECT_DOUBLE_EQ(slope, c.result == 0 ? 1.0 : 1000.0);
        EXPECT_DOUBLE_EQ(intercept, 0.0);
    }
}

// A left-falling record of 12 points at index 5 of its buffer. Points 3 to
// 10, the sub-stroke, are (2,9), (3,8), (4,7), (5,6), (6,6), (7,6), (8,5),
// (9,4); points 0-2 and 11 lie around them.
struct SubScene {
    StrokeBuffer buffer;
    AOWord word = aotest::EmptyWord();
    AOStroke& s;
    AOStroke before;

    SubScene() : s(buffer[5])
    {
        PlaceStroke(buffer, 5, AO_ORI_LEFT_FALLING,
                    {{0, 11},
                     {1, 10},
                     {1, 9},
                     {2, 9},
                     {3, 8},
                     {4, 7},
                     {5, 6},
                     {6, 6},
                     {7, 6},
                     {8, 5},
                     {9, 4},
                     {10, 3}},
                    3);
        s.pointCount = 12;
        s.bendType = AO_BEND_BELOW_CHORD;
        for (int32_t k = 0; k < 12; ++k) {
            s.inkRun[k] = 40 + k;
            s.leftArea[k] = 100 + 7 * k * k;
            s.rightArea[k] = 50 * k - 3;
            s.downLeftSteps[k] = k / 2;
            s.downRightSteps[k] = 1000 - k;
            s.straightSteps[k] = -k * 3;
            s.altLeftArea[k] = 900 + k;
            s.altRightArea[k] = 800 + k;
        }
        before = s;
    }
};

// Far point: A = (2,9), B = (9,4); the doubled areas of (3,8) ... (8,5)
// are 2, 4, 6, 1, 4, 2, so (5,6), point 6 and index 3 of the sub-stroke.
// bulge 6 / (8 + 1); bendOffset 6 - (9 + (-5) x 3 / 7) = -6/7.
// Fit over the 8 moved points with n = 9: Sx 44, Sxx 284, Sy 51, Sxy 254,
// d = 9 x 284 - 44^2 = 620, slope (9 x 254 - 44 x 51) / 620 = 42 / 620.
TEST(StrokeSubStroke, RangeMovesToTheFrontWithRebasedSums)
{
    SubScene c;
    AssignStrokeEx2(&c.s, 3, 10, 9, 9, 2, 4, 8, &c.word);
    const AOStroke& b = c.before;
    for (int32_t j = 0; j <= 7; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(c.s.list_x[j], b.list_x[3 + j]);
        EXPECT_EQ(c.s.list_y[j], b.list_y[3 + j]);
        EXPECT_EQ(c.s.inkRun[j], b.inkRun[3 + j]);
        EXPECT_EQ(c.s.leftArea[j], b.leftArea[3 + j] - b.leftArea[2]);
        EXPECT_EQ(c.s.rightArea[j], b.rightArea[3 + j] - b.rightArea[2]);
        EXPECT_EQ(c.s.downLeftSteps[j], b.downLeftSteps[3 + j] - b.downLeftSteps[2]);
        EXPECT_EQ(c.s.downRightSteps[j], b.downRightSteps[3 + j] - b.downRightSteps[2]);
        EXPECT_EQ(c.s.straightSteps[j], b.straightSteps[3 + j] - b.straightSteps[2]);
    }
    for (int32_t j = 8; j < 12; ++j) {  // beyond the sub-stroke: as they were
        EXPECT_EQ(c.s.list_x[j], b.list_x[j]) << j;
        EXPECT_EQ(c.s.leftArea[j], b.leftArea[j]) << j;
    }
    EXPECT_EQ(std::memcmp(c.s.altLeftArea, b.altLeftArea, sizeof b.altLeftArea), 0);
    EXPECT_EQ(std::memcmp(c.s.altRightArea, b.altRightArea, sizeof b.altRightArea), 0);

    EXPECT_EQ(c.s.pointCount, 8);
    EXPECT_EQ(c.s.maxX, 9);
    EXPECT_EQ(c.s.maxY, 9);
    EXPECT_EQ(c.s.minX, 2);
    EXPECT_EQ(c.s.minY, 4);
    EXPECT_EQ(c.s.farX, 5);
    EXPECT_EQ(c.s.farY, 6);
    EXPECT_EQ(c.s.farIndex, 3);
    EXPECT_DOUBLE_EQ(c.s.bulge, 6.0 / 9.0);
    EXPECT_NEAR(c.s.bendOffset, -6.0 / 7.0, 1e-12);
    EXPECT_DOUBLE_EQ(c.s.slant, 42.0 / 620.0);
    EXPECT_EQ(c.s.bendType, AO_BEND_BELOW_CHORD);  // read, not set
    EXPECT_EQ(c.s.ori, AO_ORI_LEFT_FALLING);

    EXPECT_EQ(c.word.leftFallBend1Count, 1);
    EXPECT_EQ(c.word.leftFallBend1[0], 5);
    EXPECT_EQ(c.word.leftFallOtherCount, 0);
    EXPECT_EQ(c.word.longestLeftFalling, 5);
    EXPECT_EQ(c.word.longestStroke, 5);
}

// First 0 moves nothing: the sub-stroke of points 0-3, (0,11), (1,10),
// (1,9), (2,9). Far point: A (0,11), B (2,9); (1,10) spans 0, (1,9) spans
// |(0-1)(9-9) - (11-9)(2-1)| = 2: point 2, index 2. Fit over points 0-3
// with n = 4 + 1: Sx 4, Sxx 6, Sy 39, Sxy 37, d = 30 - 16 = 14, slope
// (185 - 156) / 14.
TEST(StrokeSubStroke, FirstZeroMovesNothing)
{
    SubScene c;
    AssignStrokeEx2(&c.s, 0, 3, 2, 11, 0, 9, 4, &c.word);
    EXPECT_EQ(std::memcmp(c.s.list_x, c.before.list_x, sizeof c.before.list_x), 0);
    EXPECT_EQ(std::memcmp(c.s.list_y, c.before.list_y, sizeof c.before.list_y), 0);
    EXPECT_EQ(std::memcmp(c.s.leftArea, c.before.leftArea, sizeof c.before.leftArea), 0);
    EXPECT_EQ(std::memcmp(c.s.straightSteps, c.before.straightSteps, sizeof c.before.straightSteps),
              0);
    EXPECT_EQ(std::memcmp(c.s.inkRun, c.before.inkRun, sizeof c.before.inkRun), 0);
    EXPECT_EQ(c.s.farX, 1);
    EXPECT_EQ(c.s.farY, 9);
    EXPECT_EQ(c.s.farIndex, 2);
    EXPECT_DOUBLE_EQ(c.s.bulge, 2.0 / 5.0);
    // 9 - (11 + (9 - 11) x (1 - 0) / (2 - 0)) = -1.
    EXPECT_DOUBLE_EQ(c.s.bendOffset, -1.0);
    EXPECT_DOUBLE_EQ(c.s.slant, 29.0 / 14.0);
}

// The far fields are not cleared: a straight sub-stroke keeps what they
// held, unless both farX and farY are 0, then point first + 1 (as it
// stood before the move) is taken with index 1.
TEST(StrokeSubStroke, FarPointOfAStraightSubStroke)
{
    // Points 5-8 of a fresh record: (4,4), (5,5), (6,6), (7,7).
    const std::vector<Pt> diagonal = aotest::Steps({-1, -1}, 1, 1, 12);
    const struct {
        const char* name;
        int32_t farX, farY, farIndex;  // on entry
        int32_t expectX, expectY, expectIndex;
    } cases[] = {
        {"stale far point kept", 30, 40, 9, 30, 40, 9},
        {"only farX 0: kept", 0, 40, 9, 0, 40, 9},
        {"both 0: point first + 1", 0, 0, 9, 5, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeBuffer buffer(3);
        AOWord word = aotest::EmptyWord();
        AOStroke& s = PlaceStroke(buffer, 2, AO_ORI_RIGHT_FALLING, diagonal, 1);
        s.farX = c.farX, s.farY = c.farY, s.farIndex = c.farIndex;
        AssignStrokeEx2(&s, 5, 8, 7, 7, 4, 4, 4, &word);
        EXPECT_EQ(s.farX, c.expectX);
        EXPECT_EQ(s.farY, c.expectY);
        EXPECT_EQ(s.farIndex, c.expectIndex);
        EXPECT_DOUBLE_EQ(s.bulge, 0.0);
        EXPECT_EQ(s.list_x[0], 4);  // moved
        // Fit over (4,4)..(7,7) with n 5: Sx 22, Sxx 126, Sy 22, Sxy 126,
        // d = 630 - 484 = 146 and slope (630 - 484) / 146.
        EXPECT_DOUBLE_EQ(s.slant, 1.0);
    }
}

// First above last: nothing moves and there is no fit.
TEST(StrokeSubStroke, FirstAboveLast)
{
    SubScene c;
    c.s.farX = 30, c.s.farY = 40;
    AssignStrokeEx2(&c.s, 6, 4, 9, 9, 2, 4, 3, &c.word);
    EXPECT_EQ(std::memcmp(c.s.list_x, c.before.list_x, sizeof c.before.list_x), 0);
    EXPECT_EQ(std::memcmp(c.s.leftArea, c.before.leftArea, sizeof c.before.leftArea), 0);
    EXPECT_EQ(c.s.slant, 1000.0);
    EXPECT_EQ(c.s.farX, 30);
    EXPECT_EQ(c.s.pointCount, 3);
    EXPECT_DOUBLE_EQ(c.s.bulge, 0.0);
    // A (5,6), B (3,8) and the kept far point (30,40):
    // 40 - (6 + (8 - 6) x (30 - 5) / (3 - 5)) = 59.
    EXPECT_DOUBLE_EQ(c.s.bendOffset, 59.0);
}

// The word: lists by class and bend type, longest ids by pointCount alone
// (runLength plays no part), stroke 0 read for id 0 of longestStroke.
TEST(StrokeSubStroke, WordRegistrationByPointCount)
{
    const struct {
        const char* name;
        uint8_t ori, bendType;
        int32_t holderPoints;  // stroke 3, named by the class's field and longestStroke
        int32_t stroke0Points;
        bool classField;        // the class field names stroke 3 (else 0)
        int32_t expectClass;    // the class field afterwards
        int32_t expectLongest;  // longestStroke afterwards
        int32_t bend1, other;   // list entries of the class afterwards
    } cases[] = {
        {"horizontal, empty field", AO_ORI_HORIZONTAL, 0, 0, 0, false, 7, 7, 0, 0},
        {"vertical, equal count replaces", AO_ORI_VERTICAL, 0, 6, 0, true, 7, 7, 0, 0},
        {"vertical, longer holder stays", AO_ORI_VERTICAL, 0, 7, 0, true, 3, 3, 0, 0},
        {"left-falling of bend 1", AO_ORI_LEFT_FALLING, AO_BEND_BELOW_CHORD, 0, 0, false, 7, 7, 1,
         0},
        {"left-falling of bend 3", AO_ORI_LEFT_FALLING, AO_BEND_STRAIGHT, 0, 0, false, 7, 7, 0, 1},
        {"right-falling of bend 1", AO_ORI_RIGHT_FALLING, AO_BEND_BELOW_CHORD, 9, 0, true, 3, 3, 1,
         0},
        {"right-falling of bend 2", AO_ORI_RIGHT_FALLING, AO_BEND_ABOVE_CHORD, 0, 0, false, 7, 7, 0,
         1},
        // longestStroke 0 names stroke 0 itself.
        {"stroke 0 longer", AO_ORI_HORIZONTAL, 0, 0, 8, false, 7, 0, 0, 0},
        {"stroke 0 equal", AO_ORI_HORIZONTAL, 0, 0, 6, false, 7, 7, 0, 0},
        {"no class", 0, 0, 0, 0, false, 0, 7, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeBuffer buffer(8);
        AOWord word = aotest::EmptyWord();
        buffer[0].pointCount = c.stroke0Points;
        buffer[0].runLength = 1;
        buffer[3].pointCount = c.holderPoints;
        buffer[3].runLength = 500;  // a long run does not count
        AOStroke& s = PlaceStroke(buffer, 7, c.ori, aotest::RowRun(4, 2, 6), 1);
        s.bendType = c.bendType;
        int32_t* field = c.ori == AO_ORI_HORIZONTAL      ? &word.longestHorizontal
                         : c.ori == AO_ORI_VERTICAL      ? &word.longestVertical
                         : c.ori == AO_ORI_LEFT_FALLING  ? &word.longestLeftFalling
                         : c.ori == AO_ORI_RIGHT_FALLING ? &word.longestRightFalling
                                                         : nullptr;
        if (field != nullptr && c.classField)
            *field = 3;
        word.longestStroke = c.holderPoints > 0 ? 3 : 0;
        AssignStrokeEx2(&s, 0, 5, 4, 7, 4, 2, 6, &word);
        if (field != nullptr) {
            EXPECT_EQ(*field, c.expectClass);
        }
        EXPECT_EQ(word.longestStroke, c.expectLongest);
        const bool left = c.ori == AO_ORI_LEFT_FALLING;
        EXPECT_EQ(left ? word.leftFallBend1Count : word.rightFallBend1Count, c.bend1);
        EXPECT_EQ(left ? word.leftFallOtherCount : word.rightFallOtherCount, c.other);
        if (c.bend1 + c.other == 1) {
            EXPECT_EQ(c.bend1 ? (left ? word.leftFallBend1[0] : word.rightFallBend1[0])
                              : (left ? word.leftFallOther[0] : word.rightFallOther[0]),
                      7);
        }
        // The other class's lists stay empty.
        EXPECT_EQ(left ? word.rightFallBend1Count + word.rightFallOtherCount
                       : word.leftFallBend1Count + word.leftFallOtherCount,
                  0);
    }
}

// A list holds 200 ids: the 201st left-falling stroke is not listed, and
// is still the longest of its class and of all.
TEST(StrokeSubStroke, ListKeepsTwoHundredIds)
{
    StrokeBuffer buffer;
    AOWord word = aotest::EmptyWord();
    for (int32_t id = 1; id <= 201; ++id) {
        AOStroke& s =
            PlaceStroke(buffer, id, AO_ORI_LEFT_FALLING, aotest::Steps({0, 9}, 1, -1, 4), 1);
        AssignStrokeEx2(&s, 0, 3, 3, 9, 0, 6, 4, &word);
    }
    EXPECT_EQ(word.leftFallOtherCount, AO_WORD_LIST_MAX);
    for (int32_t k = 0; k < AO_WORD_LIST_MAX; ++k)
        ASSERT_EQ(word.leftFallOther[k], k + 1) << k;
    EXPECT_EQ(word.leftFallBend1Count, 0);
    EXPECT_EQ(word.longestLeftFalling, 201);
    EXPECT_EQ(word.longestStroke, 201);
}

// Ranges that would read outside the point lists, and counts whose
// count + 1 would not divide, leave record and word as they were.
TEST(StrokeSubStroke, OutOfRangeArgumentsWriteNothing)
{
    const struct {
        int32_t first, last, count;
    } cases[] = {
        {-1, 5, 6}, {199, 199, 1}, {3, 200, 8}, {3, -1, 8}, {3, 10, -1}, {3, 10, -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " count " << c.count);
        SubScene scene;
        const AOWord wordBefore = scene.word;
        AssignStrokeEx2(&scene.s, c.first, c.last, 9, 9, 2, 4, c.count, &scene.word);
        EXPECT_EQ(std::memcmp(&scene.s, &scene.before, sizeof scene.before), 0);
        EXPECT_EQ(std::memcmp(&scene.word, &wordBefore, sizeof wordBefore), 0);
    }
    // The far end of the ranges: first 198, last 199.
    SubScene scene;
    scene.s.list_x[198] = 20, scene.s.list_y[198] = 30;
    scene.s.list_x[199] = 21, scene.s.list_y[199] = 31;
    AssignStrokeEx2(&scene.s, 198, 199, 21, 31, 20, 30, 2, &scene.word);
    EXPECT_EQ(scene.s.list_x[0], 20);
    EXPECT_EQ(scene.s.list_y[1], 31);
    EXPECT_EQ(scene.s.farX, 21);  // point first + 1 (no inner point)
    EXPECT_EQ(scene.s.farIndex, 1);
}

TEST_F(StrokeLog, SubStrokeLinesAtLevelTenAndSilentFit)
{
    SubScene c;
    nDebugLevel = 9;
    AssignStrokeEx2(&c.s, 3, 10, 9, 9, 2, 4, 8, &c.word);
    EXPECT_FALSE(Exists("DebugLog.Log"));
    nDebugLevel = 10;
    AssignStrokeEx2(&c.s, 0, 3, 9, 9, 2, 4, 4, &c.word);
    EXPECT_EQ(Lines(), "[AOstroke:459] AssignStrokeEx in \n[AOstroke:581] AssignStrokeEx out\n");
    RemoveLog();

    // The fit and the check helpers write nothing, at any level.
    double slope = 0.0, intercept = 0.0;
    DoLeastSquareEx(&c.s, c.s.list_y, 0, 5, 1, 6, &slope, &intercept);
    int32_t a = 3, b = 7;
    AO_Compare(&a, &b);
    GetBetterStroke(&c.s, 1, &c.s, 1);
    TakeBoundaryPoint();
    StrokeAnalysisCount();
    std::vector<uint8_t> image(16 * 16, 255), target(16 * 16, 0);
    int32_t index = 4;
    CheckRunlength(image.data(), target.data(), &c.s, 0, 0, 16, &index);
    FindVerticalP(&c.s, &c.word, 1);
    EXPECT_FALSE(Exists("DebugLog.Log"));
}

}  // namespace
