// PhotoGray as its callers see it: the work size, the result in both
// blocks, the low-memory fallbacks and the pictures too small to measure.
#include "colour/Colour.h"
#include "colour/photogray/PhotoGray.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace photogray;

TEST(PhotoGrayWorkSize, ReducedOrEnlargedByAnIntegerStep)
{
    struct Row {
        uint32_t width, height, new_w, new_h;
        int32_t times, resolution_option;
    };
    const Row rows[] = {
        {3000, 2000, 1000, 666, 3, 0},  {2999, 2000, 1499, 1000, 2, 0},
        {700, 500, 2100, 1500, -3, -1}, {500, 400, 2000, 1600, -4, -1},
        {1000, 1000, 1000, 1000, 1, 0}, {999, 2000, 499, 1000, 2, -1},
        {2000, 999, 1000, 499, 2, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
        const WorkSize ws = ChooseWorkSize(r.width, r.height);
        EXPECT_EQ(ws.new_w, r.new_w);
        EXPECT_EQ(ws.new_h, r.new_h);
        EXPECT_EQ(ws.times, r.times);
        EXPECT_EQ(ws.resolution_option, r.resolution_option);
    }
}

TEST(PhotoGrayWorkSize, DisplacementSteps)
{
    EXPECT_EQ(Displacement(999), 0);
    EXPECT_EQ(Displacement(1351), 0);
    EXPECT_EQ(Displacement(1352), 1);
    EXPECT_EQ(Displacement(2000), 2);
    EXPECT_EQ(Displacement(4000), 4);
}

// A light grey photo: a hill of levels 195..209 without uniform rows.
std::vector<uint8_t> LightGreyPhoto(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> p(uint64_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p[uint64_t{y} * w + x] =
                static_cast<uint8_t>(195 + (x * 7 + y * 13) % 11 + (x * 3 + y * 11) % 5);
    return p;
}

TEST(PhotoGray, BothBlocksHoldTheResult)
{
    // Enlarged by 3 (no smoothing), the work image has the picture's
    // levels: one narrow hill, whose top t (the first most frequent level)
    // the analysis lifts to white: level v <= t becomes v + 255 - t, any
    // level above t 255.
    const uint32_t w = 800;
    const uint32_t h = 500;
    std::vector<uint8_t> src = LightGreyPhoto(w, h);
    uint32_t counts[256] = {};
    for (uint8_t v : src)
        ++counts[v];
    const int t = static_cast<int>(std::max_element(counts, counts + 256) - counts);
    std::vector<uint8_t> expected(src.size());
    for (size_t i = 0; i < src.size(); ++i)
        expected[i] = static_cast<uint8_t>(src[i] <= t ? src[i] + 255 - t : 255);

    std::vector<uint8_t> dst(src.size(), 0);
    EXPECT_EQ(PhotoGray(dst.data(), src.data(), w, h), 0);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(dst, expected);

    // In place, the same.
    std::vector<uint8_t> inPlace = LightGreyPhoto(w, h);
    EXPECT_EQ(PhotoGray(inPlace.data(), inPlace.data(), w, h), 0);
    EXPECT_EQ(inPlace, expected);
}

TEST(PhotoGray, TooSmallToMeasureIsCopied)
{
    struct Row {
        uint32_t width, height;
    };
    for (const Row& r : {Row{3000, 2}, Row{0, 500}, Row{500, 0}, Row{2, 3000}}) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
        std::vector<uint8_t> src(uint64_t{r.width} * r.height);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<uint8_t>(i * 31);
        const std::vector<uint8_t> original = src;
        std::vector<uint8_t> dst(src.size() + 1, 7);
        EXPECT_EQ(PhotoGray(dst.data(), src.data(), r.width, r.height), 0);
        EXPECT_EQ(src, original);
        EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
        EXPECT_EQ(dst.back(), 7);
    }
}

class PhotoGrayLowMemory : public FailingAllocator {};

TEST_F(PhotoGrayLowMemory, EachFailedAllocationHandsBackTheInput)
{
    // Allocations in order: the work image, CheckEdge's profiles, then
    // CheckWord's copy and block buffer (the light photo reaches CheckWord).
    const uint32_t w = 800;
    const uint32_t h = 500;
    const std::vector<uint8_t> original = LightGreyPhoto(w, h);
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE(failing);
        std::vector<uint8_t> src = original;
        std::vector<uint8_t> dst(src.size(), 0);
        FailAllocation(failing);
        EXPECT_EQ(PhotoGray(dst.data(), src.data(), w, h), 1);
        EXPECT_EQ(src, original);
        EXPECT_EQ(dst, original);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
    FailAllocation(0);
    std::vector<uint8_t> src = original;
    std::vector<uint8_t> dst(src.size(), 0);
    EXPECT_EQ(PhotoGray(dst.data(), src.data(), w, h), 0);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
