// ZTcontourChain - the ends of open boundary pieces: opening a pair,
// recording points, and saving a closed boundary as a record.
//
// A prepending end keeps its points newest first at the back of its
// buffer, an appending end oldest first at the front; a full buffer grows
// by 25 points on the side it writes to.
#include "frame/ZTcontour.h"

#include <climits>
#include <cstring>

namespace {

// Keeps the ends of open boundary pieces and turns a closed boundary into a record. AddChain makes
// two ends at once, each with a three-point buffer. It links them into the circular open-ends list
// before the cursor, and into the live list that lets a failed scan free them. BreakChain adds
// points, growing a buffer when its writing side is full. ZTSaveChain walks a closed chain through
// pPartner, copies every end's points except its last into a new object or hole record, updates
// that list's largest box and releases the ends. ZTReleaseChainEnd leaves the circular list and
// the open-end count as they are.
constexpr int64_t kFirstPoints = 3;
constexpr int64_t kPointGrowth = 25;  // 200 bytes of (x, y) pairs
constexpr int32_t kRecordGrowth = 100;

// Two int32_t a point.
constexpr int64_t kPointInts = 2;

// Returns null for a count of zero or less, or for a size above INT_MAX, since AllocateMemory
// takes a 32-bit size; the size is formed in 64 bits before the test.
template <typename T>
T* NewBlock(int64_t nCount, uint16_t wFlags)
{
    const int64_t nBytes = nCount * static_cast<int64_t>(sizeof(T));
    if (nCount <= 0 || nBytes > INT_MAX)
        return nullptr;
    return static_cast<T*>(AllocateMemory(nullptr, static_cast<uint32_t>(nBytes), wFlags));
}

ZTChainEnd* NewEnd(ZTExtractState* pState, int nDirection)
{
    // The end is zero-filled, so its partner, list links and id start empty. The 3-point buffer is
    // not cleared, because only its used part is ever read.
    auto* pEnd = NewBlock<ZTChainEnd>(1, LF_ALLOC_ZEROFILL);
    if (pEnd == nullptr)
        return nullptr;
    int32_t* plBuffer = NewBlock<int32_t>(kFirstPoints * kPointInts, 0);
    if (plBuffer == nullptr) {
        FreeMemory(pEnd);
        return nullptr;
    }
    pEnd->lDirection = nDirection;
    pEnd->plStart = plBuffer;
    pEnd->plEnd = plBuffer + kFirstPoints * kPointInts;
    // A prepending end writes downward from plEnd and an appending one upward from plStart, so
    // both start with no used points.
    pEnd->plWrite = nDirection == ZT_CHAIN_PREPEND ? pEnd->plEnd : pEnd->plStart;
    // Pushed at the head of the live list; pLivePrev is already null from the zero fill.
    pEnd->pLiveNext = pState->pLive;
    if (pState->pLive != nullptr)
        pState->pLive->pLivePrev = pEnd;
    pState->pLive = pEnd;
    return pEnd;
}

// The points an end holds, in buffer order.
const int32_t* UsedBegin(const ZTChainEnd* pEnd)
{
    return pEnd->lDirection == ZT_CHAIN_PREPEND ? pEnd->plWrite : pEnd->plStart;
}

// Counts from the used side to the write pointer: a prepending end whose plWrite is 4 ints below
// plEnd holds 2 points.
int64_t UsedPoints(const ZTChainEnd* pEnd)
{
    const int32_t* plEnd = pEnd->lDirection == ZT_CHAIN_PREPEND ? pEnd->plEnd : pEnd->plWrite;
    return (plEnd - UsedBegin(pEnd)) / kPointInts;
}

// Moves the used points into a buffer kPointGrowth points larger, keeping
// the free room on the side the end writes to.
bool GrowBuffer(ZTChainEnd* pEnd)
{
    // The new capacity is the old one plus 25 points. A full 3-point end grows to 28: its 3 points
    // go to the top of the new buffer for a prepending end or to the bottom for an appending one,
    // leaving 25 free on the side written next.
    const int64_t nCapacity = (pEnd->plEnd - pEnd->plStart) / kPointInts + kPointGrowth;
    int32_t* plBuffer = NewBlock<int32_t>(nCapacity * kPointInts, 0);
    if (plBuffer == nullptr)
        return false;
    const int64_t nUsed = UsedPoints(pEnd);
    int32_t* plEnd = plBuffer + nCapacity * kPointInts;
    int32_t* plUsed = pEnd->lDirection == ZT_CHAIN_PREPEND ? plEnd - nUsed * kPointInts : plBuffer;
    std::memcpy(plUsed, UsedBegin(pEnd), static_cast<size_t>(nUsed * kPointInts) * sizeof(int32_t));
    FreeMemory(pEnd->plStart);
    pEnd->plStart = plBuffer;
    pEnd->plEnd = plEnd;
    pEnd->plWrite = pEnd->lDirection == ZT_CHAIN_PREPEND ? plUsed : plUsed + nUsed * kPointInts;
    return true;
}

// Makes room for one more record in the list.
bool RoomForRecord(ZTRecordList& list)
{
    // Records are added 100 slots at a time. The new block is zero-filled, so slots past lCount
    // start with null point arrays.
    if (list.lCount < list.lCapacity)
        return true;
    if (list.lCapacity > INT_MAX - kRecordGrowth)
        return false;
    const int32_t lCapacity = list.lCapacity + kRecordGrowth;
    auto* pRecords = NewBlock<ZTObject>(lCapacity, LF_ALLOC_ZEROFILL);
    if (pRecords == nullptr)
        return false;
    // The copy moves ownership of each record's point arrays into the new block; the old block is
    // freed without touching them.
    if (list.pRecords != nullptr)
        std::memcpy(pRecords, list.pRecords, sizeof(ZTObject) * static_cast<size_t>(list.lCount));
    FreeMemory(list.pRecords);
    list.pRecords = pRecords;
    list.lCapacity = lCapacity;
    return true;
}

// Points of the chain from pFirst: every end's points but its last, which
// the next piece repeats.
int64_t ChainPoints(const ZTChainEnd* pFirst)
{
    // The UsedPoints test keeps an empty end from counting -1: ends holding 4, 1 and 0 points give
    // 3 + 0 + 0 = 3.
    int64_t nPoints = 0;
    for (const ZTChainEnd* p = pFirst; p != nullptr; p = p->pPartner)
        if (UsedPoints(p) > 0)
            nPoints += UsedPoints(p) - 1;
    return nPoints;
}

void StorePoints(const ZTChainEnd* pFirst, ZTObject& record)
{
    int64_t i = 0;
    for (const ZTChainEnd* p = pFirst; p != nullptr; p = p->pPartner) {
        const int32_t* plPoint = UsedBegin(p);
        // Copies in partner order and buffer order and leaves out each end's final point, so i
        // ends equal to ChainPoints.
        for (int64_t n = UsedPoints(p) - 1; n > 0; --n, plPoint += kPointInts, ++i) {
            record.plX[i] = plPoint[0];
            record.plY[i] = plPoint[1];
        }
    }
    // With no points the box keeps the cleared record's zeros, which ZTSaveChain turns into width
    // and height 1.
    if (i == 0)
        return;
    record.lMinX = record.lMaxX = record.plX[0];
    record.lMinY = record.lMaxY = record.plY[0];
    for (int64_t k = 1; k < i; ++k) {
        record.lMinX = record.plX[k] < record.lMinX ? record.plX[k] : record.lMinX;
        record.lMaxX = record.plX[k] > record.lMaxX ? record.plX[k] : record.lMaxX;
        record.lMinY = record.plY[k] < record.lMinY ? record.plY[k] : record.lMinY;
        record.lMaxY = record.plY[k] > record.lMaxY ? record.plY[k] : record.lMaxY;
    }
}

}  // namespace

// pAt must already be in a list, since its pPrev is dereferenced.
void ZTLinkEndBefore(ZTChainEnd* pEnd, ZTChainEnd* pAt)
{
    pEnd->pNext = pAt;
    pEnd->pPrev = pAt->pPrev;
    pAt->pPrev->pNext = pEnd;
    pAt->pPrev = pEnd;
}

bool AddChain(ZTExtractState* pState, int nDirectionA, int nDirectionB)
{
    // The second end is requested only when the first exists. If it fails, the first is released
    // again, so a failed call leaves no end and leaves the id counter and cursor unchanged.
    ZTChainEnd* pE1 = NewEnd(pState, nDirectionA);
    ZTChainEnd* pE2 = pE1 != nullptr ? NewEnd(pState, nDirectionB) : nullptr;
    if (pE2 == nullptr) {
        if (pE1 != nullptr)
            ZTReleaseChainEnd(pState, pE1);
        return false;
    }
    // Ids only need to tell the open pieces apart, so the counter may wrap.
    pState->lChainId = static_cast<int32_t>(static_cast<uint32_t>(pState->lChainId) + 2u);
    pE1->lChainId = pE2->lChainId = pState->lChainId;
    pState->lOpenEnds += 2;
    // With no cursor the list is empty, and the pair forms a two-element ring on its own.
    if (pState->pCursor == nullptr) {
        pE1->pNext = pE1->pPrev = pE2;
        pE2->pNext = pE2->pPrev = pE1;
    } else {
        // The order becomes pE2, pE1, old cursor, and the cursor then moves to pE2.
        ZTLinkEndBefore(pE1, pState->pCursor);
        ZTLinkEndBefore(pE2, pE1);
    }
    // The partner link runs from the first end to the second when the first prepends, and from the
    // second to the first otherwise.
    if (nDirectionA == ZT_CHAIN_PREPEND)
        pE1->pPartner = pE2;
    else
        pE2->pPartner = pE1;
    pState->pCursor = pE2;
    return true;
}

bool BreakChain(ZTChainEnd* pEnd, int32_t x, int32_t y)
{
    if (pEnd->lDirection == ZT_CHAIN_PREPEND) {
        // A full buffer is grown before the pointer moves; on failure no point is written.
        if (pEnd->plWrite == pEnd->plStart && !GrowBuffer(pEnd))
            return false;
        pEnd->plWrite -= kPointInts;
        pEnd->plWrite[0] = x;
        pEnd->plWrite[1] = y;
    } else {
        if (pEnd->plWrite == pEnd->plEnd && !GrowBuffer(pEnd))
            return false;
        pEnd->plWrite[0] = x;
        pEnd->plWrite[1] = y;
        pEnd->plWrite += kPointInts;
    }
    return true;
}

void ZTReleaseChainEnd(ZTExtractState* pState, ZTChainEnd* pEnd)
{
    // Only the live list is repaired; pNext, pPrev and lOpenEnds are left as they are.
    if (pEnd->pLivePrev != nullptr)
        pEnd->pLivePrev->pLiveNext = pEnd->pLiveNext;
    else
        pState->pLive = pEnd->pLiveNext;
    if (pEnd->pLiveNext != nullptr)
        pEnd->pLiveNext->pLivePrev = pEnd->pLivePrev;
    FreeMemory(pEnd->plStart);
    FreeMemory(pEnd);
}

extern "C" {

int ZTSaveChain(ZTExtractState* pState, ZTChainEnd* pFirst, int nKind)
{
    if (pState == nullptr || pFirst == nullptr ||
        (nKind != ZT_OBJECT_OUTER && nKind != ZT_OBJECT_HOLE))
        return ZT_BAD_ARGUMENT;
    ZTRecordList& list = nKind == ZT_OBJECT_OUTER ? pState->objects : pState->holes;
    // Room is made first. A later failure leaves the list's count and records as they were, though
    // its capacity may have grown.
    if (!RoomForRecord(list))
        return ZT_NO_MEMORY;
    const int64_t nPoints = ChainPoints(pFirst);
    if (nPoints > INT_MAX)
        return ZT_NO_MEMORY;
    // A chain without points still gets one-element arrays, because NewBlock refuses a count of 0.
    const int64_t nBlock = nPoints > 0 ? nPoints : 1;
    int32_t* plX = NewBlock<int32_t>(nBlock, 0);
    int32_t* plY = plX != nullptr ? NewBlock<int32_t>(nBlock, 0) : nullptr;
    if (plY == nullptr) {
        FreeMemory(plX);
        return ZT_NO_MEMORY;
    }

    ZTObject& record = list.pRecords[list.lCount];
    // Any arrays left in the slot are released and the record is cleared before it is filled.
    FreeMemory(record.plX);
    FreeMemory(record.plY);
    record = ZTObject{};
    record.plX = plX;
    record.plY = plY;
    record.lPointCount = static_cast<int32_t>(nPoints);
    StorePoints(pFirst, record);
    // The box sizes are inclusive: points with x from 3 to 7 give width 5.
    record.lWidth = record.lMaxX + 1 - record.lMinX;
    record.lHeight = record.lMaxY + 1 - record.lMinY;
    record.lKind = nKind;
    const int64_t llArea = int64_t{record.lWidth} * record.lHeight;
    // The comparison is strict, so the first of several equal boxes stays the largest.
    if (llArea > list.llLargestArea) {
        list.llLargestArea = llArea;
        list.lLargest = list.lCount;
    }
    ++list.lCount;

    // Each partner is read before its end is freed.
    for (ZTChainEnd* p = pFirst; p != nullptr;) {
        ZTChainEnd* pPartner = p->pPartner;
        ZTReleaseChainEnd(pState, p);
        p = pPartner;
    }
    return ZT_OK;
}

}  // extern "C"
