// Packing to one bit, colour to gray and the tone table.
#include "lumenforge.h"

#include "TestPage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Ten gray pixels that pack, at threshold 128, to the bits 0101 0101 10. The cases below that use
// them differ only in threshold, background and output width, so what they check is the padding
// after bit 10.
const Bytes kTenPixels{0, 200, 0, 200, 0, 200, 0, 200, 200, 0};

// One Gray2BW call: lines rows of inBytes source pixels each, packed into outBytes output bytes a
// row. Expected holds every output byte of every row, so its size also sets how large a block the
// test hands over.
struct PackCase {
    const char* name;
    Bytes src;
    uint32_t lines;
    int32_t inBytes;
    uint32_t outBytes;
    uint8_t threshold;
    uint8_t background;
    Bytes expected;
};

class Gray2BWCase : public ::testing::TestWithParam<PackCase> {};

TEST_P(Gray2BWCase, PacksRowsAndPads)
{
    const PackCase& c = GetParam();
    // Prefilled with 0xA5, a byte no case expects, so any byte Gray2BW leaves unwritten makes the
    // comparison fail.
    Bytes dst(c.expected.size(), 0xA5);
    EXPECT_EQ(Gray2BW(dst.data(), c.src.data(), c.lines, c.inBytes, c.outBytes, c.threshold,
                      c.background),
              0);
    EXPECT_EQ(dst, c.expected);
}

// Three 16-pixel rows in which row r has only pixel r white among the first eight, while pixels 8
// to 15 are all white. With one output byte a row the result must be 0x80 >> r, and any bits taken
// from the second half would set more bits.
Bytes SixteenPixelRows()
{
    Bytes rows;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 16; ++i)
            rows.push_back(i == row || i >= 8 ? 255 : 0);  // second half never packed
    return rows;
}

// Padding follows one rule across the cases. Bits left in the last partial byte are 1 when
// background >= threshold, and whole bytes past the packed pixels take the background byte itself.
// In GrayBackgroundBitsAndBytes pixel 0 gives bit 0, the seven spare bits are 1 because 0x90 >=
// 128, and the two spare bytes are 0x90. NoPixels passes an empty source and gets only background
// bytes, one per row.
INSTANTIATE_TEST_SUITE_P(
    Rows, Gray2BWCase,
    ::testing::Values(
        PackCase{"WhiteBackground", kTenPixels, 1, 10, 3, 128, 255, {0x55, 0xBF, 0xFF}},
        PackCase{"BlackBackground", kTenPixels, 1, 10, 3, 128, 0, {0x55, 0x80, 0x00}},
        PackCase{"OtherThreshold", kTenPixels, 1, 10, 2, 201, 255, {0x00, 0x3F}},
        PackCase{"AtThresholdIsWhite", {127, 128, 126, 127, 0, 0, 0, 0}, 1, 8, 1, 127, 0, {0xD0}},
        PackCase{"ExactRowNoPadding", {255, 0, 255, 0, 255, 0, 255, 0}, 1, 8, 1, 128, 0, {0xAA}},
        PackCase{"WholeRowOfBackgroundBits", {255, 0, 255, 0, 255, 0, 255, 0}, 1, 8, 3, 128, 255,
                 {0xAA, 0xFF, 0xFF}},
        PackCase{"GrayBackgroundBitsAndBytes", {0}, 1, 1, 3, 128, 0x90, {0x7F, 0x90, 0x90}},
        PackCase{"WideSourceNarrowOutput", SixteenPixelRows(), 3, 16, 1, 128, 0,
                 {0x80, 0x40, 0x20}},
        PackCase{"NoPixels", {}, 2, 0, 1, 128, 255, {0xFF, 0xFF}}),
    [](const auto& info) { return info.param.name; });

TEST(Gray2BW, LongRowsBitByBit)
{
    // 100 pixels a row (whole groups and a partial byte) at several thresholds.
    Bytes src(3 * 100);
    // Because 97 is odd, i * 97 + 13 runs through all 256 byte values in any 256 consecutive
    // bytes, so the 300 bytes hold every value on both sides of each threshold.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 97 + 13);
    // 0 and 255 are the edges: at 0 every pixel packs as 1, at 255 only the value 255 does.
    for (int threshold : {0, 1, 127, 128, 200, 255}) {
        Bytes dst(3 * 14);
        Gray2BW(dst.data(), src.data(), 3, 100, 14, static_cast<uint8_t>(threshold), 0);
        for (int row = 0; row < 3; ++row)
            for (int x = 0; x < 112; ++x) {
                // Bits are read most significant first: pixel x sits in byte x / 8 of its row at
                // bit 7 - x % 8, so x = 9 is bit 6 of byte 1.
                const bool bit = (dst[row * 14 + x / 8] >> (7 - x % 8)) & 1;
                // Bits 100 to 103 fill the rest of byte 12 and take background >= threshold, which
                // with background 0 holds only at threshold 0. Bits 104 to 111 are byte 13, a
                // whole spare byte set to the background 0.
                const bool white = x < 100 ? src[row * 100 + x] >= threshold : threshold == 0;
                ASSERT_EQ(bit, x < 104 ? white : false) << threshold << " " << row << "," << x;
            }
    }
}

TEST(Color2BW, ReadsTheChannelTheFilterNames)
{
    // Pixels whose R, G and B differ: only the chosen channel decides.
    const Bytes src{0, 255, 0, /**/ 255, 0, 0, /**/ 0, 0, 255, /**/ 255, 255, 255};
    // Filters 0, 1 and an unlisted value such as 7 read R (bits 0101), 2 reads G (1001) and 3
    // reads B (0011). The low four bits are padding, 1 because 255 >= 128. Unlike Color2Gray,
    // filter 0 here does not mix the channels.
    const struct {
        uint8_t filter;
        uint8_t expected;
    } cases[] = {{0, 0x5F}, {1, 0x5F}, {2, 0x9F}, {3, 0x3F}, {7, 0x5F}};
    for (const auto& c : cases) {
        uint8_t dst = 0;
        Color2BW(&dst, src.data(), 1, 12, 1, 128, 255, c.filter);
        EXPECT_EQ(dst, c.expected) << "filter " << int{c.filter};
    }
}

TEST(Color2BW, EightPixelGroupsAndRowStride)
{
    Bytes src(2 * 27, 0);  // two rows of 9 pixels
    for (int i = 0; i < 9; ++i)
        src[27 + 3 * i + 1] = i % 2 ? 255 : 0;  // second row: G alternates
    Bytes dst(4, 0);
    // Filter 2 reads G. Row 0 is all black: 0x00, then pixel 8 as bit 0 and seven background bits,
    // 0x7F. Row 1 alternates G starting at 0, giving 0x55 and then the same 0x7F, so each row
    // starts at its own 27-byte offset and its own output byte.
    Color2BW(dst.data(), src.data(), 2, 27, 2, 128, 255, 2);
    EXPECT_EQ(dst, (Bytes{0x00, 0x7F, 0x55, 0x7F}));
}

TEST(Color2BW, PartialTrailingPixelStaysInsideTheRow)
{
    // Four bytes a row: one whole pixel and one byte of the next. Its G or
    // B byte would lie past the block, so only R counts it.
    const Bytes src{0, 0, 0, 255};
    uint8_t dst = 0;
    // With R (filter 0) the partial pixel reads 255 and packs as 1 after pixel 0's bit 0, giving
    // 0x40. With B (filter 3) it is not taken, and the byte is 0x00 since the background here is
    // 0.
    Color2BW(&dst, src.data(), 1, 4, 1, 128, 0, 0);
    EXPECT_EQ(dst, 0x40);
    Color2BW(&dst, src.data(), 1, 4, 1, 128, 0, 3);
    EXPECT_EQ(dst, 0x00);
}

// A page record from the test helper, with the filter written into the gray output settings. Bits
// defaults to 24, the depth Color2Gray converts.
NIDATA ColourPage(uint32_t pixels, uint32_t lines, uint8_t filter, uint8_t bits = 24)
{
    NIDATA ni = lftest::MakePageRecord(bits, pixels, lines);
    ni.OutImage.Gray.ColorFilter = filter;
    return ni;
}

TEST(Color2Gray, ChannelByFilter)
{
    // Four pixels as a 2 x 2 page. Filter 0 mixes the channels, 1 to 3 pick R, G or B, and other
    // values read R. Worked: (200, 100, 50) gives (600 + 600 + 50) / 10 = 125, and (1, 2, 3) gives
    // 18 / 10 = 1.
    const Bytes src{10, 20, 30, /**/ 255, 255, 255, /**/ 1, 2, 3, /**/ 200, 100, 50};
    const struct {
        uint8_t filter;
        Bytes expected;
    } cases[] = {
        {0, {18, 255, 1, 125}},  // (3 R + 6 G + B) / 10, truncated
        {1, {10, 255, 1, 200}},  {2, {20, 255, 2, 100}},
        {3, {30, 255, 3, 50}},   {4, {10, 255, 1, 200}},  // any other: R
    };
    for (const auto& c : cases) {
        NIDATA ni = ColourPage(2, 2, c.filter);
        // 0xEE is not among the expected values, so a pixel left unwritten shows.
        Bytes dst(4, 0xEE);
        EXPECT_EQ(Color2Gray(dst.data(), src.data(), &ni), 0);
        EXPECT_EQ(dst, c.expected) << "filter " << int{c.filter};
        // The call also records the output size, 2 x 2, in the page record.
        EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 2u);
        EXPECT_EQ(uint32_t{ni.OutImage.ImageHeight}, 2u);
    }
}

TEST(Color2Gray, EightBitSourceIsLeftAlone)
{
    NIDATA ni = ColourPage(2, 1, 0, 8);
    // A width no conversion here would compute, so a write to the record would show. With an 8-bit
    // source the call returns 0 and touches neither the output nor the record.
    ni.OutImage.ImageWidth = 77;
    const Bytes src{1, 2};
    Bytes dst{9, 9};
    EXPECT_EQ(Color2Gray(dst.data(), src.data(), &ni), 0);
    EXPECT_EQ(dst, (Bytes{9, 9}));
    EXPECT_EQ(uint32_t{ni.OutImage.ImageWidth}, 77u);
}

// Fills one 256-entry tone table, starting from all zeros. The tests turn inversion on only by
// passing a non-null last argument; the pointed value is never varied.
std::array<uint8_t, 256> Gamma(int32_t brightness, int32_t contrast, uint8_t highlight,
                               uint8_t shadow, uint16_t gamma, bool invert = false)
{
    std::array<uint8_t, 256> table{};
    const int marker = 1;
    BuildGammaTable(table.data(), brightness, contrast, highlight, shadow, gamma,
                    invert ? &marker : nullptr);
    return table;
}

TEST(BuildGammaTable, NeutralSettingsStretchTheRange)
{
    const auto t = Gamma(100, 100, 200, 50, 100);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(t[i], 0) << i;
    // With shadow 50 and highlight 200, entry 125 maps to (125 - 50) * 255 / 150 = 127.5, kept as
    // 127.
    EXPECT_EQ(t[125], 127);
    for (int i = 200; i < 256; ++i)
        EXPECT_EQ(t[i], 255) << i;
    const auto identity = Gamma(100, 100, 255, 0, 100);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[i], i);
}

TEST(BuildGammaTable, ZeroGammaAndInversion)
{
    // With gamma 0, brightness 130, contrast 70 and inversion on, every entry is expected to be 0.
    for (uint8_t v : Gamma(130, 70, 255, 0, 0, true))
        EXPECT_EQ(v, 0);
    const auto inverted = Gamma(100, 100, 255, 0, 100, true);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(inverted[i], 255 - i);
}

TEST(BuildGammaTable, BrightnessContrastAndGammaEntries)
{
    struct Entry {
        int32_t brightness, contrast;
        uint8_t highlight, shadow;
        uint16_t gamma;
        int index, value;
    };
    // Worked: at contrast 150, index 100 maps to (100 - 63) * 255 / 129 = 73.1, kept as 73. At
    // brightness 0, 200 - 127 = 73, and 100 - 127 clips to 0. At gamma 200, 255 * sqrt(64 / 255)
    // is about 127.75 and is expected as 128.
    const Entry entries[] = {
        // contrast 150: c = 63, range 63..192 stretched
        {100, 150, 255, 0, 100, 62, 0},    {100, 150, 255, 0, 100, 100, 73},
        {100, 150, 255, 0, 100, 192, 255},
        // contrast 50: c = -63, identity compressed onto 63..192
        {100, 50, 255, 0, 100, 0, 63},     {100, 50, 255, 0, 100, 100, 113},
        {100, 50, 255, 0, 100, 255, 192},
        // brightness 150: +63 clipped; brightness 0: -127 clipped
        {150, 100, 255, 0, 100, 0, 63},    {150, 100, 255, 0, 100, 200, 255},
        {0, 100, 255, 0, 100, 100, 0},     {0, 100, 255, 0, 100, 200, 73},
        // gamma 200: exponent 0.5
        {100, 100, 255, 0, 200, 64, 128},  {100, 100, 255, 0, 200, 255, 255},
        // highlight below shadow with strong contrast: the low end goes negative
        // (range -348..448: 255 i / 796 + 348, kept to 8 bits)
        {100, 1000, 0, 100, 100, 0, 92},   {100, 1000, 0, 100, 100, 100, 124},
        {100, 1000, 0, 100, 100, 130, 133},
    };
    for (const Entry& e : entries) {
        const auto t = Gamma(e.brightness, e.contrast, e.highlight, e.shadow, e.gamma);
        EXPECT_EQ(t[e.index], e.value) << "b" << e.brightness << " c" << e.contrast << " h"
                                       << int{e.highlight} << " s" << int{e.shadow} << " g"
                                       << e.gamma << " [" << e.index << "]";
    }
}

TEST(BuildGammaTable, ExtremePercentagesClipWithoutOverflow)
{
    // The largest brightness with the smallest contrast must give 255 throughout. The reverse,
    // with highlight and shadow swapped, must give 0, so the percentage arithmetic may not wrap.
    for (uint8_t v : Gamma(INT32_MAX, INT32_MIN, 255, 0, 1))
        EXPECT_EQ(v, 255);
    for (uint8_t v : Gamma(INT32_MIN, INT32_MAX, 0, 255, 65535))
        EXPECT_EQ(v, 0);
}

}  // namespace
