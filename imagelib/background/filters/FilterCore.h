// FilterCore - the fixed-point numeric core under the spatial filters.
//
//   fAllocateRetry              a block of the library's allocator, no zero fill
//   fGetFixedFilter             a square box or smoothing kernel, normalised
//   fConvolveAtCenter_8u        one channel of an interleaved 8-bit image through
//                               a kernel, borders replicated
//   fConvertRGBToYCbCr_8u_C3    RGB pixels to Y, Cb, Cr (16-bit fixed point)
//   fConvertYCbCrToRGB_8u_C3    and back
//   FScopedBlock                a block of fAllocateRetry freed with its scope
//
// Every function is a pure function of its arguments. All but
// fAllocateRetry log their entry and their result at kFilterCoreLogLevel.
// Results: kFilterOk (1), kFilterBadArgument (-2), kFilterNoMemory (-3).
#pragma once

#include "lumenforge.h"

#include <cstdint>

constexpr int32_t kFilterOk = 1;
constexpr int32_t kFilterBadArgument = -2;
constexpr int32_t kFilterNoMemory = -3;
// The generic plane-filter entries' refusal of a depth or channel count.
constexpr int32_t kFilterNotSupported = -4;

constexpr uint32_t kFilterCoreLogLevel = 0x80000004;

// Kernels: half-size 1..7, so 3 x 3 up to 15 x 15 weights.
constexpr int32_t kFilterMinHalf = 1;
constexpr int32_t kFilterMaxHalf = 7;
constexpr int32_t kFilterMaxSide = 2 * kFilterMaxHalf + 1;
constexpr int32_t kFilterMaxWeights = kFilterMaxSide * kFilterMaxSide;

constexpr int32_t kFilterBoxKernel = 1;
constexpr int32_t kFilterSmoothingKernel = 2;

// What the filters use: weights summing to 4096 (or a little less), and
// colour conversion at 16 fraction bits.
constexpr int32_t kFilterShift = 12;
constexpr int32_t kFilterPrecision = 16;

// AllocateMemory(pBlock, size, 0): NULL when there is no memory, also for a
// size beyond the allocator's 32 bits.
void* fAllocateRetry(void* pBlock, uint64_t size);

// A block of fAllocateRetry owned by one scope: freed when it ends.
class FScopedBlock {
public:
    explicit FScopedBlock(uint64_t size)
        : block_(static_cast<uint8_t*>(fAllocateRetry(nullptr, size)))
    {}
    ~FScopedBlock() { FreeMemory(block_); }
    FScopedBlock(const FScopedBlock&) = delete;
    FScopedBlock& operator=(const FScopedBlock&) = delete;

    uint8_t* get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    uint8_t* block_;
};

// Fills pKernel (room for kFilterMaxWeights) row-major with the s x s
// kernel of the type (1 box, 2 smoothing) and half-size (s = 2 half + 1),
// normalised to 2^lShift by truncation; writes s, s and s x s. Refuses a
// NULL pointer, a half-size outside 1..7 or a shift above 12 with -2 and
// zero sizes, an unknown type with -2 and the sizes of s.
int32_t fGetFixedFilter(int32_t* pKernel, int32_t* plWidth, int32_t* plHeight, int32_t* plCount,
                        int32_t lType, int32_t lHalf, int32_t lShift);

// Convolves one channel of pSrc into the same channel of pDst: the
// channel's samples lie lPixelStride bytes apart (1 grey, 3 for one
// channel of RGB, whose base pointers the caller advances by the channel),
// rows lSrcStride and lDstStride bytes apart. The first lCount weights of
// the lKernelWidth x lKernelHeight kernel are used; taps outside the image
// read the nearest edge sample. With lShift 12: tap (p w + 2) >> 2, sample
// (sum + 512) >> 10, clamped to 0..255. Only the channel's own bytes of pDst
// are written and only the channel's own bytes of pSrc are read; pSrc may
// be pDst. Refuses (-2) NULL buffers, a kernel side outside 1..15, a count
// outside 1..width x height, weights large enough to overflow the sums,
// a depth other than 8, a pixel stride below 1, rows shorter than
// lPixelStride x lWidth and a shift above 12. A width or height below 1
// does nothing and succeeds. -3 when the padded copy cannot be allocated.
int32_t fConvolveAtCenter_8u(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel,
                             int32_t lKernelWidth, int32_t lKernelHeight, int32_t lCount,
                             int32_t lBits, int32_t lPixelStride, int32_t lWidth, int32_t lHeight,
                             int32_t lSrcStride, int32_t lDstStride, int32_t lShift);

// Tests: false makes the convolution run its base-instruction-set loop
// even where the processor has AVX2 (the same arithmetic, compared byte for
// byte); true goes back to the processor's choice.
void fAllowVectorPaths(bool allow);

// RGB to Y, Cb, Cr with coefficients of lPrecision fraction bits (at most
// 16): the first three bytes of each pixel, pixels lChannels bytes apart.
// lChannels 1 copies lWidth bytes a row (when the buffers differ) without
// converting. pSrc may be pDst. Refuses (-2) NULL buffers, a depth other
// than 8, a channel count of 2 or below 1 (the pixel would not hold its
// three bytes), rows shorter than lChannels x lWidth and a precision above
// 16. An empty image succeeds with nothing done.
int32_t fConvertRGBToYCbCr_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lBits,
                                 int32_t lChannels, int32_t lWidth, int32_t lHeight,
                                 int32_t lSrcStride, int32_t lDstStride, int32_t lPrecision);
// The inverse, with the same arguments and results.
int32_t fConvertYCbCrToRGB_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lBits,
                                 int32_t lChannels, int32_t lWidth, int32_t lHeight,
                                 int32_t lSrcStride, int32_t lDstStride, int32_t lPrecision);

// The core's log lines "[<unit>:<line>] <function> In" and
// "... MSGOut: <result>".
void fLogIn(const char* pUnit, int nLine, const char* pFunction);
int32_t fLogOut(const char* pUnit, int nLine, const char* pFunction, int32_t lResult);
