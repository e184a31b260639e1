// ZTcontour - object extraction: the 8-connected objects of a 1-bit image
// and the holes inside them, found in one pass over the rows.
//
//   ZTCreateObject, ZTFreeObject, process     the scan (ZTcontour.cpp)
//   AddChain, BreakChain, ZTSaveChain         the chain ends (ZTcontourChain.cpp)
//   iaContourTable                            actions per neighbourhood (ZTtable.cpp)
//   ZTGetSmallObject, ZTReleaseSmallObject    small objects and their holes
//                                             (ZTsmallObject.cpp)
//
// Method: no label image. While the rows are scanned, every boundary piece
// that is still open has two ends in a circular list; iaContourTable turns
// the 3 x 3 neighbourhood of each object pixel into at most six operations
// on that list (open a pair of ends, record a boundary point in an end,
// join two ends). When the two ends of one boundary meet it is closed and
// saved as an object record (outer boundary) or a hole record (inner
// boundary). Each 8-connected set of at least two object pixels gives one
// object; each 4-connected background set enclosed by object pixels (one
// that does not touch the image border) gives one hole. A lone object
// pixel gives nothing.
//
// Images: rows of whole bytes, most significant bit first, a 1 bit an
// object pixel; every bit of a row is scanned, so padding bits must be 0.
// Coordinates are pixel column and row. Blocks come from AllocateMemory.
#pragma once

#include "frame/ZTresources.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One closed boundary. A hole's points are the object pixels around it,
// so its box encloses the hole.
struct ZTObject {
    int32_t lUnused1;
    int32_t lUnused2;
    int32_t lMinX;
    int32_t lMinY;
    int32_t lMaxX;
    int32_t lMaxY;
    int32_t lKind;  // ZT_OBJECT_OUTER or ZT_OBJECT_HOLE
    int32_t lWidth;
    int32_t lHeight;
    int32_t lPointCount;
    int32_t* plX;  // owned
    int32_t* plY;  // owned
};
static_assert(offsetof(ZTObject, plX) == 40 && sizeof(ZTObject) == 56, "ZTObject layout");

// A boundary as ZTGetSmallObject hands it out.
struct ZTOutline {
    int32_t* plPoints;  // (x, y) pairs
    int32_t lPointCount;
    int32_t lMinX;
    int32_t lMaxX;
    int32_t lMinY;
    int32_t lMaxY;
    int32_t alUnused[4];
};
static_assert(sizeof(ZTOutline) == 48, "ZTOutline layout");

enum { ZT_SMALL_OBJECT_HOLE_SLOTS = 20 };

struct ZTSmallObject {
    ZTOutline* pOutline;
    int32_t lHolesFound;   // every selected hole inside the box
    int32_t lHolesStored;  // at most ZT_SMALL_OBJECT_HOLE_SLOTS, in selection order
    // apHoles[0] also owns the block of all this object's hole outlines.
    ZTOutline* apHoles[ZT_SMALL_OBJECT_HOLE_SLOTS];
};
static_assert(sizeof(ZTSmallObject) == 176, "ZTSmallObject layout");

enum {
    ZT_OBJECT_HOLE = 0,
    ZT_OBJECT_OUTER = 1,
    ZT_CHAIN_APPEND = 0,   // an end that adds its points at the back
    ZT_CHAIN_PREPEND = 1,  // an end that adds its points at the front
    ZT_CONTOUR_TABLE_SIZE = 4096,
    ZT_CONTOUR_ACTIONS_PER_CODE = 8,
    ZT_CONTOUR_END_OF_ACTIONS = 7
};

// One end of an open boundary piece. The partner link runs from a
// prepending end to the appending end after it, and from an appending end
// to the piece joined after it; the chain of a piece starts with a
// prepending end and alternates.
struct ZTChainEnd {
    int32_t lChainId;
    int32_t lDirection;  // ZT_CHAIN_PREPEND or ZT_CHAIN_APPEND
    ZTChainEnd* pPartner;
    ZTChainEnd* pNext;  // the circular list of open ends
    ZTChainEnd* pPrev;
    int32_t* plStart;  // point buffer of (x, y) pairs: used from plWrite to plEnd
    int32_t* plEnd;    // when prepending, from plStart to plWrite when appending
    int32_t* plWrite;
    ZTChainEnd* pLiveNext;  // every end the scan holds, for its release on failure
    ZTChainEnd* pLivePrev;
};

// The records of one kind.
struct ZTRecordList {
    int32_t lCount;
    int32_t lCapacity;
    int32_t lLargest;  // index of the record with the largest box
    int64_t llLargestArea;
    ZTObject* pRecords;
};

struct ZTExtractState {
    int32_t lChainId;  // counter, grows by 2 for each pair of ends
    int32_t lOpenEnds;
    ZTChainEnd* pCursor;
    ZTRecordList objects;
    ZTRecordList holes;
    ZTChainEnd* pLive;
};

extern "C" {

// Entries 8c to 8c + 7 are the actions of neighbourhood code c, ended by 7:
// c = NW 256 + N 128 + NE 64 + W 32 + 16 (the pixel) + E 8 + SW 4 + S 2 + SE.
LF_API extern const std::array<int32_t, ZT_CONTOUR_TABLE_SIZE> iaContourTable;

// Finds the objects and holes of the image. Outputs are written only
// through non-NULL pointers (an array nobody takes is released); the arrays
// belong to the caller, who releases them with ZTFreeObject. A height or
// bytes per line below 1 gives what an image without objects gives.
// ZT_NO_MEMORY when a block cannot be had, before or during the scan:
// nothing is written and nothing made by the call is left. ZT_BAD_ARGUMENT
// for a NULL image or a row too wide for int32_t coordinates.
int ZTCreateObject(const uint8_t* pImage, int nBytesPerLine, int nHeight, ZTObject** ppObjects,
                   int32_t* plObjectCount, int32_t* plLargestObject, ZTObject** ppHoles,
                   int32_t* plHoleCount, int32_t* plLargestHole);
// Releases each record's point arrays (clearing the pointers), then the
// array.
int ZTFreeObject(ZTObject* pRecords, int nCount);

// Scans row nRow of the image: pRing holds three rows of nRingStride bytes
// (bytes per line + 2, a zero byte before and after each row's data), rows
// nRow - 1, nRow and nRow + 1 at ring rows nRow mod 3, (nRow + 1) mod 3 and
// (nRow + 2) mod 3. ZT_EMPTY_INPUT when bytes per line is not positive,
// ZT_NO_MEMORY when a chain operation cannot allocate.
LF_API int process(ZTExtractState* pState, const uint8_t* pRing, int nRow, int nRingStride);
// Saves the closed chain from pFirst as a record of nKind and releases its
// ends. ZT_NO_MEMORY leaves the chain as it was.
LF_API int ZTSaveChain(ZTExtractState* pState, ZTChainEnd* pFirst, int nKind);

// Objects with maxX - minX <= max width and maxY - minY <= max height, in
// array order, each with the selected holes (same test against the hole
// limits) whose box lies inside its box, borders included. None selected:
// *ppOut NULL and count 0. ZT_BAD_ARGUMENT for an object count <= 0;
// ZT_NO_MEMORY leaves *ppOut NULL and nothing allocated.
int ZTGetSmallObject(ZTSmallObject** ppOut, int32_t* plCount, const ZTObject* pObjects,
                     int nObjectCount, int nMaxWidth, int nMaxHeight, const ZTObject* pHoles,
                     int nHoleCount, int nMaxHoleWidth, int nMaxHoleHeight);
// Releases everything ZTGetSmallObject made and sets *ppArray to NULL.
int ZTReleaseSmallObject(ZTSmallObject** ppArray, int nCount);

}  // extern "C"

// Opens a pair of ends with directions (a, b) before the cursor; the cursor
// becomes the second. False when an end cannot be allocated.
bool AddChain(ZTExtractState* pState, int nDirectionA, int nDirectionB);
// Records (x, y) in the end: at the front of a prepending one, at the back
// of an appending one. False when its buffer cannot grow.
bool BreakChain(ZTChainEnd* pEnd, int32_t x, int32_t y);
// Links pEnd into the open-ends list just before pAt.
void ZTLinkEndBefore(ZTChainEnd* pEnd, ZTChainEnd* pAt);
// Unlinks from the scan's ends and frees the end and its buffer.
void ZTReleaseChainEnd(ZTExtractState* pState, ZTChainEnd* pEnd);
