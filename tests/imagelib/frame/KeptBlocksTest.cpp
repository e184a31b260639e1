// Page-sized blocks kept between pages: handed back to an allocation they
// fit, zeroed whole when asked, bounded, released by TerminateLib and the
// hooks, and never in the way of the hooks.
#include "frame/KeptBlocks.h"
#include "frame/Public.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <malloc.h>
#include <vector>

namespace {

constexpr uint32_t kPageBlock = 3u << 20;

class KeptBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        LFAllowKeptBlocks(true);
        LFReleaseKeptBlocks();
    }
    void TearDown() override { LFReleaseKeptBlocks(); }
};

TEST_F(KeptBlocks, AFreedPageBlockServesTheNextPageAndReadsZeroWhenAsked)
{
    auto* first = static_cast<uint8_t*>(AllocateMemory(nullptr, kPageBlock, 0));
    ASSERT_NE(first, nullptr);
    const size_t usable = malloc_usable_size(first);
    std::memset(first, 0x5A, usable);
    FreeMemory(first);
    EXPECT_EQ(LFKeptBlockBytes(), usable);

    // The same size again, and a little less: the kept block, zeroed to its
    // end as a fresh calloc block is.
    for (uint32_t size : {kPageBlock, kPageBlock - kPageBlock / 8}) {
        SCOPED_TRACE(size);
        auto* again = static_cast<uint8_t*>(AllocateMemory(nullptr, size, LF_ALLOC_ZEROFILL));
        ASSERT_EQ(again, first);
        EXPECT_EQ(LFKeptBlockBytes(), 0u);
        for (size_t i = 0; i < usable; ++i)
            ASSERT_EQ(again[i], 0) << "at " << i;
        std::memset(again, 0x5A, usable);
        FreeMemory(again);
    }
}

TEST_F(KeptBlocks, OnlyCloseFitsOfPageSizeAreKeptOrTaken)
{
    // A small block goes back to the heap.
    void* small = AllocateMemory(nullptr, 4096, 0);
    FreeMemory(small);
    EXPECT_EQ(LFKeptBlockBytes(), 0u);

    void* page = AllocateMemory(nullptr, kPageBlock, 0);
    FreeMemory(page);
    ASSERT_NE(LFKeptBlockBytes(), 0u);
    // Half the size would waste half the block: a block of its own.
    void* half = AllocateMemory(nullptr, kPageBlock / 2, 0);
    EXPECT_NE(half, page);
    // Larger than the kept block: a block of its own.
    void* larger = AllocateMemory(nullptr, kPageBlock * 2, 0);
    EXPECT_NE(larger, page);
    EXPECT_NE(LFKeptBlockBytes(), 0u);
    FreeMemory(half);
    FreeMemory(larger);
}

TEST_F(KeptBlocks, AGrownBlockTakesAKeptBlockThatFitsWithItsBytes)
{
    // From a small block, as a module that grows its block piece by piece
    // starts, and from a page-sized one, which is kept in its turn.
    for (uint32_t from : {4096u, kPageBlock / 2 + 4096}) {
        SCOPED_TRACE(from);
        LFReleaseKeptBlocks();
        void* kept = AllocateMemory(nullptr, kPageBlock, 0);
        ASSERT_NE(kept, nullptr);
        FreeMemory(kept);
        ASSERT_NE(LFKeptBlockBytes(), 0u);

        auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, from, 0));
        ASSERT_NE(block, nullptr);
        for (uint32_t i = 0; i < from; ++i)
            block[i] = static_cast<uint8_t>(i * 7 + 1);
        const uint64_t left = from >= kLFKeptBlockMinimum ? malloc_usable_size(block) : 0;
        auto* grown = static_cast<uint8_t*>(AllocateMemory(block, kPageBlock, 0));
        ASSERT_EQ(grown, kept);
        for (uint32_t i = 0; i < from; ++i)
            ASSERT_EQ(grown[i], static_cast<uint8_t>(i * 7 + 1)) << "at " << i;
        EXPECT_EQ(LFKeptBlockBytes(), left) << "the block it left, when page-sized, is kept";
        FreeMemory(grown);
    }
}

TEST_F(KeptBlocks, TheStoreStaysWithinItsBounds)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 3 * kLFKeptBlockCount; ++i)
        blocks.push_back(AllocateMemory(nullptr, kPageBlock, 0));
    for (void* block : blocks)
        FreeMemory(block);
    EXPECT_LE(LFKeptBlockBytes(), kLFKeptBlockCount * malloc_usable_size(blocks.back()));
    EXPECT_LE(LFKeptBlockBytes(), kLFKeptBlockBytes);
    // The newest are kept: the last block freed comes back first.
    EXPECT_EQ(AllocateMemory(nullptr, kPageBlock, 0), blocks.back());
    FreeMemory(blocks.back());

    // A block larger than the whole store is never kept.
    void* huge = AllocateMemory(nullptr, static_cast<uint32_t>(kLFKeptBlockBytes + 4096), 0);
    ASSERT_NE(huge, nullptr);
    const uint64_t before = LFKeptBlockBytes();
    FreeMemory(huge);
    EXPECT_EQ(LFKeptBlockBytes(), before);
}

TEST_F(KeptBlocks, TerminateLibAndTheHooksReleaseTheStore)
{
    InitializeLib(nullptr);
    FreeMemory(AllocateMemory(nullptr, kPageBlock, 0));
    ASSERT_NE(LFKeptBlockBytes(), 0u);
    TerminateLib();
    EXPECT_EQ(LFKeptBlockBytes(), 0u);

    FreeMemory(AllocateMemory(nullptr, kPageBlock, 0));
    ASSERT_NE(LFKeptBlockBytes(), 0u);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(LFKeptBlockBytes(), 0u);

    FreeMemory(AllocateMemory(nullptr, kPageBlock, 0));
    LFAllowKeptBlocks(false);
    EXPECT_EQ(LFKeptBlockBytes(), 0u);
    FreeMemory(AllocateMemory(nullptr, kPageBlock, 0));
    EXPECT_EQ(LFKeptBlockBytes(), 0u);
    LFAllowKeptBlocks(true);
}

// Installed hooks see every request, page-sized ones included.
int g_hookAllocs = 0, g_hookFrees = 0;
void* CountingAlloc(uint32_t size)
{
    ++g_hookAllocs;
    return malloc(size);
}
void CountingFree(void* block)
{
    ++g_hookFrees;
    free(block);
}
void* CountingRealloc(void* block, uint32_t size)
{
    return realloc(block, size);
}
uint32_t CountingSize(void* block)
{
    return static_cast<uint32_t>(malloc_usable_size(block));
}

TEST_F(KeptBlocks, InstalledHooksSeeEveryRequest)
{
    FreeMemory(AllocateMemory(nullptr, kPageBlock, 0));
    ASSERT_EQ(SetAllocFunctions(CountingAlloc, CountingFree, CountingRealloc, CountingSize), 1);
    g_hookAllocs = g_hookFrees = 0;
    for (int i = 0; i < 3; ++i)
        FreeMemory(AllocateMemory(nullptr, kPageBlock, LF_ALLOC_ZEROFILL));
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(g_hookAllocs, 3);
    EXPECT_EQ(g_hookFrees, 3);
    EXPECT_EQ(LFKeptBlockBytes(), 0u);
}

}  // namespace
