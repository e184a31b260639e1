// McdWorkImage - the working images of the multi-document crop: blocks of
// the library's allocator, zero-filled, whose sizes the crop adds up in its
// running byte count.
#pragma once

#include <cstdint>

// The caller's block when it gave one (written into unchanged in size),
// else a new block of bytes added to *memorySize; nothing is allocated for
// 0 bytes. False, with *block untouched, when the allocation fails.
bool mcdProvideImage(uint8_t** block, uint64_t bytes, uint32_t* memorySize);
