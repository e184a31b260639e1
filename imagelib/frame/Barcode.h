// Barcode - barcode search through an outside engine.
//
//   Barcode                  the page to SearchBarcode, its answer to records
//   BuildBarcodeBitmap       the page as a device-independent bitmap
//                            (BarcodeBitmap.cpp)
//   StoreBarcodeResults      the engine's block to the output block
//                            (BarcodeResults.cpp)
//
// The library holds no engine: with SearchBarcode NULL, Barcode finds
// nothing. The engine's block is outside input and is read within its
// usable size.
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The page's region through the hook into *ppResult (int32_t count, then
// BarcodeResult records; reused and grown when given). ERR_SUCCESS, or
// ERR_LOWMEMORY when a block could not be had (results stored before it
// stay, with their count). The caller has checked the page: depth 1, 8 or
// 24 and BytesPerLine holding the pixels. pStatus is not written.
LF_MSG Barcode(void* pSrc, void** ppResult, NIDATA* pNi, BarcodeRegion* pRegion,
               LF_STATUS* pStatus);

// A zero-filled allocator block holding the bitmap of the page; its size
// through pSize. NULL when it cannot be allocated or its size does not fit
// the hook's 32-bit size.
void* BuildBarcodeBitmap(const void* pSrc, const NIDATA_INIMAGE& in, int32_t* pSize);

// Converts the engine's block (NULL: no results) into *ppResult.
// ERR_SUCCESS or ERR_LOWMEMORY; the engine's block stays the caller's.
LF_MSG StoreBarcodeResults(void* pHookBlock, void** ppResult);
