// The test page itself: the records it makes and the pixels it fills are
// what other tests take as ground truth.
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(MakePageRecord, SourcePagesByDepth)
{
    const struct {
        uint8_t bits;
        uint32_t width, bytesPerLine;
        uint8_t scanMode, samples;
        uint32_t expectedBytesPerLine;
    } cases[] = {
        {1, 10, 0, 1, 1, 2}, {1, 16, 4, 1, 1, 4}, {8, 5, 0, 2, 1, 5},
        {8, 5, 8, 2, 1, 8},  {24, 3, 0, 4, 3, 9}, {24, 3, 12, 4, 3, 12},
    };
    for (const auto& c : cases) {
        const NIDATA ni = lftest::MakePageRecord(c.bits, c.width, 7, 300, c.bytesPerLine);
        SCOPED_TRACE(testing::Message() << int{c.bits} << " bits, width " << c.width);
        EXPECT_EQ(ni.Size, sizeof(NIDATA));
        EXPECT_EQ(ni.InImage.BitsPerPixel, c.bits);
        EXPECT_EQ(ni.InImage.ScanMode, c.scanMode);
        EXPECT_EQ(ni.InImage.SamplePerPixel, c.samples);
        EXPECT_EQ(ni.InImage.Pixel, c.width);
        EXPECT_EQ(ni.InImage.Line, 7u);
        EXPECT_EQ(ni.InImage.XRes, 300);
        EXPECT_EQ(ni.InImage.YRes, 300);
        EXPECT_EQ(ni.InImage.BytesPerLine, c.expectedBytesPerLine);
        EXPECT_EQ(ni.OutImage.OutMode, 0);
    }
}

TEST(TestPage, FillWritesTheRegionAndNothingElse)
{
    // 3 x 2 colour pixels in rows of 10 bytes; fill column 1..2 of row 1.
    lftest::TestPage page(lftest::MakePageRecord(24, 3, 2, 200, 10), 0);
    ASSERT_EQ(page.size(), 20u);
    page.Fill(LFRect{1, 1, 3, 2}, 0x5A);
    Bytes expected(20, 0);
    for (int i = 13; i < 19; ++i)
        expected[i] = 0x5A;
    EXPECT_EQ(Bytes(page.data(), page.data() + page.size()), expected);
    // A region reaching past the page is cut at its edges.
    page.Fill(LFRect{-5, -5, 1, 1}, 0x11);
    expected[0] = expected[1] = expected[2] = 0x11;
    EXPECT_EQ(Bytes(page.data(), page.data() + page.size()), expected);
}

TEST(TestPage, FillOnOneBitRowsSetsAndClearsBits)
{
    lftest::TestPage page(1, 12, 2, 0x00);
    ASSERT_EQ(page.size(), 4u);
    page.Fill(LFRect{6, 0, 10, 1}, 1);  // bits 6..9 of row 0
    EXPECT_EQ(Bytes(page.data(), page.data() + 4), (Bytes{0x03, 0xC0, 0x00, 0x00}));
    page.Fill(LFRect{7, 0, 9, 1}, 0);
    EXPECT_EQ(Bytes(page.data(), page.data() + 4), (Bytes{0x02, 0x40, 0x00, 0x00}));
}

TEST(TestPage, FillColourWritesEachChannel)
{
    lftest::TestPage page(lftest::MakePageRecord(24, 3, 2, 200, 10), 0);
    page.FillColour(LFRect{1, 1, 5, 2}, 1, 2, 3);  // cut at the page's right edge
    Bytes expected(20, 0);
    for (int i = 13; i < 19; i += 3) {
        expected[i] = 1;
        expected[i + 1] = 2;
        expected[i + 2] = 3;
    }
    EXPECT_EQ(Bytes(page.data(), page.data() + page.size()), expected);
}

}  // namespace
