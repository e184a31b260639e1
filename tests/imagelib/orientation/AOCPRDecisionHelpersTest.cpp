// Chain decisions: the walk through a template set (bounds, start sample,
// the return to P0) and through the fixed templates' own outlines,
// and the s-shape tests upright and turned.
#include "orientation/recognition/AOCPR_FontTemplates.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

#include "ChainKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using aotest::BuiltTable;
using aotest::Chain;
using aotest::JoinChain;
using aotest::Outline;
using aotest::Reversed;
using aotest::TemplateSet;
using aotest::Turned;
using aotest::Walk;
using aotest::WalkingStarts;

// Points 0..20 share one inner box (10..30 on both axes, centre (20, 20))
// and one outer box (0..40); point 21 is the sentinel. A walk advances
// once a sample, on every sample strictly inside, and passes point 20
// after 21 of them.
struct UniformSet {
    TemplateSet set;
    UniformSet()
    {
        const int32_t point[AOCPR_ROWS] = {10, 30, 10, 30, 0, 40, 0, 40};
        const int32_t sentinel[AOCPR_ROWS] = {-1, -1, -1, -1, -1, 101, -1, 101};
        for (int32_t row = 0; row < AOCPR_ROWS; ++row) {
            for (int32_t k = 0; k < AOCPR_SENTINEL_POINT; ++k)
                set[row][k] = point[row];
            set[row][AOCPR_SENTINEL_POINT] = sentinel[row];
        }
    }
};

struct Sample {
    int32_t x, y;
    int32_t repeat;
};

Chain Samples(const std::vector<Sample>& runs)
{
    Chain chain;
    for (const Sample& run : runs)
        for (int32_t i = 0; i < run.repeat; ++i)
            chain.Add(run.x, run.y);
    return chain;
}

// pairs times the even sample, then the odd one.
std::vector<Sample> Interleaved(Sample even, Sample odd, int32_t pairs)
{
    std::vector<Sample> runs;
    for (int32_t i = 0; i < pairs; ++i) {
        runs.push_back(even);
        runs.push_back(odd);
    }
    return runs;
}

TEST(AOCPRWalk, BoundsStartAndReturn)
{
    const Sample c{20, 20, 1};  // the centre of point 0
    const struct {
        const char* what;
        std::vector<Sample> samples;
        int32_t expected;
    } cases[] = {
        {"no sample", {}, 0},
        {"21 samples inside", {{20, 20, 21}}, 1},
        {"20 samples inside: point 20 is not reached", {{20, 20, 20}}, 0},
        {"just inside every inner bound", {{11, 29, 11}, {29, 11, 10}}, 1},
        {"on inner x low", {{10, 20, 21}}, 0},
        {"on inner x high", {{30, 20, 21}}, 0},
        {"on inner y low", {{20, 10, 21}}, 0},
        {"on inner y high", {{20, 30, 21}}, 0},
        {"on outer x high", {c, {40, 20, 1}, {20, 20, 20}}, 1},
        {"past outer x high", {c, {41, 20, 1}, {20, 20, 20}}, 0},
        {"on outer x low", {c, {0, 20, 1}, {20, 20, 20}}, 1},
        {"past outer x low", {c, {-1, 20, 1}, {20, 20, 20}}, 0},
        {"on outer y high", {c, {20, 40, 1}, {20, 20, 20}}, 1},
        {"past outer y low", {c, {20, -1, 1}, {20, 20, 20}}, 0},
        // Even samples at squared distance 200 may start; at 202 (11, 9) none
        // may, though the odd ones lie on the centre.
        {"even samples at 200", Interleaved({30, 30, 1}, c, 21), 1},
        {"even samples at 202", Interleaved({31, 29, 1}, c, 21), 0},
        // Samples 0 and 2 both on the centre: starting at 0 the walk meets
        // (60, 60) outside point 1's outer box; starting at 2 it would reach
        // the sentinel first, which accepts it.
        {"equal distances: the lower index starts", {c, {60, 60, 1}, {20, 20, 20}}, 0},
        {"the nearer even sample starts", {{21, 20, 1}, {60, 60, 1}, {20, 20, 20}}, 1},
    };
    const UniformSet uniform;
    for (const auto& t : cases)
        EXPECT_EQ(Walk(Samples(t.samples), uniform.set), t.expected) << t.what;
}

TEST(AOCPRWalk, OutlineThatDoesNotReturnToItsStartFails)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    const Outline& points = aotest::ListedTemplates()[0].points;
    const Chain closed = JoinChain(points);
    // The same samples up to P19, without the way back to P0.
    Chain open = closed;
    const int32_t back =
        std::max(std::abs(points[0].x - points[19].x), std::abs(points[0].y - points[19].y));
    open.x.resize(closed.x.size() - back + 1);
    open.y.resize(closed.y.size() - back + 1);
    ASSERT_EQ(open.x.back(), points[19].x);
    ASSERT_EQ(open.y.back(), points[19].y);
    EXPECT_EQ(Walk(closed, table[0].bounds[0]), 1);
    EXPECT_EQ(Walk(open, table[0].bounds[0]), 0);
}

TEST(AOCPRWalk, FixedOutlinesWalkTheirOwnSets)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    for (const aotest::ListedTemplate& listed : aotest::ListedTemplates()) {
        SCOPED_TRACE(listed.name);
        const AOCPR_FontPosition& record = table[listed.index];
        const Chain upright = JoinChain(listed.points);
        const Chain turned = JoinChain(Turned(listed.points));
        const Chain reversed = JoinChain(Reversed(listed.points));
        EXPECT_EQ(WalkingStarts(upright, record.bounds[0]), upright.size());
        EXPECT_EQ(WalkingStarts(turned, record.bounds[1]), turned.size());
        EXPECT_EQ(WalkingStarts(reversed, record.bounds[0]), 0);
        // Only the MICR 2 reads the same both ways up.
        const bool bothWays = listed.index == 11;
        EXPECT_EQ(WalkingStarts(upright, record.bounds[1]), bothWays ? upright.size() : 0);
        EXPECT_EQ(WalkingStarts(turned, record.bounds[0]), bothWays ? turned.size() : 0);
    }
}

// Every record, the measured and hand-drawn ones too: its own outline as
// a closed unit-step chain walks set 0 from every start and, turned, set 1;
// traced the other way round it walks set 0 from no start.
TEST(AOCPRWalk, EveryTemplateOutlineWalksItsOwnSets)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    for (int32_t i = 0; i < AOCPR_FONT_COUNT; ++i) {
        SCOPED_TRACE(table[i].name);
        Outline points;
        for (const AOCPRTemplatePoint& p : aocprFontTemplates[i].points)
            points.push_back({p.x, p.y});
        const Chain upright = JoinChain(points);
        const Chain turned = JoinChain(Turned(points));
        const Chain reversed = JoinChain(Reversed(points));
        EXPECT_EQ(WalkingStarts(upright, table[i].bounds[0]), upright.size());
        EXPECT_EQ(WalkingStarts(turned, table[i].bounds[1]), turned.size());
        EXPECT_EQ(WalkingStarts(reversed, table[i].bounds[0]), 0);
    }
}

TEST(AOCPRSShape, UprightAndTurnedSFromEveryStart)
{
    for (const Outline& s : {aotest::UprightS(), Turned(aotest::UprightS())}) {
        const Chain chain = JoinChain(s);
        ASSERT_EQ(chain.size(), 539);
        int32_t upright = 0, turned = 0;
        aotest::ForEachStart(chain, [&](int32_t, const Chain& c) {
            upright += AOCPR_IsLike_s_Positive(c.x.data(), c.y.data(), c.size());
            turned += AOCPR_IsLike_s_Negative(c.x.data(), c.y.data(), c.size());
        });
        EXPECT_EQ(upright, chain.size());
        EXPECT_EQ(turned, chain.size());
    }
}

TEST(AOCPRSShape, DigitsAreNotAnUprightS)
{
    for (int listed : {0, 2}) {  // "NUM_2_ARIAL" and "NUM_5_ARIAL"
        const aotest::ListedTemplate& digit = aotest::ListedTemplates()[listed];
        const Chain chain = JoinChain(digit.points);
        aotest::ForEachStart(chain, [&](int32_t start, const Chain& c) {
            EXPECT_EQ(AOCPR_IsLike_s_Positive(c.x.data(), c.y.data(), c.size()), 0)
                << digit.name << " from " << start;
        });
    }
}

TEST(AOCPRSShape, ChainsWithoutAStartOrAScan)
{
    const Chain topSample = Samples({{5, 0, 1}});
    const Chain bottomSample = Samples({{5, 99, 1}});
    const Chain empty;
    // The s moved one row down has no sample on row 0, one row up none on
    // row 99.
    const Chain lowered = JoinChain(aotest::Shifted(aotest::UprightS(), 1));
    const Chain raised = JoinChain(aotest::Shifted(aotest::UprightS(), -1));
    EXPECT_EQ(AOCPR_IsLike_s_Positive(topSample.x.data(), topSample.y.data(), 1), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Negative(bottomSample.x.data(), bottomSample.y.data(), 1), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Positive(empty.x.data(), empty.y.data(), 0), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Negative(empty.x.data(), empty.y.data(), 0), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Positive(lowered.x.data(), lowered.y.data(), lowered.size()), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Negative(raised.x.data(), raised.y.data(), raised.size()), 0);
    // An s with either array missing.
    const Chain s = JoinChain(aotest::UprightS());
    EXPECT_EQ(AOCPR_IsLike_s_Positive(nullptr, s.y.data(), s.size()), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Positive(s.x.data(), nullptr, s.size()), 0);
    EXPECT_EQ(AOCPR_IsLike_s_Negative(nullptr, nullptr, s.size()), 0);
}

// A chain that walks through the set, with one of the ten arrays missing in
// turn; and an empty chain with no template rows, which are not looked at.
TEST(AOCPRWalk, MissingArraysAreRefused)
{
    const UniformSet uniform;
    const Chain inside = Samples({{20, 20, 21}});
    ASSERT_EQ(Walk(inside, uniform.set), 1);
    const int32_t* arrays[10] = {inside.x.data(), inside.y.data()};
    for (int32_t row = 0; row < AOCPR_ROWS; ++row)
        arrays[2 + row] = uniform.set[row];
    for (int missing = 0; missing < 10; ++missing) {
        const int32_t* a[10];
        std::copy(arrays, arrays + 10, a);
        a[missing] = nullptr;
        EXPECT_EQ(AOCPR_RecognizeCharacters(a[0], a[1], inside.size(), a[2], a[3], a[4], a[5], a[6],
                                            a[7], a[8], a[9]),
                  0)
            << "array " << missing;
    }
    int32_t x = 0, y = 0;
    EXPECT_EQ(AOCPR_RecognizeCharacters(&x, &y, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr),
              0);
}

}  // namespace
