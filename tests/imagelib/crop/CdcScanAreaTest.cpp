// The real scan height of a strip: where its uniform bottom fill begins.
#include "CropTestSupport.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcScanArea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A strip of `lines` lines of `width` pixels: document lines with a
// pattern that never repeats along a line, then `fillLines` lines of one
// colour. The first pixel of each fill line above the last is `firstPixel`.
struct AreaStrip {
    int bits, width, lines, step;
    std::vector<uint8_t> pixels;

    AreaStrip(int bits_, int width_, int lines_, int fillLines, uint8_t fill, uint8_t firstPixel)
        : bits(bits_), width(width_), lines(lines_), step(width_ * bits_ / 8 + 3),
          pixels(static_cast<size_t>(step) * lines_, 0xEE)
    {
        const int bpp = bits / 8;
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < bpp; ++c) {
                    const bool isFill = y >= lines - fillLines;
                    uint8_t v = static_cast<uint8_t>((x * 7 + y * 13 + c * 5) % 251);
                    if (isFill)
                        v = x == 0 && y < lines - 1 ? firstPixel : fill;
                    pixels[static_cast<size_t>(y) * step + x * bpp + c] = v;
                }
    }
    uint8_t* Pixel(int x, int y) { return &pixels[static_cast<size_t>(y) * step + x * bits / 8]; }

    int Detect(int32_t* height) const
    {
        return cdcDetectScanArea(pixels.data(), bits, width, lines, step, height);
    }
};

}  // namespace

TEST(CdcScanArea, FindsWhereTheBottomFillBegins)
{
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        int32_t height = -1;
        EXPECT_EQ(AreaStrip(bits, 20, 100, 30, 200, 200).Detect(&height), CDC_SUCCESS);
        EXPECT_EQ(height, 70);

        // the first pixel of a line is not compared...
        EXPECT_EQ(AreaStrip(bits, 20, 100, 30, 200, 17).Detect(&height), CDC_SUCCESS);
        EXPECT_EQ(height, 70);
        // ...but the last line's is the reference colour
        AreaStrip otherReference(bits, 20, 100, 30, 200, 200);
        otherReference.Pixel(0, 99)[0] = 17;
        EXPECT_EQ(otherReference.Detect(&height), CDC_SUCCESS);
        EXPECT_EQ(height, 100);

        AreaStrip oneOff(bits, 20, 100, 30, 200, 200);
        oneOff.Pixel(11, 99)[0] = 201;  // the last line is no fill
        EXPECT_EQ(oneOff.Detect(&height), CDC_SUCCESS);
        EXPECT_EQ(height, 100);

        EXPECT_EQ(AreaStrip(bits, 20, 100, 100, 200, 200).Detect(&height), CDC_SUCCESS);
        EXPECT_EQ(height, 1) << "line 0 is never searched";
        EXPECT_EQ(AreaStrip(bits, 20, 100, 1, 200, 200).Detect(&height), CDC_SUCCESS);
        EXPECT_EQ(height, 99);
    }
    // One pixel a line: every line is fill.
    int32_t height = -1;
    EXPECT_EQ(AreaStrip(24, 1, 100, 0, 0, 0).Detect(&height), CDC_SUCCESS);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(AreaStrip(8, 5, 1, 1, 9, 9).Detect(&height), CDC_SUCCESS);
    EXPECT_EQ(height, 0) << "a one-line strip of fill";
}

TEST(CdcScanArea, RefusedInputsReportTheWholeStrip)
{
    AreaStrip strip(8, 20, 100, 30, 200, 200);
    const uint8_t* data = strip.pixels.data();
    int32_t height = -1;
    EXPECT_EQ(cdcDetectScanArea(data, 16, 20, 100, strip.step, &height), CDC_NOT_SUPPORTED);
    EXPECT_EQ(height, 100);
    height = -1;
    EXPECT_EQ(cdcDetectScanArea(nullptr, 8, 20, 100, strip.step, &height), CDC_WARNING);
    EXPECT_EQ(height, 100);
    height = -1;
    EXPECT_EQ(cdcDetectScanArea(data, 8, 0, 100, strip.step, &height), CDC_WARNING);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(cdcDetectScanArea(data, 8, 20, 100, 0, &height), CDC_WARNING);
    EXPECT_EQ(cdcDetectScanArea(data, 8, 20, 0, strip.step, &height), CDC_WARNING);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(cdcDetectScanArea(data, 8, 20, 100, strip.step, nullptr), CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcDetectScanArea(data, 16, 20, 100, strip.step, nullptr), CDC_NOT_SUPPORTED);
}
