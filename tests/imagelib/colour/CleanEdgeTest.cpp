// The edge clean-up: copies, partial-byte masks of one-bit margins, colour
// triples against padded rows, in-place work and margins past the page.
#include "background/Background.h"

#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A page of patterned bytes (rows of bytesPerLine, 0: packed) whose three
// background fields all differ, so a margin painted from the wrong one shows.
lftest::TestPage PatternPage(uint8_t bits, uint32_t width, uint32_t height,
                             uint32_t bytesPerLine = 0)
{
    lftest::TestPage page(lftest::MakePageRecord(bits, width, height, 200, bytesPerLine));
    for (uint64_t i = 0; i < page.size(); ++i)
        page.data()[i] = static_cast<uint8_t>(i * 37 + 11);
    page.ni.OutImage.BW.BackgroundColor = 255;
    page.ni.OutImage.Gray.BackgroundColor = 0x77;
    page.ni.OutImage.Color.BackgroundColorR = 1;
    page.ni.OutImage.Color.BackgroundColorG = 2;
    page.ni.OutImage.Color.BackgroundColorB = 3;
    return page;
}

void SetEdge(NIDATA& ni, uint16_t left, uint16_t top, uint16_t right, uint16_t bottom)
{
    ni.OutImage.Edge = NIDATA_EDGE{left, top, right, bottom};
}

Bytes BytesOf(const lftest::TestPage& page)
{
    return Bytes(page.data(), page.data() + page.size());
}

// Cleans `page` into a new block and returns it.
Bytes CleanCopy(lftest::TestPage& page)
{
    Bytes out(page.size(), 0xEE);
    EXPECT_EQ(CleanEdge(page.data(), out.data(), &page.ni, nullptr), ERR_SUCCESS);
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, +page.ni.InImage.Pixel);
    EXPECT_EQ(+page.ni.OutImage.ImageHeight, +page.ni.InImage.Line);
    return out;
}

TEST(CleanEdge, NoMarginsCopiesEveryDepth)
{
    const struct {
        uint8_t bits;
        uint32_t width, bytesPerLine;
    } cases[] = {{1, 21, 4}, {8, 9, 12}, {24, 5, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.bits});
        lftest::TestPage page = PatternPage(c.bits, c.width, 6, c.bytesPerLine);
        EXPECT_EQ(CleanCopy(page), BytesOf(page));
        if (c.bits == 1) {
            EXPECT_EQ(uint32_t{page.ni.OutImage.BW.BytesPerLine}, c.bytesPerLine);
        }
    }
}

TEST(CleanEdge, OneBitLeftMarginMasksTheFirstBits)
{
    for (const uint8_t fill : {255, 0}) {
        SCOPED_TRACE(int{fill});
        lftest::TestPage page(1, 24, 4, 0x5A);
        page.ni.OutImage.BW.BackgroundColor = fill;
        SetEdge(page.ni, 3, 1, 0, 1);
        const uint8_t first = fill == 255 ? 0xFA : 0x1A;  // 0x5A with bits 7..5 set or cleared
        const Bytes expected = {fill,  fill, fill, first, 0x5A, 0x5A,
                                first, 0x5A, 0x5A, fill,  fill, fill};
        EXPECT_EQ(CleanCopy(page), expected);
    }
}

TEST(CleanEdge, OneBitRightMarginCountsFromThePaddedRowEnd)
{
    // 20 pixels in rows of 3 bytes: the band covers the 4 padding bits too.
    lftest::TestPage page(lftest::MakePageRecord(1, 20, 2, 200, 3), 0x5A);
    page.ni.OutImage.BW.BackgroundColor = 0;
    SetEdge(page.ni, 0, 0, 10, 0);
    EXPECT_EQ(CleanCopy(page), (Bytes{0x5A, 0x58, 0x00, 0x5A, 0x58, 0x00}));
}

TEST(CleanEdge, OneBitWholeBytesTakeTheFillAsItIs)
{
    // Any fill but 255 clears the partial bits; whole bytes get the value.
    lftest::TestPage page(1, 24, 1, 0xFF);
    page.ni.OutImage.BW.BackgroundColor = 0x0F;
    SetEdge(page.ni, 9, 0, 0, 0);
    EXPECT_EQ(CleanCopy(page), (Bytes{0x0F, 0x7F, 0xFF}));
}

TEST(CleanEdge, ColourSideBandsEndAtTheRowsLastByte)
{
    // 4 pixels in rows of 14 bytes (2 padding): Left 1, Right 2.
    lftest::TestPage page = PatternPage(24, 4, 3, 14);
    const Bytes source = BytesOf(page);
    SetEdge(page.ni, 1, 1, 2, 1);
    const Bytes out = CleanCopy(page);
    const Bytes rowBand = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14), rowBand);
    EXPECT_EQ(Bytes(out.begin() + 28, out.end()), rowBand);
    Bytes middle(source.begin() + 14, source.begin() + 28);
    for (int i : {0, 8, 11})
        for (int k = 0; k < 3; ++k)
            middle[i + k] = static_cast<uint8_t>(k + 1);
    EXPECT_EQ(Bytes(out.begin() + 14, out.begin() + 28), middle);
}

TEST(CleanEdge, GrayInPlaceChangesOnlyTheMargins)
{
    lftest::TestPage page = PatternPage(8, 10, 6);
    Bytes expected = BytesOf(page);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            if (y < 1 || y >= 4 || x < 2 || x >= 7)
                expected[y * 10 + x] = 0x77;
    SetEdge(page.ni, 2, 1, 3, 2);
    EXPECT_EQ(CleanEdge(page.data(), page.data(), &page.ni, nullptr), ERR_SUCCESS);
    EXPECT_EQ(BytesOf(page), expected);
}

// Margins past the page stay inside it (the page blocks are exact, so
// AddressSanitizer sees any write beyond).
TEST(CleanEdge, MarginsPastThePageStayInside)
{
    const Bytes gray(12 * 5, 0x77);
    const Bytes ones(3 * 5, 0xFF);
    Bytes colour;
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 14; ++i)
            colour.push_back(static_cast<uint8_t>(i % 3 + 1));
    const struct {
        uint8_t bits;
        uint32_t width, bytesPerLine;
        uint16_t left, top, right, bottom;
        const Bytes& expected;
    } cases[] = {
        {8, 12, 12, 0, 4, 0, 4, gray},      {8, 12, 12, 0, 65535, 0, 65535, gray},
        {8, 12, 12, 13, 0, 65535, 0, gray}, {1, 20, 3, 65535, 2, 30, 0, ones},
        {24, 4, 14, 0, 3, 0, 3, colour},    {24, 4, 14, 0, 5, 0, 65535, colour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.bits} << " bits, edge " << c.left << " " << c.top
                                        << " " << c.right << " " << c.bottom);
        lftest::TestPage page = PatternPage(c.bits, c.width, 5, c.bytesPerLine);
        SetEdge(page.ni, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(CleanCopy(page), c.expected);
    }

    // Colour side bands wider than the row: the whole triples that fit,
    // the left band first, then the right one from the row's end.
    lftest::TestPage page = PatternPage(24, 4, 3, 14);
    const Bytes source = BytesOf(page);
    SetEdge(page.ni, 1000, 0, 0, 0);
    Bytes out = CleanCopy(page);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14),
              (Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, source[12], source[13]}));
    SetEdge(page.ni, 1000, 0, 1000, 0);
    out = CleanCopy(page);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 14),
              (Bytes{1, 2, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST(CleanEdge, MissingOutputBlockWritesNothing)
{
    lftest::TestPage page = PatternPage(8, 10, 6);
    SetEdge(page.ni, 2, 1, 3, 2);
    page.ni.OutImage.ImageWidth = 5;
    LF_STATUS status = 0;
    EXPECT_EQ(CleanEdge(page.data(), nullptr, &page.ni, &status), ERR_LOWMEMORY);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 5u);
    EXPECT_EQ(CleanEdge(page.data(), nullptr, &page.ni, nullptr), ERR_LOWMEMORY);
}

}  // namespace
