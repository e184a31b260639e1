// ZTfilters - neighbourhood operations of the utility module on 8-bit gray
// images of width x height bytes, rows packed without padding.
//
//   ZTErosionGray / ZTDilationGray          square-element morphology (ZTmorphology.cpp)
//   ZTMarkGrayLevelWithinAInterval          2 x 2 row, column and diagonal differences
//   ZTMarkGrayLevelLargerThanASpecifiedTHreshold
//   ZTSobelEdgeDetectionOnGrayImg           Sobel magnitude |Gx| + |Gy| > threshold
//   ZT3x3FilterOnGrayImg / ZT2x2FilterOnGrayImg   caller kernels in 16-bit arithmetic
//   ZTGrayImgThining                        Zhang-Suen thinning (ZTthinning.cpp)
//
// Each function writes a mark image of the same size: 255 (dilation: the
// caller's value) where its test holds; other pixels keep what they held.
// ppOutput points at the output pointer: when that is NULL the function
// allocates a zero-filled block under the caller's key (ZT_KEY_UNTRACKED:
// the caller frees it with FreeMemory); otherwise the caller's block must
// hold width x height bytes. Thinning takes no key: its block comes from
// AllocateMemory, filled with 255. Results are the ZT codes; a NULL
// pointer or a negative size is ZT_BAD_ARGUMENT, a block above INT_MAX
// bytes ZT_NO_MEMORY. Nothing is read or written outside the image.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// Interior pixels (element fits) look at the element's cells; border
// pixels at their 3 x 3 neighbours inside the image (a corner at its three
// neighbours, not itself); for size > 3 the bands in between are left
// alone. Images under 2 x 2 get no border marks. Erosion marks with 255
// where a counted pixel lies outside [low, high]; dilation marks with
// value where one lies inside. element: size x size int flags, row by row.
LF_API int ZTErosionGray(const uint8_t* pSource, uint8_t** ppOutput, int32_t lWidth,
                         int32_t lHeight, uint8_t low, uint8_t high, const int* pElement, int nSize,
                         const void* pKey);
int ZTDilationGray(const uint8_t* pSource, uint8_t** ppOutput, int32_t lWidth, int32_t lHeight,
                   uint8_t low, uint8_t high, uint8_t value, const int* pElement, int nSize,
                   const void* pKey);

// Mark the top-left pixel of every 2 x 2 block whose row, column or
// diagonal difference lies in [low, high] / is at least threshold; the
// last row and column are never written.
LF_API int ZTMarkGrayLevelWithinAInterval(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                                          uint8_t** ppOutput, int nLow, int nHigh,
                                          const void* pKey);
LF_API int ZTMarkGrayLevelLargerThanASpecifiedTHreshold(const uint8_t* pSource, int32_t lWidth,
                                                        int32_t lHeight, uint8_t** ppOutput,
                                                        int nThreshold, const void* pKey);

// Interior pixels only; images of 2 rows or fewer are left unmarked.
LF_API int ZTSobelEdgeDetectionOnGrayImg(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                                         uint8_t** ppOutput, int16_t threshold, const void* pKey);

// kernel[9] row by row, centre unused: Gx from the corners and W, E; Gy
// from the corners and N, S; each wraps at 16 bits. The window is centred
// on each interior pixel, which is marked when |Gx| + |Gy| > scale x
// threshold.
LF_API int ZT3x3FilterOnGrayImg(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                                uint8_t** ppOutput, const int16_t* pKernel, int16_t scale,
                                int16_t threshold, const void* pKey);
// r = k0 a + k1 b + k2 c + k3 d over each 2 x 2 block, wrapping at 16
// bits; its top-left pixel is marked when |r| > scale x threshold.
LF_API int ZT2x2FilterOnGrayImg(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                                uint8_t** ppOutput, const int16_t* pKernel, int16_t scale,
                                int16_t threshold, const void* pKey);

// Object pixels are 0, background anything else (255 expected). The
// output holds only 0 and 255.
LF_API int ZTGrayImgThining(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                            uint8_t** ppOutput);

}  // extern "C"

// Shared by the filter files: checks the arguments and provides the mark
// image, allocated zero-filled under pKey when *ppOutput is NULL. On
// success *pnPixels is width x height.
int ZTPrepareMarkOutput(const uint8_t* pSource, int32_t lWidth, int32_t lHeight, uint8_t** ppOutput,
                        const void* pKey, int64_t* pnPixels);
