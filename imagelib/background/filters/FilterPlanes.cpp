// FilterPlanes - the one- and three-channel plane filters.
//
// Each filter smooths its input with a kernel of the core into a temporary
// of the source's size and then combines, sample by sample, the source
// sample s with the smoothed sample b (factor k = percent x 4096 / 100):
//   blur      min((b k + s (4096 - k) + 2048) >> 12, 255)
//   sharpen   clamp(s + ((k (s - b) + 2048) >> 12), 0, 255)
//   unsharp   the sharpen formula where |s - b| >= threshold, else s
//   unblur    where |s - b| < threshold: v = k b + (4096 - k) s + 2048,
//             min(v < 0 ? 0 : v >> 12, 255) (above 100 % the result
//             overshoots past b); else s
// Colour with flag 1 converts to Y Cb Cr into a second temporary, filters
// Y only (the masks decide on |dY|), copies Cb and Cr and converts the
// destination back in place. Colour with flag 0 filters R, G and B each by
// itself; the masks decide once a pixel on |dR| + |dG| + |dB| against
// three times the threshold and then treat the three channels alike.
#include "background/filters/FilterPlanes.h"

#include "background/filters/FilterCore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kBits = 8;
constexpr int32_t kGreyChannels = 1;
constexpr int32_t kColourChannels = 3;
constexpr int32_t kEachChannel = 0;  // colour-space flags
constexpr int32_t kLumaOnly = 1;
constexpr int32_t kOne = 1 << kFilterShift;  // 100 %
constexpr int32_t kHalfOne = kOne / 2;
constexpr int32_t kPercent = 100;
constexpr uint32_t kMaxStrength = 100;
constexpr uint32_t kMaxAmount = 400;
constexpr int32_t kMaxThreshold = 256;
constexpr int32_t kMaxSample = 255;

enum class FilterKind { Blur, Sharpen, UnsharpMask, UnblurMask };

struct Operation {
    FilterKind kind;
    int32_t threshold;  // the masks only
    int32_t amount;     // blur strength or amount, in percent
};

bool OperationFits(const Operation& op)
{
    const auto amount = static_cast<uint32_t>(op.amount);  // negative values fail
    switch (op.kind) {
    case FilterKind::Blur:
        return amount <= kMaxStrength;
    case FilterKind::Sharpen:
        return amount <= kMaxAmount;
    default:
        return op.threshold >= 0 && op.threshold <= kMaxThreshold && amount <= kMaxAmount;
    }
}

// The arguments every variant shares.
struct Plane {
    const uint8_t* src;
    uint8_t* dst;
    int32_t colourSpace;
    int32_t bits;
    int32_t channels;
    int32_t width;
    int32_t height;
    int32_t srcStride;
    int32_t dstStride;
    int32_t type;
    int32_t half;
};

bool PlaneFits(const Plane& p, int32_t channels)
{
    if (p.src == nullptr || p.dst == nullptr || p.channels != channels || p.bits != kBits)
        return false;
    if (p.height <= 0 || p.width <= 0)
        return false;
    const int64_t rowBytes = int64_t{channels} * p.width;
    if (p.srcStride <= 0 || p.dstStride <= 0 || p.srcStride < rowBytes || p.dstStride < rowBytes)
        return false;
    if (channels == kColourChannels && p.colourSpace != kEachChannel && p.colourSpace != kLumaOnly)
        return false;
    return (p.type == kFilterBoxKernel || p.type == kFilterSmoothingKernel) &&
           p.half >= kFilterMinHalf && p.half <= kFilterMaxHalf;
}

const uint8_t* Row(const uint8_t* base, int32_t stride, int32_t y)
{
    return base + static_cast<ptrdiff_t>(y) * stride;
}
uint8_t* Row(uint8_t* base, int32_t stride, int32_t y)
{
    return base + static_cast<ptrdiff_t>(y) * stride;
}

// The pixel bytes of each row, source to destination, unless they are one.
void CopyRows(const Plane& p, int64_t rowBytes)
{
    if (p.src == p.dst)
        return;
    for (int32_t y = 0; y < p.height; ++y)
        std::memmove(Row(p.dst, p.dstStride, y), Row(p.src, p.srcStride, y),
                     static_cast<size_t>(rowBytes));
}

// The per-sample rule of an operation: whether a pixel at a distance from
// its smoothed value is filtered, and the filtered sample.
template <FilterKind Kind>
struct Rule {
    int32_t k;

    static bool Takes(int32_t distance, int32_t limit)
    {
        if (Kind == FilterKind::UnsharpMask)
            return distance >= limit;
        if (Kind == FilterKind::UnblurMask)
            return distance < limit;
        return true;
    }

    uint8_t Apply(int32_t s, int32_t b) const
    {
        if (Kind == FilterKind::Blur)
            return static_cast<uint8_t>(
                std::min((b * k + s * (kOne - k) + kHalfOne) >> kFilterShift, kMaxSample));
        if (Kind == FilterKind::UnblurMask) {
            const int32_t v = k * b + (kOne - k) * s + kHalfOne;
            return static_cast<uint8_t>(v < 0 ? 0 : std::min(v >> kFilterShift, kMaxSample));
        }
        return static_cast<uint8_t>(
            std::clamp(s + ((k * (s - b) + kHalfOne) >> kFilterShift), 0, kMaxSample));
    }
};

// One channel: work is the sampled plane (the source), smooth its
// smoothed copy (source stride).
template <FilterKind Kind>
void CombineGrey(const Plane& p, const uint8_t* smooth, Rule<Kind> rule, int32_t threshold)
{
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* s = Row(p.src, p.srcStride, y);
        const uint8_t* b = Row(smooth, p.srcStride, y);
        uint8_t* out = Row(p.dst, p.dstStride, y);
        for (int32_t x = 0; x < p.width; ++x)
            out[x] = rule.Takes(std::abs(s[x] - b[x]), threshold) ? rule.Apply(s[x], b[x]) : s[x];
    }
}

// Luma only: work holds Y Cb Cr; Y is filtered, Cb and Cr copied.
template <FilterKind Kind>
void CombineLuma(const Plane& p, const uint8_t* work, const uint8_t* smooth, Rule<Kind> rule,
                 int32_t threshold)
{
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* w = Row(work, p.srcStride, y);
        const uint8_t* b = Row(smooth, p.srcStride, y);
        uint8_t* out = Row(p.dst, p.dstStride, y);
        for (int32_t x = 0; x < 3 * p.width; x += 3) {
            const int32_t luma = w[x];
            out[x] = rule.Takes(std::abs(luma - b[x]), threshold) ? rule.Apply(luma, b[x])
                                                                  : static_cast<uint8_t>(luma);
            out[x + 1] = w[x + 1];
            out[x + 2] = w[x + 2];
        }
    }
}

// Each channel: one decision a pixel on the summed distances.
template <FilterKind Kind>
void CombineEachChannel(const Plane& p, const uint8_t* smooth, Rule<Kind> rule, int32_t threshold)
{
    const int32_t limit = kColourChannels * threshold;
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* s = Row(p.src, p.srcStride, y);
        const uint8_t* b = Row(smooth, p.srcStride, y);
        uint8_t* out = Row(p.dst, p.dstStride, y);
        for (int32_t x = 0; x < 3 * p.width; x += 3) {
            const int32_t s0 = s[x], s1 = s[x + 1], s2 = s[x + 2];  // read before written
            const int32_t distance =
                std::abs(s0 - b[x]) + std::abs(s1 - b[x + 1]) + std::abs(s2 - b[x + 2]);
            if (rule.Takes(distance, limit)) {
                out[x] = rule.Apply(s0, b[x]);
                out[x + 1] = rule.Apply(s1, b[x + 1]);
                out[x + 2] = rule.Apply(s2, b[x + 2]);
            } else {
                out[x] = static_cast<uint8_t>(s0);
                out[x + 1] = static_cast<uint8_t>(s1);
                out[x + 2] = static_cast<uint8_t>(s2);
            }
        }
    }
}

// The kernel of the plane's type and half-size; kFilterOk or the
// builder's result.
struct Kernel {
    int32_t weight[kFilterMaxWeights];
    int32_t width = 0, height = 0, count = 0;

    int32_t Build(const Plane& p)
    {
        const int32_t result =
            fGetFixedFilter(weight, &width, &height, &count, p.type, p.half, kFilterShift);
        return result < kFilterOk || width <= 0 || height <= 0 || count <= 0 ? result : kFilterOk;
    }
    // Channel `channel` of an image with the given pixel stride, rows of
    // `stride` bytes, into the same positions of out.
    int32_t Smooth(const uint8_t* image, uint8_t* out, int32_t pixelStride, int32_t channel,
                   const Plane& p) const
    {
        return fConvolveAtCenter_8u(image + channel, out + channel, weight, width, height, count,
                                    kBits, pixelStride, p.width, p.height, p.srcStride, p.srcStride,
                                    kFilterShift);
    }
};

uint64_t PlaneBytes(const Plane& p)
{
    return static_cast<uint64_t>(p.height) * static_cast<uint64_t>(p.srcStride);
}

int32_t FactorOf(int32_t percent)
{
    return percent * kOne / kPercent;
}

template <FilterKind Kind>
int32_t FilterGrey(const Plane& p, const Operation& op)
{
    Kernel kernel;
    int32_t result = kernel.Build(p);
    if (result != kFilterOk)
        return result;
    const FScopedBlock smooth(PlaneBytes(p));
    if (!smooth)
        return kFilterNoMemory;
    result = kernel.Smooth(p.src, smooth.get(), 1, 0, p);
    if (result < kFilterOk)
        return result;
    CombineGrey(p, smooth.get(), Rule<Kind>{FactorOf(op.amount)}, op.threshold);
    return result;
}

template <FilterKind Kind>
int32_t FilterColour(const Plane& p, const Operation& op)
{
    Kernel kernel;
    int32_t result = kernel.Build(p);
    if (result != kFilterOk)
        return result;
    const FScopedBlock smooth(PlaneBytes(p));
    if (!smooth)
        return kFilterNoMemory;
    const Rule<Kind> rule{FactorOf(op.amount)};

    if (p.colourSpace == kEachChannel) {
        for (int32_t channel = 0; channel < kColourChannels; ++channel) {
            result = kernel.Smooth(p.src, smooth.get(), kColourChannels, channel, p);
            if (result < kFilterOk)
                return result;
        }
        CombineEachChannel(p, smooth.get(), rule, op.threshold);
        return result;
    }

    const FScopedBlock work(PlaneBytes(p));
    if (!work)
        return kFilterNoMemory;
    result = fConvertRGBToYCbCr_8u_C3(p.src, work.get(), kBits, kColourChannels, p.width, p.height,
                                      p.srcStride, p.srcStride, kFilterPrecision);
    if (result < kFilterOk)
        return result;
    result = kernel.Smooth(work.get(), smooth.get(), kColourChannels, 0, p);
    if (result < kFilterOk)
        return result;
    CombineLuma(p, work.get(), smooth.get(), rule, op.threshold);
    return fConvertYCbCrToRGB_8u_C3(p.dst, p.dst, kBits, kColourChannels, p.width, p.height,
                                    p.dstStride, p.dstStride, kFilterPrecision);
}

template <FilterKind Kind>
int32_t FilterByChannels(const Plane& p, const Operation& op, int32_t channels)
{
    return channels == kGreyChannels ? FilterGrey<Kind>(p, op) : FilterColour<Kind>(p, op);
}

// The checks, the copy for a zero parameter and the filter of the kind.
int32_t RunPlaneFilter(const Plane& p, const Operation& op, int32_t channels)
{
    if (!PlaneFits(p, channels) || !OperationFits(op))
        return kFilterBadArgument;
    if (op.amount == 0) {
        CopyRows(p, int64_t{channels} * p.width);
        return kFilterOk;
    }
    switch (op.kind) {
    case FilterKind::Blur:
        return FilterByChannels<FilterKind::Blur>(p, op, channels);
    case FilterKind::Sharpen:
        return FilterByChannels<FilterKind::Sharpen>(p, op, channels);
    case FilterKind::UnsharpMask:
        return FilterByChannels<FilterKind::UnsharpMask>(p, op, channels);
    case FilterKind::UnblurMask:
        return FilterByChannels<FilterKind::UnblurMask>(p, op, channels);
    }
    return kFilterBadArgument;
}

}  // namespace

int32_t LFFBlur_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                      int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                      int32_t lDstStride, int32_t lType, int32_t lHalf, int32_t lStrength)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::Blur, 0, lStrength}, kGreyChannels);
}

int32_t LFFBlur_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                      int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                      int32_t lDstStride, int32_t lType, int32_t lHalf, int32_t lStrength)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::Blur, 0, lStrength}, kColourChannels);
}

int32_t LFFSharpen_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                         int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                         int32_t lDstStride, int32_t lType, int32_t lHalf, int32_t lAmount)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::Sharpen, 0, lAmount}, kGreyChannels);
}

int32_t LFFSharpen_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                         int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                         int32_t lDstStride, int32_t lType, int32_t lHalf, int32_t lAmount)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::Sharpen, 0, lAmount}, kColourChannels);
}

int32_t LFFUnsharpMask_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace,
                             int32_t lBits, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                             int32_t lSrcStride, int32_t lDstStride, int32_t lType, int32_t lHalf,
                             int32_t lThreshold, int32_t lAmount)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::UnsharpMask, lThreshold, lAmount}, kGreyChannels);
}

int32_t LFFUnsharpMask_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace,
                             int32_t lBits, int32_t lChannels, int32_t lWidth, int32_t lHeight,
                             int32_t lSrcStride, int32_t lDstStride, int32_t lType, int32_t lHalf,
                             int32_t lThreshold, int32_t lAmount)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::UnsharpMask, lThreshold, lAmount}, kColourChannels);
}

int32_t LFFUnblurMask_8u_C1(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                            int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                            int32_t lDstStride, int32_t lType, int32_t lHalf, int32_t lThreshold,
                            int32_t lAmount)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::UnblurMask, lThreshold, lAmount}, kGreyChannels);
}

int32_t LFFUnblurMask_8u_C3(const uint8_t* pSrc, uint8_t* pDst, int32_t lColourSpace, int32_t lBits,
                            int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lSrcStride,
                            int32_t lDstStride, int32_t lType, int32_t lHalf, int32_t lThreshold,
                            int32_t lAmount)
{
    return RunPlaneFilter({pSrc, pDst, lColourSpace, lBits, lChannels, lWidth, lHeight, lSrcStride,
                           lDstStride, lType, lHalf},
                          {FilterKind::UnblurMask, lThreshold, lAmount}, kColourChannels);
}
