// The pipeline's units: sensitivity, scale and margin, resampling, gray
// conversion, the edge map, the noise test for outlines and the working
// images by backing level.
#include "punchhole/PhrMain.h"
#include "punchhole/PhrTools.h"

#include "frame/Public.h"

#include "HoleKit.h"
#include "TestPage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using phrtest::Plane;

TEST(PhrPipelineUnits, SensitivityFromTheLevel)
{
    const struct {
        int32_t level, k, j;
    } cases[] = {{-5, 1, 41},  {0, 50, 70},  {1, 1, 41},   {10, 10, 46},    {49, 49, 70},
                 {51, 51, 70}, {52, 52, 71}, {75, 75, 85}, {100, 100, 100}, {150, 100, 100}};
    for (const auto& c : cases) {
        const PhrSensitivity s = PhrSensitivityOf(c.level);
        EXPECT_EQ(s.k, c.k) << c.level;
        EXPECT_EQ(s.j, c.j) << c.level;
    }
}

TEST(PhrPipelineUnits, ScaleAndMarginByResolutionAndBacking)
{
    const struct {
        int32_t res, s, darkMargin, lightMargin;
    } cases[] = {{200, 1024, 7, 14}, {300, 1536, 11, 21}, {600, 3072, 23, 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(PhrScaleFactor(c.res), c.s) << c.res;
        EXPECT_EQ(PhrMargin(c.res, 103), c.darkMargin) << c.res;
        EXPECT_EQ(PhrMargin(c.res, 104), c.lightMargin) << c.res;
    }
}

// Each pixel holds its column x 10 + row (a second byte 255 - that for
// colour), so the source of every output pixel can be read off.
TEST(PhrPipelineUnits, ScaleDownPicksNearestSourceColumnsAndRows)
{
    for (int32_t bpp : {1, 3}) {
        SCOPED_TRACE(bpp);
        const int32_t w = 9, h = 6;
        std::vector<uint8_t> src(w * h * bpp);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t b = 0; b < bpp; ++b)
                    src[(y * w + x) * bpp + b] = uint8_t(b == 1 ? 255 - (x * 10 + y) : x * 10 + y);
        uint8_t* out = nullptr;
        int32_t ow = 0, oh = 0;
        ASSERT_EQ(PHRScaleDown(src.data(), w, h, 300, bpp, 200, &out, &ow, &oh), 0);
        lftest::LibraryBlock block(out);
        ASSERT_EQ(ow, 6);
        ASSERT_EQ(oh, 4);
        const int32_t columns[] = {0, 1, 3, 4, 6, 7}, rows[] = {0, 1, 3, 4};
        for (int32_t j = 0; j < oh; ++j)
            for (int32_t i = 0; i < ow; ++i)
                for (int32_t b = 0; b < bpp; ++b)
                    ASSERT_EQ(out[(j * ow + i) * bpp + b],
                              src[(rows[j] * w + columns[i]) * bpp + b]);
        // At equal resolutions the page is copied into a given block.
        std::vector<uint8_t> same(src.size());
        uint8_t* into = same.data();
        ASSERT_EQ(PHRScaleDown(src.data(), w, h, 200, bpp, 200, &into, &ow, &oh), 0);
        EXPECT_EQ(ow, w);
        EXPECT_EQ(oh, h);
        EXPECT_EQ(same, src);
    }
}

TEST(PhrPipelineUnits, ScaleDownInterpolationWeighsTheTwoNeighbours)
{
    // 300 to 200 dpi: output column 1 lies half-way between columns 1 and 2.
    const uint8_t three[] = {10, 20, 30, 10, 20, 30, 10, 20, 30};
    uint8_t* out = nullptr;
    int32_t ow = 0, oh = 0;
    ASSERT_EQ(PHRScaleDownInterpolation(three, 3, 3, 300, 1, 200, &out, &ow, &oh), 0);
    lftest::LibraryBlock a(out);
    ASSERT_EQ(ow, 2);
    ASSERT_EQ(oh, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{10, 25, 10, 25}));
    // 200 to 300 dpi: column 1 at 682/1024 of the way to column 1; column 2
    // lies past the last column, which then weighs alone.
    const uint8_t two[] = {10, 20, 10, 20};
    out = nullptr;
    ASSERT_EQ(PHRScaleDownInterpolation(two, 2, 2, 200, 1, 300, &out, &ow, &oh), 0);
    lftest::LibraryBlock b(out);
    ASSERT_EQ(ow, 3);
    ASSERT_EQ(oh, 3);
    const int32_t step = 200 * 1024 / 300;  // 682
    const int32_t middle = (10 * (1024 - step) + 20 * step) * 1024 >> 20;
    for (int32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(out[j * 3 + 0], 10);
        EXPECT_EQ(out[j * 3 + 1], middle);
        EXPECT_EQ(out[j * 3 + 2], 20);
    }
}

TEST(PhrPipelineUnits, ColorToGrayWeights)
{
    const uint8_t colour[] = {0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};
    uint8_t* gray = nullptr;
    ASSERT_EQ(PHRColorToGray(colour, 4, 1, &gray), 0);
    lftest::LibraryBlock block(gray);
    EXPECT_EQ(gray[0], 151);
    EXPECT_EQ(gray[1], 79);
    EXPECT_EQ(gray[2], 23);
    EXPECT_EQ(gray[3], 255);
}

// A step between rows: 13 levels give gy = 52 (2704 > 2500), 12 give 48.
TEST(PhrPipelineUnits, GradientMarksStepsAboveTheEnergyAndSkipsTheBorder)
{
    for (int32_t step : {12, 13}) {
        Plane gray(8, 8, 100);
        gray.Fill(0, 4, 7, 7, uint8_t(100 + step));
        Plane edges(8, 8, 7);
        uint8_t* out = edges.data();
        ASSERT_EQ(PHRGradient(gray.data(), 8, 8, &out), 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool inner = x > 0 && x < 7 && y > 0 && y < 7;
                const bool edge = inner && (y == 3 || y == 4) && step == 13;
                ASSERT_EQ(edges.At(x, y), edge ? 255 : 7) << step << ": " << x << "," << y;
            }
    }
}

TEST(PhrPipelineUnits, NoiseOutlinesWindOnTheSpot)
{
    // c points counted: the first c + 4 points on one spot, then steps of
    // four pixels, which are never within 3 of the point four back.
    const auto outline = [](int32_t n, int32_t c) {
        std::vector<CONTOURPOINT> points(n);
        for (int32_t i = 0; i < n; ++i)
            points[i] = CONTOURPOINT{i < c + 4 ? 0 : (i - c - 3) * 4, 5};
        return points;
    };
    const struct {
        int32_t n, c, noise;
    } cases[] = {{90, 40, 1}, {91, 40, 0}, {4, 0, 0}, {20, 16, 1}, {8, 4, 1}, {8, 3, 0}};
    for (const auto& c : cases) {
        std::vector<CONTOURPOINT> points = outline(c.n, c.c);
        CONTOURINFO info{};
        info.Points = points.data();
        info.PointCount = c.n;
        EXPECT_EQ(PHRIsNoiseContour(info), c.noise) << c.n << " points, " << c.c << " winding";
    }
    // Four points on one spot are still not noise.
    std::vector<CONTOURPOINT> spot(4, CONTOURPOINT{3, 3});
    CONTOURINFO info{};
    info.Points = spot.data();
    info.PointCount = 4;
    EXPECT_EQ(PHRIsNoiseContour(info), 0);
}

// Paper at 200 with a dark block at 40: a backing of 103 marks the paper
// (levels above 104), 104 and 105 the block (levels below 104), and only
// 105 clears the edge pixels lying on the block.
TEST(PhrPipelineUnits, BackingLevelChoosesThresholdRangeAndEdgeMasking)
{
    Plane page(60, 40, 200);
    page.Fill(20, 10, 39, 29, 40);
    const struct {
        uint8_t bg;
        bool marksPaper, masked;
    } cases[] = {{103, true, false}, {104, false, false}, {105, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.bg});
        PhrWorkingImages im;
        ASSERT_EQ(PhrMakeWorkingImages(page.data(), 60, 40, 200, 1, c.bg, &im), 0);
        EXPECT_EQ(im.sw, 60);
        EXPECT_EQ(im.sh, 40);
        int32_t edgesOnBlock = 0, edgesOffBlock = 0;
        for (int32_t y = 1; y < 39; ++y)
            for (int32_t x = 1; x < 59; ++x) {
                const bool block = page.At(x, y) == 40;
                ASSERT_EQ(im.mask[y * 60 + x], block != c.marksPaper ? 255 : 0) << x << "," << y;
                if (im.edges[y * 60 + x] == 255)
                    ++(block ? edgesOnBlock : edgesOffBlock);
            }
        EXPECT_GT(edgesOffBlock, 0);
        EXPECT_EQ(edgesOnBlock == 0, c.masked);
        PhrReleaseWorkingImages(&im);
    }
}

}  // namespace
