// Public - the library's allocator: the C heap, or the four hooks an
// embedding program installs with SetAllocFunctions.
#include "frame/Public.h"

#include "frame/KeptBlocks.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

extern "C" {

LF_ALLOC_FUNC pAllocFunction = nullptr;
LF_FREE_FUNC pFreeFunction = nullptr;
LF_REALLOC_FUNC pReallocFunction = nullptr;
LF_SIZE_FUNC pGlobalSizeFunction = nullptr;

}  // extern "C"

namespace {

enum class HookSet { None, All, Partial };

HookSet InstalledHooks()
{
    const int set = (pAllocFunction != nullptr) + (pFreeFunction != nullptr) +
                    (pReallocFunction != nullptr) + (pGlobalSizeFunction != nullptr);
    if (set == 0)
        return HookSet::None;
    return set == 4 ? HookSet::All : HookSet::Partial;
}

void ZeroIfAsked(void* pBlock, uint32_t ulSize, uint16_t wFlags)
{
    if (pBlock != nullptr && (wFlags & LF_ALLOC_ZEROFILL) != 0)
        std::memset(pBlock, 0, ulSize);
}

// Page-sized blocks (two huge pages or more, so that they cover at least
// one whole) ask for huge pages over the 2 MiB stretches they cover whole:
// a page of image data then faults in a few hundred times fewer steps, and
// a turned read of it misses the address cache less.
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

void* PreferHugePages(void* pBlock, uint32_t ulSize)
{
    if (pBlock == nullptr || ulSize < 2 * kHugePage)
        return pBlock;
    const uintptr_t start = reinterpret_cast<uintptr_t>(pBlock);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + ulSize) & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    return pBlock;
}

// One C-heap request; when it fails, the kept blocks go back to the heap
// first and the request is made once more.
template <typename Request>
void* RetryWithoutKeptBlocks(Request request)
{
    void* block = request();
    if (block == nullptr && LFKeptBlockBytes() != 0) {
        LFReleaseKeptBlocks();
        block = request();
    }
    return block;
}

// A block grown to page size moves into a kept block that fits, as a new
// block would: blocks a module grows piece by piece (the decoder's restart
// segments) are kept when freed too, and a growth that passed the store by
// would leave them waiting there while every page grew fresh memory. The
// block it leaves is freed as the module's own would be.
void* Grow(void* pBlock, uint32_t ulSize)
{
    uint64_t usable = 0;
    if (void* kept = LFTakeKeptBlock(ulSize, &usable)) {
        std::memcpy(kept, pBlock, malloc_usable_size(pBlock));
        FreeMemoryInternal(pBlock);
        return kept;
    }
    return PreferHugePages(RetryWithoutKeptBlocks([&] { return std::realloc(pBlock, ulSize); }),
                           ulSize);
}

}  // namespace

extern "C" {

void* AllocateMemoryInternal(void* pBlock, uint32_t ulSize, uint16_t wFlags)
{
    const bool zeroed = (wFlags & LF_ALLOC_ZEROFILL) != 0;
    if (pBlock == nullptr) {
        uint64_t usable = 0;
        if (void* kept = LFTakeKeptBlock(ulSize, &usable)) {
            // All of it, as calloc leaves a block.
            if (zeroed)
                std::memset(kept, 0, usable);
            return kept;
        }
        return PreferHugePages(RetryWithoutKeptBlocks([&] {
                                   return zeroed ? std::calloc(ulSize, 1) : std::malloc(ulSize);
                               }),
                               ulSize);
    }
    if (malloc_usable_size(pBlock) < ulSize)
        pBlock = Grow(pBlock, ulSize);
    ZeroIfAsked(pBlock, ulSize, wFlags);
    return pBlock;
}

int32_t FreeMemoryInternal(void* pBlock)
{
    if (pBlock != nullptr && LFKeepBlock(pBlock, malloc_usable_size(pBlock)))
        return 0;
    std::free(pBlock);
    return 0;
}

void* AllocateMemory(void* pBlock, uint32_t ulSize, uint16_t wFlags)
{
    switch (InstalledHooks()) {
    case HookSet::None:
        return AllocateMemoryInternal(pBlock, ulSize, wFlags);
    case HookSet::Partial:
        return nullptr;
    case HookSet::All:
        break;
    }
    if (pBlock == nullptr)
        pBlock = pAllocFunction(ulSize);
    else if (pGlobalSizeFunction(pBlock) < ulSize)
        pBlock = pReallocFunction(pBlock, ulSize);
    ZeroIfAsked(pBlock, ulSize, wFlags);
    return pBlock;
}

LF_MSG FreeMemory(void* pBlock)
{
    switch (InstalledHooks()) {
    case HookSet::None:
        FreeMemoryInternal(pBlock);
        break;
    case HookSet::All:
        if (pBlock != nullptr)
            pFreeFunction(pBlock);
        break;
    case HookSet::Partial:
        break;
    }
    return ERR_SUCCESS;
}

int32_t SetAllocFunctions(LF_ALLOC_FUNC pAlloc, LF_FREE_FUNC pFree, LF_REALLOC_FUNC pRealloc,
                          LF_SIZE_FUNC pGlobalSize)
{
    pAllocFunction = pAlloc;
    pFreeFunction = pFree;
    pReallocFunction = pRealloc;
    pGlobalSizeFunction = pGlobalSize;
    // Blocks kept for the C-heap path would only wait while the hooks serve.
    LFReleaseKeptBlocks();
    return InstalledHooks() == HookSet::All ? 1 : 0;
}

}  // extern "C"

uint64_t MemoryUsableSize(void* pBlock)
{
    if (pBlock == nullptr)
        return 0;
    switch (InstalledHooks()) {
    case HookSet::None:
        return malloc_usable_size(pBlock);
    case HookSet::All:
        return pGlobalSizeFunction(pBlock);
    case HookSet::Partial:
        break;
    }
    return 0;
}

void* LFAllocateSize(void* pBlock, uint64_t size, uint16_t wFlags)
{
    if (size > UINT32_MAX)
        return nullptr;
    return AllocateMemory(pBlock, static_cast<uint32_t>(size), wFlags);
}
