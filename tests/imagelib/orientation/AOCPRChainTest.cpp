// A candidate's way onto the character square: turning factors, the pass-
// over rules, scaling and chain, and the four profiles with their classes.
#include "orientation/recognition/AOCPR_Recognition.h"

#include "ChainKit.h"
#include "RecognitionKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using aotest::Chain;
using aotest::ContourPoints;
using aotest::JoinChain;
using aotest::Outline;
using aotest::WorkBuffers;

constexpr AOCPRTurn kUpright{1024, 0};

struct Built {
    AOCPRChainResult result;
    AOCPRChain chain;
    Chain samples;  // a copy of the chain's samples
};

Built BuildChain(const std::vector<AOPContourPoint>& points, AOCPRTurn turn, WorkBuffers& buffers)
{
    Built built{};
    built.result = aocprBuildChain(points.data(), static_cast<int32_t>(points.size()), turn,
                                   buffers.View(), &built.chain);
    if (built.result == AOCPRChainResult::Built)
        for (int32_t i = 0; i < built.chain.count; ++i)
            built.samples.Add(built.chain.x[i], built.chain.y[i]);
    return built;
}

// Points alternating between x = 0 and x = width on successive rows: on
// the square each pair of neighbours is 99 samples apart.
std::vector<AOPContourPoint> ZigZag(int32_t count, int32_t width)
{
    std::vector<AOPContourPoint> points;
    for (int32_t i = 0; i < count; ++i)
        points.push_back({i % 2 == 0 ? 0 : width, i});
    return points;
}

std::vector<int32_t> AsVector(const AOCPRProfile& profile)
{
    return std::vector<int32_t>(profile, profile + AOCPR_GRID_LINES);
}

AOCPRProfiles ProfilesOf(const Chain& chain, int32_t extentX, int32_t extentY)
{
    const AOCPRChain view{chain.x.data(), chain.y.data(), chain.size(), extentX, extentY};
    AOCPRProfiles profiles{};
    aocprReadProfiles(view, &profiles);
    return profiles;
}

TEST(AOCPRChain, TurningFactors)
{
    const struct {
        int32_t angle;
        AOCPRTurn turn;
    } cases[] = {
        {0, {1024, 0}},   {90, {0, 1024}},     {180, {-1024, 0}},  {270, {0, -1024}},
        {30, {886, 511}}, {210, {-886, -511}}, {330, {886, -512}},
    };
    for (const auto& t : cases) {
        const AOCPRTurn turn = aocprTurningFactors(t.angle);
        EXPECT_EQ(turn.c, t.turn.c) << t.angle;
        EXPECT_EQ(turn.s, t.turn.s) << t.angle;
    }
}

TEST(AOCPRChain, BoxProportion)
{
    const struct {
        int64_t width, height;
        bool examined;
    } cases[] = {
        {3000, 999, false},
        {3000, 1000, true},
        {999, 3000, false},
        {1000, 3000, true},
        // Thirds by integer division: 3,002 / 3 = 1,000.
        {3002, 1000, true},
        {1000, 3002, true},
        {1000, 3003, false},
    };
    for (const auto& t : cases)
        EXPECT_EQ(aocprBoxInProportion(t.width, t.height), t.examined)
            << t.width << " x " << t.height;
}

TEST(AOCPRChain, PassOverRules)
{
    WorkBuffers buffers;
    std::vector<AOPContourPoint> tooMany = aotest::TracedSquare(250);
    tooMany.push_back({0, 0});  // the tracer's closing point
    const struct {
        const char* what;
        std::vector<AOPContourPoint> points;
        AOCPRChainResult result;
    } cases[] = {
        {"1,000 points", aotest::TracedSquare(250), AOCPRChainResult::Built},
        {"1,001 points", tooMany, AOCPRChainResult::TooManyPoints},
        {"no points", {}, AOCPRChainResult::NoPoints},
        // At angle 0 the box is the pixel box times 1024.
        {"3 x 1", {{0, 0}, {3, 0}, {3, 1}}, AOCPRChainResult::Built},
        {"4 x 1", {{0, 0}, {4, 0}, {4, 1}}, AOCPRChainResult::OutOfProportion},
        {"1 x 3", {{0, 0}, {1, 3}, {0, 3}}, AOCPRChainResult::Built},
        {"1 x 4", {{0, 0}, {1, 4}, {0, 4}}, AOCPRChainResult::OutOfProportion},
        {"a level line: height 0 counts as 1", {{0, 0}, {1, 0}}, AOCPRChainResult::OutOfProportion},
        {"one point: both sides count as 1", {{7, 7}}, AOCPRChainResult::Built},
    };
    for (const auto& t : cases) {
        Built built = BuildChain(t.points, kUpright, buffers);
        EXPECT_EQ(built.result, t.result) << t.what;
    }
    // A negative count is no points either.
    AOCPRChain chain{};
    const AOPContourPoint point{0, 0};
    EXPECT_EQ(aocprBuildChain(&point, -1, kUpright, buffers.View(), &chain),
              AOCPRChainResult::NoPoints);
}

TEST(AOCPRChain, ScaledChainOfTheTriangle)
{
    WorkBuffers buffers;
    // (50, 0) scales to x = 50 x 99 / 100 = 49; the other corners to 99 and 0.
    const Chain expected = JoinChain({{49, 0}, {99, 99}, {0, 99}});
    ASSERT_EQ(expected.size(), 3 * 99);
    const struct {
        const char* what;
        Outline corners;
    } cases[] = {
        {"as drawn", aotest::Triangle()},
        {"with repeated vertices", {{50, 0}, {50, 0}, {100, 100}, {0, 100}, {0, 100}}},
        // 1024 x 10,000,000 does not fit in 32 bits; the chain is the same.
        {"100,000 times larger", {{5000000, 0}, {10000000, 10000000}, {0, 10000000}}},
    };
    for (const auto& t : cases) {
        const Built built = BuildChain(ContourPoints(t.corners), kUpright, buffers);
        ASSERT_EQ(built.result, AOCPRChainResult::Built) << t.what;
        EXPECT_EQ(built.samples.x, expected.x) << t.what;
        EXPECT_EQ(built.samples.y, expected.y) << t.what;
        EXPECT_EQ(built.chain.extentX, 99) << t.what;
        EXPECT_EQ(built.chain.extentY, 99) << t.what;
    }
}

TEST(AOCPRChain, AllPointsEqualGiveAnEmptyChain)
{
    WorkBuffers buffers;
    const Built built = BuildChain({{5, 9}, {5, 9}, {5, 9}}, kUpright, buffers);
    ASSERT_EQ(built.result, AOCPRChainResult::Built);
    EXPECT_EQ(built.chain.count, 0);
    EXPECT_EQ(built.chain.extentX, 0);
    EXPECT_EQ(built.chain.extentY, 0);
}

TEST(AOCPRChain, ChainLengthLimit)
{
    // Each pair of neighbours, and the closing pair, is 99 samples apart.
    const struct {
        const char* what;
        std::vector<AOPContourPoint> points;
        AOCPRChainResult result;
        int32_t length;
    } cases[] = {
        {"1,000 points, 99,000 samples", ZigZag(1000, 1000), AOCPRChainResult::TooLong, 0},
        {"198 points, exactly 19,602 samples", ZigZag(198, 300), AOCPRChainResult::Built,
         AO_CHAIN_CAPACITY},
        {"199 points, 19,701 samples", ZigZag(199, 300), AOCPRChainResult::TooLong, 0},
    };
    for (const auto& t : cases) {
        WorkBuffers buffers;
        const Built built = BuildChain(t.points, kUpright, buffers);
        EXPECT_EQ(built.result, t.result) << t.what;
        if (built.result != AOCPRChainResult::Built)
            continue;
        EXPECT_EQ(built.chain.count, t.length) << t.what;
        // Closed and unbroken, first sample at vertex 0.
        const Chain& c = built.samples;
        EXPECT_EQ(c.x[0], 0);
        EXPECT_EQ(c.y[0], 0);
        for (int32_t i = 0; i < c.size(); ++i) {
            const int32_t next = (i + 1) % c.size();
            ASSERT_LE(std::abs(c.x[next] - c.x[i]), 1) << i;
            ASSERT_LE(std::abs(c.y[next] - c.y[i]), 1) << i;
        }
    }
}

TEST(AOCPRChain, QuarterTurnReadsTheContourSideways)
{
    // At 90 degrees x' = -1024 y and y' = 1024 x: the triangle lies on its
    // side, apex to the right.
    WorkBuffers buffers;
    const Built built =
        BuildChain(ContourPoints(aotest::Triangle()), aocprTurningFactors(90), buffers);
    ASSERT_EQ(built.result, AOCPRChainResult::Built);
    const Chain expected = JoinChain({{99, 49}, {0, 99}, {0, 0}});
    EXPECT_EQ(built.samples.x, expected.x);
    EXPECT_EQ(built.samples.y, expected.y);

    const AOCPRProfiles p = ProfilesOf(built.samples, 99, 99);
    EXPECT_EQ(AsVector(p.top), (std::vector<int32_t>{0, 4, 9, 14, 19, 24, 29, 34, 39, 44, 49}));
    EXPECT_EQ(AsVector(p.topTurned),
              (std::vector<int32_t>{50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0}));
    EXPECT_EQ(AsVector(p.right), (std::vector<int32_t>{97, 79, 59, 39, 19, 0, 20, 40, 60, 80, 99}));
    EXPECT_EQ(p.rightClass, AOCPR_CLASS_PEAK);
    EXPECT_EQ(AsVector(p.rightTurned), std::vector<int32_t>(11, 0));
    EXPECT_EQ(p.rightTurnedClass, AOCPR_CLASS_FLAT);
}

TEST(AOCPRProfiles, Outlines)
{
    const std::vector<int32_t> zeros(11, 0);
    const struct {
        const char* what;
        int32_t angle;
        Outline corners;
        std::vector<int32_t> top, topTurned, right, rightTurned;
        int32_t classes[4];  // T, T', R, R'
    } cases[] = {
        {"triangle",
         0,
         aotest::Triangle(),
         {97, 79, 59, 39, 19, 0, 20, 40, 60, 80, 99},
         zeros,
         {50, 46, 41, 36, 31, 26, 21, 16, 11, 6, 0},
         {0, 4, 9, 14, 19, 24, 29, 34, 39, 44, 49},
         {AOCPR_CLASS_PEAK, AOCPR_CLASS_FLAT, AOCPR_CLASS_OTHER, AOCPR_CLASS_OTHER}},
        // Read at 180 degrees the triangle stands on its apex: T' is the
        // peak now, read from the right (the grid lines lie at 0, 9, ..., 89,
        // 99 on the turned square, so the values differ from T above).
        {"triangle at 180 degrees",
         180,
         aotest::Triangle(),
         zeros,
         {98, 78, 58, 38, 18, 0, 21, 41, 61, 81, 99},
         {0, 4, 9, 14, 19, 24, 29, 34, 39, 44, 50},
         {49, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0},
         {AOCPR_CLASS_FLAT, AOCPR_CLASS_PEAK, AOCPR_CLASS_OTHER, AOCPR_CLASS_OTHER}},
        {"U",
         0,
         {{0, 0}, {20, 0}, {20, 80}, {80, 80}, {80, 0}, {100, 0}, {100, 100}, {0, 100}},
         {0, 0, 0, 79, 79, 79, 79, 79, 0, 0, 0},
         zeros,
         zeros,
         zeros,
         {AOCPR_CLASS_VALLEY, AOCPR_CLASS_FLAT, AOCPR_CLASS_FLAT, AOCPR_CLASS_FLAT}},
        {"square",
         0,
         aotest::Square(),
         zeros,
         zeros,
         zeros,
         zeros,
         {AOCPR_CLASS_FLAT, AOCPR_CLASS_FLAT, AOCPR_CLASS_FLAT, AOCPR_CLASS_FLAT}},
    };
    for (const auto& t : cases) {
        WorkBuffers buffers;
        const Built built =
            BuildChain(ContourPoints(t.corners), aocprTurningFactors(t.angle), buffers);
        ASSERT_EQ(built.result, AOCPRChainResult::Built) << t.what;
        AOCPRProfiles p{};
        aocprReadProfiles(built.chain, &p);
        EXPECT_EQ(AsVector(p.top), t.top) << t.what;
        EXPECT_EQ(AsVector(p.topTurned), t.topTurned) << t.what;
        EXPECT_EQ(AsVector(p.right), t.right) << t.what;
        EXPECT_EQ(AsVector(p.rightTurned), t.rightTurned) << t.what;
        EXPECT_EQ(p.topClass, t.classes[0]) << t.what;
        EXPECT_EQ(p.topTurnedClass, t.classes[1]) << t.what;
        EXPECT_EQ(p.rightClass, t.classes[2]) << t.what;
        EXPECT_EQ(p.rightTurnedClass, t.classes[3]) << t.what;
    }
}

TEST(AOCPRProfiles, CentreLineAndLinesNoSampleMeets)
{
    // Samples on x = 49 only at y = 3 and y = 95 (a diamond), or all the
    // way from 3 to 95 (a triangle with a side on the line).
    for (const Outline& corners :
         {Outline{{49, 3}, {99, 49}, {49, 95}, {0, 49}}, Outline{{49, 3}, {49, 95}, {0, 49}}}) {
        const AOCPRProfiles p = ProfilesOf(JoinChain(corners), 99, 99);
        EXPECT_EQ(p.top[5], 3);
        EXPECT_EQ(p.topTurned[5], 4);
    }
    // The diamond meets neither row 0 nor row 99: a line without samples
    // reads the full extent.
    const AOCPRProfiles diamond =
        ProfilesOf(JoinChain({{49, 3}, {99, 49}, {49, 95}, {0, 49}}), 99, 99);
    EXPECT_EQ(diamond.right[0], 99);         // row 0: no sample
    EXPECT_EQ(diamond.rightTurned[10], 99);  // row 0, read from the left
    EXPECT_EQ(diamond.right[10], 99);        // row 99: no sample

    // An empty chain: every profile 0, every class flat.
    const AOCPRProfiles empty = ProfilesOf(Chain{}, 0, 0);
    const std::vector<int32_t> zeros(11, 0);
    EXPECT_EQ(AsVector(empty.top), zeros);
    EXPECT_EQ(AsVector(empty.topTurned), zeros);
    EXPECT_EQ(AsVector(empty.right), zeros);
    EXPECT_EQ(AsVector(empty.rightTurned), zeros);
    for (int32_t c :
         {empty.topClass, empty.topTurnedClass, empty.rightClass, empty.rightTurnedClass})
        EXPECT_EQ(c, AOCPR_CLASS_FLAT);
}

TEST(AOCPRProfiles, ShapeClassRules)
{
    // Profiles built around the centre value and the four end values.
    const auto with = [](int32_t ends, int32_t inner, int32_t centre) {
        std::vector<int32_t> p(11, inner);
        p[0] = p[1] = p[9] = p[10] = ends;
        p[5] = centre;
        return p;
    };
    const struct {
        const char* what;
        std::vector<int32_t> profile;
        int32_t shapeClass;
    } cases[] = {
        {"centre 51: valley whatever the ends", with(99, 60, 51), AOCPR_CLASS_VALLEY},
        {"centre 50 above the ends: valley", with(49, 40, 50), AOCPR_CLASS_VALLEY},
        {"centre 31 above the ends: valley", with(30, 30, 31), AOCPR_CLASS_VALLEY},
        {"centre 31, an end equal: other", with(31, 30, 31), AOCPR_CLASS_OTHER},
        {"centre 30 above the ends: never a valley", with(0, 0, 30), AOCPR_CLASS_OTHER},
        {"centre 9 below the ends: peak", with(10, 5, 9), AOCPR_CLASS_PEAK},
        {"centre 0 below the ends: peak", with(99, 50, 0), AOCPR_CLASS_PEAK},
        {"centre 9, an end equal: flat", with(9, 9, 9), AOCPR_CLASS_FLAT},
        {"centre 10 below the ends: shallow", with(29, 10, 10), AOCPR_CLASS_SHALLOW},
        {"peak and flat both hold: peak", with(99, 9, 0), AOCPR_CLASS_PEAK},
        {"line 1 further than 29: not shallow", with(99, 29, 29), AOCPR_CLASS_OTHER},
    };
    for (const auto& t : cases) {
        AOCPRProfile p;
        std::copy(t.profile.begin(), t.profile.end(), p);
        EXPECT_EQ(aocprShapeClass(p), t.shapeClass) << t.what;
    }
    // Flat asks lines 2..8 only, shallow lines 1..9 only.
    AOCPRProfile flat = {99, 99, 9, 9, 9, 9, 9, 9, 9, 99, 99};
    flat[5] = 9;
    flat[1] = 9;  // centre 9 not below line 1: no peak
    EXPECT_EQ(aocprShapeClass(flat), AOCPR_CLASS_FLAT);
    AOCPRProfile shallow = {99, 29, 29, 10, 29, 29, 29, 10, 29, 29, 99};
    EXPECT_EQ(aocprShapeClass(shallow), AOCPR_CLASS_SHALLOW);
    shallow[9] = 30;
    EXPECT_EQ(aocprShapeClass(shallow), AOCPR_CLASS_OTHER);
}

}  // namespace
