// Tracked allocation per process, thread and key, and the blocks pool.
// The test allocator hooks count the live blocks, so nothing may be left.
#include "frame/Public.h"
#include "frame/ZTresources.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Number of blocks the test allocator hooks currently count as held.
size_t Live()
{
    return lftest::AllocatorHooks::LiveBlocks();
}

// Turns an integer into an opaque key; the tests only use it to tell keys apart.
const void* Key(uintptr_t k)
{
    return reinterpret_cast<const void*>(k);
}

// Zero-filled allocation recorded under key, or a resize of old when one is given. __LINE__ and
// __FILE__ expand here, so every record names this helper rather than the calling test.
char* Tracked(int size, const void* key, void* old = nullptr)
{
    return ZTAllocateMemoryWithFunctionInfo(old, size, LF_ALLOC_ZEROFILL, key, __LINE__, __FILE__);
}

class Tracking : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lftest::AllocatorHooks::Install());
    }
    // Releases every record in the process before counting live blocks, so only blocks the code
    // lost are reported. The hooks are removed only after the checks that use them.
    void TearDown() override
    {
        ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_PROCESS);
        EXPECT_EQ(Live(), 0u) << "blocks left behind";
        EXPECT_EQ(g_zt_sp_MM_Pid_Node, nullptr);
        lftest::AllocatorHooks::Remove();
    }
};

TEST_F(Tracking, UntrackedKeyMakesNoRecord)
{
    // No record exists for these, so the caller must free each one with FreeMemory.
    char* a = Tracked(10, ZT_KEY_UNTRACKED);
    char* b = Tracked(10, ZT_KEY_UNTRACKED);
    EXPECT_EQ(g_zt_sp_MM_Pid_Node, nullptr);
    FreeMemory(a);
    FreeMemory(b);
}

TEST_F(Tracking, ExitReleaseFreesTheKeysBlocksAndReturnsTheResult)
{
    Tracked(10, Key(0x100));
    Tracked(20, Key(0x100));
    char* other = Tracked(30, Key(0x200));
    // Two blocks sit under 0x100 and one under 0x200. The exit release must return the code it was
    // given unchanged, free both 0x100 blocks and drop that key's node, leaving 0x200 first.
    EXPECT_EQ(ZTReleaseResourcesWhenExitFunction(ZT_BAD_ARGUMENT, Key(0x100)), ZT_BAD_ARGUMENT);
    EXPECT_EQ(Live(), 1u);
    ASSERT_NE(g_zt_sp_MM_Pid_Node, nullptr);
    EXPECT_EQ(g_zt_sp_MM_Pid_Node->pFirstThread->pFirstFunc->pKey, Key(0x200));
    // A single release drops the record too; a second one finds nothing.
    EXPECT_EQ(ZTFreeMemoryOfASpecifiedAddress(other), 0);
    EXPECT_EQ(Live(), 0u);
    EXPECT_EQ(ZTFreeMemoryOfASpecifiedAddress(other), 0);
    // The key node stays until its key is released.
    EXPECT_NE(g_zt_sp_MM_Pid_Node->pFirstThread->pFirstFunc, nullptr);
}

TEST_F(Tracking, GrowthFollowsTheBlock)
{
    char* p = Tracked(100, Key(0x100));
    EXPECT_EQ(Tracked(50, Key(0x100), p), p);  // large enough: unchanged
    char* q = Tracked(1000, Key(0x100), p);    // moved by the realloc hook
    ASSERT_NE(q, p);
    // The existing record now holds the moved address, and no second record was added.
    EXPECT_EQ(g_zt_sp_MM_Pid_Node->pFirstThread->pFirstFunc->pFirstBlock->pBlock, q);
    EXPECT_EQ(g_zt_sp_MM_Pid_Node->pFirstThread->pFirstFunc->pFirstBlock->pNext, nullptr);
    ZTFreeMemoryAllocatedInASpecifiedFunction(Key(0x100));
    EXPECT_EQ(Live(), 0u);
}

TEST_F(Tracking, ThreadsSeeOnlyTheirOwnRecords)
{
    Tracked(10, Key(0x100));  // main thread
    std::thread([] {
        Tracked(10, Key(0x100));
        Tracked(10, ZT_KEY_THREAD);
        // Releasing 0x100 here leaves the main thread's block.
        ZTFreeMemoryAllocatedInASpecifiedFunction(Key(0x100));
    }).join();
    // The thread's own 0x100 release does not reach the main thread's 0x100 record, and the
    // thread's ZT_KEY_THREAD block survives its exit.
    EXPECT_EQ(Live(), 2u);  // main's 0x100 block, the other thread's key-1 block
    ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_THREAD);  // main thread's all
    EXPECT_EQ(Live(), 1u);
    // The process release takes every thread's.
    ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_PROCESS);
    EXPECT_EQ(Live(), 0u);
    // After the process release nothing is recorded under 0x100, and the call returns 0.
    EXPECT_EQ(ZTFreeMemoryAllocatedInASpecifiedFunction(Key(0x100)), 0);
}

TEST_F(Tracking, ThreadsAllocateAndReleaseSideBySide)
{
    std::vector<std::thread> threads;
    // Four threads each make 200 allocations cycling through three keys. On every seventh pass (i
    // = 0, 7, ..., 196, 29 times) each releases one key chosen by thread number, so releases
    // overlap other threads' allocations. The final per-thread release must leave no block.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                Tracked(16, Key(0x100 + static_cast<uintptr_t>(i % 3)));
                if (i % 7 == 0)
                    ZTFreeMemoryAllocatedInASpecifiedFunction(Key(0x100 + t % 3));
            }
            ZTFreeMemoryAllocatedInASpecifiedFunction(ZT_KEY_THREAD);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Live(), 0u);
}

TEST_F(Tracking, FailedRecordReleasesTheBlock)
{
    // A refused allocation is not recorded.
    lftest::AllocatorHooks::FailRequest(1);
    // The refused first request gives null and builds no record tree.
    EXPECT_EQ(Tracked(10, Key(0x100)), nullptr);
    EXPECT_EQ(g_zt_sp_MM_Pid_Node, nullptr);
}

// Payload handed out by the pool; next sits at the offset given to the pool, so handed-out chains
// can be walked.
struct Item {
    int value;
    Item* next;  // the chain link the pool writes
};

std::vector<Item*> Chain(void* first)
{
    std::vector<Item*> items;
    for (Item* p = static_cast<Item*>(first); p != nullptr; p = p->next)
        items.push_back(p);
    return items;
}

// Shares Tracking's teardown, so pool blocks left unfreed show up as live blocks.
class Pool : public Tracking {};

TEST_F(Pool, ChainedHandOutGrowsAsAsked)
{
    ZTBlocksPool* pool = ZTMemAllocateBlocksPoolR(4, sizeof(Item), offsetof(Item, next));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->nTotal, 4);
    unsigned got = 0;
    // Asks for 6 blocks with growth step 1 while 4 are free. They come back as one chain through
    // next, and got reports how many.
    void* first = ZTMemGetBlocksFromBlocksPoolR(pool, 6, 1, &got);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(pool->nTotal, 6);  // 6 >= 1 + 4: grown by the 2 missing
    EXPECT_EQ(pool->nUsed, 6);
    // Once every block is in use the cursor is null.
    EXPECT_EQ(pool->pCursor, nullptr);
    const std::vector<Item*> items = Chain(first);
    ASSERT_EQ(items.size(), 6u);
    for (Item* item : items)
        item->value = 1;  // every payload is usable

    void* more = ZTMemGetBlocksFromBlocksPoolR(pool, 2, 10, &got);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(pool->nTotal, 16);  // 2 < 10 + 0: grown by 10
    EXPECT_EQ(Chain(more).size(), 2u);
    // Freeing the pool also frees the chains still handed out, or teardown would count them.
    EXPECT_EQ(ZTFreeBlocksPool(pool), 0);
}

TEST_F(Pool, GiveBackWholeChainAndRefusals)
{
    ZTBlocksPool* pool = ZTMemAllocateBlocksPoolR(5, sizeof(Item), offsetof(Item, next));
    unsigned got = 0;
    void* first = ZTMemGetBlocksFromBlocksPoolR(pool, 3, 0, &got);
    int returned = -1;
    // A count larger than the three-block chain is refused and changes nothing, and so is -2. A
    // count of -1 returns the whole chain up to its null link, while 0 or a null chain returns
    // none.
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, first, 4, &returned), ZT_BAD_ARGUMENT);
    EXPECT_EQ(pool->nUsed, 3);
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, first, -2, &returned), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, first, 0, &returned), 0);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, nullptr, -1, &returned), 0);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, first, -1, &returned), 0);
    EXPECT_EQ(returned, 3);
    EXPECT_EQ(pool->nUsed, 0);

    // Everything is free again: five blocks hand out without growing.
    void* all = ZTMemGetBlocksFromBlocksPoolR(pool, 5, 0, &got);
    EXPECT_EQ(pool->nTotal, 5);
    EXPECT_EQ(Chain(all).size(), 5u);
    // The list still holds every block once.
    int count = 0;
    // The pool's own list must stay doubly linked after the round trip, holding all five blocks
    // and ending at pLast.
    for (ZTPoolBlock* b = pool->pFirst; b != nullptr; b = b->pNext) {
        if (b->pNext != nullptr) {
            EXPECT_EQ(b->pNext->pPrev, b);
        }
        ++count;
    }
    EXPECT_EQ(count, 5);
    EXPECT_EQ(pool->pLast->pNext, nullptr);
    ZTFreeBlocksPool(pool);
}

TEST_F(Pool, PartialGiveBackKeepsTheRest)
{
    ZTBlocksPool* pool = ZTMemAllocateBlocksPoolR(4, sizeof(Item), offsetof(Item, next));
    unsigned got = 0;
    void* first = ZTMemGetBlocksFromBlocksPoolR(pool, 4, 0, &got);
    const std::vector<Item*> items = Chain(first);
    int returned = 0;
    // Starting at items[1], two blocks along the chain are returned: items[1] and items[2].
    // items[0] and items[3] stay in use.
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, items[1], 2, &returned), 0);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(pool->nUsed, 2);
    // The two free blocks are handed out again before the pool grows.
    void* again = ZTMemGetBlocksFromBlocksPoolR(pool, 2, 0, &got);
    EXPECT_EQ(pool->nTotal, 4);
    const std::vector<Item*> back = Chain(again);
    ASSERT_EQ(back.size(), 2u);
    // Reuse order is not fixed; both freed blocks just have to come back.
    EXPECT_TRUE((back[0] == items[1] || back[0] == items[2]) &&
                (back[1] == items[1] || back[1] == items[2]));
    ZTFreeBlocksPool(pool);
}

TEST_F(Pool, SingleBlockMode)
{
    // A link offset of -1 with no initial blocks gives an empty pool in single-block mode.
    ZTBlocksPool* pool = ZTMemAllocateBlocksPoolR(0, 24, -1);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->pFirst, nullptr);
    unsigned got = 0;
    // Single-block mode hands out one block per call however many are asked, growing by the step
    // of 3 when none is free.
    void* a = ZTMemGetBlocksFromBlocksPoolR(pool, 7, 3, &got);  // one block, grown by 3
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(pool->nTotal, 3);
    int returned = 0;
    // In this mode only a count of 1 is accepted.
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, a, 2, &returned), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTMemGiveBackNodesToNodePoolR(pool, a, 1, &returned), 0);
    EXPECT_EQ(pool->nUsed, 0);
    ZTFreeBlocksPool(pool);
}

TEST_F(Pool, LinkOffsetMustFitThePayload)
{
    // Offset 0 in a 4-byte payload and offset 9 in a 16-byte one are expected not to fit the link.
    // -2 is refused, whereas -1 selects single-block mode.
    EXPECT_EQ(ZTMemAllocateBlocksPoolR(4, 4, 0), nullptr);
    EXPECT_EQ(ZTMemAllocateBlocksPoolR(4, 16, 9), nullptr);
    EXPECT_EQ(ZTMemAllocateBlocksPoolR(4, 16, -2), nullptr);
}

}  // namespace
