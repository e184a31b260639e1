// FilterPage - the page entries fBlur, fSharpen and fUnsharpMask: checks,
// the kernel size from the resolution, the output page they own, the
// setting turned into the plane filter's parameters, and the plane
// filter's result turned into message and status.
//
// Settings (0..15): blur strength 6 s + 10 percent (16..100), sharpen
// amount 25 s percent (25..375), unsharp mask threshold 28 - 5 s / 3 (28
// down to 3) with amount 80 percent (0 for s = 0, which copies). Kernels
// are always of the smoothing type.
#include "background/Background.h"

#include "background/filters/FilterCore.h"
#include "background/filters/FilterPlanes.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Unit name in each log prefix, giving lines such as "[FFilter:<line>] fBlur In".
constexpr const char* kUnit = "FFilter";
constexpr uint32_t kLogLevel = LF_LV_MODULE;

// The two accepted page depths. The plane filters always get 8 bits per sample, and a 24-bit page
// goes in as 3 channels.
constexpr int32_t kGreyBits = 8;
constexpr int32_t kColourBits = 24;
// CheckPage refuses any setting above this with ERR_BADVALUE.
constexpr uint8_t kMaxSetting = 15;
constexpr int32_t kResolutionStep = 200;  // dpi a kernel half-size step
constexpr int32_t kHalfOverSteps = 2;     // half-size = steps + 2
// Blur strength is 6 s + 10: setting 1 gives 16 and setting 15 gives 100.
constexpr int32_t kBlurStrengthPerStep = 6, kBlurStrengthBase = 10;
constexpr int32_t kSharpenAmountPerStep = 25;
// The threshold is 28 - 5 s / 3 in integer division: s = 4 gives 28 - 6 = 22, and s = 15 gives 28
// - 25 = 3.
constexpr int32_t kUnsharpThresholdBase = 28;
constexpr int32_t kUnsharpAmount = 80;

enum class PageFilter { Blur, Sharpen, UnsharpMask };

// The entry's arguments gathered once, so that logging, checks and filtering share them. pFunction
// is the public entry's name for log lines, and pDst is the address of the output pointer, whose
// target may be NULL.
struct PageArguments {
    const char* pFunction;
    const void* pSrc;
    void** pDst;
    int32_t bits;
    int32_t width;
    int32_t height;
    int32_t bytesPerLine;
    int32_t xResolution;
    int32_t yResolution;
    uint8_t setting;
    LF_STATUS* pStatus;
};

void Log(const PageArguments& a, int nLine, const char* pFormat, ...)
    __attribute__((format(printf, 3, 4)));

void Log(const PageArguments& a, int nLine, const char* pFormat, ...)
{
    // Returns before any formatting when debugging is off, so a silent run builds no prefix.
    if (nDebugLevel == 0)
        return;
    // snprintf truncates a longer prefix to fit the 96 bytes, so the buffer cannot overflow.
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "[%s:%d] %s", kUnit, nLine, a.pFunction);
    va_list args;
    va_start(args, pFormat);
    MDBGv(kLogLevel, "", prefix, pFormat, args);
    va_end(args);
}

void LogArguments(const PageArguments& a, const char* pSettingName)
{
    Log(a, __LINE__, " In\n");
    Log(a, __LINE__, " In: pSrc=%p\n", a.pSrc);
    Log(a, __LINE__, " In: pDst=%p\n", static_cast<void*>(a.pDst));
    Log(a, __LINE__, " In: lBitsPerPixel=%d\n", a.bits);
    Log(a, __LINE__, " In: lWidth=%d\n", a.width);
    Log(a, __LINE__, " In: lHeight=%d\n", a.height);
    Log(a, __LINE__, " In: lBytesPerLine=%d\n", a.bytesPerLine);
    Log(a, __LINE__, " In: lXResolution=%d\n", a.xResolution);
    Log(a, __LINE__, " In: lYResolution=%d\n", a.yResolution);
    Log(a, __LINE__, " In: %s=%d\n", pSettingName, a.setting);
    Log(a, __LINE__, " In: pStatus=%p\n", static_cast<void*>(a.pStatus));
}

struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
};

constexpr Outcome kSuccess{ERR_SUCCESS, SS_SUCCESS};

// The page checks in their order; kSuccess when the page is accepted.
Outcome CheckPage(const PageArguments& a)
{
    // The checks run in this order, so a NULL pointer is reported before a bad depth, and a bad
    // depth before a bad size or setting.
    if (a.pSrc == nullptr || a.pDst == nullptr)
        return {ERR_BADVALUE, SS_BADNIDATA};
    if (a.bits != kGreyBits && a.bits != kColourBits)
        return {ERR_NOTSUPPORT, SS_BADSCANMODE};
    // Row bytes are rounded up to whole bytes (24 bits x 100 = 300 bytes, 8 bits x 101 = 101
    // bytes). The product is formed in 64 bits, so a large width cannot overflow it.
    const int64_t rowBytes = (int64_t{a.bits} * a.width + 7) / 8;
    if (a.width < 1 || a.height < 1 || a.bytesPerLine < rowBytes || a.setting > kMaxSetting)
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    return kSuccess;
}

// The kernel half-size: the mean resolution rounded up to a multiple of
// 200 dpi, in steps of 200 dpi (at least one), plus 2, at most 7.
int32_t HalfSizeFor(int32_t xResolution, int32_t yResolution)
{
    // At 300 x 300 dpi the mean is 300, giving (300 + 199) / 200 = 2 steps and half-size 4, a 9 x
    // 9 kernel. At 600 dpi there are 3 steps and half-size 5, and from 1000 dpi on the size is
    // capped at 7.
    int64_t steps =
        (((int64_t{xResolution} + yResolution) >> 1) + kResolutionStep - 1) / kResolutionStep;
    // A mean of zero or below yields no positive step count and is forced to 1 step, which gives
    // half-size 3.
    if (steps * kResolutionStep <= 0)
        steps = 1;
    return static_cast<int32_t>(std::min<int64_t>(steps + kHalfOverSteps, kFilterMaxHalf));
}

// The plane filter for the page's depth, with the setting's parameters.
int32_t FilterPlanes(PageFilter filter, const PageArguments& a, uint8_t* dst, int32_t half)
{
    const auto* src = static_cast<const uint8_t*>(a.pSrc);
    const bool colour = a.bits == kColourBits;
    const int32_t channels = colour ? 3 : 1;
    const int32_t flag = 1;  // colour on luma only
    // Source and destination share one stride because an owned output page is allocated as height
    // x bytesPerLine, with the source's layout.
    const int32_t stride = a.bytesPerLine;
    const int32_t s = a.setting;
    switch (filter) {
    case PageFilter::Blur:
        return (colour ? LFFBlur_8u_C3 : LFFBlur_8u_C1)(
            src, dst, flag, kGreyBits, channels, a.width, a.height, stride, stride,
            kFilterSmoothingKernel, half, kBlurStrengthPerStep * s + kBlurStrengthBase);
    case PageFilter::Sharpen:
        return (colour ? LFFSharpen_8u_C3 : LFFSharpen_8u_C1)(
            src, dst, flag, kGreyBits, channels, a.width, a.height, stride, stride,
            kFilterSmoothingKernel, half, kSharpenAmountPerStep * s);
    case PageFilter::UnsharpMask:
        return (colour ? LFFUnsharpMask_8u_C3 : LFFUnsharpMask_8u_C1)(
            src, dst, flag, kGreyBits, channels, a.width, a.height, stride, stride,
            kFilterSmoothingKernel, half, kUnsharpThresholdBase - 5 * s / 3,
            s != 0 ? kUnsharpAmount : 0);
    }
    // Reached only for a filter value outside the enumeration.
    return kFilterBadArgument;
}

Outcome OutcomeOf(int32_t result)
{
    // Any non-negative plane result counts as success, not just kFilterOk.
    if (result >= 0)
        return kSuccess;
    switch (result) {
    case kFilterNoMemory:
        return {ERR_LOWMEMORY, SS_LOWMEMORY};
    case kFilterBadArgument:
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    case kFilterNotSupported:
        return {ERR_NOTSUPPORT, SS_BADSCANMODE};
    default:
        return {ERR_UNKNOWN, SS_ILLEGALDATA};
    }
}

// Checks, output page, filter; a page this call allocated is released on
// failure.
Outcome FilterPage(PageFilter filter, const PageArguments& a)
{
    const Outcome checked = CheckPage(a);
    if (checked.msg != ERR_SUCCESS)
        return checked;
    const int32_t half = HalfSizeFor(a.xResolution, a.yResolution);
    // Computed in 64 bits, so a page beyond the allocator's 32 bits gets NULL from fAllocateRetry
    // and is reported as low memory.
    const uint64_t pageBytes = static_cast<uint64_t>(a.height) * a.bytesPerLine;
    // A caller who passes a non-NULL *pDst supplies the output buffer. It is written in place and
    // never freed here.
    const bool owned = *a.pDst == nullptr;
    if (owned) {
        *a.pDst = fAllocateRetry(nullptr, pageBytes);
        if (*a.pDst == nullptr)
            return {ERR_LOWMEMORY, SS_LOWMEMORY};
    }
    auto* dst = static_cast<uint8_t*>(*a.pDst);
    Outcome outcome = kSuccess;
    // Blur and sharpen at setting 0 copy the page unchanged. memmove allows the buffers to
    // overlap, and the copy is skipped when the output is the source.
    if (a.setting == 0 && filter != PageFilter::UnsharpMask) {
        if (dst != a.pSrc)
            std::memmove(dst, a.pSrc, static_cast<size_t>(pageBytes));
    } else {
        outcome = OutcomeOf(FilterPlanes(filter, a, dst, half));
    }
    // Only a page this call allocated is freed, and *pDst is reset so the caller never keeps a
    // freed pointer.
    if (outcome.msg != ERR_SUCCESS && owned) {
        FreeMemory(*a.pDst);
        *a.pDst = nullptr;
    }
    return outcome;
}

LF_MSG RunPageEntry(PageFilter filter, const char* pSettingName, const PageArguments& a)
{
    LogArguments(a, pSettingName);
    // Without a status pointer the call returns ERR_BADVALUE after logging its arguments, with no
    // checks, no filtering and no change to *pDst.
    if (a.pStatus == nullptr)
        return ERR_BADVALUE;
    const Outcome outcome = FilterPage(filter, a);
    // pDst is checked here because CheckPage may have refused a NULL one.
    if (a.pDst != nullptr)
        Log(a, __LINE__, " Out: *pDst=%p\n", *a.pDst);
    *a.pStatus = outcome.status;
    Log(a, __LINE__, " Out: *pStatus=%d\n", outcome.status);
    Log(a, __LINE__, " MSGOut: %d\n", outcome.msg);
    return outcome.msg;
}

}  // namespace

// Returns the message and writes the matching status through pStatus, which RunPageEntry requires
// to be non-NULL.
LF_MSG fBlur(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
             int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution, uint8_t byFilter,
             LF_STATUS* pStatus)
{
    return RunPageEntry(PageFilter::Blur, "byFilter",
                        {__func__, pSrc, pDst, lBitsPerPixel, lWidth, lHeight, lBytesPerLine,
                         lXResolution, lYResolution, byFilter, pStatus});
}

LF_MSG fSharpen(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth,
                int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                uint8_t byFilter, LF_STATUS* pStatus)
{
    return RunPageEntry(PageFilter::Sharpen, "byFilter",
                        {__func__, pSrc, pDst, lBitsPerPixel, lWidth, lHeight, lBytesPerLine,
                         lXResolution, lYResolution, byFilter, pStatus});
}

LF_MSG fUnsharpMask(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth,
                    int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution,
                    int32_t lYResolution, uint8_t bySensitivity, LF_STATUS* pStatus)
{
    return RunPageEntry(PageFilter::UnsharpMask, "bySensitivity",
                        {__func__, pSrc, pDst, lBitsPerPixel, lWidth, lHeight, lBytesPerLine,
                         lXResolution, lYResolution, bySensitivity, pStatus});
}
