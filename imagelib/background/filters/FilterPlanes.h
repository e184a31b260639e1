// FilterPlanes - blur, sharpen, unsharp-mask and unblur-mask filters on
// 8-bit planes: a one-channel (_C1) and a three-channel (_C3, R G B) variant
// of each, and a generic entry per operation that dispatches on the
// channel count.
//
// Arguments of the variants, in order: source, destination, colour-space
// flag (read by _C3 only: 0 each of R, G, B by itself, 1 luma only through
// Y Cb Cr), bits per channel (8), channels (1 or 3), width, height, source
// and destination row stride in bytes, kernel type (1 box, 2 smoothing),
// kernel half-size (1..7), then the operation's parameters:
//   blur      strength 0..100, the percent of the smoothed image in the result
//   sharpen   amount 0..400 percent
//   unsharp   threshold 0..256 and amount 0..400: samples at least the
//             threshold away from the smoothed value are pushed further away
//   unblur    threshold 0..256 and amount 0..400: samples less than the
//             threshold away are moved toward the smoothed value
// A percentage p is the factor p x 4096 / 100. A parameter of 0 copies the
// pixel bytes of each row (when the buffers differ).
//
// Results: 1 success, -2 bad argument, -3 no memory, or a failure of the
// kernel builder or convolution passed on. Every variant releases what it
// allocated on every path and writes the destination only in its last
// step, so after -2 or -3 the destination is unchanged. The source may be
// the destination (in place): the smoothed plane goes to a temporary and
// each output sample depends only on the same position of the source and
// the temporary.
//
// LFFBlur_8u_C1 is what background processing smooths its planes with, in
// place (source = destination, equal strides): 1 on success (strength 0:
// nothing changes), -2 for a half-size outside 1..7, a type other than 1
// or 2, a strength above 100, a stride below the width, a NULL plane or a
// size below 1, -3 when the temporary cannot be allocated; the plane is
// untouched on -2 and -3.
#pragma once

#include <cstdint>

// The two shapes of the variants: the arguments above, then a blur's
// strength or a sharpen's amount, or a mask's threshold and amount.
using LFFAmountFilter = int32_t(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace,
                                int32_t lBits, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                                int32_t lSrcStride, int32_t lDstStride, int32_t lType,
                                int32_t lHalf, int32_t lAmount);
using LFFMaskFilter = int32_t(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace,
                              int32_t lBits, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                              int32_t lSrcStride, int32_t lDstStride, int32_t lType, int32_t lHalf,
                              int32_t lThreshold, int32_t lAmount);

LFFAmountFilter LFFBlur_8u_C1, LFFBlur_8u_C3, LFFSharpen_8u_C1, LFFSharpen_8u_C3;
LFFMaskFilter LFFUnsharpMask_8u_C1, LFFUnsharpMask_8u_C3, LFFUnblurMask_8u_C1, LFFUnblurMask_8u_C3;

// The generic entries: the arguments of the variants with three reserved
// words after the strides. -4 when the bits are not 8, the channels neither
// 1 nor 3, or the first reserved word is non-zero while the third is at
// least the width (the second is not read); otherwise the _C1 or _C3
// variant's result.
using LFFGenericAmountFilter = int32_t(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace,
                                       int32_t lBits, int32_t lChannels, int32_t lWidth,
                                       int32_t lHeight, int32_t lSrcStride, int32_t lDstStride,
                                       int32_t lReserved1, int32_t lReserved2, int32_t lReserved3,
                                       int32_t lType, int32_t lHalf, int32_t lAmount);
using LFFGenericMaskFilter = int32_t(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace,
                                     int32_t lBits, int32_t lChannels, int32_t lWidth,
                                     int32_t lHeight, int32_t lSrcStride, int32_t lDstStride,
                                     int32_t lReserved1, int32_t lReserved2, int32_t lReserved3,
                                     int32_t lType, int32_t lHalf, int32_t lThreshold,
                                     int32_t lAmount);

LFFGenericAmountFilter LFFBlur, LFFSharpen;
LFFGenericMaskFilter LFFUnsharpMask, LFFUnblurMask;
