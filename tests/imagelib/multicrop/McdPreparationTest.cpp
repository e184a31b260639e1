// Page preparation of the multi-document crop: the brightest channel, the
// 100-dpi reduction with its 16.16 steps and edge rules, and the test area
// cut by the caller's margins.
#include "AllocatorHooks.h"

#include "multicrop/prepare/McdPreparation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Scaled {
    int32_t result = -9;
    std::vector<uint8_t> pixels;
    int32_t width = -7, height = -7;
    double ratioX = -1.0, ratioY = -1.0;
    uint32_t memory = 1000;
};

Scaled Scale(const std::vector<uint8_t>& page, int32_t w, int32_t h, uint16_t dpiX, uint16_t dpiY)
{
    Scaled s;
    uint8_t* out = nullptr;
    s.result = MCDScaleImage(page.data(), w, h, dpiX, dpiY, &out, &s.width, &s.height, &s.ratioX,
                             &s.ratioY, &s.memory);
    if (out != nullptr) {
        s.pixels.assign(out, out + static_cast<size_t>(s.width) * s.height);
        FreeMemory(out);
    }
    return s;
}

// A page whose rows all read f(x) = 8 x (mod 256).
std::vector<uint8_t> ColumnRamp(int32_t w, int32_t h)
{
    std::vector<uint8_t> page(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            page[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(8 * x);
    return page;
}

struct Reduced {
    int32_t result = -9;
    std::vector<uint8_t> area;
    bool allocated = false;
    int32_t width = -7, height = -7;
    double off[4] = {-1.5, -1.5, -1.5, -1.5};  // left, top, right, bottom
    uint32_t memory = 1000;
};

// Margins in 100-dpi pixels at 100 dpi (mm = pixels x 0.254).
Reduced Reduce(const std::vector<uint8_t>& image, int32_t W, int32_t H, double top, double bottom,
               double left, double right, int32_t dpi = 100)
{
    Reduced r;
    uint8_t* area = nullptr;
    const double mm = 25.4 / dpi;
    r.result = MCDReduceTestArea(image.data(), W, H, &area, &r.width, &r.height, top * mm,
                                 bottom * mm, left * mm, right * mm, dpi, dpi, 1.0, 1.0, &r.off[0],
                                 &r.off[1], &r.off[2], &r.off[3], &r.memory);
    r.allocated = area != nullptr;
    if (area != nullptr) {
        r.area.assign(area, area + static_cast<size_t>(r.width) * r.height);
        FreeMemory(area);
    }
    return r;
}

void ExpectNothingWritten(const Reduced& r, const std::string& what)
{
    EXPECT_FALSE(r.allocated) << what;
    EXPECT_EQ(r.width, -7) << what;
    EXPECT_EQ(r.height, -7) << what;
    for (double o : r.off)
        EXPECT_EQ(o, -1.5) << what;
    EXPECT_EQ(r.memory, 1000u) << what;
}

std::vector<uint8_t> Numbered(int32_t W, int32_t H)
{
    std::vector<uint8_t> image(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

}  // namespace

TEST(McdRGBToGray, TakesTheBrightestChannel)
{
    const std::vector<uint8_t> rgb = {10, 200, 30, 255, 0,  0,  0, 0, 7,
                                      5,  5,   5,  90,  91, 90, 0, 0, 0};
    std::vector<uint8_t> grey(6, 99);
    EXPECT_EQ(MCDRGBToGray(rgb.data(), 3, 2, grey.data()), 0);
    EXPECT_EQ(grey, (std::vector<uint8_t>{200, 255, 7, 5, 91, 0}));
}

TEST(McdScaleImage, RatiosStepsAndSizes)
{
    struct Case {
        uint16_t dpiX, dpiY;
        int32_t w, h;
        double ratioX, ratioY;
        int32_t outW, outH;
    };
    const Case cases[] = {
        {300, 300, 2550, 3, 3.0, 3.0, 850, 1},  // 2550 x 3300 -> 850 x 1100
        {300, 300, 3, 3300, 3.0, 3.0, 1, 1100}, {300, 300, 2551, 3, 3.0, 3.0, 851, 1},
        {150, 150, 30, 4, 1.5, 1.5, 20, 3},     {240, 240, 30, 5, 2.4, 2.4, 13, 3},
        {100, 75, 30, 4, 1.0, 1.0, 30, 4},      {600, 200, 25, 25, 6.0, 2.0, 5, 13},
    };
    for (const Case& c : cases) {
        const Scaled s = Scale(ColumnRamp(c.w, c.h), c.w, c.h, c.dpiX, c.dpiY);
        const std::string what = std::to_string(c.dpiX) + "x" + std::to_string(c.dpiY) + " dpi " +
                                 std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(s.result, 0) << what;
        EXPECT_EQ(s.ratioX, c.ratioX) << what;
        EXPECT_EQ(s.ratioY, c.ratioY) << what;
        EXPECT_EQ(s.width, c.outW) << what;
        EXPECT_EQ(s.height, c.outH) << what;
        EXPECT_EQ(s.memory, 1000u + static_cast<uint32_t>(c.outW * c.outH)) << what;
    }
}

// Output column u reads page column (u x step) >> 16; on a ramp f(x) = 8x
// the 2 x 2 mean of columns s and s + 1 is 8 s + 4.
TEST(McdScaleImage, ColumnsFollowTheTruncatedStep)
{
    // 150 dpi: step 98304 (1.5), so columns 0, 1, 3, 4, 6.
    const Scaled s150 = Scale(ColumnRamp(30, 4), 30, 4, 150, 150);
    for (int u : {0, 1, 2, 3, 4})
        EXPECT_EQ(s150.pixels[u], 8 * ((u * 98304) >> 16) + 4) << "150 dpi column " << u;
    EXPECT_EQ(s150.pixels[2], 8 * 3 + 4);
    // 240 dpi: step 157286, the truncated 2.4 x 65536. Column 5 reads page
    // column 11 (786430 >> 16), where 5 x 2.4 would give 12.
    const Scaled s240 = Scale(ColumnRamp(30, 5), 30, 5, 240, 240);
    EXPECT_EQ(s240.pixels[5], 8 * 11 + 4);
    EXPECT_EQ(s240.pixels[1], 8 * 2 + 4);
    // 100 and 75 dpi: the page itself.
    const std::vector<uint8_t> page = Numbered(30, 4);
    EXPECT_EQ(Scale(page, 30, 4, 100, 75).pixels, page);
}

// A 5 x 5 page at 200 dpi becomes 3 x 3. Each output pixel halves pairwise:
// ((a + b) >> 1 + (c + d) >> 1) >> 1. Output column 2 reads page column 4,
// the last, so it takes columns 3 and 4; output row 2 takes rows 3 and 4;
// the corner is page (4, 4) itself.
TEST(McdScaleImage, LastColumnAndRowAndTheCorner)
{
    // clang-format off
    const std::vector<uint8_t> page = {
        10, 20, 30,   1,   2,
        40, 50, 60,   2,   3,
        70, 80, 90, 100, 110,
         5,  6,  7,   8,   9,
        11, 13, 17,  19,  23};
    const std::vector<uint8_t> expected = {
        30, 23,  1,   // (2, 0): (1 + 2) >> 1 = 1, (2 + 3) >> 1 = 2, (1 + 2) >> 1 = 1; a plain mean gives 2
        40, 51, 56,
         8, 12, 23};
    // clang-format on
    const Scaled s = Scale(page, 5, 5, 200, 200);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 3);
    EXPECT_EQ(s.pixels, expected);
}

// A page one pixel wide (or high): that column (row) stands for both of
// the block, and nothing is read outside the page.
TEST(McdScaleImage, OnePixelWideOrHighPage)
{
    const std::vector<uint8_t> line = {10, 20, 30, 40, 50, 60, 70};
    const Scaled tall = Scale(line, 1, 7, 300, 300);
    EXPECT_EQ(tall.width, 1);
    EXPECT_EQ(tall.height, 3);
    EXPECT_EQ(tall.pixels, (std::vector<uint8_t>{15, 45, 70}));
    const Scaled wide = Scale(line, 7, 1, 300, 300);
    EXPECT_EQ(wide.width, 3);
    EXPECT_EQ(wide.height, 1);
    EXPECT_EQ(wide.pixels, (std::vector<uint8_t>{15, 45, 70}));
}

TEST(McdScaleImage, WritesIntoAnExistingBlock)
{
    const std::vector<uint8_t> page = Numbered(6, 6);
    uint8_t* out = static_cast<uint8_t*>(AllocateMemory(nullptr, 64, LF_ALLOC_ZEROFILL));
    uint8_t* const given = out;
    int32_t w = 0, h = 0;
    double rx = 0, ry = 0;
    uint32_t memory = 5;
    EXPECT_EQ(MCDScaleImage(page.data(), 6, 6, 300, 300, &out, &w, &h, &rx, &ry, &memory), 0);
    EXPECT_EQ(out, given);
    EXPECT_EQ(memory, 5u);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // (0, 0): rows 0 and 1, columns 0 and 1 of the numbered page.
    EXPECT_EQ(out[0], (((page[0] + page[1]) >> 1) + ((page[6] + page[7]) >> 1)) >> 1);
    FreeMemory(out);
}

TEST_F(FailingAllocator, ScaleAndReduceAnswerMinusTwoWithNothingWritten)
{
    const std::vector<uint8_t> page = Numbered(30, 30);
    FailAllocation(1);
    const Scaled s = Scale(page, 30, 30, 300, 300);
    EXPECT_EQ(s.result, -2);
    EXPECT_TRUE(s.pixels.empty());
    EXPECT_EQ(s.width, -7);
    EXPECT_EQ(s.height, -7);
    EXPECT_EQ(s.ratioX, -1.0);
    EXPECT_EQ(s.memory, 1000u);

    FailAllocation(1);
    const Reduced r = Reduce(page, 30, 30, 2, 2, 2, 2);
    EXPECT_EQ(r.result, -2);
    ExpectNothingWritten(r, "failed allocation");
    EXPECT_EQ(LiveBlocks(), 0u);
}

// 2.0 mm at 300 dpi arrives as 2.0 / 3.0 mm: 7.874 pixels, cut as 8.
TEST(McdReduceTestArea, TwoMillimetresAtThreeHundredDpi)
{
    const std::vector<uint8_t> image = Numbered(30, 20);
    Reduced r;
    uint8_t* area = nullptr;
    const double m = 2.0 / 3.0;
    r.result =
        MCDReduceTestArea(image.data(), 30, 20, &area, &r.width, &r.height, m, m, m, m, 300, 300,
                          3.0, 3.0, &r.off[0], &r.off[1], &r.off[2], &r.off[3], &r.memory);
    ASSERT_EQ(r.result, 0);
    for (double o : r.off)
        EXPECT_EQ(o, 8.0);
    EXPECT_EQ(r.width, 14);
    EXPECT_EQ(r.height, 4);
    EXPECT_EQ(r.memory, 1000u + 14 * 4);
    ASSERT_NE(area, nullptr);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(area[j * 14 + i], image[(8 + j) * 30 + 8 + i]) << i << "," << j;
    FreeMemory(area);
}

TEST(McdReduceTestArea, MarginsFitTruncatedAndCutRounded)
{
    const std::vector<uint8_t> image = Numbered(9, 9);
    struct Case {
        std::string name;
        double top, bottom, left, right;  // pixels
        int32_t result;
        int32_t width, height;
        double off[4];  // left, top, right, bottom
    };
    const Case cases[] = {
        {"each offset in its place", 3.2, 0.6, 1.7, 0.2, 0, 7, 5, {2, 3, 0, 1}},
        {"truncated sum H - 1 fits", 4.2, 4.3, 0, 0, 0, 9, 1, {0, 4, 0, 4}},
        {"one more does not", 4.2, 5.3, 0, 0, -1, 0, 0, {}},
        {"width 0: an empty area", 0, 0, 4.6, 4.4, 0, 0, 9, {5, 0, 4, 0}},
        {"width below 0", 0, 0, 4.6, 4.7, -1, 0, 0, {}},
        {"height below 0", 4.6, 4.7, 0, 0, -1, 0, 0, {}},
        {"a margin below 0", 1.0, -0.1, 1.0, 1.0, -1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const Reduced r = Reduce(image, 9, 9, c.top, c.bottom, c.left, c.right);
        EXPECT_EQ(r.result, c.result) << c.name;
        if (c.result != 0) {
            ExpectNothingWritten(r, c.name);
            continue;
        }
        EXPECT_EQ(r.width, c.width) << c.name;
        EXPECT_EQ(r.height, c.height) << c.name;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r.off[k], c.off[k]) << c.name << " offset " << k;
        const bool empty = c.width == 0 || c.height == 0;
        EXPECT_EQ(r.allocated, !empty) << c.name;
        EXPECT_EQ(r.memory, 1000u + static_cast<uint32_t>(c.width * c.height)) << c.name;
        for (int j = 0; j < c.height; ++j)
            for (int i = 0; i < c.width; ++i)
                EXPECT_EQ(
                    r.area[j * c.width + i],
                    image[(j + static_cast<int>(c.off[1])) * 9 + i + static_cast<int>(c.off[0])])
                    << c.name;
    }
}
