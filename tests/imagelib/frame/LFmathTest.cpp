// The maths unit: comparators, extremes, gravity centres, degrees and the
// least-squares line. Expected lines are worked out by hand from the
// normal equations (noted beside each case).
#include "frame/LFmath.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// A caller-built list over the points, in order.
class PointList {
public:
    // The nodes are all copied in first and linked afterwards, because a push_back that grows the
    // vector moves the nodes and would leave earlier next pointers dangling; the last node keeps
    // next == nullptr, which ends the list.
    PointList(std::initializer_list<std::pair<int32_t, int32_t>> points)
    {
        for (const auto& p : points)
            m_nodes.push_back(IntCoupleLink{p.first, p.second, nullptr});
        // Written as i + 1 < size rather than i < size - 1 so an empty list does not wrap the
        // unsigned size below zero.
        for (size_t i = 0; i + 1 < m_nodes.size(); ++i)
            m_nodes[i].next = &m_nodes[i + 1];
    }
    // An empty PointList gives a null head, which is how the "no list" refusal case reaches
    // LeastSquare with no list at all.
    const IntCoupleLink* Head() const { return m_nodes.empty() ? nullptr : m_nodes.data(); }

private:
    // Owns every node; the next pointers point into this storage, so the list is only valid while
    // this PointList lives.
    std::vector<IntCoupleLink> m_nodes;
};

// The three coefficients a, b, c of the fitted line and its score, in the order LeastSquare writes
// them.
struct Line {
    int32_t a, b, c, score;
};

// All four fields must match, so a case fails when any single coefficient or the score differs.
bool operator==(const Line& l, const Line& r)
{
    return l.a == r.a && l.b == r.b && l.c == r.c && l.score == r.score;
}

// Lets gtest print a Line when EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << "(" << l.a << ", " << l.b << ", " << l.c << ") score " << l.score;
}

// type picks the fit: 1 fits x on y, 2 fits y on x, 3 takes the better of the two; 0 and 4 are
// refused.
struct FitCase {
    const char* what;
    PointList points;
    uint32_t type;
    Line expected;
};

TEST(LeastSquare, FitsScaledToSixteenBits)
{
    // Each line is scaled by the power of two f that keeps the largest coefficient times f within
    // 65536: for x = 5, (1, 0, -5) has m = 5, f = 8192, giving (8192, 0, -40960). The expected
    // scores match 100 - 5E, truncated: E = 8/9 gives 95.56, written as 95.
    const FitCase cases[] = {
        // a = -1, c = 0, no error; m = 1 scales by 65536.
        {"diagonal, y on x", {{0, 0}, {1, 1}, {2, 2}}, 2, {-65536, 65536, 0, 100}},
        // x = 5: (1, 0, -5), m = 5, largest f with 5 f <= 65536 is 8192.
        {"vertical, x on y", {{5, 0}, {5, 1}, {5, 2}}, 1, {8192, 0, -40960, 100}},
        // x on y is horizontal (0, 1, 0) and wins.
        {"horizontal, better fit", {{0, 0}, {1, 0}, {2, 0}}, 3, {0, 65536, 0, 100}},
        // Both fits exact: the tie goes to y on x.
        {"diagonal, better fit", {{0, 0}, {1, 1}, {2, 2}}, 3, {-65536, 65536, 0, 100}},
        // a = 0, c = -2/3, E = 8/9: -43690.67 truncates to -43690, score 95.56 to 95.
        {"residual error", {{0, 0}, {1, 2}, {2, 0}}, 2, {0, 65536, -43690, 95}},
        // x = 3 is vertical for y on x: (1, 0, -3), f = 16384.
        {"vertical, y on x", {{3, 0}, {3, 5}}, 2, {16384, 0, -49152, 100}},
        {"vertical, better fit", {{3, 0}, {3, 5}}, 3, {16384, 0, -49152, 100}},
        // a = -1.5, c = 0; m = 1.5, f = 32768.
        {"fractional maximum", {{0, 0}, {2, 3}}, 2, {-49152, 32768, 0, 100}},
        // (0, 1, -100000): m above 65536 halves once; B = 0.5 truncates to 0.
        {"large offset", {{0, 100000}, {1, 100000}}, 2, {0, 0, -50000, 100}},
        // y = 2x + 2 with residuals -2, 6, -6, 2: E = 20 scores 0.
        {"error of 20", {{0, 0}, {1, 10}, {2, 0}, {3, 10}}, 2, {-65536, 32768, -65536, 0}},
        // y on x: E = 200/3; x on y: (1, 0, -1/3), E = 2/9, score 98.9.
        {"better fit takes x on y", {{0, 0}, {1, 10}, {0, 20}}, 3, {65536, 0, -21845, 98}},
        // x^2 beyond 32 bits: the same line as the small diagonal.
        {"wide diagonal", {{0, 0}, {50000, 50000}, {100000, 100000}}, 2, {-65536, 65536, 0, 100}},
    };
    for (const auto& c : cases) {
        // Outputs start at -7, so a field LeastSquare never wrote shows up as -7 instead of
        // passing by chance.
        Line got{-7, -7, -7, -7};
        // 0 means a line was fitted and written.
        EXPECT_EQ(LeastSquare(c.points.Head(), &got.a, &got.b, &got.c, c.type, &got.score), 0)
            << c.what;
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(LeastSquare, RefusalsWriteNothing)
{
    // Cases with no usable line: one point, all points equal, or a type outside 1 to 3; the
    // expected Line is never compared.
    const FitCase cases[] = {
        {"single point", {{4, 4}}, 2, {}},
        {"all points equal, better fit", {{4, 4}, {4, 4}, {4, 4}}, 3, {}},
        {"type 0", {{0, 0}, {1, 1}}, 0, {}},
        {"type 4", {{0, 0}, {1, 1}}, 4, {}},
        {"no list", {}, 2, {}},
    };
    for (const auto& c : cases) {
        Line got{-7, -7, -7, -7};
        EXPECT_EQ(LeastSquare(c.points.Head(), &got.a, &got.b, &got.c, c.type, &got.score), -1)
            << c.what;
        // A refusal leaves every output as it was, not partly written.
        EXPECT_EQ(got, (Line{-7, -7, -7, -7})) << c.what;
    }
}

// A null output pointer is skipped, and the others are still written.
TEST(LeastSquare, WritesOnlyTheOutputsGiven)
{
    const PointList points{{5, 0}, {5, 1}, {5, 2}};
    int32_t b = -7, score = -7;
    EXPECT_EQ(LeastSquare(points.Head(), nullptr, &b, nullptr, 1, &score), 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(score, 100);

    int32_t a = -7, c = -7;
    EXPECT_EQ(LeastSquare(points.Head(), &a, nullptr, &c, 1, nullptr), 0);
    EXPECT_EQ(a, 8192);
    EXPECT_EQ(c, -40960);
    // Even with every output null the fit runs and reports success.
    EXPECT_EQ(LeastSquare(points.Head(), nullptr, nullptr, nullptr, 1, nullptr), 0);
}

TEST(Comparators, OrderAsQsortExpects)
{
    const double nan = std::nan("");
    const double one = 1.0, two = 2.0, same = 3.0;
    // Equal doubles answer 1, not 0, for both directions.
    EXPECT_EQ(DoubleAscend(&same, &same), 1);
    EXPECT_EQ(DoubleDescend(&same, &same), 1);
    EXPECT_EQ(DoubleAscend(&one, &two), -1);
    EXPECT_EQ(DoubleAscend(&two, &one), 1);
    EXPECT_EQ(DoubleDescend(&two, &one), -1);
    EXPECT_EQ(DoubleDescend(&one, &two), 1);
    // An unordered pair answers -1 whichever way round.
    EXPECT_EQ(DoubleAscend(&nan, &one), -1);
    EXPECT_EQ(DoubleAscend(&one, &nan), -1);
    EXPECT_EQ(DoubleAscend(&nan, &nan), -1);
    EXPECT_EQ(DoubleDescend(&nan, &one), -1);
    EXPECT_EQ(DoubleDescend(&one, &nan), -1);

    const unsigned char lo = 0, hi = 255;
    // Byte comparators return the plain difference: 0 - 255 = -255.
    EXPECT_EQ(ByteAscend(&lo, &hi), -255);
    EXPECT_EQ(ByteDescend(&lo, &hi), 255);

    const int three = 3, five = 5;
    // Small ints also give their difference, 3 - 5 = -2.
    EXPECT_EQ(IntAscend(&three, &five), -2);
    EXPECT_EQ(IntDescend(&three, &five), 2);

    // The extremes would wrap as a plain difference.
    int values[] = {INT_MAX, -1, INT_MIN, 0, 1, INT_MIN + 1};
    // INT_MAX - INT_MIN would overflow as a plain difference; the sorted order shows the
    // comparator does not wrap.
    std::qsort(values, 6, sizeof(int), IntAscend);
    EXPECT_EQ(std::vector<int>(values, values + 6),
              (std::vector<int>{INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX}));
    std::qsort(values, 6, sizeof(int), IntDescend);
    EXPECT_EQ(std::vector<int>(values, values + 6),
              (std::vector<int>{INT_MAX, 1, 0, -1, INT_MIN + 1, INT_MIN}));
    // After the descending sort, values[5] is INT_MIN and values[0] is INT_MAX.
    EXPECT_LT(IntAscend(&values[5], &values[0]), 0);  // INT_MIN before INT_MAX
}

TEST(Comparators, DoubleSortPutsEqualValuesTogether)
{
    double values[] = {2.5, -1.0, 2.5, 0.0, -1.0};
    // Although equal values answer 1, the sort still puts both 2.5s and both -1.0s side by side.
    std::qsort(values, 5, sizeof(double), DoubleDescend);
    EXPECT_EQ(std::vector<double>(values, values + 5),
              (std::vector<double>{2.5, 2.5, 0.0, -1.0, -1.0}));
}

TEST(Extremes, SignedThreeWay)
{
    // Each row covers a different position of the largest value, plus a tie and the int32
    // extremes.
    const int32_t cases[][5] = {
        // a, b, c, max, min
        {1, 2, 3, 3, 1},
        {3, 1, 2, 3, 1},
        {2, 3, 1, 3, 1},
        {-5, -5, -7, -5, -7},
        {INT32_MIN, 0, INT32_MAX, INT32_MAX, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LFMax3(c[0], c[1], c[2]), c[3]);
        EXPECT_EQ(LFMin3(c[0], c[1], c[2]), c[4]);
    }
}

TEST(GravityCenter, IntegerMeanTruncatesTowardsZero)
{
    const PointList points{{-3, 1}, {0, 2}};
    int32_t center[2] = {7, 7};
    // The return value is the number of points averaged.
    EXPECT_EQ(LFGravityCenterInt(points.Head(), center), 2);
    // -3 / 2 truncates to -1, not -2.
    EXPECT_EQ(center[0], -1);  // -3 / 2
    EXPECT_EQ(center[1], 1);   // 3 / 2

    // The sums do not wrap.
    const PointList wide{{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}};
    // Three times INT32_MAX exceeds 32 bits, yet the mean comes back exact.
    EXPECT_EQ(LFGravityCenterInt(wide.Head(), center), 3);
    EXPECT_EQ(center[0], INT32_MAX);
    EXPECT_EQ(center[1], INT32_MIN);

    // A null list or a null centre gives SS_BADNIDATA.
    EXPECT_EQ(LFGravityCenterInt(nullptr, center), SS_BADNIDATA);
    EXPECT_EQ(LFGravityCenterInt(points.Head(), nullptr), SS_BADNIDATA);
}

TEST(GravityCenter, DoubleMeansOfListAndArray)
{
    const PointList points{{-3, 1}, {0, 2}};
    double center[2] = {7, 7};
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsLinkList(points.Head(), center), 2);
    EXPECT_EQ(center[0], -1.5);
    EXPECT_EQ(center[1], 1.5);
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsLinkList(nullptr, center), SS_BADNIDATA);
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsLinkList(points.Head(), nullptr), SS_BADNIDATA);

    const int32_t array[] = {1, 10, 2, 20, 4, 40};
    // The array holds x, y pairs, and the count is in pairs: (1 + 2 + 4) / 3 = 7/3 and (10 + 20 +
    // 40) / 3 = 70/3.
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsArray(array, 3, center), 3);
    EXPECT_DOUBLE_EQ(center[0], 7.0 / 3);
    EXPECT_DOUBLE_EQ(center[1], 70.0 / 3);
    // A count of 2 reads only the first two pairs: (1 + 2) / 2 = 1.5 and (10 + 20) / 2 = 15.
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsArray(array, 2, center), 2);  // first two
    EXPECT_EQ(center[0], 1.5);
    EXPECT_EQ(center[1], 15.0);

    // Reset so the checks below can show that failing calls leave the centre untouched.
    center[0] = center[1] = 7;
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsArray(nullptr, 3, center), SS_BADNIDATA);
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsArray(array, 3, nullptr), SS_BADNIDATA);
    // A count of zero or less is SS_ILLEGALDATA, not SS_BADNIDATA.
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsArray(array, 0, center), SS_ILLEGALDATA);
    EXPECT_EQ(LFGetDoubleGravityCenterFromIntPointsArray(array, -1, center), SS_ILLEGALDATA);
    EXPECT_EQ(center[0], 7);
    EXPECT_EQ(center[1], 7);
}

TEST(Degrees, SineAndCosine)
{
    // The angles are in degrees, and each result lies within 1e-15 of its exact value.
    EXPECT_NEAR(SinDegree(90), 1.0, 1e-15);
    EXPECT_NEAR(CosDegree(60), 0.5, 1e-15);
    EXPECT_NEAR(SinDegree(-30), -0.5, 1e-15);
    EXPECT_NEAR(CosDegree(180), -1.0, 1e-15);
    EXPECT_NEAR(SinDegree(0), 0.0, 1e-15);
}

}  // namespace
