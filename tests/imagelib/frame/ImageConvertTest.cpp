// Format converters: which pixels each output sample reads, the values
// they turn into, the threshold's low byte, and refusals.
#include "frame/CreateBuffer.h"
#include "frame/ImageConvert.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// An input block of exactly its size, so that a read past it is caught
// under the address sanitizer.
using Block = std::unique_ptr<unsigned char[]>;

// A size of 0 still allocates one byte, which the fill leaves unset. Any other size gets exactly
// nBytes, all set to fill.
Block NewBlock(size_t nBytes, unsigned char fill)
{
    Block block(new unsigned char[nBytes == 0 ? 1 : nBytes]);
    std::fill(block.get(), block.get() + nBytes, fill);
    return block;
}

// A converter's output with every sample reduced to "shows the mark".
struct Marks {
    // Both stay -1 until a converter's reported size is copied in.
    int rows = -1;
    int cols = -1;
    std::vector<bool> marked;
};

// yStep is the line step and xStep the pixel step. Converters that take a single step receive
// yStep only.
struct Geometry {
    int width;
    int height;
    unsigned yStep;
    unsigned xStep;
};

// Runs one converter on a width x height picture that is background
// everywhere but the pixel (markLine, markPixel); markLine -1 marks none.
using Probe = std::function<Marks(const Geometry&, int markLine, int markPixel)>;

// Every map entry must be 0 or 1, and 1 means the mark. The map is freed here, so the caller must
// not touch ppMap afterwards.
Marks FromMap(unsigned char** ppMap, int rows, int cols)
{
    Marks m{rows, cols, {}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            EXPECT_LE(ppMap[r][c], 1);
            m.marked.push_back(ppMap[r][c] == 1);
        }
    MUCDelete2DimensionBuffer(&ppMap);
    return m;
}

// Each sample spans bytes bytes and must equal either mark or plain; anything else fails the
// check. pOut is released with FreeMemory, so it is gone on return.
Marks FromBytes(unsigned char* pOut, int rows, int cols, int bytes,
                const std::vector<unsigned char>& mark, const std::vector<unsigned char>& plain)
{
    Marks m{rows, cols, {}};
    for (int i = 0; i < rows * cols; ++i) {
        const std::vector<unsigned char> got(pOut + i * bytes, pOut + (i + 1) * bytes);
        EXPECT_TRUE(got == mark || got == plain) << "sample " << i;
        m.marked.push_back(got == mark);
    }
    FreeMemory(pOut);
    return m;
}

bool IsMark(int line, int pixel, int markLine, int markPixel)
{
    return line == markLine && pixel == markPixel;
}

Block GreyPicture(const Geometry& g, int markLine, int markPixel)
{
    // The background is 0 and the mark 255, one byte per pixel, with width bytes per line.
    Block p = NewBlock(size_t(g.width) * g.height, 0);
    if (markLine >= 0)
        p[size_t(markLine) * g.width + markPixel] = 255;
    return p;
}

// Colour marks: 255 in all channels, or a distinct triple for copies.
Block ColorPicture(const Geometry& g, int markLine, int markPixel,
                   const unsigned char (&mark)[3] = {255, 255, 255})
{
    Block p = NewBlock(size_t(g.width) * g.height * 3, 0);
    if (markLine >= 0)
        for (int k = 0; k < 3; ++k)
            p[(size_t(markLine) * g.width + markPixel) * 3 + k] = mark[k];
    return p;
}

// One set bit at the mark in lines of stride bytes.
Block BitPicture(const Geometry& g, int stride, int markLine, int markPixel)
{
    // Bits run from the top bit down: pixel 10 lands in byte 1 under mask 0x80 >> 2 = 0x20.
    Block p = NewBlock(size_t(stride) * g.height, 0);
    if (markLine >= 0)
        p[size_t(markLine) * stride + markPixel / 8] =
            static_cast<unsigned char>(0x80 >> (markPixel % 8));
    return p;
}

int BitStride(int width)
{
    // Rounds up to whole bytes: 13 pixels need 2 bytes, 8 pixels need 1.
    return (width + 7) / 8;
}

// With threshold 128, the mark at 255 maps to 1 and the background at 0 maps to 0. The map is
// expected to be height / yStep by width / xStep, for example 2 by 2 for a 5 x 5 picture at step
// 2.
const Probe kGreyMap = [](const Geometry& g, int ml, int mp) {
    Block p = GreyPicture(g, ml, mp);
    unsigned char** ppMap = nullptr;
    EXPECT_EQ(MGrayToBWGray(p.get(), &ppMap, g.width, g.height, 128, g.yStep, g.xStep), 1);
    return FromMap(ppMap, g.height / g.yStep, g.width / g.xStep);
};

const Probe kColorMap = [](const Geometry& g, int ml, int mp) {
    Block p = ColorPicture(g, ml, mp);
    unsigned char** ppMap = nullptr;
    EXPECT_EQ(MColorToBWGray(p.get(), &ppMap, g.width, g.height, 128, g.yStep, g.xStep), 1);
    return FromMap(ppMap, g.height / g.yStep, g.width / g.xStep);
};

const Probe kBitMap = [](const Geometry& g, int ml, int mp) {
    Block p = BitPicture(g, BitStride(g.width), ml, mp);
    unsigned char** ppMap = nullptr;
    // The steps are narrowed to 16 bits because this converter takes uint16_t.
    EXPECT_EQ(MBWToBWGray(p.get(), nullptr, &ppMap, g.width, g.height, uint16_t(g.yStep),
                          uint16_t(g.xStep)),
              1);
    return FromMap(ppMap, g.height / g.yStep, g.width / g.xStep);
};

// The bit-to-byte converters: a set bit is 0, a clear one 255.
Marks BitBytes(unsigned char* pOut, int rows, int cols)
{
    // The mark is a set bit, so the expected pattern is inverted: the marked sample reads 0 and
    // the background 255.
    return FromBytes(pOut, rows, cols, 1, {0}, {255});
}

const Probe kBitScale = [](const Geometry& g, int ml, int mp) {
    const int stride = BitStride(g.width);
    Block p = BitPicture(g, stride, ml, mp);
    unsigned char* pOut = nullptr;
    int32_t w = -1, h = -1;
    // The output size comes back through w and h, and FromBytes reads h rows of w columns.
    EXPECT_EQ(MBWToBWGrayScale(p.get(), &pOut, g.width, g.height, stride, &w, &h, g.yStep), 1);
    return BitBytes(pOut, h, w);
};

const Probe kBitGreyScale = [](const Geometry& g, int ml, int mp) {
    const int stride = BitStride(g.width);
    Block p = BitPicture(g, stride, ml, mp);
    unsigned char* pOut = nullptr;
    int32_t w = -1, h = -1;
    EXPECT_EQ(MBWToGrayScale(p.get(), stride, &pOut, g.width, g.height, &w, &h, g.yStep), 1);
    return BitBytes(pOut, h, w);
};

const Probe kBitGrey = [](const Geometry& g, int ml, int mp) {
    const int stride = BitStride(g.width);
    Block p = BitPicture(g, stride, ml, mp);
    unsigned char* pOut = nullptr;
    EXPECT_EQ(MBWToGray(p.get(), stride, &pOut, g.width, g.height), 1);
    // No step is given, so the output is the full width by height.
    return BitBytes(pOut, g.height, g.width);
};

const Probe kColorGreyScale = [](const Geometry& g, int ml, int mp) {
    Block p = ColorPicture(g, ml, mp);
    unsigned char* pOut = nullptr;
    int32_t w = -1, h = -1;
    EXPECT_EQ(MColorToGrayScale(p.get(), &pOut, g.width, g.height, &w, &h, g.yStep), 1);
    // The mark at 255 in every channel comes out as 255, and the black background as 0.
    return FromBytes(pOut, h, w, 1, {255}, {0});
};

const Probe kColorGrey = [](const Geometry& g, int ml, int mp) {
    Block p = ColorPicture(g, ml, mp);
    unsigned char* pOut = nullptr;
    EXPECT_EQ(MColorToGray(p.get(), &pOut, g.width, g.height), 1);
    return FromBytes(pOut, g.height, g.width, 1, {255}, {0});
};

const Probe kScaleGrey = [](const Geometry& g, int ml, int mp) {
    Block p = GreyPicture(g, ml, mp);
    unsigned char* pOut = nullptr;
    int32_t rows = -1, cols = -1;
    // This converter takes height before width and reports the size as rows, then cols.
    EXPECT_EQ(MUCScaleGrayArray(p.get(), g.height, g.width, &pOut, &rows, &cols, g.yStep), 1);
    return FromBytes(pOut, rows, cols, 1, {255}, {0});
};

const Probe kScaleColor = [](const Geometry& g, int ml, int mp) {
    // The mark is a distinct triple (1, 2, 3), so a swapped or mixed channel matches neither mark
    // nor plain and fails the check in FromBytes.
    Block p = ColorPicture(g, ml, mp, {1, 2, 3});
    unsigned char* pOut = nullptr;
    int32_t rows = -1, cols = -1;
    EXPECT_EQ(MUCScaleColorArray(p.get(), g.height, g.width, &pOut, &rows, &cols, g.yStep), 1);
    return FromBytes(pOut, rows, cols, 3, {1, 2, 3}, {0, 0, 0});
};

struct GridCase {
    const char* what;
    Probe probe;
    Geometry geometry;
    // The lines and pixels vectors list, for each output row and column, the input line and pixel
    // it is expected to sample.
    std::vector<int> lines;   // input line of each output row
    std::vector<int> pixels;  // input pixel of each output column
};

std::vector<int> Range(int n)
{
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

// Every output sample shows the mark exactly when it reads the marked
// pixel: moving the mark over the whole picture maps out the grid.
TEST(ImageConvert, EachSampleReadsItsGridPixel)
{
    const GridCase cases[] = {
        // Start-aligned: lines and pixels 0, step, 2 step, ...
        {"MGrayToBWGray 5x5 step 2", kGreyMap, {5, 5, 2, 2}, {0, 2}, {0, 2}},
        {"MColorToBWGray 5x4 steps 3, 2", kColorMap, {5, 4, 3, 2}, {0}, {0, 2}},
        {"MBWToGrayScale 10x4 step 3", kBitGreyScale, {10, 4, 3, 3}, {0}, {0, 3, 6}},
        {"MBWToGray 11x2", kBitGrey, {11, 2, 1, 1}, {0, 1}, Range(11)},
        // Only whole bytes of a line are sampled: 13 pixels give 8 columns.
        {"MBWToBWGrayScale 13x3 step 1", kBitScale, {13, 3, 1, 1}, {0, 1, 2}, Range(8)},
        {"MBWToBWGrayScale 17x5 step 3", kBitScale, {17, 5, 3, 3}, {0}, {0, 3, 6, 9, 12}},
        // End-aligned: the last line and pixel are always kept.
        {"MColorToGrayScale 5x5 step 2", kColorGreyScale, {5, 5, 2, 2}, {2, 4}, {2, 4}},
        {"MColorToGray 3x2", kColorGrey, {3, 2, 1, 1}, {0, 1}, {0, 1, 2}},
        {"MBWToBWGray 13x5 steps 2, 4", kBitMap, {13, 5, 2, 4}, {2, 4}, {4, 8, 12}},
        {"MUCScaleGrayArray 5 cols x 7 rows step 3", kScaleGrey, {5, 7, 3, 3}, {3, 6}, {4}},
        {"MUCScaleColorArray 4 cols x 5 rows step 2", kScaleColor, {4, 5, 2, 2}, {2, 4}, {1, 3}},
    };
    for (const auto& c : cases) {
        const Geometry& g = c.geometry;
        const int rows = int(c.lines.size()), cols = int(c.pixels.size());
        // A probe with no mark fixes the output size first and proves the background never reads
        // as a mark. The loop below then depends on rows and cols being right.
        const Marks blank = c.probe(g, -1, -1);
        ASSERT_EQ(blank.rows, rows) << c.what;
        ASSERT_EQ(blank.cols, cols) << c.what;
        EXPECT_EQ(blank.marked, std::vector<bool>(rows * cols, false)) << c.what;
        // The mark visits every pixel in turn. Each output sample must show the mark only when its
        // own grid line and pixel are the marked ones, which pins every sample to one input pixel.
        for (int line = 0; line < g.height; ++line)
            for (int pixel = 0; pixel < g.width; ++pixel) {
                std::vector<bool> expected;
                for (int r = 0; r < rows; ++r)
                    for (int col = 0; col < cols; ++col)
                        expected.push_back(IsMark(c.lines[r], c.pixels[col], line, pixel));
                EXPECT_EQ(c.probe(g, line, pixel).marked, expected)
                    << c.what << ", mark at line " << line << " pixel " << pixel;
            }
    }
}

TEST(ImageConvert, GreyMapThresholdCountsWithItsLowByte)
{
    const unsigned char grey[] = {0, 127, 128, 129, 255};
    // Runs the 5 x 1 row of grey values at one threshold and returns the resulting map row,
    // freeing the map before it returns.
    const auto map = [&](int32_t threshold) {
        unsigned char** ppMap = nullptr;
        EXPECT_EQ(MGrayToBWGray(grey, &ppMap, 5, 1, threshold, 1, 1), 1);
        std::vector<int> v(ppMap[0], ppMap[0] + 5);
        MUCDelete2DimensionBuffer(&ppMap);
        return v;
    };
    // A sample maps to 1 only when it is strictly above 128, so 128 itself stays 0.
    const std::vector<int> above128 = {0, 0, 0, 1, 1};
    EXPECT_EQ(map(128), above128);
    // Only the low byte matters: 0x180 and -128 (0xFFFFFF80) both have 0x80 = 128 there.
    EXPECT_EQ(map(0x180), above128);
    EXPECT_EQ(map(-128), above128);  // 0xFFFFFF80
    // No byte value is above 255, so every sample maps to 0.
    EXPECT_EQ(map(255), (std::vector<int>{0, 0, 0, 0, 0}));
}

// Half the samples at 10, half at 100: the automatic threshold is 11.
TEST(ImageConvert, ThresholdZeroInTheLowByteIsAutomatic)
{
    const unsigned char grey[] = {10, 100, 10, 100, 10, 100};
    const std::vector<int> expected = {0, 1, 0, 1, 0, 1};
    // 0x100 and 0x7F00 both have a zero low byte, just like 0, so all three thresholds take the
    // automatic path.
    for (int32_t threshold : {0, 0x100, 0x7F00}) {
        unsigned char** ppMap = nullptr;
        ASSERT_EQ(MGrayToBWGray(grey, &ppMap, 6, 1, threshold, 1, 1), 1);
        EXPECT_EQ(std::vector<int>(ppMap[0], ppMap[0] + 6), expected) << threshold;
        MUCDelete2DimensionBuffer(&ppMap);
    }
    // Colour: samples with channel means 10 and 100; 11 splits them.
    const unsigned char color[] = {9, 10, 11, 100, 100, 100, 10, 10, 12, 99, 100, 102};
    unsigned char** ppMap = nullptr;
    ASSERT_EQ(MColorToBWGray(color, &ppMap, 4, 1, 0x200, 1, 1), 1);
    EXPECT_EQ(std::vector<int>(ppMap[0], ppMap[0] + 4), (std::vector<int>{0, 1, 0, 1}));
    MUCDelete2DimensionBuffer(&ppMap);
}

// Luma (19595 R + 38470 G + 7471 B) >> 16 and the channel mean, both
// truncated; each expected value worked out by hand.
TEST(ImageConvert, LumaAndChannelMean)
{
    const unsigned char color[] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    unsigned char* pGrey = nullptr;
    ASSERT_EQ(MColorToGray(color, &pGrey, 5, 1), 1);
    // The weights sum to 65536. White gives 255. Red gives 19595 x 255 >> 16 = 76, green 38470 x
    // 255 >> 16 = 149, and blue 7471 x 255 >> 16 = 29.
    EXPECT_EQ(std::vector<int>(pGrey, pGrey + 5), (std::vector<int>{255, 76, 149, 29, 0}));
    FreeMemory(pGrey);

    // Means 4/3 and 5/3 truncate to 1, not above threshold 1; 7/3 is 2.
    const unsigned char means[] = {1, 1, 2, 1, 2, 2, 2, 2, 3};
    unsigned char** ppMap = nullptr;
    // Threshold 1 is strict, so a mean of exactly 1 maps to 0.
    ASSERT_EQ(MColorToBWGray(means, &ppMap, 3, 1, 1, 1, 1), 1);
    EXPECT_EQ(std::vector<int>(ppMap[0], ppMap[0] + 3), (std::vector<int>{0, 0, 1}));
    MUCDelete2DimensionBuffer(&ppMap);
}

// A stride shorter than the line: the pixels past it are white and the
// bytes past it are never read (each block is stride x height bytes).
TEST(ImageConvert, PixelsBeyondTheStrideAreWhite)
{
    Block bits = NewBlock(2, 0xFF);  // 16 pixels a line, stride 1, 2 lines: all black
    unsigned char* pOut = nullptr;
    // With stride 1 and width 16, pixels 0 to 7 come from the 0xFF byte as black (0), and pixels 8
    // to 15 lie past the stride and read as white (255).
    ASSERT_EQ(MBWToGray(bits.get(), 1, &pOut, 16, 2), 1);
    for (int line = 0; line < 2; ++line)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pOut[line * 16 + x], x < 8 ? 0 : 255) << line << ", " << x;
    FreeMemory(pOut);

    int32_t w = -1, h = -1;
    // Step 3 on 16 x 2 gives w = 16 / 3 = 5 and h = 0, so no line is sampled.
    ASSERT_EQ(MBWToGrayScale(bits.get(), 1, &pOut, 16, 2, &w, &h, 3), 1);
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 0);  // 2 / 3 lines
    FreeMemory(pOut);
    Block three = NewBlock(3, 0xFF);  // 3 lines of stride 1
    ASSERT_EQ(MBWToGrayScale(three.get(), 1, &pOut, 16, 3, &w, &h, 3), 1);
    ASSERT_EQ(h, 1);
    // The sampled pixels are 0, 3, 6, 9 and 12. The first three lie in the one byte and are black;
    // 9 and 12 lie past the stride and are white.
    EXPECT_EQ(std::vector<int>(pOut, pOut + 5), (std::vector<int>{0, 0, 0, 255, 255}));
    FreeMemory(pOut);

    // A stride of 0 or below reads nothing.
    ASSERT_EQ(MBWToGray(nullptr, 0, &pOut, 9, 2), 1);
    EXPECT_EQ(std::vector<int>(pOut, pOut + 18), std::vector<int>(18, 255));
    FreeMemory(pOut);
}

// A refused call answers 0 and leaves every output as it was.
TEST(ImageConvert, RefusalsWriteNothing)
{
    unsigned char image[64] = {};
    // kOut and kMap are sentinel addresses that are only compared, never dereferenced; a changed
    // pointer means the refused call wrote an output.
    unsigned char* const kOut = reinterpret_cast<unsigned char*>(0x1234);
    unsigned char** const kMap = reinterpret_cast<unsigned char**>(0x5678);
    struct Refusal {
        const char* what;
        std::function<int32_t(unsigned char**, unsigned char***, int32_t*, int32_t*)> call;
    };
    // Each case is refused for one reason: a step of 0, a negative width or height, or a 65536 x
    // 65536 output of 2^32 bytes that does not fit an int.
    const Refusal cases[] = {
        {"MBWToBWGray ystep 0",
         [&](auto, auto map, auto, auto) { return MBWToBWGray(image, nullptr, map, 8, 2, 0, 1); }},
        {"MBWToBWGray xstep 0",
         [&](auto, auto map, auto, auto) { return MBWToBWGray(image, nullptr, map, 8, 2, 1, 0); }},
        {"MGrayToBWGray step 0",
         [&](auto, auto map, auto, auto) { return MGrayToBWGray(image, map, 4, 4, 0, 0, 1); }},
        {"MColorToBWGray step 0",
         [&](auto, auto map, auto, auto) { return MColorToBWGray(image, map, 4, 4, 9, 1, 0); }},
        {"MBWToBWGrayScale step 0",
         [&](auto out, auto, auto w, auto h) {
             return MBWToBWGrayScale(image, out, 16, 2, 2, w, h, 0);
         }},
        {"MBWToGrayScale step 0",
         [&](auto out, auto, auto w, auto h) {
             return MBWToGrayScale(image, 2, out, 16, 2, w, h, 0);
         }},
        {"MColorToGrayScale step 0",
         [&](auto out, auto, auto w, auto h) {
             return MColorToGrayScale(image, out, 4, 4, w, h, 0);
         }},
        {"MUCScaleGrayArray step 0",
         [&](auto out, auto, auto r, auto c) {
             return MUCScaleGrayArray(image, 4, 4, out, r, c, 0);
         }},
        {"MUCScaleColorArray step 0",
         [&](auto out, auto, auto r, auto c) {
             return MUCScaleColorArray(image, 4, 4, out, r, c, 0);
         }},
        {"MBWToBWGrayScale negative width",
         [&](auto out, auto, auto w, auto h) {
             return MBWToBWGrayScale(image, out, -16, 2, 2, w, h, 1);
         }},
        {"MGrayToBWGray negative height",
         [&](auto, auto map, auto, auto) { return MGrayToBWGray(image, map, 4, -4, 9, 1, 1); }},
        {"MColorToGray negative width",
         [&](auto out, auto, auto, auto) { return MColorToGray(image, out, -1, 4); }},
        {"MBWToGray output beyond an int",
         [&](auto out, auto, auto, auto) { return MBWToGray(image, 0, out, 65536, 65536); }},
    };
    for (const auto& c : cases) {
        unsigned char* pOut = kOut;
        unsigned char** ppMap = kMap;
        int32_t a = -7, b = -7;
        // A refused call must return 0 and leave both pointers and both size outputs at their
        // seeds.
        EXPECT_EQ(c.call(&pOut, &ppMap, &a, &b), 0) << c.what;
        EXPECT_EQ(pOut, kOut) << c.what;
        EXPECT_EQ(ppMap, kMap) << c.what;
        EXPECT_EQ(a, -7) << c.what;
        EXPECT_EQ(b, -7) << c.what;
    }
}

TEST(ImageConvert, GetABit)
{
    // The first argument counts bits from the lowest: bit 7 of 0x80 is set, and bit 3 of 0xF7
    // (11110111) is clear.
    EXPECT_EQ(get_abit(7, 0x80), 1);
    EXPECT_EQ(get_abit(6, 0x80), 0);
    EXPECT_EQ(get_abit(0, 0x01), 1);
    EXPECT_EQ(get_abit(3, 0xF7), 0);
}

// Every converter over small widths and every step stays inside its
// exactly sized input and output (checked by the address sanitizer) and
// reports the grid's size.
TEST(ImageConvert, SmallGeometriesStayInBounds)
{
    // This covers 17 widths, 3 heights and 4 steps, 204 geometries in all. Many grids here are
    // empty, for example height 1 at step 2 gives 0 rows.
    for (int width = 1; width <= 17; ++width)
        for (int height = 1; height <= 3; ++height)
            for (unsigned step = 1; step <= 4; ++step) {
                SCOPED_TRACE("width " + std::to_string(width) + " height " +
                             std::to_string(height) + " step " + std::to_string(step));
                const int rows = height / int(step), cols = width / int(step);
                const int stride = BitStride(width);
                // Each input is allocated at exactly its size and filled with a constant: the bits
                // with 0xA5, the grey with 0x5A = 90 and the colour with 0x3C = 60.
                Block bits = NewBlock(size_t(stride) * height, 0xA5);
                Block grey = NewBlock(size_t(width) * height, 0x5A);
                Block color = NewBlock(size_t(width) * height * 3, 0x3C);
                unsigned char** ppMap = nullptr;
                unsigned char* pOut = nullptr;
                int32_t w = -1, h = -1;

                ASSERT_EQ(MBWToBWGray(bits.get(), nullptr, &ppMap, width, height, step, step), 1);
                MUCDelete2DimensionBuffer(&ppMap);
                ASSERT_EQ(MGrayToBWGray(grey.get(), &ppMap, width, height, 0, step, step), 1);
                MUCDelete2DimensionBuffer(&ppMap);
                ASSERT_EQ(MColorToBWGray(color.get(), &ppMap, width, height, 0, step, step), 1);
                MUCDelete2DimensionBuffer(&ppMap);

                ASSERT_EQ(MBWToBWGrayScale(bits.get(), &pOut, width, height, stride, &w, &h, step),
                          1);
                // Only whole bytes of each line are sampled: width 13 at step 2 gives 13 / 8 x 8 /
                // 2 = 4 columns.
                EXPECT_EQ(w, width / 8 * 8 / int(step));
                EXPECT_EQ(h, rows);
                FreeMemory(pOut);
                ASSERT_EQ(MBWToGrayScale(bits.get(), stride, &pOut, width, height, &w, &h, step),
                          1);
                EXPECT_EQ(w, cols);
                EXPECT_EQ(h, rows);
                FreeMemory(pOut);
                ASSERT_EQ(MColorToGrayScale(color.get(), &pOut, width, height, &w, &h, step), 1);
                EXPECT_EQ(w, cols);
                EXPECT_EQ(h, rows);
                FreeMemory(pOut);
                // The scale functions report rows before columns, hence h before w.
                ASSERT_EQ(MUCScaleGrayArray(grey.get(), height, width, &pOut, &h, &w, step), 1);
                EXPECT_EQ(w, cols);
                EXPECT_EQ(h, rows);
                FreeMemory(pOut);
                ASSERT_EQ(MUCScaleColorArray(color.get(), height, width, &pOut, &h, &w, step), 1);
                EXPECT_EQ(w, cols);
                EXPECT_EQ(h, rows);
                FreeMemory(pOut);

                ASSERT_EQ(MBWToGray(bits.get(), stride, &pOut, width, height), 1);
                FreeMemory(pOut);
                ASSERT_EQ(MColorToGray(color.get(), &pOut, width, height), 1);
                FreeMemory(pOut);
                // One tone: 90 lies in the second class, 60 in the first.
                EXPECT_EQ(FindThreshold(grey.get(), width, height, uint16_t(step), uint16_t(step)),
                          89);
                EXPECT_EQ(
                    FindThresholdColor(color.get(), width, height, uint16_t(step), uint16_t(step)),
                    61);
            }
}

}  // namespace
