// FilterConvolve - fConvolveAtCenter_8u, the direct convolution of one
// channel of an interleaved 8-bit image.
//
// The channel is first copied into a padded working image: each row with
// kernel-width / 2 samples of its first and last sample on either side,
// kernel-height / 2 copies of the first and last padded row above and
// below, so every tap reads a real sample and a tap outside the image reads
// the nearest edge sample, corners included. The working image keeps the
// pixel stride; a source row is copied from the channel's first sample to
// its last, so the copy never reads past the row (nor past the page when
// the channel is not the pixel's first byte).
//
// Fixed point, for a shift above 8 (12 in use): each tap contributes
// (p w + 2) >> 2 and the sum is rounded by 2^(shift - 3) and shifted by
// shift - 2, which keeps the sums of 8-bit samples and 4096-sum weights far
// inside 32 bits; for 0 < shift <= 8 taps are p w, rounding 2^(shift - 1),
// shift by shift; for shift <= 0 the plain sum. Every tap of the kernel is
// computed for every sample (no separable split); a zero weight adds
// nothing and is passed over. Samples are accumulated a chunk of a row at a
// time, tap after tap, so the inner loop runs along the row; that loop is
// compiled once for the base instruction set and once for AVX2, chosen
// when the processor has it.
#include "background/filters/FilterCore.h"

#include "frame/VectorChoice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kUnit = "FInfoSettings";
constexpr int32_t kBits = 8;
constexpr int32_t kMaxShift = 12;
constexpr int32_t kMaxSample = 255;
// Samples of a row accumulated together.
constexpr int32_t kChunk = 512;

LFVectorChoice g_vectors;

// How taps and sums are rounded and shifted for a shift.
struct TapRule {
    int32_t tapRound = 0;
    int32_t tapShift = 0;
    int32_t sumRound = 0;
    int32_t sumShift = 0;
};

TapRule TapRuleFor(int32_t shift)
{
    if (shift > 8)
        return {2, 2, int32_t{1} << (shift - 3), shift - 2};
    if (shift > 0)
        return {0, 0, int32_t{1} << (shift - 1), shift};
    return {};
}

// The used taps: non-zero weights and their offsets in the padded copy.
struct Taps {
    int32_t weight[kFilterMaxWeights];
    ptrdiff_t offset[kFilterMaxWeights];
    int32_t count = 0;
};

// True when no sum of lCount taps of 8-bit samples can leave 32 bits.
bool WeightsFit(const int32_t* pKernel, int32_t lCount)
{
    int64_t total = 0;
    for (int32_t i = 0; i < lCount; ++i)
        total += pKernel[i] < 0 ? -int64_t{pKernel[i]} : int64_t{pKernel[i]};
    const int64_t roundingRoom = int64_t{1} << kMaxShift;
    return total * kMaxSample + roundingRoom <= std::numeric_limits<int32_t>::max();
}

bool ArgumentsFit(const uint8_t* pSrc, const uint8_t* pDst, const int32_t* pKernel,
                  int32_t lKernelWidth, int32_t lKernelHeight, int32_t lCount, int32_t lBits,
                  int32_t lPixelStride, int32_t lWidth, int32_t lSrcStride, int32_t lDstStride,
                  int32_t lShift)
{
    if (pDst == nullptr || pSrc == nullptr || pKernel == nullptr)
        return false;
    if (lKernelWidth < 1 || lCount < 1 || lKernelHeight < 1 || lKernelWidth > kFilterMaxSide ||
        lKernelHeight > kFilterMaxSide || lCount > lKernelWidth * lKernelHeight)
        return false;
    if (lBits != kBits || lPixelStride < 1)
        return false;
    const int64_t rowBytes = int64_t{lPixelStride} * lWidth;
    if (rowBytes > lSrcStride || rowBytes > lDstStride || lShift > kMaxShift)
        return false;
    return WeightsFit(pKernel, lCount);
}

// The channel of pSrc, padded, into pPad (padStride bytes a row).
void CopyPadded(const uint8_t* pSrc, uint8_t* pPad, int32_t pixelStride, int32_t width,
                int32_t height, int32_t srcStride, int32_t halfWidth, int32_t halfHeight,
                ptrdiff_t padStride)
{
    const size_t channelBytes = static_cast<size_t>(pixelStride) * (width - 1) + 1;
    const ptrdiff_t lastSample = static_cast<ptrdiff_t>(pixelStride) * (width - 1);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pSrc + static_cast<ptrdiff_t>(y) * srcStride;
        uint8_t* row = pPad + static_cast<ptrdiff_t>(y + halfHeight) * padStride;
        std::memcpy(row + static_cast<ptrdiff_t>(halfWidth) * pixelStride, source, channelBytes);
        for (int32_t i = 0; i < halfWidth; ++i) {
            row[static_cast<ptrdiff_t>(i) * pixelStride] = source[0];
            row[static_cast<ptrdiff_t>(halfWidth + width + i) * pixelStride] = source[lastSample];
        }
    }
    const uint8_t* first = pPad + static_cast<ptrdiff_t>(halfHeight) * padStride;
    const uint8_t* last = pPad + static_cast<ptrdiff_t>(halfHeight + height - 1) * padStride;
    for (int32_t r = 0; r < halfHeight; ++r) {
        std::memcpy(pPad + static_cast<ptrdiff_t>(r) * padStride, first, padStride);
        std::memcpy(pPad + static_cast<ptrdiff_t>(halfHeight + height + r) * padStride, last,
                    padStride);
    }
}

// The convolution of the padded copy into the destination.
struct RowJob {
    const uint8_t* pad;
    uint8_t* dst;
    Taps taps;
    TapRule rule;
    int32_t pixelStride, width, height, dstStride, halfWidth, halfHeight;
    ptrdiff_t padStride;
};

// acc[i] += tap of p[i x stride]; Stride 0 takes the run-time stride. The
// rule comes by value and acc apart from p, so the loop keeps them in
// registers.
template <int Stride>
__attribute__((always_inline)) inline void
AddTap(int32_t* __restrict acc, const uint8_t* __restrict p, int32_t n, int32_t runStride,
       int32_t weight, int32_t round, int32_t shift)
{
    const ptrdiff_t stride = Stride != 0 ? Stride : runStride;
    for (int32_t i = 0; i < n; ++i)
        acc[i] += (p[i * stride] * weight + round) >> shift;
}

// The rows, a chunk of samples at a time, tap after tap. Inlined into one
// function per instruction set, so every set runs the same arithmetic.
template <int Stride>
__attribute__((always_inline)) inline void ConvolveRows(const RowJob& job)
{
    alignas(32) int32_t acc[kChunk];
    const int32_t ps = job.pixelStride;
    for (int32_t y = 0; y < job.height; ++y) {
        const uint8_t* centre = job.pad +
                                static_cast<ptrdiff_t>(y + job.halfHeight) * job.padStride +
                                static_cast<ptrdiff_t>(job.halfWidth) * ps;
        uint8_t* out = job.dst + static_cast<ptrdiff_t>(y) * job.dstStride;
        for (int32_t x0 = 0; x0 < job.width; x0 += kChunk) {
            const int32_t n = std::min(kChunk, job.width - x0);
            std::fill(acc, acc + n, 0);
            const uint8_t* start = centre + static_cast<ptrdiff_t>(x0) * ps;
            for (int32_t t = 0; t < job.taps.count; ++t)
                AddTap<Stride>(acc, start + job.taps.offset[t], n, ps, job.taps.weight[t],
                               job.rule.tapRound, job.rule.tapShift);
            uint8_t* o = out + static_cast<ptrdiff_t>(x0) * ps;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t v = (acc[i] + job.rule.sumRound) >> job.rule.sumShift;
                o[static_cast<ptrdiff_t>(i) * ps] =
                    static_cast<uint8_t>(std::clamp(v, 0, kMaxSample));
            }
        }
    }
}

template <int Stride>
void ConvolveRowsBase(const RowJob& job)
{
    ConvolveRows<Stride>(job);
}

template <int Stride>
__attribute__((target("avx2"))) void ConvolveRowsAvx2(const RowJob& job)
{
    ConvolveRows<Stride>(job);
}

template <int Stride>
void ConvolveRowsChosen(const RowJob& job)
{
    if (g_vectors.On())
        ConvolveRowsAvx2<Stride>(job);
    else
        ConvolveRowsBase<Stride>(job);
}

int32_t Convolve(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel, int32_t lKernelWidth,
                 int32_t lKernelHeight, int32_t lCount, int32_t lBits, int32_t lPixelStride,
                 int32_t lWidth, int32_t lHeight, int32_t lSrcStride, int32_t lDstStride,
                 int32_t lShift)
{
    if (!ArgumentsFit(pSrc, pDst, pKernel, lKernelWidth, lKernelHeight, lCount, lBits, lPixelStride,
                      lWidth, lSrcStride, lDstStride, lShift))
        return kFilterBadArgument;
    if (lHeight < 1 || lWidth < 1)
        return kFilterOk;

    const int32_t halfWidth = lKernelWidth / 2;
    const int32_t halfHeight = lKernelHeight / 2;
    const ptrdiff_t padStride = static_cast<ptrdiff_t>(lPixelStride) * (lWidth + 2 * halfWidth);
    const uint64_t padBytes = static_cast<uint64_t>(padStride) * (lHeight + 2 * halfHeight);
    const FScopedBlock padBlock(padBytes);
    if (!padBlock)
        return kFilterNoMemory;
    uint8_t* pad = padBlock.get();
    CopyPadded(pSrc, pad, lPixelStride, lWidth, lHeight, lSrcStride, halfWidth, halfHeight,
               padStride);

    RowJob job{pad,     pDst,       {},        TapRuleFor(lShift), lPixelStride, lWidth,
               lHeight, lDstStride, halfWidth, halfHeight,         padStride};
    for (int32_t i = 0; i < lCount; ++i) {
        if (pKernel[i] == 0)
            continue;
        const int32_t ky = i / lKernelWidth, kx = i % lKernelWidth;
        job.taps.weight[job.taps.count] = pKernel[i];
        job.taps.offset[job.taps.count] =
            (ky - halfHeight) * padStride + static_cast<ptrdiff_t>(kx - halfWidth) * lPixelStride;
        ++job.taps.count;
    }
    if (lPixelStride == 1)
        ConvolveRowsChosen<1>(job);
    else if (lPixelStride == 3)
        ConvolveRowsChosen<3>(job);
    else
        ConvolveRowsChosen<0>(job);
    return kFilterOk;
}

}  // namespace

int32_t fConvolveAtCenter_8u(const uint8_t* pSrc, uint8_t* pDst, const int32_t* pKernel,
                             int32_t lKernelWidth, int32_t lKernelHeight, int32_t lCount,
                             int32_t lBits, int32_t lPixelStride, int32_t lWidth, int32_t lHeight,
                             int32_t lSrcStride, int32_t lDstStride, int32_t lShift)
{
    fLogIn(kUnit, __LINE__, __func__);
    const int32_t result = Convolve(pSrc, pDst, pKernel, lKernelWidth, lKernelHeight, lCount, lBits,
                                    lPixelStride, lWidth, lHeight, lSrcStride, lDstStride, lShift);
    return fLogOut(kUnit, __LINE__, __func__, result);
}

void fAllowVectorPaths(bool allow)
{
    g_vectors.Allow(allow);
}
