// ZTcontour - ZTCreateObject and its row scan. Three image rows live in a
// ring, each with a zero byte before and after its data, so that every
// pixel's 3 x 3 neighbourhood reads as background outside the image.
#include "frame/ZTcontour.h"

#include <climits>
#include <cstring>

namespace {

// Starting capacity of each record list: StartRecords allocates this many zero-filled ZTObject
// entries for objects and again for holes.
constexpr int32_t kFirstRecords = 300;
constexpr int kRingRows = 3;
constexpr int kRowPadding = 2;  // one zero byte on each side of a ring row
constexpr int64_t kBitsPerByte = 8;
// Stands for no earlier action in the current pixel's list, so Act treats the first action as
// having no predecessor.
constexpr int kNoAction = -1;

// Pixel x of a ring row; x may be -1 or one past the row (the padding).
int Pixel(const uint8_t* pRow, int64_t x)
{
    // Adding 8 bits skips the leading padding byte, and bits are read most significant first: x =
    // -1 gives bit 7, the low bit of the padding byte, and x = 8 * bytesPerLine falls in the
    // trailing padding byte.
    const int64_t nBit = x + kBitsPerByte;  // the leading padding byte
    return (pRow[nBit / kBitsPerByte] >> (7 - nBit % kBitsPerByte)) & 1;
}

int NeighbourhoodCode(const uint8_t* pUp, const uint8_t* pRow, const uint8_t* pDown, int64_t x)
{
    // Packs the 3 x 3 neighbourhood into 9 bits, from upper-left as bit 8 down to lower-right as
    // bit 0. The centre bit 4 is always set because only foreground pixels are coded, so codes run
    // from 16 to 511.
    return Pixel(pUp, x - 1) << 8 | Pixel(pUp, x) << 7 | Pixel(pUp, x + 1) << 6 |
           Pixel(pRow, x - 1) << 5 | 1 << 4 | Pixel(pRow, x + 1) << 3 | Pixel(pDown, x - 1) << 2 |
           Pixel(pDown, x) << 1 | Pixel(pDown, x + 1);
}

// The point of class nClass seen from the pixel (x, y).
bool Record(ZTChainEnd* pEnd, int nClass, int32_t x, int32_t y)
{
    // Classes 0 to 3 name the left, upper-left, upper and upper-right neighbours; any other class,
    // such as Join's 6, records the pixel itself. Callers turn a false result into ZT_NO_MEMORY.
    switch (nClass) {
    case 0:
        return BreakChain(pEnd, x - 1, y);
    case 1:
        return BreakChain(pEnd, x - 1, y - 1);
    case 2:
        return BreakChain(pEnd, x, y - 1);
    case 3:
        return BreakChain(pEnd, x + 1, y - 1);
    default:
        return BreakChain(pEnd, x, y);
    }
}

void Unlink(ZTChainEnd* pEnd)
{
    // Takes the end out of the ring of open ends but leaves its own pPrev and pNext unchanged, so
    // it has to be relinked before they are read.
    pEnd->pPrev->pNext = pEnd->pNext;
    pEnd->pNext->pPrev = pEnd->pPrev;
}

ZTChainEnd* LastOfChain(ZTChainEnd* pEnd)
{
    // Follows pPartner links to the end that has none.
    while (pEnd->pPartner != nullptr)
        pEnd = pEnd->pPartner;
    return pEnd;
}

// Action 6: the cursor end E meets its next end F.
int Join(ZTExtractState* pState, int32_t x, int32_t y)
{
    ZTChainEnd* pE = pState->pCursor;
    ZTChainEnd* pF = pE->pNext;
    ZTChainEnd* pAfter = pF->pNext;
    // If the end after F is E itself, E and F formed a ring of two. Otherwise both are cut out of
    // the ring, and the cursor moves to the end that followed F.
    if (pAfter == pE) {
        pState->pCursor = nullptr;  // they were the last open ends
    } else {
        pE->pPrev->pNext = pAfter;
        pAfter->pPrev = pE->pPrev;
        pState->pCursor = pAfter;
    }
    pState->lOpenEnds -= 2;
    if (!Record(pF, 6, x, y) || !Record(pE, 6, x, y))
        return ZT_NO_MEMORY;
    // Equal chain ids mean the two ends close one boundary. It is saved from F as an outer object
    // when F has a partner, and otherwise from E as a hole.
    if (pF->lChainId == pE->lChainId)
        return pF->pPartner != nullptr ? ZTSaveChain(pState, pF, ZT_OBJECT_OUTER)
                                       : ZTSaveChain(pState, pE, ZT_OBJECT_HOLE);
    // Different chains merge. If F has a partner, E is pointed at F and the end reached from F
    // takes E's id; otherwise F is pointed at E and the end reached from E takes F's id.
    if (pF->pPartner != nullptr) {
        pE->pPartner = pF;
        LastOfChain(pF)->lChainId = pE->lChainId;
    } else {
        pF->pPartner = pE;
        LastOfChain(pE)->lChainId = pF->lChainId;
    }
    return ZT_OK;
}

int Act(ZTExtractState* pState, int nAction, int nPrevious, int32_t x, int32_t y)
{
    switch (nAction) {
    case 0: {
        ZTChainEnd* pTarget = pState->pCursor;
        // Action 0 records the left neighbour. It goes on the cursor end, or on the end after it
        // when the previous action was also 0. After action 5 it goes on the end two places on,
        // which is first moved before the cursor and becomes the cursor.
        if (nPrevious == 0) {
            pTarget = pTarget->pNext;
        } else if (nPrevious == 5) {
            pTarget = pTarget->pNext->pNext;
            Unlink(pTarget);
            ZTLinkEndBefore(pTarget, pState->pCursor);
            pState->pCursor = pTarget;
        }
        return Record(pTarget, 0, x, y) ? ZT_OK : ZT_NO_MEMORY;
    }
    case 1:
    case 2:
    case 3:
        // Actions 1 to 3 step the cursor back one end and record on it the neighbour of the same
        // class.
        pState->pCursor = pState->pCursor->pPrev;
        return Record(pState->pCursor, nAction, x, y) ? ZT_OK : ZT_NO_MEMORY;
    case 4:
        // Action 4 opens a chain with the prepend mode first and append second; action 5 passes
        // them the other way round.
        return AddChain(pState, ZT_CHAIN_PREPEND, ZT_CHAIN_APPEND) ? ZT_OK : ZT_NO_MEMORY;
    case 5:
        if (nPrevious != 4)
            return AddChain(pState, ZT_CHAIN_APPEND, ZT_CHAIN_PREPEND) ? ZT_OK : ZT_NO_MEMORY;
        // Right after action 4, action 5 adds its chain with the cursor one end further on, then
        // steps the cursor back one end.
        pState->pCursor = pState->pCursor->pNext;
        if (!AddChain(pState, ZT_CHAIN_APPEND, ZT_CHAIN_PREPEND))
            return ZT_NO_MEMORY;
        pState->pCursor = pState->pCursor->pPrev;
        return ZT_OK;
    // Every other action number goes to Join.
    default:
        return Join(pState, x, y);
    }
}

// Coordinates, one past the last column included, are int32_t.
bool CoordinatesFit(int64_t nBytesPerLine)
{
    // The scan passes x up to 8 * nBytesPerLine - 1, and its right neighbour one further, as
    // int32_t. For example, 268435455 bytes give 2147483640, which is below INT_MAX.
    return nBytesPerLine * kBitsPerByte < INT_MAX;
}

int64_t RingBytes(int64_t nStride)
{
    // Three ring rows, with each row's two padding bytes already counted in nStride.
    return kRingRows * nStride;
}

void ReleaseState(ZTExtractState& state)
{
    // Open ends are released first, then both record arrays with their point arrays. The reset
    // leaves null pointers and zero counts.
    while (state.pLive != nullptr)
        ZTReleaseChainEnd(&state, state.pLive);
    ZTFreeObject(state.objects.pRecords, state.objects.lCount);
    ZTFreeObject(state.holes.pRecords, state.holes.lCount);
    state = ZTExtractState{};
}

bool StartRecords(ZTRecordList& list)
{
    list = ZTRecordList{};
    list.lCapacity = kFirstRecords;
    list.pRecords = static_cast<ZTObject*>(
        AllocateMemory(nullptr, sizeof(ZTObject) * kFirstRecords, LF_ALLOC_ZEROFILL));
    // On failure the list is zeroed apart from its capacity, so ZTFreeObject later sees a null
    // array.
    return list.pRecords != nullptr;
}

// Hands one kind's records to the caller, or releases them when nobody
// takes the array.
void WriteRecords(const ZTRecordList& list, ZTObject** ppRecords, int32_t* plCount,
                  int32_t* plLargest)
{
    // Without ppRecords the array and its point arrays are freed here, but the count and the
    // largest value are still written.
    if (ppRecords != nullptr)
        *ppRecords = list.pRecords;
    else
        ZTFreeObject(list.pRecords, list.lCount);
    if (plCount != nullptr)
        *plCount = list.lCount;
    if (plLargest != nullptr)
        *plLargest = list.lLargest;
}

// Scans the image rows through the ring.
int ScanImage(ZTExtractState& state, const uint8_t* pImage, int64_t nBytesPerLine, int nHeight,
              uint8_t* pRing)
{
    const int64_t nStride = nBytesPerLine + kRowPadding;
    // Image row n sits in ring slot (n + 1) % 3, after that slot's leading padding byte. Slot 0
    // keeps the zero fill and serves as the row above row 0.
    const auto ringRow = [&](int64_t nRow) { return pRing + (nRow % kRingRows) * nStride + 1; };
    std::memcpy(ringRow(1), pImage, static_cast<size_t>(nBytesPerLine));
    for (int y = 0; y < nHeight; ++y) {
        // Before row y is scanned, row y + 1 overwrites the slot that held row y - 2; for y = 1,
        // row 2 goes into slot 0. Past the last row the slot is zeroed, so the bottom row sees
        // background below it.
        if (y + 1 < nHeight)
            std::memcpy(ringRow(y + 2), pImage + (y + 1) * nBytesPerLine,
                        static_cast<size_t>(nBytesPerLine));
        else
            std::memset(ringRow(y + 2), 0, static_cast<size_t>(nBytesPerLine));
        // The padded stride fits int because ZTCreateObject limits the ring to INT_MAX bytes.
        const int nResult = process(&state, pRing, y, static_cast<int>(nStride));
        if (nResult != ZT_OK)
            return nResult;
    }
    return ZT_OK;
}

}  // namespace

extern "C" {

int process(ZTExtractState* pState, const uint8_t* pRing, int nRow, int nRingStride)
{
    // The data width comes from the padded stride. A stride of 2 or less is reported as empty
    // before any other argument is checked.
    const int64_t nBytesPerLine = int64_t{nRingStride} - kRowPadding;
    if (nBytesPerLine <= 0)
        return ZT_EMPTY_INPUT;
    if (pState == nullptr || pRing == nullptr || nRow < 0 || !CoordinatesFit(nBytesPerLine))
        return ZT_BAD_ARGUMENT;
    // For row y these are slots y % 3, (y + 1) % 3 and (y + 2) % 3, which is where ScanImage
    // places image rows y - 1, y and y + 1.
    const uint8_t* pUp = pRing + (nRow % kRingRows) * int64_t{nRingStride};
    const uint8_t* pRow = pRing + ((nRow + 1) % kRingRows) * int64_t{nRingStride};
    const uint8_t* pDown = pRing + ((nRow + 2) % kRingRows) * int64_t{nRingStride};
    // Counting starts at 1 because byte 0 is the padding. Byte nByte holds pixels 8 * (nByte - 1)
    // to 8 * nByte - 1.
    for (int64_t nByte = 1; nByte <= nBytesPerLine; ++nByte) {
        if (pRow[nByte] == 0)
            continue;  // eight background pixels
        for (int64_t x = (nByte - 1) * kBitsPerByte; x < nByte * kBitsPerByte; ++x) {
            if (Pixel(pRow, x) == 0)
                continue;
            const int32_t* pnAction = &iaContourTable[ZT_CONTOUR_ACTIONS_PER_CODE *
                                                      NeighbourhoodCode(pUp, pRow, pDown, x)];
            int nPrevious = kNoAction;
            // Runs the code's actions up to the end marker, telling each one which action came
            // before it. The first failing action ends the whole scan with its result.
            for (; *pnAction != ZT_CONTOUR_END_OF_ACTIONS; nPrevious = *pnAction++) {
                const int nResult =
                    Act(pState, *pnAction, nPrevious, static_cast<int32_t>(x), nRow);
                if (nResult != ZT_OK)
                    return nResult;
            }
        }
    }
    return ZT_OK;
}

int ZTCreateObject(const uint8_t* pImage, int nBytesPerLine, int nHeight, ZTObject** ppObjects,
                   int32_t* plObjectCount, int32_t* plLargestObject, ZTObject** ppHoles,
                   int32_t* plHoleCount, int32_t* plLargestHole)
{
    // A width or height of zero or below is not an error: the scan is skipped and two empty record
    // lists are returned.
    const bool bEmpty = nBytesPerLine < 1 || nHeight < 1;
    if (!bEmpty && (pImage == nullptr || !CoordinatesFit(nBytesPerLine)))
        return ZT_BAD_ARGUMENT;
    const int64_t nStride = int64_t{nBytesPerLine} + kRowPadding;
    // The ring size is later cast to uint32_t and its stride to int, so a ring above INT_MAX bytes
    // is refused as ZT_NO_MEMORY.
    if (!bEmpty && RingBytes(nStride) > INT_MAX)
        return ZT_NO_MEMORY;

    ZTExtractState state{};
    // ReleaseState frees whichever list was allocated before the failure.
    if (!StartRecords(state.objects) || !StartRecords(state.holes)) {
        ReleaseState(state);
        return ZT_NO_MEMORY;
    }
    if (!bEmpty) {
        auto* pRing = static_cast<uint8_t*>(
            AllocateMemory(nullptr, static_cast<uint32_t>(RingBytes(nStride)), LF_ALLOC_ZEROFILL));
        const int nResult = pRing == nullptr
                                ? ZT_NO_MEMORY
                                : ScanImage(state, pImage, nBytesPerLine, nHeight, pRing);
        // The ring is freed whether or not the scan succeeded.
        FreeMemory(pRing);
        if (nResult != ZT_OK) {
            // On failure all records and open ends are dropped, and the caller's outputs are left
            // untouched.
            ReleaseState(state);
            return nResult;
        }
        // Every boundary closes by the last row; nothing may stay open.
        while (state.pLive != nullptr)
            ZTReleaseChainEnd(&state, state.pLive);
    }
    // Ownership of each record array passes to the caller here, unless the matching pointer is
    // null.
    WriteRecords(state.objects, ppObjects, plObjectCount, plLargestObject);
    WriteRecords(state.holes, ppHoles, plHoleCount, plLargestHole);
    return ZT_OK;
}

int ZTFreeObject(ZTObject* pRecords, int nCount)
{
    if (pRecords == nullptr)
        return ZT_OK;
    // Each record's point arrays are freed and nulled. A count of 0 or below frees only the array
    // itself.
    for (int i = 0; i < nCount; ++i) {
        FreeMemory(pRecords[i].plX);
        FreeMemory(pRecords[i].plY);
        pRecords[i].plX = pRecords[i].plY = nullptr;
    }
    FreeMemory(pRecords);
    return ZT_OK;
}

}  // extern "C"
