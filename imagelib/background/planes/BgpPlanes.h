// BgpPlanes - a page reduced to the detection resolution: three RGB
// planes, three LCC planes and a label mask taken from the page's mask.
#pragma once

#include "background/filters/FilterCore.h"

#include <cstdint>

// The smoothing both pipelines give their reduced planes: the smoothing
// kernel of half-size 1 at strength 80.
constexpr int32_t kBgpPlaneBlurType = kFilterSmoothingKernel;
constexpr int32_t kBgpPlaneBlurHalfSize = 1;
constexpr int32_t kBgpPlaneBlurStrength = 80;

// Output sample (x, y) at outRes reads the source pixel and the mask
// sample its position tables give (kBgpFractionBits fraction bits, from
// outRes to srcXRes, srcYRes and maskRes). The RGB planes take the pixel
// (grey: plane 0), the LCC planes its LCC (grey: plane 0, the sample
// itself) and the label mask the mask sample; a mask sample of 255 is
// counted. With substitute set, a sample whose mask is not 255 takes the
// pixel of its first neighbour at distance 1, 2, ... searchDistance
// (left, right, above, below at each distance) whose own mask sample is
// 255; it keeps its label and is not counted. With blurStrength above 0
// each used plane is smoothed in place by LFFBlur_8u_C1 (blurType,
// blurHalfSize, blurStrength). On a grey page RGB planes 1 and 2 then copy
// plane 0 and LCC planes 1 and 2 are 128. Rows of outWidth samples are
// written, planeStride (planes) and labelStride (label mask) apart.
//
// 1 with *pCount the counted samples; on failure *pCount is 0 (when
// given): -2 for a NULL pointer or plane, bits not 8, channels not 1 or 3,
// a size below 1, a stride below its rows' bytes, maskRes or outRes below
// 50, source resolutions below 1 or a search distance past the tables'
// margin of 8; -3 when a position table cannot be allocated; a failure of
// the smoothing (the planes are then written but not smoothed).
int32_t bgpScaleToRGBLCC(const uint8_t* pSrc, const uint8_t* pPageMask,
                         uint8_t* const pRgbPlanes[3], uint8_t* const pLccPlanes[3],
                         uint8_t* pLabelMask, int64_t* pCount, int32_t bits, int32_t channels,
                         int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t srcXRes,
                         int32_t srcYRes, int32_t maskWidth, int32_t maskHeight, int32_t maskStride,
                         int32_t maskRes, int32_t outWidth, int32_t outHeight, int32_t planeStride,
                         int32_t labelStride, int32_t outRes, int32_t substitute,
                         int32_t searchDistance, int32_t blurType, int32_t blurHalfSize,
                         int32_t blurStrength);
