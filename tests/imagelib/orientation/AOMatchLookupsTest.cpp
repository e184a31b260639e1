// The matcher's pieces on their own: the query record against an
// independent measurement, the four lookups with their tie rules, and the
// angle steps (start angle, line check with its neighbours, result
// angle). Expected values are worked by hand from the method or computed
// here independently of the library.
#include "orientation/matcher/AOMatchSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include "MatcherKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace {

using aotest::Contour;
using aotest::RectilinearF;

AOCharRecord ZeroRecord()
{
    AOCharRecord rec;
    std::memset(&rec, 0, sizeof rec);
    return rec;
}

// A record whose ft is (10000, f1, f2) and whose ftNorm2 is their squares'
// sum, or the given value.
AOCharRecord Descriptor(int32_t f1, int32_t f2, double ftNorm2 = -1)
{
    AOCharRecord rec = ZeroRecord();
    rec.ft[0] = 10000;
    rec.ft[1] = f1;
    rec.ft[2] = f2;
    rec.ftNorm2 =
        ftNorm2 >= 0 ? ftNorm2 : 1e8 + static_cast<double>(int64_t{f1} * f1 + int64_t{f2} * f2);
    return rec;
}

// |value - expected| must be 0, or 1 where the exact value lies within
// 1e-6 of a whole number (a truncation the rounding may take either way).
void ExpectTruncated(int32_t value, long double exact, const char* what, int32_t k)
{
    const long double fraction = exact - std::floor(exact);
    const bool nearWhole = fraction < 1e-6L || fraction > 1 - 1e-6L;
    EXPECT_LE(std::fabs(static_cast<long double>(value) - std::trunc(exact)), nearWhole ? 1 : 0)
        << what << "[" << k << "] exact " << static_cast<double>(exact);
}

// --- Query record ---------------------------------------------------------------

TEST(AOQueryRecord, MatchesAnIndependentMeasurementOfTheF)
{
    const Contour f = aotest::BegunAt(RectilinearF(2), 17);  // 152 points, not 128
    const int32_t n = f.size();
    ASSERT_EQ(n, 152);

    // Independent: mean, distances, resampling at k n / 128, scale, DFT.
    double mean[2];
    f.Mean(mean);
    std::vector<long double> d(n);
    for (int32_t j = 0; j < n; ++j)
        d[j] = std::hypot(static_cast<long double>(f.x(j) - mean[0]),
                          static_cast<long double>(f.y(j) - mean[1]));
    long double s[128];
    long double largest = 0;
    for (int32_t k = 0; k < 128; ++k) {
        const int32_t i = k * n / 128;
        const long double t = static_cast<long double>(k * n % 128) / 128;
        s[k] = (1 - t) * d[i] + t * d[(i + 1) % n];
        largest = std::max(largest, s[k]);
    }
    for (long double& v : s)
        v = v * 128 / largest;
    const long double pi = std::acos(-1.0L);
    long double magnitude[16];
    for (int32_t m = 0; m < 16; ++m) {
        std::complex<long double> x = 0;
        for (int32_t k = 0; k < 128; ++k)
            x += s[k] * std::polar(1.0L, -2 * pi * m * k / 128);
        magnitude[m] = std::abs(x);
    }

    AOCharRecord query = ZeroRecord();
    std::vector<double> distances(n);
    double centre[2] = {0, 0};
    static const char key = 0;
    ASSERT_EQ(AOMakeQueryRecord(f.data(), n, centre, distances.data(), &query, nullptr, &key),
              ZT_OK);
    EXPECT_NEAR(centre[0], mean[0], 1e-12);
    EXPECT_NEAR(centre[1], mean[1], 1e-12);
    for (int32_t j = 0; j < n; ++j)
        EXPECT_NEAR(distances[j], static_cast<double>(d[j]), 1e-9) << j;
    for (int32_t k = 0; k < 128; ++k)
        ExpectTruncated(query.distanceFn[k], s[k], "distanceFn", k);
    EXPECT_EQ(query.ft[0], 10000);
    for (int32_t m = 1; m < 16; ++m)
        ExpectTruncated(query.ft[m], 10000 * magnitude[m] / magnitude[0], "ft", m);

    // Only ft and distanceFn are written.
    AOCharRecord rest = query;
    std::memset(rest.ft, 0, sizeof rest.ft);
    std::memset(rest.distanceFn, 0, sizeof rest.distanceFn);
    const AOCharRecord zero = ZeroRecord();
    EXPECT_EQ(std::memcmp(&rest, &zero, sizeof rest), 0);
}

TEST(AOQueryRecord, RefusesWhatHasNoDescriptor)
{
    static const char key = 0;
    AOCharRecord query = ZeroRecord();
    double centre[2];
    std::vector<double> distances(40);
    std::vector<int32_t> onePoint(80, 7);  // 40 points, all at (7, 7)
    EXPECT_EQ(
        AOMakeQueryRecord(onePoint.data(), 40, centre, distances.data(), &query, nullptr, &key),
        ZT_ZERO_REFERENCE);
    EXPECT_EQ(AOMakeQueryRecord(nullptr, 40, centre, distances.data(), &query, nullptr, &key),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(
        AOMakeQueryRecord(onePoint.data(), 0, centre, distances.data(), &query, nullptr, &key),
        ZT_BAD_ARGUMENT);
}

// --- Projection test --------------------------------------------------------------

TEST(AOProjection, SmallestResidualFirstOfEqual)
{
    const AOCharRecord axis = Descriptor(0, 0);  // q = (10000, 0, ...): S = 10^8
    struct Case {
        const char* what;
        std::vector<AOCharRecord> table;
        int32_t index;
        double residual;
    };
    const Case cases[] = {
        // Against the axis the residual is ftNorm2 - ft[0]^2: 30^2 + 40^2 and so on.
        {"smallest wins", {Descriptor(30, 40), Descriptor(0, 50), Descriptor(10, 0)}, 2, 100},
        {"equal residuals: the first", {Descriptor(30, 40), Descriptor(0, 50)}, 0, 2500},
        {"ftNorm2 as stored", {Descriptor(10, 0), Descriptor(10, 0, 1e8 - 5)}, 1, -5},
        {"not below 10^11", {Descriptor(0, 0, 2e11)}, -1, 1e11},
        {"no records", {}, -1, 1e11},
    };
    for (const Case& c : cases) {
        AOInnerProductMatch out = {99, 0};
        EXPECT_EQ(AOGetMostMatchingIndexViaInnerProduct(
                      c.table.data(), static_cast<int32_t>(c.table.size()), &axis, &out),
                  c.index)
            << c.what;
        EXPECT_EQ(out.index, c.index) << c.what;
        EXPECT_DOUBLE_EQ(out.residual, c.residual) << c.what;
    }
    // Off the axis: q = (10000, 3000), t = (10000, 0): 10^8 - 10^16 / 1.09 x 10^8.
    const AOCharRecord query = Descriptor(3000, 0);
    const AOCharRecord table[] = {Descriptor(0, 0)};
    AOInnerProductMatch out;
    EXPECT_EQ(AOGetMostMatchingIndexViaInnerProduct(table, 1, &query, &out), 0);
    EXPECT_NEAR(out.residual, 8256880.733944954, 1e-6);
    // A count of 0 or less with records present finds nothing.
    EXPECT_EQ(AOGetMostMatchingIndexViaInnerProduct(table, -1, &query, &out), -1);
    EXPECT_EQ(out.residual, 1e11);
}

// --- Nearest three ------------------------------------------------------------------

TEST(AONearestThree, SortedWithEarlierFirstAndFullListStrict)
{
    const AOCharRecord query = Descriptor(0, 0);
    struct Case {
        const char* what;
        std::vector<int32_t> distances;  // of records 0, 1, ... (ft[1] = distance)
        std::vector<int32_t> indices;    // the list, nearest first
    };
    const Case cases[] = {
        {"fourth at the third's distance stays out", {5, 10, 20, 20}, {0, 1, 2}},
        {"equal distances keep table order", {20, 10, 10, 5}, {3, 1, 2}},
        {"a nearer fourth pushes the last out", {30, 20, 10, 15}, {2, 3, 1}},
        {"fewer than three", {7}, {0}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<AOCharRecord> table;
        for (const int32_t d : c.distances)
            table.push_back(Descriptor(d, 0));
        AODistanceMatch list[3] = {};
        int32_t found = -1;
        const int32_t first = AOGetArrayOfMostMatchingCharsViaDirectDifference(
            table.data(), static_cast<int32_t>(table.size()), &query, list, 3, &found);
        ASSERT_EQ(found, static_cast<int32_t>(c.indices.size())) << c.what;
        EXPECT_EQ(first, c.indices.empty() ? -1 : c.indices[0]) << c.what;
        for (int32_t e = 0; e < found; ++e) {
            EXPECT_EQ(list[e].index, c.indices[e]) << c.what << " entry " << e;
            EXPECT_EQ(list[e].distance, c.distances[c.indices[e]]) << c.what << " entry " << e;
        }
    }
    // The distance sums every descriptor: |3 - 0| + |0 - 4| + |10000 - 9990|.
    AOCharRecord spread = Descriptor(3, 0);
    spread.ft[0] = 9990;
    spread.ft[15] = -4;
    AODistanceMatch one[3];
    int32_t found = 0;
    AOGetArrayOfMostMatchingCharsViaDirectDifference(&spread, 1, &query, one, 3, &found);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(one[0].distance, 17);
}

// --- Coarse start --------------------------------------------------------------------

TEST(AOCoarseStart, BestCorrelationSmallestOffset)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, uint8_t>> reference, query;  // sample, value
        int32_t offset;
    };
    const Case cases[] = {
        // Offset i: query sample i lies under the reference's sample 0.
        {"spike under spike", {{5, 100}}, {{20, 100}}, 15},
        {"across the end", {{100, 10}}, {{3, 10}}, 31},
        {"pair across the end", {{0, 1}, {1, 1}}, {{127, 1}, {0, 1}}, 127},
        {"equal maxima: the smallest", {{0, 100}}, {{10, 50}, {74, 50}}, 10},
        {"all zero", {}, {}, 0},
        // Unsigned bytes: 200 x 100 outweighs 100 x 100 (as signed, -56 would not).
        {"bytes above 127", {{0, 100}}, {{40, 200}, {90, 100}}, 40},
    };
    for (const Case& c : cases) {
        AOCharRecord reference = ZeroRecord(), query = ZeroRecord();
        for (const auto& [i, v] : c.reference)
            reference.distanceFn[i] = v;
        for (const auto& [i, v] : c.query)
            query.distanceFn[i] = v;
        EXPECT_EQ(AOGetDistanceOffsetIndex(&reference, &query), c.offset) << c.what;
    }
}

// --- Refined start --------------------------------------------------------------------

// A reference whose bytes 120..127 are 10..17 and 0..7 are 30..37.
AOCharRecord PatternReference()
{
    AOCharRecord rec = ZeroRecord();
    for (int32_t s = 0; s < 8; ++s) {
        rec.distanceFn[120 + s] = static_cast<uint8_t>(10 + s);
        rec.distanceFn[s] = static_cast<uint8_t>(30 + s);
    }
    return rec;
}

// n distances, zero but the pattern of PatternReference() laid out at
// step n / 128 around position target, 0.7 pixel above each value.
std::vector<double> PatternAt(int32_t n, int32_t target)
{
    const int32_t step = n / 128;
    std::vector<double> d(n, 0.0);
    for (int32_t s = 0; s < 16; ++s) {
        const int32_t value = s < 8 ? 10 + s : 30 + s - 8;
        d[((target - 8 * step + s * step) % n + n) % n] = value + 0.7;
    }
    return d;
}

TEST(AORefinedStart, PositionOfTheSmallestSum)
{
    const AOCharRecord rec = PatternReference();
    struct Case {
        const char* what;
        int32_t n;
        std::vector<double> distances;
        int32_t coarse;
        int32_t index;
    };
    const Case cases[] = {
        {"pattern one before the coarse point", 256, PatternAt(256, 100), 101, 100},
        {"pattern at the window's start", 256, PatternAt(256, 99), 101, 99},
        {"pattern reached across index 0", 256, PatternAt(256, 3), 4, 3},
        {"step 3", 384, PatternAt(384, 200), 202, 200},
        // Equal sums everywhere: the first position, coarse - step, taken into 0..n-1.
        {"equal sums: the first, wrapped", 256, std::vector<double>(256, 5.0), 0, 254},
        {"equal sums: the first", 256, std::vector<double>(256, 5.0), 50, 48},
        // Fewer than 128 points: the coarse point as it is.
        {"127 points keep the coarse point", 127, std::vector<double>(127, 0.0), 40, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AOGetAccurateIndex(c.distances.data(), c.n, &rec, c.coarse), c.index) << c.what;
}

// --- Angle steps -----------------------------------------------------------------------

TEST(AOMatchSteps, StartAngleFromUpOrDown)
{
    struct Case {
        int32_t x, y;
        uint8_t flag;
        double angle;
    };
    const Case cases[] = {
        {0, -10, 1, 0},     {10, 0, 1, 90},   {0, 10, 1, 180}, {-10, 0, 1, 270},
        {-10, -10, 1, 315}, {10, 10, 1, 135}, {0, 10, 0, 0},   {-10, 0, 0, 90},
        {0, -10, 0, 180},   {10, 0, 0, 270},  {-10, 0, 2, 90}, {10, 10, 0, 315},
    };
    const double centre[2] = {0, 0};
    for (const Case& c : cases) {
        const int32_t point[2] = {c.x, c.y};
        double angle = -1;
        ASSERT_TRUE(aoStartAngle(point, 0, centre, c.flag, &angle)) << c.x << "," << c.y;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.x << "," << c.y << " flag " << int{c.flag};
    }
    const int32_t onCentre[2] = {3, 4};
    const double itsCentre[2] = {3, 4};
    double angle = -1;
    EXPECT_FALSE(aoStartAngle(onCentre, 0, itsCentre, 1, &angle));
    EXPECT_EQ(angle, -1);
}

TEST(AOMatchSteps, LinePlausibility)
{
    struct Case {
        double line, angle;
        int32_t slot;
        bool plausible;
    };
    const Case cases[] = {
        {0, 12.9, 3, true},  {0, 13, 3, false},   {0, 167.9, 3, false}, {0, 168, 3, true},
        {0, 90, 3, false},   {0, 90, 0, true},    {0, 77.5, 2, false},  {0, 78, 1, true},
        {0, 102.9, 0, true}, {0, 103, 0, false},  {200, 170, 3, true},  {10, 80, 3, false},
        {10, 80, 0, true},   {-30, 10, 3, false}, {-30, 25, 3, true},   {0, 359.9, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aoLinePlausible(c.line, c.angle, c.slot), c.plausible)
            << c.line << " + " << c.angle << " slot " << c.slot;
}

TEST(AOMatchSteps, LineCheckTriesBeforeThenAfter)
{
    struct Case {
        const char* what;
        std::vector<int32_t> points;  // about the centre (0, 0)
        int32_t slot, start;
        int32_t chosen;  // -1 rejected
        double angle;
    };
    const double noAngle = 0;
    const Case cases[] = {
        // Start at 90 with neighbours at about 84 and 96 on a line of 0.
        {"Latin across the line", {10, -1, 10, 0, 10, 1}, 3, 1, -1, noAngle},
        {"Chinese across the line", {10, -1, 10, 0, 10, 1}, 0, 1, 1, 90},
        // Start at about 16.7: the point before (5.7) is plausible.
        {"the point before", {1, -10, 3, -10, -1, -10}, 3, 1, 0, 5.710593137499643},
        // Before at 26.6, start at 16.7, after at 5.7.
        {"the point after", {5, -10, 3, -10, 1, -10}, 3, 1, 2, 5.710593137499643},
        // Start 0 at 16.7: before it is the last point (354.3).
        {"before point 0 is the last", {3, -10, 5, -10, -1, -10}, 3, 0, 2, 354.28940686250036},
        // The point before lies on the centre: no angle, so the point after.
        {"neighbour on the centre", {0, 0, 3, -10, 1, -10}, 3, 1, 2, 5.710593137499643},
    };
    const double centre[2] = {0, 0};
    for (const Case& c : cases) {
        double angle = noAngle;
        const auto n = static_cast<int32_t>(c.points.size() / 2);
        EXPECT_EQ(aoLineCheckedStart(c.points.data(), n, centre, 1, c.slot, 0.0, c.start, &angle),
                  c.chosen)
            << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.what;
    }
}

TEST(AOMatchSteps, ResultAngle)
{
    struct Case {
        double angle, line;
        int32_t result;
    };
    const Case cases[] = {
        // No line: rounded, 360 is 0.
        {359.7, -1, 0},
        {359.5, -1, 0},
        {359.4, -1, 359},
        {89.5, -1, 90},
        {0.49, -1, 0},
        // A line: (90 k - line) mod 360 by the quarter of trunc(angle + line).
        {80, 10, 80},    // w 90: k 1
        {150, 30, 150},  // w 180: k 2, 90 x 2 - 30
        {44.9, 0, 0},    // w 44
        {45, 0, 90},
        {134.9, 0, 90},
        {135, 0, 180},
        {224.9, 0, 180},
        {225, 0, 270},
        {314.9, 0, 270},
        {315, 0, 0},
        {359, 0, 0},
        {350, 20, 340},   // w 10: k 0, 360 - 20
        {100, 350, 100},  // w 90: 450 - 350
        {10, 10.5, 350},  // w 20: trunc(360.5 - 10.5)
    };
    for (const Case& c : cases)
        EXPECT_EQ(aoResultAngle(c.angle, c.line), c.result) << c.angle << " line " << c.line;
}

}  // namespace
