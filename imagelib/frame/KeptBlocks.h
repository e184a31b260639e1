// KeptBlocks - page-sized blocks of the C-heap path kept from one page to
// the next.
//
//   LFKeepBlock           takes a freed block into the store, or refuses it
//   LFTakeKeptBlock       a kept block that holds a size, out of the store
//   LFReleaseKeptBlocks   frees every kept block (TerminateLib, SetAllocFunctions,
//                         and an allocation the heap refuses)
//   LFKeptBlockBytes      bytes the store holds (tests, benchmarks)
//   LFAllowKeptBlocks     false empties the store and keeps nothing more
//                         (tests and benchmarks compare with the plain heap)
//
// A page call maps its work blocks, fills them and frees them; the next
// page maps the same sizes afresh and pays a fault for every 4 KiB page
// (or huge page) again. The store keeps a few such blocks, the most recently
// freed first, bounded in count and bytes, and hands one back to an
// allocation or a growth it fits closely (at most a quarter larger), so a
// run of similar pages faults on its first page only. Only the C-heap path uses
// it: installed hooks see every request. Safe from any thread.
#pragma once

#include <cstdint>

// Blocks below this stay with the heap, which reuses them by itself.
constexpr uint64_t kLFKeptBlockMinimum = uint64_t{128} << 10;
constexpr int kLFKeptBlockCount = 16;
constexpr uint64_t kLFKeptBlockBytes = uint64_t{256} << 20;

// True when block (from malloc, usable size usable) is kept: the caller
// must not free it. Keeping it may free older blocks to stay in bounds.
bool LFKeepBlock(void* block, uint64_t usable);
// A kept block of at least size usable bytes and at most a quarter more,
// out of the store; nullptr when none fits. *usable receives its size.
void* LFTakeKeptBlock(uint64_t size, uint64_t* usable);
void LFReleaseKeptBlocks();
uint64_t LFKeptBlockBytes();
void LFAllowKeptBlocks(bool allow);
