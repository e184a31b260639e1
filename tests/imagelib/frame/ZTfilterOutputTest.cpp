// Where the filters' outputs come from: a tracked block under the caller's
// key, an untracked one for key 3, plain AllocateMemory for thinning; and
// what a failed or oversized allocation leaves behind (nothing).
#include "ZTtrackedFixture.h"

#include "frame/ZTfilters.h"
#include "frame/ZTresources.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs every keyed gray-image filter through the same checks on where its output block comes from
// and what is left after a call. KeyedFilters wraps each filter behind one signature, so each test
// walks the list with a fresh null output pointer and tags failures with the filter's name. The
// checks rest on the ZTTrackedFixture counters: LiveBlocks counts blocks still held, Allocations
// counts blocks made, and FailAllocation makes a chosen allocation fail. ZTGrayImgThining takes no
// key and gets its own tests.
const std::vector<int> kAllOnes3(9, 1);
// Nine weights shared by the 3x3 and 2x2 filters; the 2x2 filter is handed this same array.
const int16_t kKernel[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};

// Each filter that takes a key, called with a fresh output pointer.
using Filter = std::function<int(const uint8_t*, int32_t, int32_t, uint8_t**, const void*)>;

// A function-local static, built on the first call, so every test walks the same seven entries in
// the same order.
const std::vector<std::pair<const char*, Filter>>& KeyedFilters()
{
    static const std::vector<std::pair<const char*, Filter>> filters = {
        {"Erosion",
         [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o, const void* k) {
             // Each lambda only maps the shared signature onto the filter's own argument order:
             // erosion and dilation take the output pointer before the size, the others after it.
             return ZTErosionGray(s, o, w, h, 10, 20, kAllOnes3.data(), 3, k);
         }},
        {"Dilation",
         [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o, const void* k) {
             return ZTDilationGray(s, o, w, h, 10, 20, 255, kAllOnes3.data(), 3, k);
         }},
        {"WithinInterval",
         [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o, const void* k) {
             return ZTMarkGrayLevelWithinAInterval(s, w, h, o, 1, 10, k);
         }},
        {"LargerThan",
         [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o, const void* k) {
             return ZTMarkGrayLevelLargerThanASpecifiedTHreshold(s, w, h, o, 1, k);
         }},
        {"Sobel", [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o,
                     const void* k) { return ZTSobelEdgeDetectionOnGrayImg(s, w, h, o, 10, k); }},
        {"Filter3x3",
         [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o, const void* k) {
             return ZT3x3FilterOnGrayImg(s, w, h, o, kKernel, 1, 10, k);
         }},
        {"Filter2x2",
         [](const uint8_t* s, int32_t w, int32_t h, uint8_t** o, const void* k) {
             return ZT2x2FilterOnGrayImg(s, w, h, o, kKernel, 1, 10, k);
         }},
    };
    return filters;
}

using FilterOutput = ZTTrackedFixture;

// Only the address of this constant is used, as the caller's key.
const int kCallerKey = 0;

TEST_F(FilterOutput, TrackedOutputGoesWithItsKey)
{
    // Twelve pixels, all 15, read as a 4 x 3 image.
    const Bytes image(12, 15);
    const void* key = &kCallerKey;
    for (const auto& [name, filter] : KeyedFilters()) {
        uint8_t* out = nullptr;
        ASSERT_EQ(filter(image.data(), 4, 3, &out, key), ZT_OK) << name;
        ASSERT_NE(out, nullptr) << name;
        // The one live block is the output, and freeing by the caller's key must release it, which
        // shows the filter recorded it under that key.
        EXPECT_EQ(LiveBlocks(), 1u) << name;
        ZTFreeMemoryAllocatedInASpecifiedFunction(key);
        EXPECT_EQ(LiveBlocks(), 0u) << name;
    }
}

TEST_F(FilterOutput, KeyThreeLeavesNoRecord)
{
    const Bytes image(12, 15);
    for (const auto& [name, filter] : KeyedFilters()) {
        uint8_t* out = nullptr;
        ASSERT_EQ(filter(image.data(), 4, 3, &out, ZT_KEY_UNTRACKED), ZT_OK) << name;
        // With the untracked key the global record list stays empty, yet the output is still a
        // live block that only FreeMemory releases.
        EXPECT_EQ(g_zt_sp_MM_Pid_Node, nullptr) << name;
        EXPECT_EQ(LiveBlocks(), 1u) << name;
        FreeMemory(out);
        EXPECT_EQ(LiveBlocks(), 0u) << name;
    }
}

TEST_F(FilterOutput, FailedAllocationLeavesTheOutputEmpty)
{
    const Bytes image(12, 15);
    for (const auto& [name, filter] : KeyedFilters()) {
        uint8_t* out = nullptr;
        // The first allocation fails; the filter must report ZT_NO_MEMORY, leave out null and hold
        // no block.
        FailAllocation(1);
        EXPECT_EQ(filter(image.data(), 4, 3, &out, &kCallerKey), ZT_NO_MEMORY) << name;
        EXPECT_EQ(out, nullptr) << name;
        EXPECT_EQ(LiveBlocks(), 0u) << name;
    }
}

TEST_F(FilterOutput, OnePixelImagesGetAZeroOutput)
{
    // Nothing fits a single pixel: no border, no window, no 2 x 2 block.
    const uint8_t pixel = 15;
    for (const auto& [name, filter] : KeyedFilters()) {
        uint8_t* out = nullptr;
        // Width and height 1 with the untracked key: the call still succeeds and allocates a
        // one-byte output.
        ASSERT_EQ(filter(&pixel, 1, 1, &out, ZT_KEY_UNTRACKED), ZT_OK) << name;
        ASSERT_NE(out, nullptr) << name;
        EXPECT_EQ(out[0], 0) << name;
        FreeMemory(out);
    }
}

TEST_F(FilterOutput, BlocksAboveIntMaxAreRefusedWithoutAllocating)
{
    // 65536 x 32768 bytes is 2^31, one past the tracked allocator's int.
    const uint8_t pixel = 0;
    for (const auto& [name, filter] : KeyedFilters()) {
        uint8_t* out = nullptr;
        // Width times height is 2^31; the call must refuse it and leave out null.
        EXPECT_EQ(filter(&pixel, 65536, 32768, &out, ZT_KEY_UNTRACKED), ZT_NO_MEMORY) << name;
        EXPECT_EQ(out, nullptr) << name;
    }
    // Thinning's padded copy, 46342 x 46342, is too large though the image
    // itself is not.
    uint8_t* out = nullptr;
    EXPECT_EQ(ZTGrayImgThining(&pixel, 46340, 46340, &out), ZT_NO_MEMORY);
    EXPECT_EQ(out, nullptr);
    // Eight calls ran (seven filters and thinning), and Allocations() is still 0, so each refusal
    // came before any allocation was tried.
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(FilterOutput, ThinningOutputIsAPlainBlock)
{
    // A 2 x 2 image as four bytes; the test expects thinning to return it unchanged.
    const Bytes image = {255, 0, 255, 255};
    uint8_t* out = nullptr;
    ASSERT_EQ(ZTGrayImgThining(image.data(), 2, 2, &out), ZT_OK);
    EXPECT_EQ(g_zt_sp_MM_Pid_Node, nullptr);
    EXPECT_EQ(LiveBlocks(), 1u);  // the padded copy is gone
    // The output holds the same four bytes as the input.
    EXPECT_EQ(Bytes(out, out + 4), image);
    FreeMemory(out);
}

TEST_F(FilterOutput, ThinningWithoutRoomForItsCopyLeavesNothing)
{
    const Bytes image = {255, 0, 255, 255};
    uint8_t* out = nullptr;
    FailAllocation(2);  // the output is made, the padded copy is not
    EXPECT_EQ(ZTGrayImgThining(image.data(), 2, 2, &out), ZT_NO_MEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);

    // Second case: the caller supplies its own buffer. When the first allocation fails, both the
    // pointer and the four bytes it points to must come back untouched.
    Bytes mine(4, 7);
    uint8_t* p = mine.data();
    FailAllocation(1);
    EXPECT_EQ(ZTGrayImgThining(image.data(), 2, 2, &p), ZT_NO_MEMORY);
    EXPECT_EQ(p, mine.data());
    EXPECT_EQ(mine, Bytes(4, 7));
}

}  // namespace
