// Public - the library's allocator.
//
//   AllocateMemory / FreeMemory        the replaceable allocator (lumenforge.h)
//   SetAllocFunctions                  installs the four hooks (lumenforge.h)
//   AllocateMemoryInternal / FreeMemoryInternal   the C-heap path
//   LFAllocateSize                     AllocateMemory for a 64-bit size
//   pAllocFunction ... pGlobalSizeFunction        the hook pointers
//   MemoryUsableSize                   what a block holds, at least its asked size
//
// A block is used up to its usable size: asking again for no more than
// that keeps the block, so a module that hands its previous block back
// allocates once for a run of similar pages. A failed growth leaves the old
// block valid and the caller's: never overwrite the only pointer to it with
// the empty result. On the C-heap path, freed page-sized blocks wait in a
// small store for the next page's new and grown blocks (KeptBlocks.h).
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

LF_API extern LF_ALLOC_FUNC pAllocFunction;
LF_API extern LF_FREE_FUNC pFreeFunction;
LF_API extern LF_REALLOC_FUNC pReallocFunction;
LF_API extern LF_SIZE_FUNC pGlobalSizeFunction;

// The C-heap path, whatever hooks are installed. Same contract as
// AllocateMemory.
void* AllocateMemoryInternal(void* pBlock, uint32_t ulSize, uint16_t wFlags);
int32_t FreeMemoryInternal(void* pBlock);

}  // extern "C"

// Bytes usable in a block of the allocator in service (0 for NULL, and
// under a partial hook set, which allocates nothing).
uint64_t MemoryUsableSize(void* pBlock);

// AllocateMemory for a size computed in 64 bits: a size past the
// allocator's 32 bits fails as an allocation does (NULL, pBlock untouched).
void* LFAllocateSize(void* pBlock, uint64_t size, uint16_t wFlags);
