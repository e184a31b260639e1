// KeptBlocks - the store of page-sized blocks (KeptBlocks.h). Under
// AddressSanitizer a kept block is poisoned until it is handed out again,
// so a use after FreeMemory is still reported.
#include "frame/KeptBlocks.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Under AddressSanitizer, poisoning makes any access to a kept block an error until Remove
// unpoisons it; without it the macros only evaluate their arguments.
#define LF_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define LF_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define LF_POISON(block, size) ((void)(block), (void)(size))
#define LF_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace {

// One stored block and its usable size, the amount counted against kLFKeptBlockBytes.
struct Kept {
    void* block;
    uint64_t usable;
};

// Newest last.
struct Store {
    // Guards blocks, count and bytes; entries [0, count) are live, and bytes is always the sum of
    // their usable sizes.
    std::mutex lock;
    Kept blocks[kLFKeptBlockCount];
    int count = 0;
    uint64_t bytes = 0;
};

// Read without the lock, so a keep that races with LFAllowKeptBlocks(false) sees either value.
std::atomic<bool> g_allowed{true};

Store& TheStore()
{
    // A function-local static is built once, on first use, even when several threads call at the
    // same time.
    static Store store;
    return store;
}

// Takes entry i out of the store; the caller owns the block.
Kept Remove(Store& store, int i)
{
    // Must run under store.lock; shifting the later entries down keeps the oldest at index 0 for
    // eviction.
    const Kept kept = store.blocks[i];
    for (int j = i + 1; j < store.count; ++j)
        store.blocks[j - 1] = store.blocks[j];
    --store.count;
    store.bytes -= kept.usable;
    // Unpoisoned here so the caller can hand the block out or free it.
    LF_UNPOISON(kept.block, kept.usable);
    return kept;
}

}  // namespace

bool LFKeepBlock(void* block, uint64_t usable)
{
    // A block larger than the whole byte bound could never fit, and a smaller one is left to the
    // heap.
    if (block == nullptr || usable < kLFKeptBlockMinimum || usable > kLFKeptBlockBytes ||
        !g_allowed.load(std::memory_order_relaxed))
        return false;
    Store& store = TheStore();
    Kept evicted[kLFKeptBlockCount];
    int evictedCount = 0;
    {
        std::lock_guard<std::mutex> section(store.lock);
        // Evicts oldest first: 16 blocks held, or 200 MiB held plus 100 MiB offered, each remove
        // the oldest until the new block fits; at worst the store empties, since usable is within
        // the bound.
        while (store.count == kLFKeptBlockCount || store.bytes + usable > kLFKeptBlockBytes)
            evicted[evictedCount++] = Remove(store, 0);
        store.blocks[store.count++] = {block, usable};
        store.bytes += usable;
        LF_POISON(block, usable);
    }
    // The evicted blocks are freed after the lock is dropped, so free never runs inside the
    // section.
    for (int i = 0; i < evictedCount; ++i)
        std::free(evicted[i].block);
    return true;
}

void* LFTakeKeptBlock(uint64_t size, uint64_t* usable)
{
    // Nothing below the minimum is ever kept, so the lock is not taken.
    if (size < kLFKeptBlockMinimum)
        return nullptr;
    Store& store = TheStore();
    std::lock_guard<std::mutex> section(store.lock);
    // The closest fit; the newest of equals.
    int best = -1;
    for (int i = 0; i < store.count; ++i) {
        const uint64_t have = store.blocks[i].usable;
        // Slack of at most a quarter: for size 400 KiB a 500 KiB block fits and a 501 KiB block
        // does not; "<=" lets a later, newer equal replace an earlier best.
        if (have >= size && have - size <= size / 4 &&
            (best < 0 || have <= store.blocks[best].usable))
            best = i;
    }
    if (best < 0)
        return nullptr;
    const Kept kept = Remove(store, best);
    *usable = kept.usable;
    return kept.block;
}

void LFReleaseKeptBlocks()
{
    Store& store = TheStore();
    Kept released[kLFKeptBlockCount];
    int count = 0;
    {
        std::lock_guard<std::mutex> section(store.lock);
        // Drained under the lock and freed outside it, as in LFKeepBlock.
        while (store.count > 0)
            released[count++] = Remove(store, 0);
    }
    for (int i = 0; i < count; ++i)
        std::free(released[i].block);
}

uint64_t LFKeptBlockBytes()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> section(store.lock);
    return store.bytes;
}

void LFAllowKeptBlocks(bool allow)
{
    g_allowed.store(allow, std::memory_order_relaxed);
    // Once the flag is false, LFKeepBlock refuses every block, so the emptied store stays empty
    // until it is allowed again.
    if (!allow)
        LFReleaseKeptBlocks();
}
