// KeepPageBlocksOnHeap - page-sized blocks come from the heap and stay
// there: no mmap per block and no trimming, so a benchmark that compares two
// roads does not charge one of them with the other's page faults.
#pragma once

#include <malloc.h>

inline void KeepPageBlocksOnHeap()
{
    constexpr int kHeapBlockLimit = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
    mallopt(M_TRIM_THRESHOLD, kHeapBlockLimit);
}
