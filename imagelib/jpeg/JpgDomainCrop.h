// The JPEG-domain document crop: a page, or a side's chunks, cut to the
// document without ever holding the decoded page (source unit JPGJpeg).
// Neither entry deskews or rotates, and neither takes the codec busy
// marks: the caller holds both around the call.
#pragma once

#include <cstdint>

#include "jpeg/JpgCodec.h"
#include "jpeg/JpgCropRecords.h"

// Crops one page (a JFIF stream of ulJpegSizeSrc bytes, or raw rows of
// lSrcBytesPerLine bytes) to its document box (lDoCrop; else the whole
// page) and writes it into *pDes (allocated when it holds no block; a
// caller's block must be large enough) as a JFIF stream with quality code
// lQuality (lDoOutputJpeg) or as raw rows. Reports the box's width and
// height, the JFIF size (JPEG output, bytes per line 0) or the bytes per
// row (raw output, size 0).
LF_MSG JPGKWJpegCrop(int32_t lNumThreads, int32_t lDoCrop, int32_t lDoInputJpeg,
                     const uint8_t* pSrc, uint32_t ulJpegSizeSrc, int32_t lBitsPerPixel,
                     int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                     int32_t lXResolution, int32_t lYResolution, int32_t lDoOutputJpeg,
                     int32_t lQuality, uint8_t** pDes, uint32_t* pulJpegSizeDes,
                     int32_t* plDesWidth, int32_t* plDesHeight, int32_t* plDesBytesPerLine,
                     LF_STATUS* pStatus);

// Hands out the next strip of the side's document box (found on the first
// call with lDoCrop, else the whole side): the box rows of one chunk, at
// most lMaxStripLines of them. Status SS_MORESTRIPS while rows remain, 0
// with the last strip; a call after the last gives a strip of 0 rows.
LF_MSG JPGKWJpegCropStrip(int32_t lNumThreads, int32_t lDoCrop, int32_t lDoInputJpeg,
                          JPGCropSide* pJPGCrop, int32_t lDoOutputJpeg, int32_t lMaxStripLines,
                          int32_t lQuality, uint8_t** pDes, uint32_t* pulJpegSizeDes,
                          int32_t* plDesStripHeight, int32_t* plDesWidth, int32_t* plDesHeight,
                          int32_t* plDesBytesPerLine, LF_STATUS* pStatus);
