// The JPEG-domain crop's activity histograms and its document box: the
// helpers' argument rules, the thresholds by resolution, and the box on
// scanner pages of a document on a dark background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AllocatorHooks.h"
#include "FixtureRandom.h"
#include "JpgCropTestSupport.h"
#include "ScannerPage.h"
#include "jpeg/JpgCropActivity.h"
#include "jpeg/JpgCropBox.h"
#include "jpeg/JpgVectorChoice.h"

using namespace croptest;

namespace {

// A histogram with the zero margins the windowed sums read.
struct Histogram {
    explicit Histogram(int count) : entries(static_cast<size_t>(count) + 32, 0) {}
    int32_t* data() { return entries.data() + 16; }
    std::vector<int32_t> entries;
};

}  // namespace

TEST(JpgCropActivity, PositionHistogramArguments)
{
    std::vector<uint8_t> rows(64 * 3 * 20, 100);
    Histogram columns(64), rowHistogram(40);
    std::vector<int32_t> background(64, 0);
    const auto call = [&](int32_t firstRow, int32_t edgeThreshold, int32_t* pColumns) {
        return jpgPositionHistogram(rows.data(), 8, 3, 64, 40, 64 * 3, firstRow, 20, 3, pColumns,
                                    rowHistogram.data(), background.data(), 4, 48, edgeThreshold);
    };
    // From page height - gap on, nothing is added and nothing checked.
    EXPECT_EQ(call(37, 20, nullptr), 1);
    EXPECT_EQ(call(37, 99, columns.data()), 1);
    EXPECT_EQ(call(36, 99, columns.data()), -2);
    for (const int32_t edge : {7, 65})
        EXPECT_EQ(call(0, edge, columns.data()), -2) << edge;
    for (const int32_t edge : {8, 64})
        EXPECT_EQ(call(0, edge, columns.data()), 1) << edge;
    EXPECT_EQ(call(0, 20, nullptr), -2);
    // A flat strip is inactive everywhere.
    for (int j = 0; j < 64; ++j)
        EXPECT_EQ(columns.data()[j], 0);
    EXPECT_EQ(background[5], 100);
}

TEST(JpgCropActivity, ActivePixelsByBackgroundAndEdge)
{
    // Grey, 6 columns, 10 rows, gap 2: background 50 from the first 2 rows;
    // column 1 turns 98 (a step of 48) from row 4, column 4 steps by 20
    // (below the background threshold) from row 6.
    const int width = 6, height = 10;
    std::vector<uint8_t> page(width * height, 50);
    for (int y = 4; y < height; ++y)
        page[y * width + 1] = 98;
    for (int y = 6; y < height; ++y)
        page[y * width + 4] = 70;
    Histogram columns(width), rows(height);
    std::vector<int32_t> background(width, 0);
    ASSERT_EQ(jpgPositionHistogram(page.data(), 8, 1, width, height, width, 0, 10, 2,
                                   columns.data(), rows.data(), background.data(), 2, 48, 20),
              1);
    // Column 1: rows 4..9 by the background, rows 2 and 3 by the edge two
    // rows down. Column 4: rows 4 and 5 by the edge; rows 8 and 9 are left
    // to the background test, which a step of 20 does not pass.
    const int32_t expectedColumns[width] = {0, 8, 0, 0, 2, 0};
    const int32_t expectedRows[height] = {0, 0, 1, 1, 2, 2, 1, 1, 1, 1};
    for (int j = 0; j < width; ++j)
        EXPECT_EQ(columns.data()[j], expectedColumns[j]) << j;
    for (int i = 0; i < height; ++i)
        EXPECT_EQ(rows.data()[i], expectedRows[i]) << i;
}

// The strip's luminance plane (the fast path) and the direct reading used
// when that plane cannot be allocated count exactly the same pixels, and so
// does the AVX2 path when its block is refused (the scalar path takes over).
using JpgCropActivityPaths = FailingAllocator;

TEST_F(JpgCropActivityPaths, PlaneAndDirectReadingCountAlike)
{
    qtxtest::FixtureRandom random(7);
    for (const int channels : {1, 3}) {
        const int width = 203, height = 150, stride = width * channels + 5;
        std::vector<uint8_t> page(static_cast<size_t>(stride) * height);
        for (uint8_t& v : page)
            v = static_cast<uint8_t>(random.Uniform(0, 255) / (random.Uniform(0, 3) + 1));
        enum Reading { kPlane, kDirect, kVectorRefused };
        std::vector<int32_t> results[3];
        for (const Reading reading : {kPlane, kDirect, kVectorRefused}) {
            Histogram columns(width), rows(height);
            std::vector<int32_t> background(width, 0);
            jpgAllowVectorPaths(reading == kVectorRefused);
            for (int first = 0; first < height; first += 64) {
                FailAllocation(reading == kPlane ? 0 : 1);
                ASSERT_EQ(jpgPositionHistogram(page.data() + static_cast<size_t>(first) * stride, 8,
                                               channels, width, height, stride, first, 64, 3,
                                               columns.data(), rows.data(), background.data(), 10,
                                               48, 20),
                          1);
            }
            jpgAllowVectorPaths(true);
            results[reading] = columns.entries;
            results[reading].insert(results[reading].end(), rows.entries.begin(), rows.entries.end());
        }
        EXPECT_TRUE(results[kPlane] == results[kDirect]) << channels;
        EXPECT_TRUE(results[kPlane] == results[kVectorRefused]) << channels;
        EXPECT_GT(*std::max_element(results[0].begin(), results[0].end()), 0);
    }
}

// The AVX2 path counts exactly the pixels of the scalar reference: widths
// around its 32-column steps, strips over 255 rows (its byte counts),
// thresholds at and past the byte range, with and without a background row,
// and a background row from elsewhere that holds values outside 0..255.
// Levels sit at, one short of and one past each threshold from the
// background.
TEST(JpgCropActivity, VectorPathCountsAsTheScalarReference)
{
    if (!jpgVectorPathsOn())
        GTEST_SKIP() << "no AVX2 on this processor";
    const struct Settings {
        int strip, gap, backgroundRows, backgroundThreshold, edgeThreshold;
        bool foreignBackground;
    } settings[] = {
        {128, 3, 10, 48, 20, false},  // the crop's own
        {300, 7, 4, 0, 8, false},     // one strip of 300 rows
        {16, 1, 1, 255, 64, false},   // a one-row gap, the thresholds at the top of their ranges
        {64, 3, 0, 48, 20, false},    // no background row
        {50, 3, 10, 256, 20, false},  // no byte difference reaches the background threshold
        {50, 3, 10, -3, 20, false},   // every pixel differs enough
        {64, 3, 10, 48, 20, true},
    };
    const int steps[] = {0, 1, 19, 20, 21, 47, 48, 49};
    constexpr int kBackground = 100, kHeight = 300;
    qtxtest::FixtureRandom random(11);
    for (const int channels : {1, 3}) {
        for (const int width : {1, 31, 32, 33, 65, 203, 2479}) {
            const int stride = width * channels + 3;
            std::vector<uint8_t> page(static_cast<size_t>(stride) * kHeight);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint8_t* px = page.data() + static_cast<size_t>(y) * stride + x * channels;
                    const int step = steps[random.Uniform(0, 7)] * (random.Uniform(0, 1) ? 1 : -1);
                    const int level = y < 12 ? kBackground : kBackground + step;
                    for (int c = 0; c < channels; ++c)
                        px[c] = static_cast<uint8_t>(level);
                    if (channels == 3 && random.Uniform(0, 3) == 0) {
                        for (int c = 0; c < 3; ++c)
                            px[c] = static_cast<uint8_t>(random.Uniform(0, 255));
                    }
                }
            }
            for (const Settings& s : settings) {
                std::vector<int32_t> foreign(static_cast<size_t>(width), 0);
                if (s.foreignBackground) {
                    for (int32_t& b : foreign)
                        b = random.Uniform(0, 9) == 0 ? 300 : kBackground;
                    foreign[0] = -1;
                }
                std::vector<int32_t> results[2];
                for (const bool vectors : {false, true}) {
                    Histogram columns(width), rows(kHeight);
                    std::vector<int32_t> background = foreign;
                    jpgAllowVectorPaths(vectors);
                    for (int first = s.foreignBackground ? s.strip : 0; first < kHeight; first += s.strip) {
                        ASSERT_EQ(jpgPositionHistogram(
                                      page.data() + static_cast<size_t>(first) * stride, 8, channels,
                                      width, kHeight, stride, first, s.strip, s.gap, columns.data(),
                                      rows.data(), background.data(), s.backgroundRows,
                                      s.backgroundThreshold, s.edgeThreshold),
                                  1);
                    }
                    jpgAllowVectorPaths(true);
                    results[vectors] = columns.entries;
                    results[vectors].insert(results[vectors].end(), rows.entries.begin(), rows.entries.end());
                    results[vectors].insert(results[vectors].end(), background.begin(), background.end());
                }
                const std::string what = std::to_string(channels) + " channels, width " + std::to_string(width) +
                                         ", strip " + std::to_string(s.strip) + ", background threshold " +
                                         std::to_string(s.backgroundThreshold);
                ASSERT_TRUE(results[0] == results[1]) << what;
                EXPECT_GT(*std::max_element(results[0].begin(), results[0].end()), 0) << what;
            }
        }
    }
}

// The luminance of a row: (R + 2G + B) / 4 of each pixel, nothing written
// past the row, at widths around the 32-pixel steps and their reach.
TEST(JpgCropActivity, VectorLuminanceRow)
{
    if (!jpgVectorPathsOn())
        GTEST_SKIP() << "no AVX2 on this processor";
    qtxtest::FixtureRandom random(5);
    for (int width = 1; width <= 100; ++width) {
        std::vector<uint8_t> rgb(static_cast<size_t>(3 * width));
        for (uint8_t& v : rgb)
            v = static_cast<uint8_t>(random.Uniform(0, 3) == 0 ? 255 : random.Uniform(0, 255));
        std::vector<uint8_t> out(static_cast<size_t>(width) + 1, 0xA5);
        jpgRgbLuminanceRowAvx2(rgb.data(), width, out.data());
        for (int x = 0; x < width; ++x) {
            const int expected = (rgb[3 * x] + 2 * rgb[3 * x + 1] + rgb[3 * x + 2]) / 4;
            ASSERT_EQ(out[x], expected) << "width " << width << ", pixel " << x;
        }
        EXPECT_EQ(out[width], 0xA5) << width;
    }
}

TEST(JpgCropActivity, GetPosition)
{
    int32_t first = 7, end = 7;
    Histogram h(20);
    EXPECT_EQ(jpgGetPosition(h.data(), 0, 1, 10, 1, &first, &end), -2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(jpgGetPosition(h.data(), 20, 1, -1, 1, &first, &end), -2);
    EXPECT_EQ(end, 20);
    EXPECT_EQ(jpgGetPosition(h.data(), 20, 1, 10, 0, &first, &end), -2);

    // Entries 5..14 of 4: with a half window of 1 the sums reach 12 from
    // index 6 to 13 (and 8 at the run's ends).
    for (int k = 5; k < 15; ++k)
        h.data()[k] = 4;
    const struct {
        int32_t threshold, minimumSpan, first, end;
    } cases[] = {
        {12, 8, 6, 14},  // the window's full sums only
        {8, 8, 5, 15},   // two entries of the run inside the window are enough
        {12, 9, 0, 20},  // too narrow: the whole range
        {13, 1, 0, 20},  // never reached: the whole range
        {0, 1, 0, 20},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(jpgGetPosition(h.data(), 20, 1, c.threshold, c.minimumSpan, &first, &end), 1);
        EXPECT_EQ(first, c.first) << c.threshold << " " << c.minimumSpan;
        EXPECT_EQ(end, c.end) << c.threshold << " " << c.minimumSpan;
    }
}

// Column thresholds by resolution, worked out from the rules: a document
// of H rows on the background gives each of its columns H + gap active
// pixels (the gap rows above its top by the edge test), so a window of
// 2 x half window + 1 such columns sums to (2h + 1)(H + h). At 300 dpi
// (h 3, threshold 720, span 300) H = 100 gives 721 and H = 99 714; the
// extent is the document's columns less h on each side. At 150 dpi (h 1,
// threshold 120, span 150) H = 39 gives 120 and H = 38 117.
TEST(JpgCropActivity, ColumnThresholdAndSpanByResolution)
{
    const struct {
        int dpi, docRows, docColumns, outWidth;
    } cases[] = {
        {300, 100, 306, 300}, {300, 99, 306, 700}, {300, 100, 305, 700},
        {150, 39, 152, 150},  {150, 38, 152, 700}, {150, 39, 151, 700},
    };
    for (const auto& c : cases) {
        const int top = c.dpi / 3;  // below the background rows
        const lftest::TestPage page =
            FlatDocumentPage(8, 700, 400, {100, top, 100 + c.docColumns, top + c.docRows}, c.dpi);
        const qtxtest::RawImage raw = ToRawImage(page);
        const CropCall call = CropPage(raw, {}, c.dpi, false, 0);
        ASSERT_EQ(call.msg, 0);
        EXPECT_EQ(call.width, c.outWidth)
            << c.dpi << " dpi " << c.docRows << " rows " << c.docColumns << " columns";
    }
}

TEST(JpgCropActivity, NothingQualifyingKeepsTheWholePage)
{
    // A blank background page, and a document narrower than one inch at
    // 300 dpi (its rows still qualify).
    const qtxtest::RawImage blank = ToRawImage(FlatDocumentPage(24, 500, 300, {0, 0, 0, 0}, 300));
    CropCall call = CropPage(blank, {}, 300, false, 0);
    ASSERT_EQ(call.msg, 0);
    EXPECT_EQ(call.width, 500);
    EXPECT_EQ(call.height, 300);

    const qtxtest::RawImage narrow =
        ToRawImage(FlatDocumentPage(24, 800, 700, {200, 100, 450, 600}, 300));
    call = CropPage(narrow, {}, 300, false, 0);
    ASSERT_EQ(call.msg, 0);
    EXPECT_EQ(call.width, 800);
    EXPECT_LT(call.height, 700);
}

// Scanner pages: the box holds the whole document and lies within two half
// windows of it (the window reaches one ahead, the edge test looks a gap
// down), eight pixels more for JPEG ringing.
TEST(JpgCropActivity, BoxOnScannerPages)
{
    for (const double dpi : {150.0, 300.0}) {
        for (const int components : {1, 3}) {
            qtxtest::ScannerPageSpec spec;
            spec.xDpi = spec.yDpi = dpi;
            spec.components = components;
            spec.backgroundLevel = qtxtest::background_level::kDark;
            spec.pageWidthInch = 3.6;
            spec.pageHeightInch = 3.8;
            spec.docWidthInch = 2.6;
            spec.docHeightInch = 2.8;
            spec.docCentreXInch = 1.7;
            spec.docCentreYInch = 1.9;
            spec.seed = static_cast<uint64_t>(dpi) + components;
            const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
            const int halfWindow = jpgBoxBand(static_cast<int32_t>(dpi)).halfWindow;
            const qtxtest::Point tl = page.corners[0], br = page.corners[2];
            qtxtest::JpegEncodeOptions options;
            options.quality = 85;
            const Bytes jpeg = qtxtest::EncodeJpeg(page.image, options);
            for (const bool isJpeg : {false, true}) {
                const JpgCropBox box =
                    PageBox(page.image, static_cast<int>(dpi), isJpeg ? &jpeg : nullptr);
                const double slack = 2 * halfWindow + (isJpeg ? 8 : 0);
                const std::string what = spec.Describe() + (isJpeg ? " (JPEG)" : " (raw)");
                EXPECT_LE(box.left, std::floor(tl.x)) << what;
                EXPECT_LE(box.top, std::floor(tl.y)) << what;
                EXPECT_GE(box.right, std::ceil(br.x)) << what;
                EXPECT_GE(box.bottom, std::ceil(br.y)) << what;
                EXPECT_GE(box.left, tl.x - slack) << what;
                EXPECT_GE(box.top, tl.y - slack) << what;
                EXPECT_LE(box.right, br.x + slack) << what;
                EXPECT_LE(box.bottom, br.y + slack) << what;
            }
        }
    }
}
