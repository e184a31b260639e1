// The legacy detector's content-area finders: sampled profiles, the border
// level, the reset of a collapsed range, and a failed profile.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kSamples = 30;

struct Area {
    int32_t top, bottom, left, right;
};

void SetArea(const Area& a)
{
    istr = a.top;
    iend = a.bottom;
    jstr = a.left;
    jend = a.right;
}

void ExpectArea(const Area& a)
{
    EXPECT_EQ(istr, a.top);
    EXPECT_EQ(iend, a.bottom);
    EXPECT_EQ(jstr, a.left);
    EXPECT_EQ(jend, a.right);
}

// A page of w x h pixels of `channels` bytes, every pixel `pixel`, with
// the rows in `brightRows` set to 255 in every byte.
std::vector<uint8_t> Page(uint32_t w, uint32_t h, const std::vector<uint8_t>& pixel,
                          const std::vector<uint32_t>& brightRows = {})
{
    const size_t channels = pixel.size();
    std::vector<uint8_t> page(size_t{w} * h * channels);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = pixel[i % channels];
    for (uint32_t y : brightRows)
        std::fill(page.begin() + y * w * channels, page.begin() + (y + 1) * w * channels, 255);
    return page;
}

struct CropCase {
    const char* name;
    uint32_t w, h;
    std::vector<uint8_t> pixel;  // one byte: mode 8; three: mode 24
    std::vector<uint32_t> brightRows;
    Area before, after;
};

TEST(BplCrop, ProfilesFindTheArea)
{
    // 65 x 95: row step 95 / 30 = 3, column step 65 / 30 = 2.
    const Area whole{0, 94, 0, 64};
    const Area caller{3, 50, 4, 40};
    const CropCase cases[] = {
        {"grey, no border", 65, 95, {200}, {}, whole, {0, 29 * 3, 0, 29 * 2}},
        {"colour, no border: the mean of the three bytes",
         65,
         95,
         {111, 0, 0},
         {},
         whole,
         {0, 29 * 3, 0, 29 * 2}},
        {"grey, all black", 65, 95, {0}, {}, caller, caller},
        {"grey 36 is border", 65, 95, {36}, {}, caller, caller},
        {"colour mean 36 is border", 65, 95, {100, 8, 0}, {}, caller, caller},
        // Sample row 10 (line 30) alone is bright: its column means stay
        // at 255 / 95, so only the rows reset.
        {"grey, one bright sample row", 65, 95, {0}, {30}, {3, 50, 0, 64}, {0, 94, 0, 64}},
        {"colour, one bright sample row", 65, 95, {0, 0, 0}, {30}, {3, 50, 0, 64}, {0, 94, 0, 64}},
        // 20 lines: the row step is 0, every sample is line 0.
        {"grey, 20 lines", 65, 20, {200}, {}, {0, 19, 0, 64}, {0, 19, 0, 29 * 2}},
        {"colour, 20 lines", 65, 20, {200, 200, 200}, {}, {5, 7, 0, 64}, {0, 19, 0, 29 * 2}},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> page = Page(c.w, c.h, c.pixel, c.brightRows);
        SetArea(c.before);
        const int16_t mode = c.pixel.size() == 1 ? 8 : 24;
        EXPECT_EQ(crop(page.data(), c.w, c.h, 300, mode, kSamples), 1);
        ExpectArea(c.after);
    }
}

TEST(BplCrop, BrightCornerOnADarkBorder)
{
    // Rows 30..59 and columns 20..39 of a 60 x 90 page are paper: row
    // samples every 3 lines (10..19 bright), column samples every 2
    // columns; a column of the paper has the mean 200 x 30 / 90 = 66.
    const uint32_t w = 60, h = 90;
    std::vector<uint8_t> page(size_t{w} * h, 10);
    for (uint32_t y = 30; y < 60; ++y)
        for (uint32_t x = 20; x < 40; ++x)
            page[y * w + x] = 200;
    SetArea({0, 89, 0, 59});
    // Row means: 200 x 20 / 60 + 10 x 40 / 60 = 73.
    EXPECT_EQ(crop(page.data(), w, h, 200, 8, kSamples), 1);
    ExpectArea({30, 57, 20, 38});
}

TEST(BplCrop, OtherModesOnlyResetACollapsedRange)
{
    const std::vector<uint8_t> page(100, 255);
    SetArea({4, 4, 2, 9});
    EXPECT_EQ(crop(page.data(), 10, 10, 300, 1, kSamples), 1);
    ExpectArea({0, 9, 2, 9});
    SetArea({4, 6, 3, 3});
    EXPECT_EQ(crop(page.data(), 10, 10, 300, 1, kSamples), 1);
    ExpectArea({4, 6, 0, 9});
}

// Rows of a 0/1 image held by a row-pointer table.
struct RowImage {
    RowImage(uint32_t w, uint32_t h) : pixels(size_t{w} * h), rows(h)
    {
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = pixels.data() + size_t{y} * w;
    }
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;
};

TEST(BplCrop2D, CountsBrightPixelsNotMeans)
{
    // 30 bright pixels in every row (columns 0..29): no row entry is above
    // 36, so the rows stay as the caller set them (exclusive ends); each
    // of those columns counts 60.
    const uint32_t w = 60, h = 60;
    RowImage image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        std::fill(image.rows[y], image.rows[y] + 30, 1);
    SetArea({0, 60, 0, 60});
    EXPECT_EQ(crop2D(image.rows.data(), w, h, 300, 8, kSamples), 1);
    ExpectArea({0, 60, 0, 28});

    // 37 bright pixels a row: every row sample is page.
    for (uint32_t y = 0; y < h; ++y)
        std::fill(image.rows[y], image.rows[y] + 37, 1);
    SetArea({0, 60, 0, 60});
    EXPECT_EQ(crop2D(image.rows.data(), w, h, 300, 8, kSamples), 1);
    ExpectArea({0, 58, 0, 36});
}

TEST(BplCrop2D, OnlyModeEightIsAnalysed)
{
    RowImage image(40, 40);
    std::fill(image.pixels.begin(), image.pixels.end(), 1);
    SetArea({7, 7, 3, 3});
    EXPECT_EQ(crop2D(image.rows.data(), 40, 40, 300, 24, kSamples), 1);
    ExpectArea({7, 7, 3, 3});
}

class BplCropMemory : public FailingAllocator {};

TEST_F(BplCropMemory, AFailedProfileLeavesTheAreaAlone)
{
    const std::vector<uint8_t> page = Page(65, 95, {200});
    RowImage image(60, 60);
    std::fill(image.pixels.begin(), image.pixels.end(), 1);
    const Area caller{3, 50, 4, 40};
    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE(request);
        SetArea(caller);
        FailAllocation(request);
        EXPECT_EQ(crop(page.data(), 65, 95, 300, 8, kSamples), 2);
        ExpectArea(caller);
        EXPECT_EQ(LiveBlocks(), 0u);
        FailAllocation(request);
        EXPECT_EQ(crop2D(image.rows.data(), 60, 60, 300, 8, kSamples), 2);
        ExpectArea(caller);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

}  // namespace
