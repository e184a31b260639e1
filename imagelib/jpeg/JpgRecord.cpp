// Lifecycle of the codec record and its restart segments.
//
// A record owns its tables, its segments and (encoder) its stream; reset
// releases them all and brings the frame back to "nothing read": selectors
// 255, MCU 8 x 8. Segment data blocks always carry kJpgSegmentSpare zeroed
// bytes behind their data so readers never leave the block.
#include "jpeg/JpgCodec.h"

#include <cstring>
#include <limits>

// The 16 entries behind the 64 real ones all map to 63, so a zigzag index that runs up to 15 past
// the last coefficient still lands on the last natural position instead of leaving the table.
const uint8_t kJpgZigZagToNatural[64 + 16] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

// AllocateMemory takes a 32-bit size, so a larger request returns nullptr here rather than being
// truncated into a smaller block.
void* jpgAllocateRetry(void* pBlock, size_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return AllocateMemory(pBlock, static_cast<uint32_t>(size), 0);
}

namespace {

// Serves both a fresh allocation and a reset, so every field not set below starts as zero.
void ClearFrame(JPGJfifInfo* pInfo)
{
    std::memset(pInfo, 0, sizeof(*pInfo));
    std::memset(pInfo->Tq, 255, sizeof(pInfo->Tq));
    std::memset(pInfo->Td, 255, sizeof(pInfo->Td));
    std::memset(pInfo->Ta, 255, sizeof(pInfo->Ta));
    pInfo->mcuWidth = 8;
    pInfo->mcuHeight = 8;
}

}  // namespace

JPGJfifInfo* jpgNewRecord()
{
    auto* pInfo = static_cast<JPGJfifInfo*>(jpgAllocateRetry(nullptr, sizeof(JPGJfifInfo)));
    if (pInfo != nullptr)
        ClearFrame(pInfo);
    return pInfo;
}

void jpgFreeECS(JPGECS* pFirst)
{
    // The next link is read before the node is freed, because the node cannot be read afterwards;
    // a null list does nothing.
    while (pFirst != nullptr) {
        JPGECS* pNext = pFirst->next;
        FreeMemory(pFirst->data);
        FreeMemory(pFirst);
        pFirst = pNext;
    }
}

void jpgResetJpeg(JPGJfifInfo* pInfo)
{
    if (pInfo == nullptr)
        return;
    // Everything is freed before ClearFrame, because clearing first would lose the pointers;
    // afterwards the record reads as newly made by jpgNewRecord.
    FreeMemory(pInfo->stream);
    jpgFreeECS(pInfo->segments);
    for (int i = 0; i < kJpgMaxTables; ++i) {
        FreeMemory(pInfo->quant[i]);
        FreeMemory(pInfo->dc[i]);
        FreeMemory(pInfo->ac[i]);
    }
    FreeMemory(pInfo->segmentIndex);
    FreeMemory(pInfo->rowBuffer);
    ClearFrame(pInfo);
}

void jpgFreeRecord(JPGJfifInfo* pInfo)
{
    if (pInfo == nullptr)
        return;
    jpgResetJpeg(pInfo);
    FreeMemory(pInfo);
}

// Reserves room behind the current length; the bytes already held stay as they are.
bool jpgReserveECSData(JPGECS* pSegment, int32_t more)
{
    return jpgReserveECSBytes(pSegment, pSegment->length, more);
}

namespace {

// Makes the block hold at least need bytes; the bytes kept are unchanged.
bool GrowECS(JPGECS* pSegment, int64_t need)
{
    if (need > std::numeric_limits<int32_t>::max())
        return false;
    if (need <= pSegment->capacity)
        return true;
    // Grow geometrically so appending piece by piece stays linear.
    int64_t capacity = static_cast<int64_t>(pSegment->capacity) * 2;
    // For example, with capacity 100 and need 250, doubling gives only 200, so 250 is taken; with
    // capacity 1000 and need 1010, it grows to 2000. The clamp below only caps the doubled value,
    // since need itself was already checked against the int32 maximum.
    if (capacity < need)
        capacity = need;
    if (capacity > std::numeric_limits<int32_t>::max())
        capacity = std::numeric_limits<int32_t>::max();
    auto* pData =
        static_cast<uint8_t*>(jpgAllocateRetry(pSegment->data, static_cast<size_t>(capacity)));
    if (pData == nullptr)
        return false;
    pSegment->data = pData;
    pSegment->capacity = static_cast<int32_t>(capacity);
    return true;
}

}  // namespace

bool jpgReserveECSBytes(JPGECS* pSegment, int32_t used, int32_t more)
{
    // The sum is taken in 64 bits, so the negative checks and GrowECS's limit see the true value.
    // For example, used 10 and more 5 give need 15 + spare, and the memset then clears 5 + spare
    // bytes from offset 10.
    const int64_t need = static_cast<int64_t>(used) + more + kJpgSegmentSpare;
    if (used < 0 || more < 0 || !GrowECS(pSegment, need))
        return false;
    // The bytes about to be written and the spare behind them start as zeros.
    std::memset(pSegment->data + used, 0, static_cast<size_t>(need - used));
    return true;
}

bool jpgAppendECSBytes(JPGECS* pSegment, const uint8_t* p, size_t n)
{
    if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
        !GrowECS(pSegment, static_cast<int64_t>(pSegment->length) + static_cast<int64_t>(n) +
                               kJpgSegmentSpare))
        return false;
    if (n > 0)
        std::memcpy(pSegment->data + pSegment->length, p, n);
    // GrowECS refused any total above the int32 maximum, so the new length fits.
    pSegment->length += static_cast<int32_t>(n);
    // A grown block's new bytes are not initialised, and the copied data covered the old spare, so
    // the spare behind the new end is zeroed again.
    std::memset(pSegment->data + pSegment->length, 0, kJpgSegmentSpare);
    return true;
}

bool jpgPresizeECS(JPGECS* pSegment, int32_t bytes)
{
    // Only capacity grows; the length stays the same and the added bytes are not zeroed.
    return bytes >= 0 && GrowECS(pSegment, static_cast<int64_t>(bytes) + kJpgSegmentSpare);
}

JPGECS* jpgAppendECS(JPGJfifInfo* pInfo, int32_t capacity)
{
    auto* pSegment = static_cast<JPGECS*>(jpgAllocateRetry(nullptr, sizeof(JPGECS)));
    if (pSegment == nullptr)
        return nullptr;
    std::memset(pSegment, 0, sizeof(*pSegment));
    // A negative capacity counts as 0. If the reservation fails, the node is freed before linking,
    // so the record's list and count stay unchanged.
    if (!jpgReserveECSData(pSegment, capacity < 0 ? 0 : capacity)) {
        FreeMemory(pSegment);
        return nullptr;
    }
    jpgLinkECS(pInfo, pSegment);
    return pSegment;
}

void jpgLinkECS(JPGJfifInfo* pInfo, JPGECS* pSegment)
{
    // The cursor is the tail, so each link is constant time; the first link also sets the head.
    if (pInfo->cursor == nullptr)
        pInfo->segments = pSegment;
    else
        pInfo->cursor->next = pSegment;
    pInfo->cursor = pSegment;
    ++pInfo->segmentCount;
}

bool jpgReserveRowBuffer(JPGJfifInfo* pInfo, size_t size)
{
    // The buffer never shrinks. A size above 32 bits makes jpgAllocateRetry fail, so the cast
    // below cannot truncate.
    if (pInfo->rowBuffer != nullptr && pInfo->rowBufferSize >= size)
        return true;
    auto* pBuffer = static_cast<uint8_t*>(jpgAllocateRetry(pInfo->rowBuffer, size));
    if (pBuffer == nullptr)
        return false;
    pInfo->rowBuffer = pBuffer;
    pInfo->rowBufferSize = static_cast<uint32_t>(size);
    return true;
}
