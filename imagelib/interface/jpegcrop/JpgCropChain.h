// The JPEG crop pipeline's collecting half (source unit JPGLFJpegCrop):
// each side's chunk chain (see JpgCropChain.cpp) and the appending of
// strips (see JpgCropAppend.cpp).
#pragma once

#include <cstdint>

#include "jpeg/Jpeg.h"

// The two sides: [0] front, [1] rear; empty at load (JpgCropSides.cpp).
extern JPGCropSide jpgCrop[2];

// Side 0 is the front, any other the rear.
JPGCropSide* jpgCropSide(int32_t lIsRearSide);

// Frees every chunk of the side and clears its record.
void jpgLFReset(int32_t lIsRearSide);
// Frees a chain of chunks from pFirst on (data blocks and nodes).
void jpgFreeChunks(JPGCropNode* pFirst);

// A new zero-filled chunk with a data block of `size` bytes, linked into
// the side's chain just before `pBefore` (nullptr: at the end). nullptr,
// with nothing linked, when size <= 0 or memory is short.
JPGCropNode* jpgLFCreateImage(int32_t lIsRearSide, int32_t size, JPGCropNode* pBefore);

// Room for addSize more bytes behind nImageSize (growing by at least half
// the capacity, so appending strip after strip copies little); addSize 0
// trims the block to nImageSize. 1, or 0 for bad arguments, an
// inconsistent chunk or short memory (the old block then stays).
int32_t jpgLFDoJpegResize(JPGCropNode* pNode, int64_t addSize);

// Appends one strip (raw rows, or a JFIF stream when lIsJpeg) to the side.
// ERR_SUCCESS, or a failure with its status (the caller then resets the
// side); the status is written when pStatus is given.
LF_MSG jpgLFSetInput(int32_t lIsRearSide, int32_t lIsJpeg, const uint8_t* pSrc,
                     uint32_t ulSrcJFIFSize, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                     int32_t lWidthStep, int32_t lResolutionX, int32_t lResolutionY,
                     LF_STATUS* pStatus);
