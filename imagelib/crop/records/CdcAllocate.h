// CdcAllocate - the crop engine's one allocation entry.
//
// Every block of the engine comes from cdcAllocateRetry and goes back
// through FreeMemory. Sizes are 64-bit so that a product such as lines x
// line step never wraps: a size beyond the allocator's 32-bit reach is
// refused like an exhausted heap.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// AllocateMemory(block, size, 0): no zero fill, one attempt. Null when the
// heap is exhausted or size exceeds 32 bits; a block passed in stays valid
// and the caller's on failure.
void* cdcAllocateRetry(void* block, uint64_t size);

// A block of cdcAllocateRetry owned by one scope: freed when it ends.
template <typename T>
class CdcScopedBlock {
public:
    explicit CdcScopedBlock(uint64_t count)
        : block_(static_cast<T*>(cdcAllocateRetry(nullptr, count * sizeof(T))))
    {}
    ~CdcScopedBlock() { FreeMemory(block_); }
    CdcScopedBlock(const CdcScopedBlock&) = delete;
    CdcScopedBlock& operator=(const CdcScopedBlock&) = delete;

    T* get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    T* block_;
};

// Frees an owned field's block and empties the field.
template <typename T>
void cdcReleaseBlock(T*& owned)
{
    FreeMemory(owned);
    owned = nullptr;
}
