// Dark-border erosion on drawn pages at 100 dpi: 0.08 inch is 8 pixels,
// 0.04 inch 4, the smoothing window 5 entries.
#include "AllocatorHooks.h"
#include "CropTestSupport.h"
#include "crop/output/CdcErodeDarkBorder.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

using croptest::Strip;

constexpr int kErodeDpi = 100;
constexpr int kWidth = 60, kHeight = 50;
constexpr uint8_t kErodePaper = 200, kBorder = 0, kPainted = 250;

// Paper with a black frame `depth` pixels deep on every side.
Strip FramedPage(int bytes, int depth)
{
    return Strip(kWidth, kHeight, bytes, [depth](int x, int y, int) {
        // edge is the distance to the nearest side: pixel (3, 20) on the 60 x 50 page has edge 3,
        // so a frame of depth 6 paints it black.
        const int edge = std::min({x, y, kWidth - 1 - x, kHeight - 1 - y});
        return edge < depth ? kBorder : kErodePaper;
    });
}

// Only the padded colour and both resolutions are set; every other record field stays zeroed. The
// module's result code is passed back unchanged.
int Erode(Strip& page, uint8_t padded, int dpi = kErodeDpi)
{
    CDCBackground bg{};
    bg.PaddedColorR = padded;
    bg.PaddedColorG = padded;
    bg.PaddedColorB = padded;
    CDCInputInfo in{};
    in.XResolution = dpi;
    in.YResolution = dpi;
    return cdcErodeDarkBorder(&bg, &in, page.pixels.data(), page.Bits(), page.width, page.lines,
                              page.step);
}

int EdgeDistance(int x, int y)
{
    return std::min({x, y, kWidth - 1 - x, kHeight - 1 - y});
}

TEST(CdcErodeDarkBorder, DarkPaddedColourChangesNothing)
{
    // Padded colours 0 and 100 both count as dark here: the call must succeed yet leave every
    // pixel as drawn.
    for (uint8_t padded : {uint8_t{0}, uint8_t{100}}) {
        Strip page = FramedPage(3, 6);
        const auto before = page.pixels;
        EXPECT_EQ(Erode(page, padded), CDC_SUCCESS);
        EXPECT_EQ(page.pixels, before);
    }
}

TEST(CdcErodeDarkBorder, PaintsTheFrameBetweenTheLeastAndTheMostDepth)
{
    const struct {
        int frame;     // black pixels from each edge
        int straight;  // painted away from the corners
    } cases[] = {{6, 6}, {2, 4}, {12, 8}};
    for (int bytes : {1, 3})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes, frame " << c.frame);
            Strip page = FramedPage(bytes, c.frame);
            ASSERT_EQ(Erode(page, kPainted), CDC_SUCCESS);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // Only the last byte of each pixel is read, so three-byte pages are checked on
                    // their final channel.
                    const uint8_t p = page.Pixel(x, y)[bytes - 1];
                    const int d = EdgeDistance(x, y);
                    const bool awayFromCorners =
                        std::min(x, kWidth - 1 - x) >= 10 && std::min(y, kHeight - 1 - y) >= 10;
                    // Pixels 4 to 7 from an edge are checked only away from the corners. Those
                    // within 10 of two sides go unchecked, since the painted depth may vary there.
                    if (d < 4) {
                        ASSERT_EQ(p, kPainted) << x << "," << y;
                    } else if (d >= 8) {
                        ASSERT_EQ(p, d < c.frame ? kBorder : kErodePaper) << x << "," << y;
                    } else if (awayFromCorners || d >= 10) {
                        const uint8_t left = d < c.frame ? kBorder : kErodePaper;
                        // For frame 12 at depth 6 away from the corners, 6 < 8 gives painted; at
                        // depth 9 the pixel stays black.
                        ASSERT_EQ(p, d < c.straight ? kPainted : left) << x << "," << y;
                    }
                }
        }
}

TEST(CdcErodeDarkBorder, RefusesSmallImagesAndBadArguments)
{
    Strip small(15, 40, 1, [](int, int, int) { return uint8_t{0}; });
    const auto before = small.pixels;
    EXPECT_EQ(Erode(small, kPainted), CDC_WARNING);  // 15 < 2 x 8 columns
    EXPECT_EQ(small.pixels, before);
    Strip page = FramedPage(1, 6);
    // A resolution of 49 dpi is refused with a warning.
    EXPECT_EQ(Erode(page, kPainted, 49), CDC_WARNING);
    EXPECT_EQ(
        cdcErodeDarkBorder(nullptr, nullptr, page.pixels.data(), 8, kWidth, kHeight, page.step),
        CDC_BAD_PARAMETER);
    CDCBackground bg{};
    CDCInputInfo in{};
    // Zeroed records with 16 bits a pixel are refused before any pixel is read.
    EXPECT_EQ(cdcErodeDarkBorder(&bg, &in, page.pixels.data(), 16, kWidth, kHeight, page.step),
              CDC_BAD_PARAMETER);
    EXPECT_EQ(cdcErodeDarkBorder(&bg, &in, page.pixels.data(), 24, kWidth, kHeight, page.step),
              CDC_BAD_PARAMETER);  // the line step holds only grey
}

class CdcErodeDarkBorderMemory : public FailingAllocator {};

TEST_F(CdcErodeDarkBorderMemory, FailedAllocationLeavesTheImage)
{
    Strip page = FramedPage(1, 6);
    const auto before = page.pixels;
    // The first allocation fails, so the image must stay as drawn and no block may remain alive.
    FailAllocation(1);
    EXPECT_EQ(Erode(page, kPainted), CDC_NO_MEMORY);
    EXPECT_EQ(page.pixels, before);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
