// The chunk chains of the JPEG crop's two sides (source unit JPGLFJpegCrop).
//
//   jpgCropSide        the record of a side
//   jpgLFReset         free a side's chunks, clear its record
//   jpgFreeChunks      free a chain
//   jpgLFCreateImage   a new chunk linked into the chain
//   jpgLFDoJpegResize  room in a chunk for more bytes, or trimmed
#include "interface/jpegcrop/JpgCropChain.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kUnit = kJpgUnitCrop;

// Rejects 0 and anything past 32 bits, because AllocateMemory takes a uint32_t size; callers see
// nullptr exactly as they would for short memory.
void* AllocateBlock(uint64_t size, uint16_t flags)
{
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return AllocateMemory(nullptr, static_cast<uint32_t>(size), flags);
}

}  // namespace

JPGCropSide* jpgCropSide(int32_t lIsRearSide)
{
    // Any nonzero value picks the rear record, so -1 or 2 also select jpgCrop[1].
    return &jpgCrop[lIsRearSide != 0 ? 1 : 0];
}

void jpgLFReset(int32_t lIsRearSide)
{
    JPG_LOG(kJpgLogFront, kUnit, "In. lIsRearSide=%d\n", lIsRearSide);
    JPGCropSide* side = jpgCropSide(lIsRearSide);
    // Chunks are freed before the memset, which would otherwise drop pFirst and leak the chain;
    // afterwards every field of the record is zero.
    jpgFreeChunks(side->pFirst);
    std::memset(side, 0, sizeof(*side));
    JPG_LOG(kJpgLogFront, kUnit, "Out.\n");
}

void jpgFreeChunks(JPGCropNode* pFirst)
{
    while (pFirst != nullptr) {
        // pNext is read first because the node holding it is freed two lines later.
        JPGCropNode* next = pFirst->pNext;
        FreeMemory(pFirst->pMemory);
        FreeMemory(pFirst);
        pFirst = next;
    }
}

JPGCropNode* jpgLFCreateImage(int32_t lIsRearSide, int32_t size, JPGCropNode* pBefore)
{
    JPGCropNode* node = nullptr;
    // With size <= 0 neither allocation is tried, so block stays nullptr and the failure path
    // returns nullptr with nothing linked.
    if (size > 0)
        node = static_cast<JPGCropNode*>(AllocateBlock(sizeof(JPGCropNode), LF_ALLOC_ZEROFILL));
    uint8_t* block = node != nullptr ? static_cast<uint8_t*>(AllocateBlock(size, 0)) : nullptr;
    if (block == nullptr) {
        FreeMemory(node);
        JPG_LOG(kJpgLogError, kUnit, "Jpeg low memory. Size = %d.\n", size);
        return nullptr;
    }
    node->pMemory = block;
    node->nMemorySize = size;
    node->pNext = pBefore;
    JPGCropSide* side = jpgCropSide(lIsRearSide);
    // Walks the link pointers until the one holding pBefore, or the tail's null link when pBefore
    // is nullptr; overwriting that link puts the node just before pBefore, at the end, or as
    // pFirst of an empty chain.
    JPGCropNode** link = &side->pFirst;
    while (*link != nullptr && *link != pBefore)
        link = &(*link)->pNext;
    *link = node;
    return node;
}

int32_t jpgLFDoJpegResize(JPGCropNode* pNode, int64_t addSize)
{
    if (pNode == nullptr || addSize < 0) {
        JPG_LOG(kJpgLogError, kUnit, "Wrong parameters or input.\n");
        return 0;
    }
    if (pNode->nMemorySize < pNode->nImageSize || pNode->nImageSize < 0) {
        JPG_LOG(kJpgLogError, kUnit, "Wrong image size. nImageSize=%d, nMemorySize=%d\n",
                pNode->nImageSize, pNode->nMemorySize);
        return 0;
    }
    const int64_t used = pNode->nImageSize;
    int64_t capacity;
    // Trimming keeps an exact or empty block as it is; used 300 in a 1000-byte block gives
    // capacity 300.
    if (addSize == 0) {
        if (pNode->nMemorySize == used || used == 0)
            return 1;
        capacity = used;
    } else {
        if (pNode->nMemorySize - used >= addSize)
            return 1;
        // Grows to the larger of the exact need and 1.5 times the block: 900 used of 1000 plus 200
        // gives max(1100, 1500) = 1500; past the int32 maximum it falls back to the exact need.
        capacity = std::max<int64_t>(used + addSize, pNode->nMemorySize + pNode->nMemorySize / 2);
        if (capacity > std::numeric_limits<int32_t>::max())
            capacity = used + addSize;
    }
    // nMemorySize is int32, so a capacity past its maximum is never allocated.
    uint8_t* block = capacity <= std::numeric_limits<int32_t>::max()
                         ? static_cast<uint8_t*>(AllocateBlock(static_cast<uint64_t>(capacity), 0))
                         : nullptr;
    if (block == nullptr) {
        JPG_LOG(kJpgLogError, kUnit, "Memory allocated failed, using the original memory.\n");
        return 0;
    }
    // Only the used bytes are copied, and the old block is freed only after the new one exists, so
    // a failed allocation leaves the chunk unchanged.
    if (used > 0)
        std::memcpy(block, pNode->pMemory, static_cast<size_t>(used));
    FreeMemory(pNode->pMemory);
    pNode->pMemory = block;
    pNode->nMemorySize = static_cast<int32_t>(capacity);
    return 1;
}
