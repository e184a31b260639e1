/*
 * Narrows a 64-bit size to AllocateMemory's 32 bits, returning null when it cannot fit.
 */
#include "crop/records/CdcAllocate.h"

#include "lumenforge.h"

#include <limits>

void* cdcAllocateRetry(void* block, uint64_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return AllocateMemory(block, static_cast<uint32_t>(size), 0);
}
