/*
 * Supplies a step's working image: the caller's own block as it stands, or a new zero-filled block
 * added to the running byte count.
 */
#include "multicrop/prepare/McdWorkImage.h"

#include "frame/Public.h"

bool mcdProvideImage(uint8_t** block, uint64_t bytes, uint32_t* memorySize)
{
    if (*block != nullptr || bytes == 0)
        return true;
    void* fresh = LFAllocateSize(nullptr, bytes, LF_ALLOC_ZEROFILL);
    if (fresh == nullptr)
        return false;
    *block = static_cast<uint8_t*>(fresh);
    *memorySize += static_cast<uint32_t>(bytes);
    return true;
}
