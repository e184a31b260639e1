// Completion of accepted strokes and its two helpers, on hand-made strokes
// whose expected far points, areas, bulges, bend offsets and slants are
// worked out by hand in the comments.
#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using aotest::Complete;
using aotest::PlaceStroke;
using aotest::Pt;
using aotest::RowRun;
using aotest::StrokeBuffer;

TEST(StrokeHelpers, GetAreaByPoint)
{
    EXPECT_EQ(GetAreaByPoint(0, 0, 4, 0, 2, 3), 12);
    EXPECT_EQ(GetAreaByPoint(4, 0, 0, 0, 2, 3), 12);
    // 32-bit arithmetic: (2^31 - 1)^2 is 1 modulo 2^32.
    EXPECT_EQ(GetAreaByPoint(INT32_MAX, 0, 0, INT32_MAX, 0, 0), 1);
}

TEST(StrokeHelpers, DoLeastSquareFits)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> x, values;
        int32_t count;
        double slope, intercept;
        int32_t result;
    };
    std::vector<uint8_t> alternating;
    for (int i = 0; i < 200; ++i)
        alternating.push_back(uint8_t(254 + i % 2));
    const Case cases[] = {
        {"line", {0, 1, 2, 3}, {1, 3, 5, 7}, 4, 2.0, 1.0, 0},
        {"one column", {5, 5, 5}, {1, 2, 3}, 3, 1000.0, 0.0, 90},
        {"no points", {1, 2}, {1, 2}, 0, 1000.0, 0.0, 90},
        {"unsigned bytes", {200, 201, 202}, {250, 251, 252}, 3, 1.0, 50.0, 0},
        // n x sum(x^2) = 200 x 12954100 passes 2^31.
        {"64-bit products", alternating, alternating, 200, 1.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AOStroke s{};
        std::vector<uint8_t> values(AO_STROKE_MAX_POINTS, 0);
        for (size_t i = 0; i < c.x.size(); ++i) {
            s.list_x[i] = c.x[i];
            values[i] = c.values[i];
        }
        double slope = -7.0, intercept = -7.0;
        EXPECT_EQ(DoLeastSquare(&s, values.data(), 1, c.count, &slope, &intercept), c.result);
        EXPECT_DOUBLE_EQ(slope, c.slope);
        EXPECT_DOUBLE_EQ(intercept, c.intercept);
    }
}

// Steps and counts outside the point lists answer 90; within, every step-th
// entry is fitted (values = x here, so slope 1 and intercept 0).
TEST(StrokeHelpers, DoLeastSquareArgumentRanges)
{
    AOStroke s{};
    for (int i = 0; i < AO_STROKE_MAX_POINTS; ++i) {
        s.list_x[i] = uint8_t(i);
        s.list_y[i] = uint8_t(i);
    }
    const struct {
        int32_t step, count, result;
    } cases[] = {{1, 200, 0}, {1, 201, 90}, {2, 100, 0}, {2, 101, 90},
                 {0, 3, 90},  {-1, 3, 90},  {1, -5, 90}, {3, 1, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " count " << c.count);
        double slope = -7.0, intercept = -7.0;
        EXPECT_EQ(DoLeastSquare(&s, s.list_y, c.step, c.count, &slope, &intercept), c.result);
        EXPECT_DOUBLE_EQ(slope, c.result == 0 ? 1.0 : 1000.0);
        EXPECT_DOUBLE_EQ(intercept, 0.0);
    }
    // A missing stroke or value list cannot be fitted; a missing output
    // leaves the other one alone.
    double slope = -7.0, intercept = -7.0;
    EXPECT_EQ(DoLeastSquare(nullptr, s.list_y, 1, 10, &slope, &intercept), 90);
    EXPECT_DOUBLE_EQ(slope, 1000.0);
    slope = -7.0;
    EXPECT_EQ(DoLeastSquare(&s, nullptr, 1, 10, &slope, &intercept), 90);
    EXPECT_DOUBLE_EQ(slope, 1000.0);
    slope = -7.0;
    EXPECT_EQ(DoLeastSquare(&s, s.list_y, 1, 10, &slope, nullptr), 90);
    EXPECT_EQ(DoLeastSquare(&s, s.list_y, 1, 10, nullptr, &intercept), 90);
    EXPECT_DOUBLE_EQ(slope, -7.0);
}

enum class List { None, LeftBend1, LeftOther, RightBend1, RightOther };

struct Listed {
    List list;
    int32_t count;
};

// Which list holds ids, and how many; the others must be empty.
std::vector<Listed> Lists(const AOWord& w)
{
    return {{List::LeftBend1, w.leftFallBend1Count},
            {List::LeftOther, w.leftFallOtherCount},
            {List::RightBend1, w.rightFallBend1Count},
            {List::RightOther, w.rightFallOtherCount}};
}

const int32_t* ListOf(const AOWord& w, List list)
{
    switch (list) {
    case List::LeftBend1:
        return w.leftFallBend1;
    case List::LeftOther:
        return w.leftFallOther;
    case List::RightBend1:
        return w.rightFallBend1;
    case List::RightOther:
        return w.rightFallOther;
    default:
        return nullptr;
    }
}

std::vector<Pt> Straight10()
{
    std::vector<Pt> points;
    for (int32_t i = 0; i < 10; ++i)
        points.push_back(Pt{i, 9 - i});
    return points;
}

// Width 10, n = 1; each stroke is record 1 of a buffer whose stroke 0 is
// empty. Areas are |(x1 - x3)(y2 - y3) - (y1 - y3)(x2 - x3)| over the first
// point, the last point and point i; the bend offset is the far point's y
// minus y0 + (yL - y0)(farX - x0) / (xL - x0); the slant is (nP - TS) /
// (nQ - S^2) with S, Q, T, P the sums of x, x^2, y and xy.
TEST(AssignStrokeEx, FarPointBulgeBendAndList)
{
    struct Case {
        const char* name;
        uint8_t ori;
        std::vector<Pt> points;
        int32_t farX, farY, farIndex;
        double bulge, bendOffset, slant;
        uint8_t bendType;
        List list;
    };
    // clang-format off
    const Case cases[] = {
        // Areas 5, 10, 15, 20, 20, 15, ...: the first 20 wins; 20 / 10.
        // Side sums left 37, right 13 and 2: A = 37 - 6 x 2 = 25, B = 13 -
        // 6 x 2 = 1. Fit: n 10, sums x 35, x^2 155, y 55, xy 170.
        {"sag", AO_ORI_LEFT_FALLING, aotest::SagTrace(),
         4, 7, 4, 2.0, 4.0, -225.0 / 325, AO_BEND_BELOW_CHORD, List::LeftBend1},
        // Left 13, right 37: A = 1, B = 25. Fit: sums 15, 55, 35, 30.
        {"arch", AO_ORI_LEFT_FALLING, aotest::ArchTrace(),
         0, 3, 4, 2.0, -4.0, -225.0 / 325, AO_BEND_ABOVE_CHORD, List::LeftOther},
        // Areas 6, 12, 18, 18, 18, ...: 18 / 10 = 1.8 (an integer quotient
        // would be 1, straight). Left 37, right 23 and 2: A = 37 - 7 = 30,
        // B = 23 - 14 = 9. Fit: sums 36, 166, 49, 142.
        {"bulge 1.8", AO_ORI_LEFT_FALLING, aotest::BentTrace(),
         3, 7, 3, 1.8, 3.0, -344.0 / 364, AO_BEND_BELOW_CHORD, List::LeftBend1},
        // The sag mirrored (y -> 9 - y): left 13, right 37: A = 37 - 6 x 2,
        // B = 13 - 6 x 2.
        {"mirrored sag", AO_ORI_RIGHT_FALLING, aotest::MirroredSagTrace(),
         4, 2, 4, 2.0, -4.0, 225.0 / 325, AO_BEND_BELOW_CHORD, List::RightBend1},
        // No area above 0: point 1 is the far point; 10 > 3n and bulge 0.
        {"straight", AO_ORI_LEFT_FALLING, Straight10(),
         1, 8, 1, 0.0, 0.0, -1.0, AO_BEND_STRAIGHT, List::LeftOther},
        // 3 points are not more than 3n: not classified.
        {"short straight", AO_ORI_LEFT_FALLING, {{0, 9}, {1, 8}, {2, 7}},
         1, 8, 1, 0.0, 0.0, -1.0, AO_BEND_NONE, List::LeftOther},
        {"horizontal", AO_ORI_HORIZONTAL, RowRun(3, 2, 6),
         3, 3, 1, 0.0, 0.0, 1000.0, AO_BEND_NONE, List::None},
        // The true far point (0, 0) (area 4) reads as "none found": point 1
        // is taken, bulge keeps 4 / 5. Fit: sums 3, 5, 3, 0: -9 / 16.
        {"far point at the origin", AO_ORI_VERTICAL, {{0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}},
         0, 1, 1, 0.8, -1.0, -9.0 / 16, AO_BEND_NONE, List::None},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeBuffer buffer(2);
        AOWord word = aotest::EmptyWord();
        const int32_t count = int32_t(c.points.size());
        AOStroke& s = PlaceStroke(buffer, 1, c.ori, c.points, 4);
        if (c.ori == AO_ORI_LEFT_FALLING || c.ori == AO_ORI_RIGHT_FALLING)
            aotest::FillSideSums(s, count, 10);
        Complete(buffer, 1, count, word, 10, 1);

        EXPECT_EQ(s.pointCount, count);
        EXPECT_EQ(s.farX, c.farX);
        EXPECT_EQ(s.farY, c.farY);
        EXPECT_EQ(s.farIndex, c.farIndex);
        EXPECT_DOUBLE_EQ(s.bulge, c.bulge);
        EXPECT_DOUBLE_EQ(s.bendOffset, c.bendOffset);
        EXPECT_DOUBLE_EQ(s.slant, c.slant);
        EXPECT_EQ(s.bendType, c.bendType);
        for (const Listed& l : Lists(word)) {
            EXPECT_EQ(l.count, l.list == c.list ? 1 : 0) << int(l.list);
            if (l.list == c.list && l.count == 1) {
                EXPECT_EQ(ListOf(word, l.list)[0], 1);
            }
        }
    }
}

TEST(AssignStrokeEx, StoresTheBoxAsBytes)
{
    StrokeBuffer buffer(2);
    AOWord word = aotest::EmptyWord();
    PlaceStroke(buffer, 1, AO_ORI_HORIZONTAL, RowRun(3, 2, 6), 4);
    AssignStrokeEx(&buffer[1], 3 + 256, 7, 3, 2 - 256, 6, 0, &word, 10, 1);
    EXPECT_EQ(buffer[1].maxX, 3);
    EXPECT_EQ(buffer[1].maxY, 7);
    EXPECT_EQ(buffer[1].minX, 3);
    EXPECT_EQ(buffer[1].minY, 2);
}

// A count outside 1..200 stores the box and the count and nothing else.
TEST(AssignStrokeEx, CountOutsideThePointListsStoresOnlyBoxAndCount)
{
    for (int32_t count : {0, -1, 201}) {
        SCOPED_TRACE(count);
        StrokeBuffer buffer(2);
        AOWord word = aotest::EmptyWord();
        AOStroke& s = PlaceStroke(buffer, 1, AO_ORI_LEFT_FALLING, Straight10(), 4);
        s.slant = 7.0;
        s.bulge = 3.0;
        s.bendOffset = 2.0;
        s.farX = 5;
        s.farY = 6;
        s.farIndex = 9;
        s.bendType = AO_BEND_ABOVE_CHORD;
        const AOWord before = word;
        AssignStrokeEx(&s, 9, 9, 0, 0, count, 0, &word, 10, 1);
        EXPECT_EQ(s.pointCount, count);
        EXPECT_EQ(s.maxX, 9);
        EXPECT_EQ(s.minX, 0);
        EXPECT_EQ(s.slant, 7.0);
        EXPECT_EQ(s.bulge, 3.0);
        EXPECT_EQ(s.bendOffset, 2.0);
        EXPECT_EQ(s.farX, 5);
        EXPECT_EQ(s.farY, 6);
        EXPECT_EQ(s.farIndex, 9);
        EXPECT_EQ(s.bendType, AO_BEND_ABOVE_CHORD);
        EXPECT_EQ(std::memcmp(&word, &before, sizeof word), 0);
    }
}

// Longest strokes: strokes assigned in id order, the field read after each.
TEST(AssignStrokeEx, LongestStrokes)
{
    struct Spec {
        uint8_t ori;
        int32_t runLength, points;
    };
    struct Case {
        const char* name;
        int32_t AOWord::*field;
        std::vector<Spec> strokes;
        std::vector<int32_t> after;  // the field after each assignment
    };
    const uint8_t H = AO_ORI_HORIZONTAL, V = AO_ORI_VERTICAL, R = AO_ORI_RIGHT_FALLING;
    const Case cases[] = {
        {"stroke 0 keeps its place", &AOWord::longestHorizontal, {{H, 10, 5}, {H, 10, 6}}, {0, 0}},
        {"stroke 0 beaten by a longer run",
         &AOWord::longestHorizontal,
         {{H, 10, 5}, {H, 11, 2}},
         {0, 1}},
        {"stroke 0 of another class", &AOWord::longestHorizontal, {{V, 30, 9}, {H, 2, 3}}, {0, 1}},
        {"equal run, as many points",
         &AOWord::longestHorizontal,
         {{V, 1, 3}, {H, 10, 5}, {H, 10, 5}},
         {0, 1, 2}},
        {"equal run, fewer points",
         &AOWord::longestHorizontal,
         {{V, 1, 3}, {H, 10, 6}, {H, 10, 5}},
         {0, 1, 1}},
        {"shorter run", &AOWord::longestRightFalling, {{H, 1, 3}, {R, 3, 4}, {R, 2, 9}}, {0, 1, 1}},
        {"longest stroke: no case for id 0",
         &AOWord::longestStroke,
         {{H, 10, 5}, {V, 10, 5}},
         {0, 1}},
        {"longest stroke over classes",
         &AOWord::longestStroke,
         {{H, 10, 5}, {V, 12, 5}, {R, 11, 9}, {H, 12, 4}},
         {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeBuffer buffer(int32_t(c.strokes.size()));
        AOWord word = aotest::EmptyWord();
        for (size_t id = 0; id < c.strokes.size(); ++id) {
            const Spec& spec = c.strokes[id];
            // n = 100: no bend classification in the way.
            PlaceStroke(buffer, int32_t(id), spec.ori, RowRun(int32_t(id), 0, spec.points),
                        spec.runLength);
            Complete(buffer, int32_t(id), spec.points, word, 10, 100);
            EXPECT_EQ(word.*c.field, c.after[id]) << "after stroke " << id;
        }
    }
}

// A list holds 200 ids; the stroke past them is still counted elsewhere.
TEST(AssignStrokeEx, SlantListStopsAt200Ids)
{
    StrokeBuffer buffer(202);
    AOWord word = aotest::EmptyWord();
    PlaceStroke(buffer, 0, AO_ORI_VERTICAL, {{0, 0}, {1, 0}, {2, 0}}, 2);
    Complete(buffer, 0, 3, word, 10, 1);
    for (int32_t id = 1; id <= 201; ++id) {
        PlaceStroke(buffer, id, AO_ORI_LEFT_FALLING, {{0, 9}, {1, 8}, {2, 7}}, id == 201 ? 9 : 5);
        Complete(buffer, id, 3, word, 10, 1);
    }
    ASSERT_EQ(word.leftFallOtherCount, 200);
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_EQ(word.leftFallOther[i], i + 1) << i;
    EXPECT_EQ(word.leftFallBend1Count, 0);
    EXPECT_EQ(buffer[201].bendType, AO_BEND_NONE);
    EXPECT_EQ(buffer[201].pointCount, 3);
    EXPECT_EQ(word.longestLeftFalling, 201);
    EXPECT_EQ(word.longestStroke, 201);
}

}  // namespace
