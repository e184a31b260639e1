// The pieces of the dominant-colour detection: the pair-histogram peak,
// colour boxes marked into a label mask, how labels meet, and the
// decisions of the search (alternatives, types, merge scores).
#include "background/detection/BgpDetectSteps.h"
#include "background/detection/BgpDetection.h"
#include "background/detection/BgpLabels.h"
#include "background/histograms/BgpPeaks.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Counts = std::vector<int32_t>;

// An (L, C1) pair histogram: 163625 samples at (220, 128) and 70125 at
// (206, 98); stored [first x 256 + second], or transposed.
Counts PairHistogram(bool transposed = false)
{
    Counts h(256 * 256, 0);
    auto at = [&](int first, int second) -> int32_t& {
        return transposed ? h[size_t(second * 256 + first)] : h[size_t(first * 256 + second)];
    };
    at(220, 128) = 163625;
    at(206, 98) = 70125;
    return h;
}

struct Peak2D {
    int32_t result, found = -7, left = -7, right = -7, around = -7;
};

Peak2D Analyse2D(const Counts& h, int32_t orientation, int32_t target, int32_t partner,
                 int32_t halfWidth)
{
    Peak2D p;
    p.result = bgpGetCOIInfo2D(h.data(), orientation, target, partner, halfWidth, 5, 32, 125, 25,
                               2200, &p.found, &p.left, &p.right, &p.around);
    return p;
}

// Partner 129 +- 1 keeps the first colour only: its spike at 220,
// smoothed with row 5, spans 212..228 and peaks (symmetric) at 221. At 60 %
// the heights are 75 and 15: valleys 212 (the first bin of 15) and 229,
// no tails, extents 9 and 8. Partner 131 +- 1 holds no sample: the target
// bin is 0, below trunc(0.6 x 25 + 0.5) = 15.
TEST(BgpGetCOIInfo2D, PartnerWindowAroundTheTarget)
{
    const struct {
        const char* what;
        bool transposed;
        int32_t orientation, partner, halfWidth, found, left, right, around;
    } cases[] = {
        {"partner 129", false, kBgpPairTargetFirst, 129, 1, 1, 9, 8, 0},
        {"target as the second channel", true, kBgpPairTargetSecond, 129, 1, 1, 9, 8, 0},
        {"partner 131", false, kBgpPairTargetFirst, 131, 1, 0, -7, -7, -7},
        {"partner 131, half-width 3", false, kBgpPairTargetFirst, 131, 3, 1, 9, 8, 0},
        // Both colours: the 206 spike's tail meets the 220 spike's, with a
        // valley of 742 at 213 (above the peak height 75, so the peak
        // before is shallow): left extent 8.
        {"partner 0, half-width 300", false, kBgpPairTargetFirst, 0, 300, 1, 8, 8, 1},
    };
    for (const auto& c : cases) {
        const Peak2D p =
            Analyse2D(PairHistogram(c.transposed), c.orientation, 221, c.partner, c.halfWidth);
        ASSERT_EQ(p.result, 1) << c.what;
        EXPECT_EQ(p.found, c.found) << c.what;
        EXPECT_EQ(p.left, c.left) << c.what;
        EXPECT_EQ(p.right, c.right) << c.what;
        EXPECT_EQ(p.around, c.around) << c.what;
    }
    // The second colour through its partner 99: peak 207 of the spike at
    // 206, capped at 4 each way.
    Peak2D capped;
    capped.result =
        bgpGetCOIInfo2D(PairHistogram().data(), kBgpPairTargetFirst, 205, 99, 1, 5, 4, 125, 25,
                        2200, &capped.found, &capped.left, &capped.right, &capped.around);
    EXPECT_EQ(capped.found, 1);
    EXPECT_EQ(capped.left, 4) << "205 - 207 + 9 = 7, capped";
    EXPECT_EQ(capped.right, 4) << "207 + 8 - 205 = 10, capped";
}

TEST(BgpGetCOIInfo2D, Refusals)
{
    const Counts h = PairHistogram();
    int32_t found = -7, left = -7, right = -7, around = -7;
    auto call = [&](const int32_t* hist, int32_t orientation, int32_t target, int32_t partner,
                    int32_t half, int32_t row) {
        return bgpGetCOIInfo2D(hist, orientation, target, partner, half, row, 32, 125, 25, 2200,
                               &found, &left, &right, &around);
    };
    EXPECT_EQ(call(nullptr, 0, 221, 129, 1, 5), -2);
    EXPECT_EQ(call(h.data(), 2, 221, 129, 1, 5), -2);
    EXPECT_EQ(call(h.data(), 0, 256, 129, 1, 5), -2);
    EXPECT_EQ(call(h.data(), 0, 221, -1, 1, 5), -2);
    EXPECT_EQ(call(h.data(), 0, 221, 129, -1, 5), -2);
    EXPECT_EQ(call(h.data(), 0, 221, 129, 1, 9), -2);
    EXPECT_EQ(found, -7);
}

// Planes of 4 x 3 samples in rows of 5: channel c of sample (x, y) is
// 10 x + y + 100 c, so x picks a column of values and y nudges it.
struct Marking {
    Marking() : planes(3, Bytes(15, 0)), src(15, 255), dst(15, 9)
    {
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    planes[size_t(c)][size_t(y * 5 + x)] = uint8_t(10 * x + y + 100 * c);
        src[size_t(0 * 5 + 3)] = 0;  // not a candidate
    }
    int32_t Mark(int32_t copyFirst, const std::vector<int32_t>& box, int64_t minCount,
                 int64_t* count, uint8_t* to = nullptr)
    {
        const uint8_t* p[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        return bgpMarkTargetColor(copyFirst, p, src.data(), to ? to : dst.data(), 255, box.data(),
                                  7, 4, 3, 5, 5, 5, minCount, count);
    }
    std::vector<Bytes> planes;
    Bytes src, dst;
};

// A box: channel, centres, lower and upper extents.
std::vector<int32_t> Box(int32_t channel, int32_t c0, int32_t c1, int32_t c2, int32_t lo0,
                         int32_t lo1, int32_t lo2, int32_t hi0, int32_t hi1, int32_t hi2)
{
    return {channel, c0, c1, c2, -99, lo0, lo1, lo2, -99, hi0, hi1, hi2};
}

TEST(BgpMarkTargetColor, LabelsTheCandidatesInsideTheBox)
{
    // All three channels: channel 0 in 19..31 (columns 2 and 3), channel 1
    // in 120..121 (column 2, rows 0 and 1), channel 2 in 200..230. Only
    // (2, 0) and (2, 1) are inside all three.
    {
        Marking m;
        int64_t count = -1;
        ASSERT_EQ(m.Mark(1, Box(3, 25, 120, 215, 6, 0, 15, 6, 1, 15), 0, &count), 1);
        EXPECT_EQ(count, 2);
        Bytes expected = m.src;
        expected[2] = expected[5 + 2] = 7;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(m.dst[size_t(y * 5 + x)], expected[size_t(y * 5 + x)]) << x << "," << y;
        EXPECT_EQ(m.dst[4], 9) << "past the row: not written";
    }
    // One channel, no copy first: channel 0 in 19..32 is columns 2 and 3;
    // (3, 0) is no candidate. The destination keeps its other samples.
    {
        Marking m;
        int64_t count = -1;
        ASSERT_EQ(m.Mark(0, Box(0, 25, -1, -1, 6, 0, 0, 7, 0, 0), 5, &count), 1);
        EXPECT_EQ(count, 5);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= 2 && !(x == 3 && y == 0);
                EXPECT_EQ(m.dst[size_t(y * 5 + x)], inside ? 7 : 9) << x << "," << y;
            }
    }
    // Fewer than minCount: the destination as it was, count 0; also with
    // copyFirst, and when source and destination are one.
    for (const int32_t copyFirst : {0, 1}) {
        Marking m;
        const Bytes dstBefore = m.dst;
        int64_t count = -1;
        ASSERT_EQ(m.Mark(copyFirst, Box(0, 25, 0, 0, 6, 0, 0, 6, 0, 0), 6, &count), 1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(m.dst, dstBefore) << "copyFirst " << copyFirst;
        const Bytes srcBefore = m.src;
        ASSERT_EQ(m.Mark(copyFirst, Box(0, 25, 0, 0, 6, 0, 0, 6, 0, 0), 6, &count, m.src.data()),
                  1);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(m.src, srcBefore);
    }
}

TEST(BgpMarkTargetColor, RefusesAndWritesNothing)
{
    Marking m;
    const Bytes before = m.dst;
    int64_t count = -1;
    const uint8_t* p[3] = {m.planes[0].data(), nullptr, m.planes[2].data()};
    EXPECT_EQ(bgpMarkTargetColor(1, p, m.src.data(), m.dst.data(), 255,
                                 Box(3, 0, 0, 0, 0, 0, 0, 0, 0, 0).data(), 7, 4, 3, 5, 5, 5, 0,
                                 &count),
              -2)
        << "the box reads plane 1";
    EXPECT_EQ(bgpMarkTargetColor(1, p, m.src.data(), m.dst.data(), 255,
                                 Box(0, 0, 0, 0, 0, 0, 0, 0, 0, 0).data(), 7, 4, 3, 5, 5, 5, 0,
                                 &count),
              1)
        << "a box on channel 0 does not";
    m.dst = before;
    count = -1;
    EXPECT_EQ(m.Mark(1, Box(4, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, &count), -2);
    EXPECT_EQ(m.Mark(1, Box(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, &count), -2);
    EXPECT_EQ(m.Mark(1, Box(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0, nullptr), -2);
    const uint8_t* all[3] = {m.planes[0].data(), m.planes[1].data(), m.planes[2].data()};
    EXPECT_EQ(bgpMarkTargetColor(1, all, m.src.data(), m.dst.data(), 255,
                                 Box(0, 0, 0, 0, 0, 0, 0, 0, 0, 0).data(), 256, 4, 3, 5, 5, 5, 0,
                                 &count),
              -2)
        << "label 256";
    EXPECT_EQ(bgpMarkTargetColor(1, all, m.src.data(), m.dst.data(), 255,
                                 Box(0, 0, 0, 0, 0, 0, 0, 0, 0, 0).data(), 7, 4, 3, 5, 5, 3, 0,
                                 &count),
              -2)
        << "destination stride below the width";
    EXPECT_EQ(m.dst, before);
    EXPECT_EQ(count, -1);
}

// Label 1 against labels {2} on a 4 x 3 mask whose columns 0-1 are 1 and
// whose columns 2 and 3 vary; edges repeat the outer samples.
TEST(BgpColorMergeAreaRatio, ContactsAndBorder)
{
    const struct {
        uint8_t column2, column3;
        int64_t contacts, border;
    } cases[] = {{2, 2, 3, 3}, {255, 255, 0, 3}, {0, 2, 0, 0}};
    const int32_t labels[] = {2};
    for (const auto& c : cases) {
        Bytes mask(4 * 3);
        for (int y = 0; y < 3; ++y) {
            mask[size_t(y * 4 + 0)] = mask[size_t(y * 4 + 1)] = 1;
            mask[size_t(y * 4 + 2)] = c.column2;
            mask[size_t(y * 4 + 3)] = c.column3;
        }
        int64_t contacts = -1, border = -1;
        ASSERT_EQ(bgpColorMergeAreaRatio(1, 1, labels, mask.data(), 4, 3, 4, &contacts, &border),
                  1);
        EXPECT_EQ(contacts, c.contacts) << int(c.column2) << "," << int(c.column3);
        EXPECT_EQ(border, c.border) << int(c.column2) << "," << int(c.column3);
    }
    // A sample counts once though two neighbours touch; a neighbour above
    // or below counts as well as one beside.
    const Bytes plus = {0, 2, 0,  //
                        2, 1, 2,  //
                        0, 3, 0};
    int64_t contacts = -1, border = -1;
    ASSERT_EQ(bgpColorMergeAreaRatio(1, 1, labels, plus.data(), 3, 3, 3, &contacts, &border), 1);
    EXPECT_EQ(contacts, 1);
    EXPECT_EQ(border, 1);
    EXPECT_EQ(bgpColorMergeAreaRatio(1, 0, nullptr, plus.data(), 3, 3, 3, &contacts, &border), 1);
    EXPECT_EQ(contacts, 0);
    EXPECT_EQ(border, 1) << "3 and 2 are other labels";

    EXPECT_EQ(bgpColorMergeAreaRatio(1, 1, nullptr, plus.data(), 3, 3, 3, &contacts, &border), -2);
    EXPECT_EQ(bgpColorMergeAreaRatio(1, -1, labels, plus.data(), 3, 3, 3, &contacts, &border), -2);
    EXPECT_EQ(bgpColorMergeAreaRatio(1, 1, labels, plus.data(), 3, 3, 2, &contacts, &border), -2);
    EXPECT_EQ(bgpColorMergeAreaRatio(1, 1, labels, nullptr, 3, 3, 3, &contacts, &border), -2);
}

// The operations the detection does not call, each to its contract.
TEST(BgpUncalledOperations, CheckTextureDilateAndMerge)
{
    // Label 5: a 3 x 3 block beside a column of 0; outside the mask the
    // outer samples repeat, so only column 2 has another neighbour: 3 of 9.
    Bytes mask = {5, 5, 5, 0,  //
                  5, 5, 5, 0,  //
                  5, 5, 5, 0};
    int64_t count = -1, edges = -1;
    ASSERT_EQ(bgpCheckTexture(mask.data(), 4, 3, 4, 5, 0.9, 200, &count, &edges), 1);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(edges, 3) << "only column 2 meets column 3";
    EXPECT_EQ(mask[0], 5) << "3 / 9 is not above 0.9";
    ASSERT_EQ(bgpCheckTexture(mask.data(), 4, 3, 4, 5, 0.3, 200, &count, &edges), 1);
    EXPECT_EQ(mask, (Bytes{200, 200, 200, 0, 200, 200, 200, 0, 200, 200, 200, 0}));
    EXPECT_EQ(bgpCheckTexture(mask.data(), 4, 3, 4, 300, 0.3, 200, &count, &edges), -2);

    // Dilation into value 255 from label 3, one step, diagonals included,
    // reading the mask as it was.
    Bytes grow = {255, 255, 255, 255, 255,  //
                  255, 255, 255, 255, 0,    //
                  255, 255, 3,   255, 255,  //
                  255, 255, 255, 255, 255};
    EXPECT_EQ(bgpDilateTargetColor(grow.data(), 5, 4, 5, 255, 3), 8);
    EXPECT_EQ(grow, (Bytes{255, 255, 255, 255, 255,  //
                           255, 3,   3,   3,   0,    //
                           255, 3,   3,   3,   255,  //
                           255, 3,   3,   3,   255}));
    EXPECT_EQ(bgpDilateTargetColor(grow.data(), 5, 4, 4, 255, 3), -2);

    // Record boxes: centres 100/128/128 within [90, 111), [120, 137), ...
    BGPCOIRecord first = {}, second = {};
    first.lL = 100, first.lLMin = 90, first.lLMax = 111;
    first.lC1 = 128, first.lC1Min = 120, first.lC1Max = 137;
    first.lC2 = 128, first.lC2Min = 120, first.lC2Max = 137;
    second = first;
    second.lL = 115, second.lLMin = 110, second.lLMax = 121;  // only the lower bound within
    second.lC1 = 131;
    EXPECT_EQ(bgpColorMerge(&first, &second), 15 * 15 + 3 * 3);
    second.lLMin = 112;
    EXPECT_EQ(bgpColorMerge(&first, &second), -1) << "no L value within the first's bounds";
    EXPECT_EQ(bgpColorMerge(&first, nullptr), -2);
}

// The alternatives: closest to 100 % first. An offer farther than the
// first slot's replaces the second slot's only when it is closer than
// that one.
TEST(BgpAlternatives, SlotsKeepTheTwoClosestToFull)
{
    struct Offer {
        int32_t channel, percent;
    };
    const struct {
        const char* what;
        std::vector<Offer> offers;
        int32_t first, second;  // channels in the slots, -1 empty
    } cases[] = {
        {"one", {{1, 40}}, 1, -1},
        {"farther second", {{1, 40}, {2, 30}}, 1, 2},
        {"closer second moves the first down", {{1, 40}, {2, 60}}, 2, 1},
        {"as close takes the first", {{1, 40}, {2, 40}}, 2, 1},
        {"third closest of all", {{1, 40}, {2, 30}, {0, 90}}, 0, 1},
        {"third between replaces the second", {{1, 40}, {2, 20}, {0, 30}}, 1, 0},
        {"third farthest is dropped", {{1, 40}, {2, 30}, {0, 10}}, 1, 2},
        {"third as far as the second is dropped", {{1, 40}, {2, 30}, {0, 30}}, 1, 2},
    };
    for (const auto& c : cases) {
        BgpAlternatives slots;
        slots.Clear();
        for (const Offer& o : c.offers)
            slots.Offer(o.channel, 50 + o.channel, o.percent);
        EXPECT_EQ(slots.Used(0) ? slots[0].channel : -1, c.first) << c.what;
        EXPECT_EQ(slots.Used(1) ? slots[1].channel : -1, c.second) << c.what;
    }
    // Taking: the target's own alternatives before the partner's, each
    // once.
    BgpAlternatives slots;
    slots.Clear();
    slots.Offer(2, 60, 90);
    slots.Offer(0, 70, 50);
    EXPECT_EQ(slots.Take(0, 2)->channel, 0);
    EXPECT_EQ(slots.Take(0, 2)->channel, 2);
    EXPECT_EQ(slots.Take(0, 2), nullptr);
    EXPECT_EQ(slots.Take(1, 1), nullptr);
}

BGPCOIRecord Centre(int32_t l, int32_t c1, int32_t c2)
{
    BGPCOIRecord r = {};
    r.lL = l, r.lC1 = c1, r.lC2 = c2;
    r.lHueRatio = 100 * c1 / c2;
    return r;
}

// e(C) = C x 100 / 128 - 100 (or 100 - C x 100 / 128), d = |hue - 100|,
// M = 4, chroma high 6, low 2.
TEST(BgpColourType, ChromaticNeutralOrNeither)
{
    const struct {
        const char* what;
        BGPCOIRecord r;
        bool mixed;
        int32_t type;
    } cases[] = {
        {"grey: e 0, d 0", Centre(221, 129, 129), false, 2},
        {"blue: e1 23, d 21", Centre(207, 99, 124), false, 1},
        {"blue, mixed: only the neutral test", Centre(207, 99, 124), true, 0},
        {"e1 4 (124), d 4: not chromatic, not neutral", Centre(100, 124, 128), false, 0},
        {"e1 3 (125), e2 3 (125), d 0", Centre(100, 125, 125), false, 2},
        {"e1 3, e2 3, d 3 (hue 97): neither", Centre(100, 125, 128), false, 0},
        {"e1 7 (137), e2 7 (137), d 0: both above high", Centre(100, 137, 137), false, 1},
        {"grey, mixed", Centre(100, 128, 128), true, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bgpColourType(c.r, c.mixed, 6, 2), c.type) << c.what;
}

// One earlier colour weighed against the new one; the choice starts fresh
// (best score 4, best t 6) unless given.
TEST(BgpScoreMergePartner, Branches)
{
    BGPCOIRecord grey = Centre(200, 128, 128), lighter = Centre(210, 128, 128);
    grey.lType = lighter.lType = 2;
    grey.lLMin = 190, grey.lLMax = 211;
    lighter.lLMin = 200, lighter.lLMax = 221;
    BGPCOIRecord far = lighter;
    far.lLMin = 250, far.lLMax = 256, far.lL = 252;
    BGPCOIRecord touching = lighter;
    touching.lLMin = 211, touching.lLMax = 231, touching.lL = 221;
    BGPCOIRecord tinted = Centre(210, 130, 128);  // hue 101
    tinted.lType = 0, tinted.lLMin = 200, tinted.lLMax = 221;
    BGPCOIRecord light = Centre(230, 140, 128), lightTinted = Centre(235, 128, 140);
    light.lLMin = 222, light.lLMax = 239;
    lightTinted.lLMin = 227, lightTinted.lLMax = 244;
    const BgpMergeRules rules = {3, 20, 4};
    const struct {
        const char* what;
        BgpMergePeaks peaks;  // peaks L, C1, C2; shallow; L shallow-around
        BGPCOIRecord earlier, added;
        BgpMergeChoice before;
        int32_t candidate;
        bool strong;
        int32_t bestScore, bestT;
    } cases[] = {
        // X + P - H = 0 + 4 - 0 = 4, not above 4; t = 1, Y 0, o = -1 (two
        // separate L peaks): no candidate.
        {"two L peaks apart", {{2, 1, 1}, {0, 0, 0}, 0}, grey, lighter, {}, 0, false, 4, 6},
        // One L peak: o = 0, t = 0: candidate with score 0 (joins at once).
        {"one peak each", {{1, 1, 1}, {0, 0, 0}, 0}, grey, lighter, {}, 1, false, 0, 6},
        // A shallow L pair whose boxes meet: o = +1; X + P - H = 0 + 5 - 1
        // = 4: t = 2, Y 0: candidate with score 2.
        {"shallow L pair meeting", {{3, 1, 1}, {1, 0, 0}, 1}, grey, lighter, {}, 1, false, 2, 6},
        // The same with the L boxes 39 apart: o = -1, no candidate.
        {"shallow L pair apart", {{3, 1, 1}, {1, 0, 0}, 1}, grey, far, {}, 0, false, 4, 6},
        // Boxes [190, 211) and [211, 231) only touch: o = -1, no candidate.
        {"shallow L pair touching", {{3, 1, 1}, {1, 0, 0}, 1}, grey, touching, {}, 0, false, 4, 6},
        // X = 2 (C1, C2 two clear peaks each): X + P - H = 2 + 6 - 1 > 4.
        // o = +1, P - o - 3 = 2: not below 2, no candidate.
        {"clear chroma peaks", {{2, 2, 2}, {1, 0, 0}, 1}, grey, lighter, {}, 0, false, 4, 6},
        // First branch passed: X 1, P 5, H 1 (L shallow), o = +1,
        // P - o - 3 = 1, both neutral, L 200 within [180, 241), 10 apart.
        {"shades of grey", {{2, 2, 1}, {1, 0, 0}, 1}, grey, lighter, {}, 1, false, 4, 6},
        {"shades, one not neutral", {{2, 2, 1}, {1, 0, 0}, 1}, grey, tinted, {}, 0, false, 4, 6},
        // P 8, H 4, X 0: X + P - H = 4; t = 5 above the best score 4 and
        // below best t 6, hues within 4: strong, best t 5.
        {"strong above the score", {{4, 2, 2}, {2, 1, 1}, 0}, grey, lighter, {}, 1, true, 4, 5},
        {"above the score, hues apart", {{4, 2, 2}, {2, 1, 1}, 0}, grey, light, {}, 0, false, 4, 6},
        // Y > 0, t = 2 <= 4: hues within 4 and equal types: candidate,
        // strong as o = +1 (shallow L pair meeting), best t 2.
        {"shaded chroma, same type", {{2, 2, 1}, {1, 1, 0}, 1}, grey, lighter, {}, 1, true, 4, 2},
        // Y > 0, different hues; X = 0, o = +1, both L above 227: strong.
        {"light colours", {{2, 2, 1}, {1, 1, 0}, 1}, light, lightTinted, {}, 1, true, 4, 2},
        {"light colours, o = 0", {{1, 2, 1}, {0, 1, 0}, 0}, light, lightTinted, {}, 0, false, 4, 6},
        // After an earlier colour set the best score: t = 2 above a best
        // score of 1 (and below best t 6, X = 0, hues equal) is strong; t = 2
        // at a best score of 2 is not above it and takes the Y = 0 road.
        {"score 1", {{3, 1, 1}, {1, 0, 0}, 1}, grey, lighter, {2, false, 1, 6}, 1, true, 1, 2},
        {"at the score", {{3, 1, 1}, {1, 0, 0}, 1}, grey, lighter, {2, true, 2, 6}, 1, false, 2, 6},
        // t = 1 above a best score of 0, hues 9 apart: the earlier stays.
        {"earlier stays", {{2, 1, 1}, {0, 0, 0}, 0}, grey, light, {2, true, 0, 6}, 2, true, 0, 6},
    };
    for (const auto& c : cases) {
        BgpMergeChoice choice = c.before;
        bgpScoreMergePartner(c.peaks, c.earlier, 1, c.added, rules, choice);
        EXPECT_EQ(choice.candidate, c.candidate) << c.what;
        EXPECT_EQ(choice.strong, c.strong) << c.what;
        EXPECT_EQ(choice.bestScore, c.bestScore) << c.what;
        EXPECT_EQ(choice.bestT, c.bestT) << c.what;
    }
    // A grey page counts L alone: one L peak each is t = 0; two L peaks,
    // o = -1, no candidate.
    const BgpMergeRules grey1 = {1, 20, 4};
    BgpMergeChoice one;
    bgpScoreMergePartner({{1, 0, 0}, {0, 0, 0}, 0}, grey, 3, lighter, grey1, one);
    EXPECT_EQ(one.candidate, 3);
    EXPECT_TRUE(one.JoinsAtOnce());
    BgpMergeChoice two;
    bgpScoreMergePartner({{2, 0, 0}, {0, 0, 0}, 0}, grey, 3, lighter, grey1, two);
    EXPECT_EQ(two.candidate, 0);
}

class BgpLabelsMemory : public FailingAllocator {};

TEST_F(BgpLabelsMemory, EveryAllocationFailing)
{
    Marking m;
    const Bytes before = m.dst;
    int64_t count = -1;
    FailAllocation(1);
    EXPECT_EQ(m.Mark(1, Box(0, 25, 0, 0, 6, 0, 0, 6, 0, 0), 0, &count), -3);
    EXPECT_EQ(m.dst, before);
    EXPECT_EQ(count, -1);
    FailAllocation(1);
    EXPECT_EQ(bgpDilateTargetColor(m.dst.data(), 4, 3, 5, 9, 7), -3);
    EXPECT_EQ(m.dst, before);

    const Counts h = PairHistogram();
    int before2D = Allocations();
    Peak2D p = Analyse2D(h, kBgpPairTargetFirst, 221, 129, 1);
    ASSERT_EQ(p.found, 1);
    const int requests = Allocations() - before2D;
    for (int n = 1; n <= requests; ++n) {
        FailAllocation(n);
        p = Analyse2D(h, kBgpPairTargetFirst, 221, 129, 1);
        EXPECT_EQ(p.result, -3) << "request " << n;
        EXPECT_EQ(p.left, -7);
    }
    FailAllocation(0);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
