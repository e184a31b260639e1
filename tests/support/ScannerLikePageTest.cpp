// Scanner-like pages for page analysis: flat paper at a level, backing on
// chosen sides, near-normal noise, specks on the paper, a flat bottom band,
// and their ground truth.
#include "FixtureRandom.h"
#include "ScannerPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace qtxtest;

namespace {

// Draws 200000 values at each sigma and checks their mean, their spread and the largest magnitude.
TEST(FixtureRandomNormalNoise, HasTheAskedSpreadAndStaysBounded)
{
    for (const double sigma : {2.0, 3.0}) {
        SCOPED_TRACE(sigma);
        FixtureRandom rng(11);
        const int n = 200000;
        double sum = 0.0, squares = 0.0;
        int largest = 0;
        for (int i = 0; i < n; ++i) {
            const int v = rng.NormalNoise(sigma);
            sum += v;
            squares += static_cast<double>(v) * v;
            largest = std::max(largest, std::abs(v));
        }
        const double mean = sum / n;
        EXPECT_NEAR(mean, 0.0, 0.03);
        // Rounding to whole levels adds a variance of 1/12.
        EXPECT_NEAR(std::sqrt(squares / n - mean * mean), std::sqrt(sigma * sigma + 1.0 / 12),
                    0.03);
        // For sigma 2 the bound is ceil(6.94) = 7; for sigma 3 it is ceil(10.41) = 11.
        EXPECT_LE(largest, static_cast<int>(std::ceil(3.47 * sigma)));
    }
    FixtureRandom rng(11);
    // A zero sigma must give exactly zero.
    EXPECT_EQ(rng.NormalNoise(0.0), 0);
}

// 2 x 2.5 in at 200 dpi gives a 400 x 500 picture. Backing at 25 fills the 0.25 in left band (50
// px) and the 0.5 in top band (100 px), leaving a 1.75 x 2 in document of flat paper at 225 with
// no content.
ScannerPageSpec FlatPaper()
{
    ScannerPageSpec s;
    s.xDpi = s.yDpi = 200.0;
    s.pageWidthInch = 2.0;
    s.pageHeightInch = 2.5;
    s.components = 1;
    s.backgroundLevel = 25;
    s.content = false;
    s.paperLevel = 225;
    PlaceDocumentInside(s, {0.25, 0.5, 0.0, 0.0});
    return s;
}

// Reads only the first component of a pixel.
uint8_t At(const RawImage& img, int x, int y)
{
    return img.pixels[(static_cast<size_t>(y) * img.width + x) * img.components];
}

TEST(ScannerLikePage, PaperBackingSpecksAndBandWhereTheGroundTruthSays)
{
    ScannerPageSpec s = FlatPaper();
    s.paperSpecks = 6;
    s.speckSize = 4;
    s.speckLevel = 30;
    s.speckSpacingInch = 0.3;
    s.bottomBandRows = 10;
    s.bottomBandLevel = 128;
    const ScannerPage page = MakeScannerPage(s);
    const RawImage& img = page.image;
    ASSERT_EQ(img.width, 400);
    ASSERT_EQ(img.height, 500);
    // Paper from column 50 and row 100 to the right and bottom edges.
    EXPECT_DOUBLE_EQ(page.corners[0].x, 50.0);
    EXPECT_DOUBLE_EQ(page.corners[0].y, 100.0);
    EXPECT_DOUBLE_EQ(page.corners[2].x, 400.0);
    EXPECT_DOUBLE_EQ(page.corners[2].y, 500.0);
    // A 10-row band at the foot of a 500-row page starts at row 490.
    EXPECT_EQ(page.bandTop, 490);
    ASSERT_EQ(page.specks.size(), 6u);

    const auto inSpeck = [&page](int x, int y) {
        for (const Box& b : page.specks)
            if (x >= b.left && x < b.right && y >= b.top && y < b.bottom)
                return true;
        return false;
    };
    int wrong = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // The expected level follows the drawing order: the band overwrites everything, then
            // backing lies outside the paper, then specks sit on the paper; there is no noise, so
            // every match must be exact.
            const int expected = y >= page.bandTop     ? 128
                                 : (x < 50 || y < 100) ? 25
                                 : inSpeck(x, y)       ? 30
                                                       : 225;
            wrong += At(img, x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    for (size_t i = 0; i < page.specks.size(); ++i) {
        const Box& a = page.specks[i];
        EXPECT_EQ(a.right - a.left, 4.0);
        EXPECT_GE(a.left, 50.0);
        EXPECT_GE(a.top, 100.0);
        for (size_t j = 0; j < i; ++j) {
            const Box& b = page.specks[j];
            // Spacing is measured between the specks' top-left corners and converted to inches at
            // 200 dpi.
            EXPECT_GE(std::hypot(a.left - b.left, a.top - b.top) / 200.0, 0.3);
        }
    }
}

TEST(ScannerLikePage, NoiseSpreadsPaperAndBackingButNeverReachesTheEnds)
{
    ScannerPageSpec s = FlatPaper();
    s.components = 3;
    s.paperLevel = 253;
    s.backgroundLevel = 2;
    s.noiseSigma = 2.5;
    s.bottomBandRows = 4;
    s.bottomBandLevel = 128;
    const ScannerPage page = MakeScannerPage(s);
    double sum = 0.0, squares = 0.0;
    int n = 0;
    bool ends = false, bandExact = true;
    for (int y = 0; y < page.image.height; ++y) {
        for (int x = 0; x < page.image.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                const uint8_t v =
                    page.image.pixels[(static_cast<size_t>(y) * page.image.width + x) * 3 + k];
                // No byte may be 0 or 255 anywhere, not even on backing at 2, because the normal
                // noise is clamped to 1..254.
                ends = ends || v == 0 || v == 255;
                // The band is painted after the noise, so it must be exactly 128.
                if (y >= page.bandTop)
                    bandExact = bandExact && v == 128;
                else if (x >= 60 && y >= 110 && y < 300) {
                    // Paper at 253 clipped at 254: measure well below it.
                    sum += v;
                    squares += static_cast<double>(v) * v;
                    ++n;
                }
            }
        }
    }
    EXPECT_FALSE(ends);
    EXPECT_TRUE(bandExact);
    const double mean = sum / n;
    EXPECT_GT(mean, 250.0);
    EXPECT_LT(mean, 253.0);  // the clip at 254 pulls it down

    // Unclipped paper keeps its level and the asked spread.
    s.paperLevel = 200;
    const ScannerPage mid = MakeScannerPage(s);
    sum = squares = 0.0;
    n = 0;
    // This window lies inside the paper, which starts at column 50 and row 100, and stays clear of
    // its borders and of the band.
    for (int y = 110; y < 300; ++y)
        for (int x = 60; x < 400; ++x) {
            const uint8_t v = At(mid.image, x, y);
            sum += v;
            squares += static_cast<double>(v) * v;
            ++n;
        }
    const double m = sum / n;
    EXPECT_NEAR(m, 200.0, 0.05);
    // The measured spread includes the 1/12 rounding variance, sqrt(6.25 + 0.083) ≈ 2.517, which
    // is within 0.1 of 2.5.
    EXPECT_NEAR(std::sqrt(squares / n - m * m), 2.5, 0.1);
}

TEST(ScannerLikePage, StrokesAtTheInkLevelInsideTheMargin)
{
    ScannerPageSpec s = FlatPaper();
    s.content = true;
    s.inkLevel = 20;
    const ScannerPage page = MakeScannerPage(s);
    // The document is 1.75 x 2 in; strokes only inside its 0.25-in margin.
    int ink = 0, outside = 0;
    for (int y = 0; y < page.image.height; ++y) {
        for (int x = 0; x < page.image.width; ++x) {
            const uint8_t v = At(page.image, x, y);
            // Any pixel that is neither backing nor paper must be ink at exactly 20.
            if (v == 25 || v == 225)
                continue;
            ASSERT_EQ(v, 20) << x << "," << y;
            ++ink;
            // The 50 px margin added to the paper's origin at (50, 100) gives an ink area of
            // columns 100..349 and rows 150..449.
            if (x < 100 || x >= 350 || y < 150 || y >= 450)
                ++outside;
        }
    }
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(outside, 0);
}

TEST(ScannerLikePage, RefusesWhatItCannotDraw)
{
    ScannerPageSpec s = FlatPaper();
    s.paperSpecks = 50;
    // Placing the specks exhausts the retry limit, which throws.
    s.speckSpacingInch = 1.0;  // 50 specks an inch apart on 1.75 x 2 in
    EXPECT_THROW(MakeScannerPage(s), std::invalid_argument);
    s = FlatPaper();
    // The band would have more rows than the page's 500.
    s.bottomBandRows = 501;
    EXPECT_THROW(MakeScannerPage(s), std::invalid_argument);
    s = FlatPaper();
    s.paperLevel = 256;
    EXPECT_THROW(MakeScannerPage(s), std::invalid_argument);
}

}  // namespace
