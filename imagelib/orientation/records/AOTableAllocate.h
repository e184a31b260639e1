// AOTableAllocate - where the orientation engine takes its process-wide
// tables from: the C heap, whatever allocator a caller has installed for
// AllocateMemory. The tables are released with FreeMemoryInternal.
//
//   g_aoTableAllocate   AllocateMemoryInternal unless a test replaces it
//                       to count or fail the tables' allocations
#pragma once

#include <cstdint>

using AOTableAllocateFunc = void* (*)(void* pBlock, uint32_t ulSize, uint16_t wFlags);

extern AOTableAllocateFunc g_aoTableAllocate;
