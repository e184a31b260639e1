// Edge operators on small drawn samples whose steps are known: the
// thresholds of the brightness steps, the horizontal switch, bright pixels,
// chrominance and the background tests.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcEdges.h"
#include "crop/strip/CdcVectorChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A sample of one level with a map of the same size; both with line steps
// longer than their rows.
struct Picture {
    int width, height, step, edgeStep;
    std::vector<uint8_t> sample, edge;

    Picture(int width_, int height_, uint8_t level)
        : width(width_), height(height_), step(width_ + 3), edgeStep(width_ + 5),
          sample(static_cast<size_t>(step) * height_, level),
          edge(static_cast<size_t>(edgeStep) * height_, 0)
    {}
    uint8_t& S(int x, int y) { return sample[static_cast<size_t>(y) * step + x]; }
    uint8_t E(int x, int y) const { return edge[static_cast<size_t>(y) * edgeStep + x]; }
    int Marked() const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += E(x, y) != 0;
        return n;
    }
};

struct DocEdgeArgs {
    int useBackground = 1, horizontal = 0, sideEven = 1, sideRange = 0;
    int bgReady = 0, level = 100, diff = 20, vdiff = 20, levelL = 100, levelR = 100;
    int linePair = 0;
    const int32_t* lineBg = nullptr;
    const int32_t* lineComBg = nullptr;
};

int DocEdges(Picture& p, const DocEdgeArgs& a)
{
    return cdcGetDocEdges(a.useBackground, a.horizontal, a.sideEven, a.sideRange, p.sample.data(),
                          p.width, p.height, p.step, p.edge.data(), p.width, p.height, p.edgeStep,
                          a.bgReady, a.level, a.diff, a.vdiff, a.levelL, a.levelR, a.linePair,
                          a.lineBg, a.lineComBg);
}

// A 9 x 5 sample of 100 whose row 3 is darker under columns 2 to 6 by the
// given steps: V3 at (4, 2) sums the middle three, V5 columns 2, 4 and 6.
Picture VerticalStep(int left, int middle, int right, int outerLeft = 0, int outerRight = 0)
{
    Picture p(9, 5, 100);
    const int steps[5] = {outerLeft, left, middle, right, outerRight};
    for (int i = 0; i < 5; ++i)
        p.S(2 + i, 3) = static_cast<uint8_t>(100 - steps[i]);
    return p;
}

}  // namespace

// BackgroundLumDiff 20: strong above m = round(26 x 1.8) = 47, medium above
// q = round(21 x 1.8) = 38, nothing unless above o = round(16 x 1.8) = 29.
TEST(CdcGetDocEdges, VerticalStepThresholds)
{
    struct Case {
        int left, middle, right, outer;
        uint8_t mark;
    };
    for (const Case& c :
         {Case{16, 16, 16, 0, 0x40}, Case{16, 15, 16, 0, 0x80}, Case{13, 14, 13, 0, 0x80},
          Case{13, 13, 13, 0, 0x80}, Case{12, 14, 12, 0, 0},
          // V3 30 is above o: a V5 of 15 + 10 + 15 = 40 makes it medium;
          // V3 28 is not, whatever V5 says.
          Case{10, 10, 10, 15, 0x80}, Case{10, 10, 10, 0, 0}, Case{9, 10, 9, 15, 0}}) {
        SCOPED_TRACE(testing::Message() << "V3 " << c.left + c.middle + c.right);
        Picture p = VerticalStep(c.left, c.middle, c.right, c.outer, c.outer);
        ASSERT_EQ(DocEdges(p, {}), CDC_SUCCESS);
        EXPECT_EQ(p.E(4, 2), c.mark);
        for (int y : {0, 1, 3, 4})
            EXPECT_EQ(p.E(4, y), 0) << y;
    }
}

// A V3 of 10 marks nothing; an H3 of 80 is above round((20 + 6) x 2.6) = 68
// and marks the pixel only with the horizontal switch.
TEST(CdcGetDocEdges, HorizontalStepsOnlyWhenAsked)
{
    Picture p(9, 5, 100);
    p.S(4, 1) = 110;  // V3(4, 2) = 10
    p.S(5, 1) = 127;
    p.S(5, 2) = 126;
    p.S(5, 3) = 127;  // H3(4, 2) = 27 + 26 + 27, with V3 of column 5 below m
    Picture q = p;
    DocEdgeArgs a;
    ASSERT_EQ(DocEdges(p, a), CDC_SUCCESS);
    EXPECT_EQ(p.E(4, 2), 0);
    a.horizontal = 1;
    ASSERT_EQ(DocEdges(q, a), CDC_SUCCESS);
    EXPECT_EQ(q.E(4, 2), 0x40);

    // The same step in a side band stays unmarked: horizontal steps count
    // only in the middle zone (band 5 of 9 columns leaves none).
    Picture r = p;
    r.edge.assign(r.edge.size(), 0);
    a.sideEven = 0;
    a.sideRange = 5;
    ASSERT_EQ(DocEdges(r, a), CDC_SUCCESS);
    EXPECT_EQ(r.E(4, 2), 0);
}

TEST(CdcGetDocEdges, OffBackgroundPatchesAreMarked)
{
    // Background 100; a 3 x 3 patch of 160 in the middle of a 20 x 12 sample.
    Picture p(20, 12, 100);
    for (int y = 5; y < 8; ++y)
        for (int x = 8; x < 11; ++x)
            p.S(x, y) = 160;
    p.S(15, 9) = 160;  // a lone pixel has no off-background neighbours
    DocEdgeArgs a;
    a.bgReady = 1;
    a.diff = 5;  // u = 13; gradients need V3 above round(11 x 1.8) = 20
    ASSERT_EQ(DocEdges(p, a), CDC_SUCCESS);
    EXPECT_EQ(p.E(9, 6) & 0x20, 0x20) << "the centre has eight such neighbours";
    EXPECT_EQ(p.E(8, 6) & 0x20, 0x20);
    EXPECT_EQ(p.E(15, 9) & 0x20, 0);
    EXPECT_EQ(p.E(2, 2), 0);

    // Without a ready background only the gradients count.
    Picture q(20, 12, 100);
    q.S(15, 9) = 160;
    a.bgReady = 0;
    ASSERT_EQ(DocEdges(q, a), CDC_SUCCESS);
    EXPECT_EQ(q.E(15, 9), 0);
}

// The middle zone's background rule, checked pixel by pixel: a pixel
// not yet an edge point is marked when it and at least four of its eight
// neighbours differ from the level by more than D + 8. Drawn blobs of
// several levels with speckle, at widths around the side bands, both
// band widths, levels near the limit.
TEST(CdcGetDocEdges, OffBackgroundRuleOverTheMiddleZone)
{
    struct Case {
        int width, height, sideEven, sideRange, level, diff;
    };
    const Case cases[] = {{5, 4, 1, 0, 100, 5},   {6, 7, 0, 3, 100, 5},   {37, 23, 1, 0, 90, 8},
                          {40, 17, 0, 6, 120, 3}, {64, 33, 0, 2, 60, 12}, {9, 9, 0, 5, 100, 5}};
    uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", band " << c.sideEven
                                        << "/" << c.sideRange);
        Picture p(c.width, c.height, static_cast<uint8_t>(c.level));
        // Blobs off the level, pixels right at the limit, single speckles.
        const int limit = c.diff + 8;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int blob = ((x / 4 + y / 3) % 3 == 0) ? 2 * limit : 0;
                const int jitter = static_cast<int>(next() % 5) - 2;
                int v = c.level + blob + (next() % 11 == 0 ? limit + jitter : jitter);
                if (next() % 7 == 0)
                    v = c.level - limit - static_cast<int>(next() % 2);
                p.S(x, y) = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        DocEdgeArgs a;
        a.sideEven = c.sideEven;
        a.sideRange = c.sideRange;
        a.level = a.levelL = a.levelR = c.level;
        a.diff = c.diff;
        a.bgReady = 1;
        Picture gradients = p;
        a.useBackground = 0;
        ASSERT_EQ(DocEdges(gradients, a), CDC_SUCCESS);
        a.useBackground = 1;
        ASSERT_EQ(DocEdges(p, a), CDC_SUCCESS);

        const int band = c.sideEven != 0 || c.sideRange < 2 ? 2 : c.sideRange;
        const auto off = [&](int x, int y) { return std::abs(c.level - p.S(x, y)) > limit; };
        int marked = 0;
        for (int y = 1; y + 1 < c.height; ++y)
            for (int x = band; x < c.width - band; ++x) {
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        n += (dx != 0 || dy != 0) && off(x + dx, y + dy);
                const uint8_t before = gradients.E(x, y);
                const bool mark = before < 16 && off(x, y) && n >= 4;
                marked += mark;
                EXPECT_EQ(p.E(x, y), mark ? before | 0x20 : before) << x << ", " << y;
            }
        if (c.width > 2 * band + 4 && c.height > 6) {
            EXPECT_GT(marked, 0) << "the picture exercises the rule";
        }
    }
}

// The AVX2 build of the gradient and level-background passes against the
// baseline build, byte for byte: widths around the vector widths, both
// band widths, horizontal steps on and off, a map with marks already set.
TEST(CdcGetDocEdges, VectorPassesMatchTheBaseline)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    uint32_t seed = 11;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int width : {5, 6, 17, 31, 32, 33, 63, 64, 65, 100, 131}) {
        for (int horizontal : {0, 1}) {
            for (int sideRange : {0, 7}) {
                SCOPED_TRACE(testing::Message() << width << " wide, horizontal " << horizontal
                                                << ", side range " << sideRange);
                const int height = 9 + width % 7;
                Picture p(width, height, 100);
                // Blobs with soft steps of every size, and noise.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const int blob = ((x / 5 + y / 4) % 3) * 40;
                        p.S(x, y) = static_cast<uint8_t>(60 + blob + static_cast<int>(next() % 25));
                    }
                for (auto& b : p.edge)
                    b = next() % 9 == 0 ? static_cast<uint8_t>(next() % 256) : 0;
                DocEdgeArgs a;
                a.horizontal = horizontal;
                a.sideEven = sideRange == 0;
                a.sideRange = sideRange;
                a.bgReady = 1;
                a.level = a.levelL = a.levelR = 100;
                a.diff = 6;
                a.vdiff = 9;
                Picture maps[2] = {p, p};
                for (bool vectors : {false, true}) {
                    cdcAllowVectorPaths(vectors);
                    ASSERT_EQ(DocEdges(maps[vectors], a), CDC_SUCCESS);
                }
                cdcAllowVectorPaths(true);
                EXPECT_EQ(maps[1].edge, maps[0].edge);
                EXPECT_NE(maps[0].edge, p.edge) << "the picture has edges to mark";
            }
        }
    }
}

TEST(CdcGetDocEdges, LinePairsCompareWithBothProfiles)
{
    Picture p(10, 6, 0);
    std::vector<int32_t> line(10), compensated(10);
    for (int x = 0; x < 10; ++x) {
        line[x] = x % 2 ? 200 : 60;
        compensated[x] = 130;
        for (int y = 0; y < 6; ++y)
            p.S(x, y) = static_cast<uint8_t>(line[x]);
    }
    p.S(4, 3) = p.S(4, 2) = 180;  // far from 60 and from 130: 2D + 8 = 48
    p.S(7, 3) = p.S(7, 2) = 150;  // far from 200 but near 130
    DocEdgeArgs a;
    a.bgReady = 1;
    a.linePair = 1;
    a.lineBg = line.data();
    a.lineComBg = compensated.data();
    ASSERT_EQ(DocEdges(p, a), CDC_SUCCESS);
    EXPECT_EQ(p.E(4, 3) & 0x20, 0x20);
    EXPECT_EQ(p.E(7, 3) & 0x20, 0);
    EXPECT_EQ(p.E(1, 1) & 0x20, 0);

    a.lineComBg = nullptr;
    EXPECT_EQ(DocEdges(p, a), CDC_BAD_PARAMETER) << "line pairs without their profile";
}

// The brightness threshold of cdcGetDocEdgesV is max(70, level + D + 34).
TEST(CdcGetDocEdgesV, BrightPixelsAboveTheThreshold)
{
    struct Case {
        int level, diff, threshold;
    };
    for (const Case& c : {Case{30, 5, 70}, Case{200, 20, 254}}) {
        SCOPED_TRACE(c.level);
        for (int value : {c.threshold, c.threshold + 1}) {
            Picture p(8, 6, static_cast<uint8_t>(value));
            ASSERT_EQ(cdcGetDocEdgesV(p.sample.data(), p.width, p.height, p.step, p.edge.data(),
                                      p.width, p.height, p.edgeStep, 1, c.level, c.diff, 0),
                      CDC_SUCCESS);
            EXPECT_EQ(p.E(3, 2), value > c.threshold ? 0x20 : 0) << value;
            EXPECT_EQ(p.E(3, 0), 0) << "the first and last rows are not tested";
            Picture pairs(8, 6, static_cast<uint8_t>(value));
            ASSERT_EQ(cdcGetDocEdgesV(pairs.sample.data(), 8, 6, pairs.step, pairs.edge.data(), 8,
                                      6, pairs.edgeStep, 1, c.level, c.diff, 1),
                      CDC_SUCCESS);
            EXPECT_EQ(pairs.Marked(), 0) << "no bright test on a line-pairs background";
        }
    }
}

// D 20: e = round(26 x 0.9) = 23, f = round(21 x 0.9) = 19, l = 14.
TEST(CdcGetDocEdgesV, VerticalStepThresholds)
{
    struct Case {
        int step;
        uint8_t mark;
    };
    for (const Case& c : {Case{24, 0x40}, Case{23, 0x80}, Case{20, 0x80}, Case{19, 0}}) {
        Picture p(5, 5, 100);
        for (int x = 0; x < 5; ++x)
            p.S(x, 3) = static_cast<uint8_t>(100 - c.step);
        ASSERT_EQ(cdcGetDocEdgesV(p.sample.data(), 5, 5, p.step, p.edge.data(), 5, 5, p.edgeStep, 0,
                                  0, 20, 0),
                  CDC_SUCCESS);
        EXPECT_EQ(p.E(2, 2), c.mark) << c.step;
    }
}

TEST(CdcGetDocEdgesChrominance, CountsNeighboursAboveTheThreshold)
{
    // Threshold 20: a lone chroma pixel has its two lower corners against it.
    Picture lone(7, 5, 0);
    lone.S(3, 2) = 50;
    ASSERT_EQ(cdcGetDocEdgesChrominance(lone.sample.data(), 7, 5, lone.step, lone.edge.data(), 7, 5,
                                        lone.edgeStep, 20),
              CDC_SUCCESS);
    EXPECT_EQ(lone.Marked(), 0);

    // A bar three pixels high: its inner pixels have a neighbour above and
    // to the sides; the corner at column 0 counts only its right side.
    Picture bar(7, 5, 0);
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            bar.S(x, y) = 50;
    ASSERT_EQ(cdcGetDocEdgesChrominance(bar.sample.data(), 7, 5, bar.step, bar.edge.data(), 7, 5,
                                        bar.edgeStep, 20),
              CDC_SUCCESS);
    EXPECT_EQ(bar.E(3, 2), 0x10);
    EXPECT_EQ(bar.E(0, 2), 0x10);
    EXPECT_EQ(bar.E(6, 2), 0x10);
    EXPECT_EQ(bar.E(3, 0), 0);

    // The inner-pixel twin leaves the outermost rows and columns alone.
    Picture inner(7, 5, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            inner.S(x, y) = 50;
    ASSERT_EQ(cdcGetEdgesChrominance(inner.sample.data(), inner.edge.data(), 7, 5, inner.step,
                                     inner.edgeStep, 20),
              CDC_SUCCESS);
    EXPECT_EQ(inner.E(3, 2), 0x10);
    EXPECT_EQ(inner.E(0, 2), 0);
    EXPECT_EQ(inner.E(3, 4), 0);
    EXPECT_EQ(inner.Marked(), 5 * 3);
}

// T 10: u = 22, v = 12, w = 108.
TEST(CdcGetEdges, MediumStepsAndSideLevels)
{
    Picture p(9, 5, 100);
    for (int x = 0; x < 9; ++x)
        p.S(x, 3) = 92;  // V3 = 24 everywhere on row 2
    ASSERT_EQ(cdcGetEdges(0, 0, p.sample.data(), p.edge.data(), 9, 5, p.step, p.edgeStep, 10, 0, 0),
              CDC_SUCCESS);
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(p.E(x, 2), 0x80) << x;
    EXPECT_EQ(p.E(0, 2), 0);

    Picture q(9, 5, 100);
    ASSERT_EQ(
        cdcGetEdges(1, 0, q.sample.data(), q.edge.data(), 9, 5, q.step, q.edgeStep, 10, 81, 119),
        CDC_SUCCESS);
    // |6 x 81 - 600| = 114 > 108 at the left; |6 x 119 - 600| = 114 at the right.
    EXPECT_EQ(q.E(0, 2), 0x20);
    EXPECT_EQ(q.E(8, 2), 0x20);
    Picture r(9, 5, 100);
    ASSERT_EQ(
        cdcGetEdges(1, 0, r.sample.data(), r.edge.data(), 9, 5, r.step, r.edgeStep, 10, 82, 118),
        CDC_SUCCESS);
    EXPECT_EQ(r.Marked(), 0) << "|6 x 82 - 600| = 108 is not above w";
}

TEST(CdcGetDocEdges, RefusedArgumentsLeaveTheMapAlone)
{
    Picture p = VerticalStep(16, 16, 16);
    uint8_t* e = p.edge.data();
    const uint8_t* s = p.sample.data();
    EXPECT_EQ(cdcGetDocEdgesV(nullptr, 9, 5, p.step, e, 9, 5, p.edgeStep, 0, 0, 20, 0),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcGetDocEdgesV(s, 9, 5, 0, e, 9, 5, p.edgeStep, 0, 0, 20, 0), CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcGetDocEdgesV(s, 9, 5, p.step, e, 8, 5, p.edgeStep, 0, 0, 20, 0), CDC_BAD_PARAMETER)
        << "a map narrower than the sample";
    EXPECT_EQ(cdcGetDocEdgesChrominance(s, 9, 0, p.step, e, 9, 5, p.edgeStep, 20),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcGetEdges(0, 0, s, nullptr, 9, 5, p.step, p.edgeStep, 10, 0, 0), CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcGetEdgesChrominance(s, e, -1, 5, p.step, p.edgeStep, 20), CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcGetDocEdges(0, 0, 1, 0, s, 9, 5, p.step, e, 9, 5, 4, 0, 0, 20, 20, 0, 0, 0,
                             nullptr, nullptr),
              CDC_BAD_PARAMETER)
        << "a map step shorter than its width";
    EXPECT_EQ(p.Marked(), 0);
}

class CdcGetDocEdgesMemory : public FailingAllocator {};

TEST_F(CdcGetDocEdgesMemory, NoDifferenceLinesNoMarks)
{
    Picture p = VerticalStep(16, 16, 16);
    FailAllocation(1);
    EXPECT_EQ(DocEdges(p, {}), CDC_NO_MEMORY);
    FailAllocation(0);
    EXPECT_EQ(p.Marked(), 0);
    EXPECT_EQ(LiveBlocks(), 0u);
    EXPECT_EQ(DocEdges(p, {}), CDC_SUCCESS);
    EXPECT_EQ(p.E(4, 2), 0x40);
    EXPECT_EQ(LiveBlocks(), 0u);
}
