// The replaceable allocator: the C heap, the four hooks, a partial set.
#include "frame/Public.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// Fake hooks: blocks from malloc with a usable size the test chooses.
struct FakeHeap {
    // Maps each live block to the usable size FakeSize reports. TearDown expects it to be empty,
    // so a block the library never frees through FreeMemory shows up there.
    std::map<void*, uint32_t> usable;
    // Each hook keeps its own count, so a test can tell which path the library took. FakeRealloc
    // takes back the count of its inner FakeAlloc, so allocs counts only fresh blocks.
    int allocs = 0, frees = 0, reallocs = 0;
    uint32_t roundUpTo = 1;  // usable size = size rounded up to this
};
// The hooks are plain function pointers with no context argument, so they reach the fixture's heap
// through this global. SetUp sets it and TearDown clears it.
FakeHeap* g_heap = nullptr;

uint32_t RoundUp(uint32_t size)
{
    // Rounds up to a multiple of roundUpTo. With 256, a size of 10 gives (10 + 255) / 256 * 256 =
    // 256 and a size of 1000 gives 1024. With the default of 1 the size is unchanged.
    return (size + g_heap->roundUpTo - 1) / g_heap->roundUpTo * g_heap->roundUpTo;
}

void* FakeAlloc(uint32_t size)
{
    ++g_heap->allocs;
    void* p = std::malloc(RoundUp(size));
    std::memset(p, 0xAB, RoundUp(size));  // no accidental zeros
    // Recording the rounded size lets FakeSize tell the library that it may grow a block in place
    // up to this many bytes.
    g_heap->usable[p] = RoundUp(size);
    return p;
}

void FakeFree(void* p)
{
    ++g_heap->frees;
    g_heap->usable.erase(p);
    std::free(p);
}

// Always moves, so growth is visible.
void* FakeRealloc(void* p, uint32_t size)
{
    ++g_heap->reallocs;
    // Goes through FakeAlloc for the fill and the bookkeeping, then takes back its count so that a
    // move shows only in reallocs.
    void* q = FakeAlloc(size);
    --g_heap->allocs;
    // Copies the old block's whole usable size. In GrowthBeyondUsableSize that is 256 bytes into a
    // new block of 1024.
    std::memcpy(q, p, g_heap->usable[p]);
    g_heap->usable.erase(p);
    std::free(p);
    return q;
}

uint32_t FakeSize(void* p)
{
    // at() throws for a pointer the hooks never handed out, so a size query on a block from
    // elsewhere fails the test instead of reading a default 0.
    return g_heap->usable.at(p);
}

class HookedAllocator : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heap = &heap;
        // All four hooks go in together. SetAllocFunctions answers 1 when it accepts them, while
        // an incomplete set gets 0 (see PartialSetRefusesEverything).
        ASSERT_EQ(SetAllocFunctions(FakeAlloc, FakeFree, FakeRealloc, FakeSize), 1);
    }
    void TearDown() override
    {
        // Null hooks put the C heap back for later tests. The leak check runs only after that.
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(heap.usable.empty()) << "blocks left behind";
        g_heap = nullptr;
    }
    FakeHeap heap;
};

TEST(Allocator, CHeapZeroFillsGrowsAndKeeps)
{
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, 100, LF_ALLOC_ZEROFILL));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    std::memset(p, 7, 100);
    // Within the block: the same block, the asked bytes zeroed.
    EXPECT_EQ(AllocateMemory(p, 50, LF_ALLOC_ZEROFILL), p);
    EXPECT_EQ(p[49], 0);
    EXPECT_EQ(p[50], 7);
    // Growth keeps the contents.
    auto* q = static_cast<uint8_t*>(AllocateMemory(p, 100000, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[50], 7);
    EXPECT_EQ(q[99], 7);
    EXPECT_EQ(FreeMemory(q), 0);
    EXPECT_EQ(FreeMemory(nullptr), 0);
}

// The flags of the mapping that holds `at`, from /proc/self/smaps; empty
// when none does.
std::string MappingFlags(const void* at)
{
    // smaps gives each mapping a header line "low-high perms ...", followed by field lines. A
    // header decides whether the following VmFlags line belongs to the mapping holding the
    // address.
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        // Field lines fail this test: "Size:" does not parse as hex, and "AnonHugePages:" parses
        // as A but then reads 'n' as the dash. Only real range headers get through.
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low <= address && address < high;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

TEST(Allocator, PageSizedBlocksAskForHugePages)
{
    struct stat info {};
    // Without the transparent huge page directory in sysfs the flag can never appear, so the test
    // is skipped.
    if (stat("/sys/kernel/mm/transparent_hugepage", &info) != 0)
        GTEST_SKIP() << "the kernel has no huge pages";
    // An 8 MiB block holds at least three whole 2 MiB huge pages whatever its start address.
    constexpr uint32_t kBlock = 8u << 20;
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // A new block, a zeroed one and one grown to page size.
    struct Case {
        const char* name;
        uint32_t first;
        uint32_t then;
        uint16_t flags;
    };
    const Case cases[] = {
        {"new", kBlock, 0, 0},
        {"zeroed", kBlock, 0, LF_ALLOC_ZEROFILL},
        {"grown", 100, kBlock, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, c.first, c.flags));
        ASSERT_NE(p, nullptr);
        if (c.then != 0) {
            p = static_cast<uint8_t*>(AllocateMemory(p, c.then, c.flags));
            ASSERT_NE(p, nullptr);
        }
        const uintptr_t start = reinterpret_cast<uintptr_t>(p);
        const auto* firstWhole =
            reinterpret_cast<const uint8_t*>((start + kHuge - 1) & ~(kHuge - 1));
        const std::string flags = MappingFlags(firstWhole);
        // " hg" in VmFlags marks a mapping advised for huge pages.
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
        if (c.flags == LF_ALLOC_ZEROFILL) {
            // A stride of 4093 samples the 8 MiB without reading every byte. Because it is not a
            // multiple of 4096, the samples fall at shifting offsets within the pages.
            for (uint32_t i = 0; i < kBlock; i += 4093)
                ASSERT_EQ(p[i], 0) << "at " << i;
        }
        p[kBlock - 1] = 1;  // all of it usable
        FreeMemory(p);
    }
}

TEST_F(HookedAllocator, NewBlockZeroFilledOnlyWhenAsked)
{
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, 100, LF_ALLOC_ZEROFILL));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0);
    auto* q = static_cast<uint8_t*>(AllocateMemory(nullptr, 10, 0));
    // FakeAlloc filled the block with 0xAB, so this byte shows that the library zeroes nothing
    // unless asked.
    EXPECT_EQ(q[0], 0xAB);
    FreeMemory(p);
    FreeMemory(q);
    EXPECT_EQ(heap.allocs, 2);
    EXPECT_EQ(heap.frees, 2);
}

TEST_F(HookedAllocator, GrowthWithinUsableSizeKeepsBlockAndZeroesAskedBytes)
{
    // With 256-byte rounding, a 10-byte request gets 256 usable bytes, so asking for 200 later
    // fits without any realloc.
    heap.roundUpTo = 256;
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, 10, 0));
    std::memset(p, 5, 256);
    EXPECT_EQ(AllocateMemory(p, 200, LF_ALLOC_ZEROFILL), p);
    EXPECT_EQ(p[199], 0);
    EXPECT_EQ(p[200], 5);
    EXPECT_EQ(heap.reallocs, 0);
    FreeMemory(p);
}

TEST_F(HookedAllocator, GrowthBeyondUsableSizeMovesAndKeepsFirstBytes)
{
    heap.roundUpTo = 256;
    auto* p = static_cast<uint8_t*>(AllocateMemory(nullptr, 10, 0));
    for (int i = 0; i < 256; ++i)
        p[i] = static_cast<uint8_t>(i);
    // 1000 is more than the 256 usable bytes, so the library must call FakeRealloc, which always
    // moves the block.
    auto* q = static_cast<uint8_t*>(AllocateMemory(p, 1000, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(heap.reallocs, 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(q[i], i);
    FreeMemory(q);
}

TEST_F(HookedAllocator, FreeOfNullCallsNoHook)
{
    EXPECT_EQ(FreeMemory(nullptr), 0);
    EXPECT_EQ(heap.frees, 0);
}

TEST_F(HookedAllocator, PartialSetRefusesEverything)
{
    auto* p = AllocateMemory(nullptr, 10, 0);
    ASSERT_NE(p, nullptr);
    // With the size hook missing the set is refused (0), and from then on every allocation and
    // growth answers null.
    EXPECT_EQ(SetAllocFunctions(FakeAlloc, FakeFree, FakeRealloc, nullptr), 0);
    EXPECT_EQ(AllocateMemory(nullptr, 10, 0), nullptr);
    EXPECT_EQ(AllocateMemory(p, 10000, 0), nullptr);
    // FreeMemory still answers 0 although no hook frees the block.
    EXPECT_EQ(FreeMemory(p), 0);
    EXPECT_EQ(heap.allocs, 1);
    EXPECT_EQ(heap.frees, 0);  // a partial set frees nothing
    // The four again: the block is still the hooks' to free.
    ASSERT_EQ(SetAllocFunctions(FakeAlloc, FakeFree, FakeRealloc, FakeSize), 1);
    FreeMemory(p);
}

}  // namespace
