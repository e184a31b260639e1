// ZTsmallObject - the small objects of an extraction with the holes that
// lie inside their boxes, as outlines the caller can keep.
#include "frame/ZTcontour.h"

#include <climits>

namespace {

// Sizes are max minus min in 64 bits, so a box from x 10 to 14 has width 4 and passes a limit of
// 4.
bool WithinLimits(const ZTObject& record, int nMaxWidth, int nMaxHeight)
{
    return int64_t{record.lMaxX} - record.lMinX <= nMaxWidth &&
           int64_t{record.lMaxY} - record.lMinY <= nMaxHeight;
}

// Inclusive on all four sides: a hole with the same box as the object counts as inside.
bool BoxInside(const ZTObject& inner, const ZTObject& outer)
{
    return inner.lMinX >= outer.lMinX && inner.lMaxX <= outer.lMaxX && inner.lMinY >= outer.lMinY &&
           inner.lMaxY <= outer.lMaxY;
}

// Indexes of the records within the limits, in array order; their number.
int32_t Select(const ZTObject* pRecords, int nCount, int nMaxWidth, int nMaxHeight,
               int32_t* plSelected)
{
    int32_t lSelected = 0;
    for (int i = 0; i < nCount; ++i)
        if (WithinLimits(pRecords[i], nMaxWidth, nMaxHeight))
            plSelected[lSelected++] = i;
    return lSelected;
}

void* NewZeroed(int64_t nBytes)
{
    // Output blocks come from untracked AllocateMemory, so they outlive the release of the
    // function's key; sizes of 0 or past INT_MAX give NULL.
    if (nBytes <= 0 || nBytes > INT_MAX)
        return nullptr;
    return AllocateMemory(nullptr, static_cast<uint32_t>(nBytes), LF_ALLOC_ZEROFILL);
}

// The record's box and a copy of its points as (x, y) pairs.
bool FillOutline(const ZTObject& record, ZTOutline& outline)
{
    outline.lMinX = record.lMinX;
    outline.lMaxX = record.lMaxX;
    outline.lMinY = record.lMinY;
    outline.lMaxY = record.lMaxY;
    // A record without points still succeeds, leaving the outline with the zero count and null
    // points of the zero fill.
    if (record.lPointCount <= 0 || record.plX == nullptr || record.plY == nullptr)
        return true;
    outline.plPoints =
        static_cast<int32_t*>(NewZeroed(int64_t{record.lPointCount} * 2 * sizeof(int32_t)));
    if (outline.plPoints == nullptr)
        return false;
    outline.lPointCount = record.lPointCount;
    for (int64_t i = 0; i < record.lPointCount; ++i) {
        outline.plPoints[2 * i] = record.plX[i];
        outline.plPoints[2 * i + 1] = record.plY[i];
    }
    return true;
}

// The outlines of the selected objects and the blocks for their holes.
bool BuildObjects(ZTSmallObject* pSmall, const ZTObject* pObjects, const int32_t* plObjects,
                  int32_t lObjects, const ZTObject* pHoles, const int32_t* plHoles, int32_t lHoles)
{
    for (int32_t i = 0; i < lObjects; ++i) {
        const ZTObject& object = pObjects[plObjects[i]];
        pSmall[i].pOutline = static_cast<ZTOutline*>(NewZeroed(sizeof(ZTOutline)));
        if (pSmall[i].pOutline == nullptr || !FillOutline(object, *pSmall[i].pOutline))
            return false;
        // lHolesFound counts every selected hole inside the box, even past the slot count; only
        // min(found, ZT_SMALL_OBJECT_HOLE_SLOTS) outlines are made, all in one block.
        for (int32_t h = 0; h < lHoles; ++h)
            if (BoxInside(pHoles[plHoles[h]], object))
                ++pSmall[i].lHolesFound;
        const int32_t lSlots = pSmall[i].lHolesFound < ZT_SMALL_OBJECT_HOLE_SLOTS
                                   ? pSmall[i].lHolesFound
                                   : ZT_SMALL_OBJECT_HOLE_SLOTS;
        if (lSlots == 0)
            continue;
        auto* pBlock = static_cast<ZTOutline*>(NewZeroed(int64_t{lSlots} * sizeof(ZTOutline)));
        if (pBlock == nullptr)
            return false;
        // All slots point into the one block, so apHoles[0] owns it and is what
        // ZTReleaseSmallObject frees.
        for (int32_t s = 0; s < lSlots; ++s)
            pSmall[i].apHoles[s] = pBlock + s;
    }
    return true;
}

// Each selected hole, in order, goes to the next free slot of every small
// object whose box holds it.
bool FillHoles(ZTSmallObject* pSmall, const ZTObject* pObjects, const int32_t* plObjects,
               int32_t lObjects, const ZTObject* pHoles, const int32_t* plHoles, int32_t lHoles)
{
    for (int32_t h = 0; h < lHoles; ++h) {
        const ZTObject& hole = pHoles[plHoles[h]];
        for (int32_t i = 0; i < lObjects; ++i) {
            ZTSmallObject& small = pSmall[i];
            // A hole inside several boxes is copied into each of them, points included; once an
            // object's slots are full, further holes are skipped for it.
            if (!BoxInside(hole, pObjects[plObjects[i]]) ||
                small.lHolesStored == ZT_SMALL_OBJECT_HOLE_SLOTS)
                continue;
            if (!FillOutline(hole, *small.apHoles[small.lHolesStored]))
                return false;
            ++small.lHolesStored;
        }
    }
    return true;
}

}  // namespace

extern "C" {

int ZTGetSmallObject(ZTSmallObject** ppOut, int32_t* plCount, const ZTObject* pObjects,
                     int nObjectCount, int nMaxWidth, int nMaxHeight, const ZTObject* pHoles,
                     int nHoleCount, int nMaxHoleWidth, int nMaxHoleHeight)
{
    if (nObjectCount <= 0 || ppOut == nullptr || plCount == nullptr || pObjects == nullptr)
        return ZT_BAD_ARGUMENT;
    const void* pSelf = reinterpret_cast<const void*>(&ZTGetSmallObject);
    const int nHoles = pHoles != nullptr && nHoleCount > 0 ? nHoleCount : 0;
    const auto indexes = [pSelf](int n) {
        // At least one entry is allocated, so a hole count of 0 still yields a non-null array and
        // NULL only means out of memory.
        const int64_t nBytes = int64_t{n > 0 ? n : 1} * sizeof(int32_t);
        return nBytes > INT_MAX
                   ? nullptr
                   : reinterpret_cast<int32_t*>(ZTAllocateMemoryWithFunctionInfo(
                         nullptr, static_cast<int>(nBytes), 0, pSelf, __LINE__, __FILE__));
    };
    int32_t* plObjects = indexes(nObjectCount);
    // The hole indexes are requested only after the object indexes succeeded; on this failure path
    // the outputs are left unchanged.
    int32_t* plHoles = plObjects != nullptr ? indexes(nHoles) : nullptr;
    if (plHoles == nullptr)
        return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, pSelf);

    *ppOut = nullptr;
    *plCount = 0;
    const int32_t lObjects = Select(pObjects, nObjectCount, nMaxWidth, nMaxHeight, plObjects);
    // With nothing selected the result is ZT_OK with *ppOut NULL and *plCount 0.
    if (lObjects == 0)
        return ZTReleaseResourcesWhenExitFunction(ZT_OK, pSelf);
    // pHoles can be NULL here only with nHoles 0, so Select reads nothing from it.
    const int32_t lHoles = Select(pHoles, nHoles, nMaxHoleWidth, nMaxHoleHeight, plHoles);

    auto* pSmall =
        static_cast<ZTSmallObject*>(NewZeroed(int64_t{lObjects} * sizeof(ZTSmallObject)));
    if (pSmall == nullptr ||
        !BuildObjects(pSmall, pObjects, plObjects, lObjects, pHoles, plHoles, lHoles) ||
        !FillHoles(pSmall, pObjects, plObjects, lObjects, pHoles, plHoles, lHoles)) {
        // The array is zero-filled, so entries not yet built still hold null pointers when the
        // partial result is released.
        ZTReleaseSmallObject(&pSmall, lObjects);
        return ZTReleaseResourcesWhenExitFunction(ZT_NO_MEMORY, pSelf);
    }
    *ppOut = pSmall;
    *plCount = lObjects;
    // The index arrays, tracked under pSelf, are freed on every return; the untracked outputs stay
    // with the caller.
    return ZTReleaseResourcesWhenExitFunction(ZT_OK, pSelf);
}

// nCount must be the count ZTGetSmallObject gave. Each entry frees its outline's points, the
// outline, each hole's points and the hole block through apHoles[0]; *ppArray is then set to NULL,
// so a second call returns at once.
int ZTReleaseSmallObject(ZTSmallObject** ppArray, int nCount)
{
    if (ppArray == nullptr || *ppArray == nullptr)
        return ZT_OK;
    for (int i = 0; i < nCount; ++i) {
        ZTSmallObject& small = (*ppArray)[i];
        if (small.pOutline != nullptr)
            FreeMemory(small.pOutline->plPoints);
        FreeMemory(small.pOutline);
        for (ZTOutline* pHole : small.apHoles)
            if (pHole != nullptr)
                FreeMemory(pHole->plPoints);
        FreeMemory(small.apHoles[0]);
    }
    FreeMemory(*ppArray);
    *ppArray = nullptr;
    return ZT_OK;
}

}  // extern "C"
