// The JPEG crop's step through the crop engine (source unit JPGLFJpegCrop):
// a page's raw rows cropped and deskewed by the library's exported crop
// calls, continuous with the request rows of the next page, or whole.
#pragma once

#include <cstdint>

#include "jpeg/Jpeg.h"

// What a continuous call brings beyond its page: the next page's first
// rows (a JFIF stream of ulSrcRequestJFIFSize bytes for a JFIF page, else
// lSrcRequestLines raw rows).
struct JpgCropRequest {
    int32_t lIsContScan;
    void* pSrcRequest;
    uint32_t ulSrcRequestJFIFSize;
    int32_t lSrcRequestLines;
};

// A first page (InImage.CurPages below 2) clears both sides' counts of
// request rows taken.
void jpgCropClearRequestCounters();

// Crops the page's rows (InImage describes them; bits 8 or 24, rows
// InImage.BytesPerLine apart) into *ppTarget (allocated by the engine when
// it holds no block) and writes OutImage.ImageWidth and ImageHeight. In
// continuous mode the rows the side's engine took from the previous
// request strip are skipped and the rows it takes now are counted for the
// side's next page. ERR_LOWMEMORY when memory ran short anywhere on the
// way; other failures logged and returned.
JpgFrontResult jpgCropThroughEngine(const JpgCropRequest& request, bool jpegRequest, uint8_t* pRows,
                                    NIDATA* pNi, void** ppTarget);
