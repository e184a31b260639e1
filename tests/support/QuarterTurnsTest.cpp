// Quarter turns move pixels and nothing else: the small worked picture,
// round trips for every depth, and 1-bit turns against the same turn of
// the unpacked picture.
#include "QuarterTurns.h"

#include "FixtureRandom.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qtxtest;

namespace {

RawImage RandomImage(int width, int height, int components, uint64_t seed)
{
    RawImage image{width, height, components, {}};
    FixtureRandom random(seed);
    image.pixels.resize(static_cast<size_t>(width) * height * components);
    for (uint8_t& p : image.pixels)
        p = static_cast<uint8_t>(random.Uniform(0, 255));
    return image;
}

// Random bits; the padding bits of each row set, as a page keeps them.
Bitmap RandomBitmap(int width, int height, uint64_t seed)
{
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bytesPerLine = (width + 7) / 8;
    FixtureRandom random(seed);
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < bitmap.bytesPerLine; ++b) {
            uint8_t byte = static_cast<uint8_t>(random.Uniform(0, 255));
            const int used = std::min(8, width - 8 * b);
            byte |= static_cast<uint8_t>(0xFF >> used);
            bitmap.bits.push_back(byte);
        }
    return bitmap;
}

}  // namespace

TEST(QuarterTurns, SmallGreyPictureTurnsAsSeen)
{
    // Rows a b c / d e f.
    const RawImage picture{3, 2, 1, {'a', 'b', 'c', 'd', 'e', 'f'}};
    const struct {
        int degrees;
        int width, height;
        std::string rows;
    } cases[] = {
        {0, 3, 2, "abcdef"},
        {90, 2, 3, "daebfc"},   // d a / e b / f c
        {180, 3, 2, "fedcba"},  // f e d / c b a
        {270, 2, 3, "cfbead"},  // c f / b e / a d: a quarter counter-clockwise
    };
    for (const auto& c : cases) {
        const RawImage turned = TurnClockwise(picture, c.degrees);
        EXPECT_EQ(turned.width, c.width) << c.degrees;
        EXPECT_EQ(turned.height, c.height) << c.degrees;
        EXPECT_EQ(std::string(turned.pixels.begin(), turned.pixels.end()), c.rows) << c.degrees;
    }
    for (int degrees : {45, -90, 360})
        EXPECT_THROW(TurnClockwise(picture, degrees), std::invalid_argument) << degrees;
    EXPECT_THROW(TurnClockwise(RawImage{3, 2, 1, {1, 2, 3}}, 90), std::invalid_argument);
}

TEST(QuarterTurns, RoundTripsGiveTheOriginalBytes)
{
    // Odd sizes, and 1-bit widths that are not whole bytes.
    for (const auto& size : {std::pair<int, int>{13, 5}, {7, 17}, {16, 3}, {1, 9}}) {
        const int w = size.first, h = size.second;
        for (int components : {1, 3}) {
            const RawImage page = RandomImage(w, h, components, 17 + components);
            RawImage four = page;
            for (int k = 0; k < 4; ++k)
                four = TurnClockwise(four, 90);
            EXPECT_EQ(four.pixels, page.pixels) << w << "x" << h << " x" << components;
            const RawImage back = TurnClockwise(TurnClockwise(page, 90), 270);
            EXPECT_EQ(back.width, w);
            EXPECT_EQ(back.pixels, page.pixels) << w << "x" << h << " x" << components;
            EXPECT_EQ(TurnClockwise(TurnClockwise(page, 180), 180).pixels, page.pixels);
        }
        const Bitmap bits = RandomBitmap(w, h, 5);
        Bitmap four = bits;
        for (int k = 0; k < 4; ++k)
            four = TurnClockwise(four, 90);
        EXPECT_EQ(four.bits, bits.bits) << w << "x" << h << " 1-bit";
        const Bitmap back = TurnClockwise(TurnClockwise(bits, 90), 270);
        EXPECT_EQ(back.bytesPerLine, bits.bytesPerLine);
        EXPECT_EQ(back.bits, bits.bits) << w << "x" << h << " 1-bit";
    }
}

TEST(QuarterTurns, OneBitTurnsMoveEachBitLikeItsPixel)
{
    // 13 x 5 (two bytes a row, three padding bits) turned into 5 x 13 (one
    // byte a row, three padding bits), and so on: each turn agrees with
    // the same turn of the picture unpacked to one byte a pixel.
    Bitmap bits = RandomBitmap(13, 5, 9);
    bits.bits[1] &= 0xF8;  // padding of the input is not read
    for (int degrees : {0, 90, 180, 270}) {
        const Bitmap turned = TurnClockwise(bits, degrees);
        ASSERT_EQ(turned.bytesPerLine, (turned.width + 7) / 8) << degrees;
        const RawImage expected = TurnClockwise(BitmapToGrey(bits), degrees);
        const RawImage got = BitmapToGrey(turned);
        EXPECT_EQ(got.width, expected.width) << degrees;
        EXPECT_EQ(got.pixels, expected.pixels) << degrees;
        // Padding bits are paper.
        const int used = turned.width % 8;
        const int padding = used == 0 ? 0 : 0xFF >> used;
        for (int y = 0; y < turned.height; ++y) {
            const uint8_t last = turned.bits[static_cast<size_t>(y + 1) * turned.bytesPerLine - 1];
            EXPECT_EQ(last & padding, padding) << degrees << " row " << y;
        }
    }
    Bitmap shortRows = bits;
    shortRows.bytesPerLine = 1;
    EXPECT_THROW(TurnClockwise(shortRows, 90), std::invalid_argument);
}
