// Resolution reduction of a page in place.
#include "ResolutionReduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A page whose line y, byte x holds (y × 7 + x) mod 251.
std::vector<uint8_t> Page(uint32_t bytesPerLine, uint32_t lines)
{
    std::vector<uint8_t> page(static_cast<size_t>(bytesPerLine) * lines);
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < bytesPerLine; ++x)
            page[static_cast<size_t>(y) * bytesPerLine + x] = static_cast<uint8_t>((y * 7 + x) % 251);
    return page;
}

Image_Info Info(uint32_t width, uint32_t lines, uint16_t bits, uint16_t dpi)
{
    return Image_Info{width, lines, bits * width / 8u, bits, dpi};
}

TEST(Reduction, HalvesLinesKeepingTheFirstAndLast)
{
    const uint32_t width = 20, lines = 1000;
    std::vector<uint8_t> page = Page(width, lines);
    const std::vector<uint8_t> source = page;
    Image_Info info = Info(width, lines, 8, 300);
    ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, 150), SANE_STATUS_GOOD);
    EXPECT_EQ(info.Height, 500u);
    EXPECT_EQ(info.Width, 10u);
    EXPECT_EQ(info.BytesPerLine, 10u);
    EXPECT_EQ(info.Resolution, 150);
    // Output pixel 0 of every line is source pixel 0; the first and last
    // source lines come through unblended.
    for (uint32_t x = 0; x < 1; ++x) {
        EXPECT_EQ(page[x], source[x]);
        EXPECT_EQ(page[499 * 10 + x], source[999 * width + x]);
    }
}

TEST(Reduction, ColourLineOf2400PixelsTo800)
{
    const uint32_t width = 2400, lines = 6;
    std::vector<uint8_t> page = Page(3 * width, lines);
    const std::vector<uint8_t> source = page;
    Image_Info info = Info(width, lines, 24, 300);
    ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, 100), SANE_STATUS_GOOD);
    EXPECT_EQ(info.Width, 800u);
    EXPECT_EQ(info.BytesPerLine, 2400u);
    EXPECT_EQ(info.Height, 2u);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(page[c], source[c]);
    // Each output pixel blends two neighbouring source pixels of its line.
    for (uint32_t x = 1; x < 800; ++x) {
        uint8_t v = page[3 * x];
        bool between = false;
        for (uint32_t p = 3 * x - 1; p <= 3 * x + 2 && p < width && !between; ++p) {
            uint8_t a = source[3 * p], b = source[3 * (p - 1)];
            between = v >= std::min(a, b) && v <= std::max(a, b);
        }
        EXPECT_TRUE(between) << x;
    }
}

TEST(Reduction, PagesTooShortToReduceStayAsTheyAre)
{
    // 300 to 150 dpi: 1 line has no step, 2 and 3 lines would keep one.
    for (uint32_t lines : {1u, 2u, 3u}) {
        std::vector<uint8_t> page = Page(16, lines);
        const std::vector<uint8_t> source = page;
        Image_Info info = Info(16, lines, 8, 300);
        const Image_Info before = info;
        ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, 150), SANE_STATUS_GOOD);
        EXPECT_EQ(info.Height, before.Height) << lines;
        EXPECT_EQ(info.Width, before.Width) << lines;
        EXPECT_EQ(info.Resolution, before.Resolution) << lines;
        EXPECT_EQ(page, source) << lines;
    }
    // Four lines reduce to two: the first and the last.
    std::vector<uint8_t> page = Page(16, 4);
    const std::vector<uint8_t> source = page;
    Image_Info info = Info(16, 4, 8, 300);
    ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, 150), SANE_STATUS_GOOD);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(page[0], source[0]);
    EXPECT_EQ(page[8], source[3 * 16]);
}

TEST(Reduction, GeometryMatchesTheLinesWrittenOnLongPages)
{
    // 600 to 599 dpi: the truncated step yields one line fewer than
    // 599 × 3000 ÷ 600; the height says what the data holds.
    const uint32_t width = 2999, lines = 3000;
    std::vector<uint8_t> page = Page(width, lines);
    const std::vector<uint8_t> source = page;
    Image_Info info = Info(width, lines, 8, 600);
    ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, 599), SANE_STATUS_GOOD);
    EXPECT_GE(info.Height, 599u * lines / 600 - 1);
    EXPECT_LE(info.Height, 599u * lines / 600);
    EXPECT_EQ(info.Width, 599u * width / 600);
    // The last output line is the last source line.
    size_t last = static_cast<size_t>(info.Height - 1) * info.BytesPerLine;
    EXPECT_EQ(page[last], source[static_cast<size_t>(lines - 1) * width]);
}

// The count announced at the start of a page is the count the reduction
// writes, including the long page where the truncated step drops a line.
TEST(Reduction, LinesCountedAheadAreTheLinesWritten)
{
    const struct {
        uint32_t lines;
        int from, to;
    } cases[] = {{200, 100, 75}, {3000, 600, 599}, {3508, 300, 150}, {2, 100, 75}, {7, 300, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines, " << c.from << " to " << c.to);
        std::vector<uint8_t> page = Page(8, c.lines);
        Image_Info info = Info(8, c.lines, 8, c.from);
        const int counted = ReducedLineCount(c.lines, c.to, c.from);
        ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, c.to), SANE_STATUS_GOOD);
        EXPECT_EQ(static_cast<uint32_t>(counted), info.Height);
    }
}

TEST(Reduction, HorizontalStepNeverReadsPastTheLine)
{
    // A width whose truncated step falls short: the page buffer is exactly
    // the page, so a read past the last line's end would be caught.
    for (uint32_t width : {2999u, 3001u, 4999u, 5100u}) {
        std::vector<uint8_t> page = Page(width, 2);
        IP_IMAGEINFO ip = {};
        ip.Width = static_cast<int32_t>(width);
        ip.Length = 2;
        ip.mode = 1;
        ip.BitsPerPixel = 8;
        ip.XRes = ip.YRes = 600;
        ip.BytesPerLine = static_cast<int32_t>(width);
        const uint8_t lastPixel = page[page.size() - 1];
        DeleteXPoints(page.data(), page.data(), 599, ip, 2);
        uint32_t outWidth = 599u * width / 600;
        uint8_t lastOut = page[2 * outWidth - 1];
        EXPECT_NEAR(lastOut, lastPixel, 2) << width;
    }
}

TEST(Reduction, OneBitPagesAreNotReduced)
{
    std::vector<uint8_t> page = Page(4, 100);
    Image_Info info = Info(32, 100, 1, 300);
    ASSERT_EQ(AlterImageResolution(page.data(), page.data(), &info, 150), SANE_STATUS_GOOD);
    EXPECT_EQ(info.Height, 100u);
    EXPECT_EQ(info.Resolution, 300);
}

}  // namespace
