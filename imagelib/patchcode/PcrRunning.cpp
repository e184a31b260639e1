// PcrRunning - the module's running mark and its page allocation.
//
// The mark only tells that a patch-code call is under way; nothing waits
// on it, so it is a plain atomic flag rather than a busy mark.
#include "patchcode/PatchCode.h"
#include "patchcode/PcrSheet.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<bool> nPCRIsRunning{false};

}  // namespace

void pcrRun()
{
    nPCRIsRunning.store(true, std::memory_order_release);
}

void pcrStop()
{
    nPCRIsRunning.store(false, std::memory_order_release);
}

bool pcrIsRunning()
{
    return nPCRIsRunning.load(std::memory_order_acquire);
}

// Zero-filled, so a sheet too small to draw hands back a defined page.
// Blocks past the allocator's 32-bit size are refused.
void* pcrAllocateRetry(void* pBlock, uint64_t ullSize)
{
    if (ullSize == 0 || ullSize > UINT32_MAX)
        return nullptr;
    return AllocateMemory(pBlock, static_cast<uint32_t>(ullSize), LF_ALLOC_ZEROFILL);
}
