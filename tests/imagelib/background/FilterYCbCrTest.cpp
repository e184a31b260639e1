// The Y Cb Cr converters at 16 fraction bits: worked colours there and
// back, a textured page against the integer formulas, in place, the copy
// case and refusals.
#include "background/filters/FilterCore.h"

#include "FilterReference.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Pixel = std::array<uint8_t, 3>;

// Converts a single RGB pixel at 8 bits, 3 channels, 1 x 1 pixels, row strides of 3 and precision
// 16, and requires the success code 1 before the result is used.
Pixel Forward(Pixel rgb)
{
    Pixel out{};
    EXPECT_EQ(fConvertRGBToYCbCr_8u_C3(rgb.data(), out.data(), 8, 3, 1, 1, 3, 3, 16), 1);
    return out;
}

// The inverse of Forward, with the same one-pixel arguments, so a case can check the way back
// apart from the way there.
Pixel Back(Pixel ycc)
{
    Pixel out{};
    EXPECT_EQ(fConvertYCbCrToRGB_8u_C3(ycc.data(), out.data(), 8, 3, 1, 1, 3, 3, 16), 1);
    return out;
}

TEST(FilterYCbCr, WorkedColoursThereAndBack)
{
    struct Case {
        Pixel rgb, ycc, back;
    };
    // The three primaries do not come back exactly: red and blue lose one level, and green gains 1
    // in blue. White, black and mid grey all have Cb = Cr = 128 and return unchanged.
    const Case cases[] = {
        {{255, 0, 0}, {76, 85, 255}, {254, 0, 0}},
        {{0, 255, 0}, {150, 44, 21}, {0, 255, 1}},
        {{0, 0, 255}, {29, 255, 107}, {0, 0, 254}},
        {{255, 255, 255}, {255, 128, 128}, {255, 255, 255}},
        {{0, 0, 0}, {0, 128, 128}, {0, 0, 0}},
        {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Forward(c.rgb), c.ycc)
            << int{c.rgb[0]} << "," << int{c.rgb[1]} << "," << int{c.rgb[2]};
        EXPECT_EQ(Back(c.ycc), c.back);
    }
}

// A whole padded page against the integer formulas, out of place and in
// place; the padding stays as it was.
TEST(FilterYCbCr, TexturedPageMatchesTheFormulasInAndOutOfPlace)
{
    // Each row holds 17 pixels of 3 bytes, which is 51 bytes, and then 4 padding bytes, for a
    // stride of 55.
    constexpr int32_t kWidth = 17, kHeight = 6, kStride = 3 * kWidth + 4;
    const lftest::TestPage src = filtertest::TexturedPage(24, kWidth, kHeight, 9, kStride);
    // Both outputs start filled with 0xEE, so the padding check further down can see any byte the
    // converters write outside the pixels.
    lftest::TestPage ycc(src.ni, 0xEE);
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(src.data(), ycc.data(), 8, 3, kWidth, kHeight, kStride,
                                       kStride, 16),
              1);
    lftest::TestPage rgb(src.ni, 0xEE);
    ASSERT_EQ(fConvertYCbCrToRGB_8u_C3(ycc.data(), rgb.data(), 8, 3, kWidth, kHeight, kStride,
                                       kStride, 16),
              1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The byte offset of pixel (x, y); for example, x = 2 and y = 1 give 55 + 6 = 61.
            const size_t at = y * kStride + 3 * x;
            int expected[3];
            filtertest::ToYCbCr(src.data() + at, expected);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(ycc.data()[at + c], expected[c]) << x << "," << y << " channel " << c;
            // The back conversion is checked against the Y Cb Cr bytes the converter actually
            // stored, not the ideal values, so a rounding difference on the way there cannot show
            // up again as a fault on the way back.
            const int stored[3] = {ycc.data()[at], ycc.data()[at + 1], ycc.data()[at + 2]};
            uint8_t back[3];
            filtertest::ToRgb(stored, back);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(rgb.data()[at + c], back[c]) << x << "," << y << " channel " << c;
        }
        // Bytes 51 to 54 of each row are padding and must still hold 0xEE in both outputs.
        for (int i = 3 * kWidth; i < kStride; ++i) {
            ASSERT_EQ(ycc.data()[y * kStride + i], 0xEE);
            ASSERT_EQ(rgb.data()[y * kStride + i], 0xEE);
        }
    }

    // The in-place buffer starts as a full copy of the source, padding included.
    lftest::TestPage inPlace(src.ni, 0);
    std::memcpy(inPlace.data(), src.data(), src.size());
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(inPlace.data(), inPlace.data(), 8, 3, kWidth, kHeight,
                                       kStride, kStride, 16),
              1);
    // The first row's 51 pixel bytes converted in place must equal the out-of-place result.
    EXPECT_EQ(std::memcmp(inPlace.data(), ycc.data(), 3 * kWidth), 0);
    ASSERT_EQ(fConvertYCbCrToRGB_8u_C3(inPlace.data(), inPlace.data(), 8, 3, kWidth, kHeight,
                                       kStride, kStride, 16),
              1);
    // Every row's pixel bytes must match the out-of-place round trip; the padding is not compared,
    // because here it is the source's padding.
    for (int y = 0; y < kHeight; ++y)
        ASSERT_EQ(std::memcmp(inPlace.data() + y * kStride, rgb.data() + y * kStride, 3 * kWidth),
                  0);
}

TEST(FilterYCbCr, OneChannelCopiesTheRowsWithoutConverting)
{
    // With a single channel both converters only copy bytes. The forward call at width 3 copies 3
    // bytes of each 4-byte source row into the 5-byte destination rows and leaves the other bytes
    // at 0.
    const std::vector<uint8_t> src = {10, 20, 30, 40, 50, 60, 70, 80};  // 2 rows of 4
    std::vector<uint8_t> dst(10, 0);                                    // 2 rows of 5
    ASSERT_EQ(fConvertRGBToYCbCr_8u_C3(src.data(), dst.data(), 8, 1, 3, 2, 4, 5, 16), 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{10, 20, 30, 0, 0, 50, 60, 70, 0, 0}));
    // The backward call runs at width 4 on the same destination, so it overwrites the first call's
    // bytes and now also copies 40 and 80.
    ASSERT_EQ(fConvertYCbCrToRGB_8u_C3(src.data(), dst.data(), 8, 1, 4, 2, 4, 5, 16), 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{10, 20, 30, 40, 0, 50, 60, 70, 80, 0}));
}

TEST(FilterYCbCr, RefusesBadArgumentsWithoutWriting)
{
    using Converter = int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t);
    struct Case {
        const char* what;
        bool noSource, noDestination;
        int32_t bits, channels, srcStride, dstStride, precision;
    };
    // A 2 x 2 image at 3 channels needs 6 bytes a row, so a stride of 5 is too short for the
    // source or for the destination.
    const Case cases[] = {
        {"no source", true, false, 8, 3, 6, 6, 16},
        {"no destination", false, true, 8, 3, 6, 6, 16},
        {"16 bits", false, false, 16, 3, 6, 6, 16},
        {"precision 17", false, false, 8, 3, 6, 6, 17},
        {"source rows too short", false, false, 8, 3, 5, 6, 16},
        {"destination rows too short", false, false, 8, 3, 6, 5, 16},
        // Two channels a pixel would read a third byte past the row.
        {"two channels", false, false, 8, 2, 6, 6, 16},
        {"no channels", false, false, 8, 0, 6, 6, 16},
    };
    // The same refusals are checked against both directions of the conversion.
    for (Converter convert : {fConvertRGBToYCbCr_8u_C3, fConvertYCbCrToRGB_8u_C3})
        for (const Case& c : cases) {
            // Two rows of 6 bytes. The destination starts at 7 so that any write on a refused call
            // shows up.
            const std::vector<uint8_t> src(12, 200);
            std::vector<uint8_t> dst(12, 7);
            EXPECT_EQ(convert(c.noSource ? nullptr : src.data(),
                              c.noDestination ? nullptr : dst.data(), c.bits, c.channels, 2, 2,
                              c.srcStride, c.dstStride, c.precision),
                      -2)
                << c.what;
            EXPECT_EQ(dst, std::vector<uint8_t>(12, 7)) << c.what;
        }
    // An empty image succeeds with nothing done.
    std::vector<uint8_t> dst(6, 7);
    // A width of 0 returns success and leaves the shared buffer untouched.
    EXPECT_EQ(fConvertRGBToYCbCr_8u_C3(dst.data(), dst.data(), 8, 3, 0, 2, 6, 6, 16), 1);
    EXPECT_EQ(dst, std::vector<uint8_t>(6, 7));
}

}  // namespace
