// McdPreparation - the exported steps that bring a page to the crop's
// marked 100-dpi image: grey conversion, scaling, the test area, the
// backing mark and the mark's smoothing.
//
// Images are one or three bytes a pixel, rows packed without gaps. Nothing
// here throws.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// ---- Page preparation ---------------------------------------------------

// Writes xsize x ysize grey bytes, each the brightest of the RGB pixel's
// three bytes. Returns 0.
LF_API int32_t MCDRGBToGray(const uint8_t* src, int32_t xsize, int32_t ysize, uint8_t* gray);

// Brings a grey page to 100 dpi: the ratio is resolution / 100 above 100
// dpi, else 1.0 (a plain copy); the output is ceil(side / ratio) each way,
// each pixel the mean of a 2 x 2 block read at 16.16 fixed-point steps.
// Allocates *scaleImage when it is NULL (adding its size to *memorySize);
// an existing block is written unchanged in size. Returns 0, or -2 with
// nothing written and *scaleImage NULL when the allocation fails.
LF_API int32_t MCDScaleImage(const uint8_t* gray, int32_t xsize, int32_t ysize,
                             uint16_t resolutionX, uint16_t resolutionY, uint8_t** scaleImage,
                             int32_t* scaleWidth, int32_t* scaleHeight, double* ratioX,
                             double* ratioY, uint32_t* memorySize);

// Cuts the margins off the W x H 100-dpi image. Margins come in
// millimetres already divided by the scale ratio, so that mm / 25.4 x dpi
// gives 100-dpi pixels; the ratios are not read. Writes the rounded
// margins as whole-number offsets (left, top, right, bottom) and the test
// area, allocating *testArea when it is NULL (adding its size to
// *memorySize). Returns 0; 0 with nothing allocated for an area of width or
// height 0; -1 with nothing written for margins that do not fit or are
// below 0; -2 with nothing written when the allocation fails.
LF_API int32_t MCDReduceTestArea(const uint8_t* scaleImage, int32_t W, int32_t H,
                                 uint8_t** testArea, int32_t* testWidth, int32_t* testHeight,
                                 double topMargin, double bottomMargin, double leftMargin,
                                 double rightMargin, int32_t resolutionX, int32_t resolutionY,
                                 double ratioX, double ratioY, double* offLeft, double* offTop,
                                 double* offRight, double* offBottom, uint32_t* memorySize);

// ---- The backing mark ---------------------------------------------------

// Measures the backing level along four scans of the W x H test area and
// marks the (W + 2) x (H + 2) mark image (zero-filled by the caller, a
// one-pixel frame of 0 around the area): 255 document, 0 backing. Returns
// 0, or 1 when no backing was found (the mark stays 0). debugLevel is not
// read.
LF_API int32_t MCDMarkBackground(const uint8_t* testArea, int32_t W, int32_t H, uint8_t* mark,
                                 uint32_t debugLevel);

// ---- Mark smoothing -----------------------------------------------------
// Both read a W x H image of 0 and 255 and write another; pixels in the
// two outermost rows and columns (the ring) are inner pixels' neighbours
// only. Images narrower or lower than 5 are copied. Both return 0.

// An inner 255 pixel spreads to its left and upper neighbours only.
LF_API int32_t MCDDilation(const uint8_t* in, int32_t W, int32_t H, uint8_t* out);
// Removes the right end of every inner horizontal run of 255.
LF_API int32_t MCDErosion(const uint8_t* in, int32_t W, int32_t H, uint8_t* out);

}  // extern "C"
