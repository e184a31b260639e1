// BgpColorOfInterest - LFBGPColorDetection: the colours of a page's
// foreground (contract in BgpPipeline.h).
//
// The page mask (255 candidate, 0 other) and the detection planes live in
// blocks of the library's allocator with a margin of kBgpPlaneMargin zero
// samples on every side; the X and Y resolutions are one, so the mask is
// the page's size.
#include "background/pipelines/BgpPipeline.h"

#include "background/common/BgpCommon.h"
#include "background/detection/BgpDetection.h"
#include "background/pipelines/BgpInfoSettings.h"
#include "background/planes/BgpPlanes.h"

#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Unit name carried by every log record and debug message of this file.
constexpr const char* kUnit = "BGPBackgroundProcessingLib";

// Highest performance mode the settings may carry; modes 0 through this value pass
// SettingsAccepted.
constexpr int32_t kPerformanceDetected = 2;
// Largest colour-detect range accepted when lMode narrows the candidates to one family.
constexpr int32_t kHighestRange = 255;

// The detected document threshold of performance mode 2.
constexpr int32_t kDocThresholdLowestPeak = 0;
constexpr int32_t kDocThresholdLowestEdge = 0;

// The dominant-colour detection's arguments for colours of interest.
constexpr double kLeastAreaShare = 0.05;  // of D^2, scaled by the candidates' share
// Passed unchanged to bgpColorDetect, like the next three values, beside the minimum area derived
// below.
constexpr int32_t kStopAreaPercent = 1;
constexpr double kHeightRatio = 0.0025;
constexpr double kLeastHeightRatio = 0.0005;
constexpr int32_t kWidthScale = 100;

// Debug level and grey dump mode for the candidate mask image, which is written before erosion.
constexpr int32_t kMaskDumpLevel = 5;
constexpr int32_t kGreyDumpMode = 2;

// Checks only the settings fields this pipeline reads. The foreground sensitivity is bounded only
// in foreground-only mode. The range is bounded only when lMode is above 3, because family 3 never
// reads it.
bool SettingsAccepted(const BGPSettings& s, int32_t detectForegroundOnly)
{
    if (detectForegroundOnly != 0 && s.byForegroundSensitivity > kBgpMostSensitive)
        return false;
    if (s.lMode < kBgpFamilyAll || s.lMode > kBgpFamilyLast)
        return false;
    if (s.lMode > kBgpFamilyAll && s.lColorDetectRange > kHighestRange)
        return false;
    return s.lPerformanceMode >= 0 && s.lPerformanceMode <= kPerformanceDetected &&
           s.lRegionSize100In2 >= 0;
}

}  // namespace

int32_t LFBGPColorDetection(const BGPSettings* pSettings, int32_t* plCount, int32_t MaxColorCount,
                            BGPCOIRecord* pRecords, const uint8_t* pSrc, int32_t bits,
                            int32_t channels, int32_t width, int32_t height, int32_t bytesPerLine,
                            int32_t xRes, int32_t yRes, int32_t DetectResolution,
                            int32_t lDetectForegroundOnly, uint8_t* pMaskROI,
                            int32_t lROIBytesPerLine)
{
    const BgpLog log(kUnit, __func__, kBgpPipelineLevel, __LINE__);
    // These checks run before *plCount is written, so a failure here leaves it untouched; only
    // square pixels, with xRes equal to yRes, pass.
    if (plCount == nullptr || pSettings == nullptr || pRecords == nullptr || pSrc == nullptr ||
        MaxColorCount < 1 || MaxColorCount > kBgpMaxColours || xRes < 1 || yRes < 1 ||
        DetectResolution < kBgpLeastResolution || xRes != yRes)
        return log.WrongParameters(__LINE__);
    *plCount = 0;
    // Only 8-bit grey or RGB at a resolution of at least kBgpLeastResolution is handled; *plCount
    // is already 0 here.
    if (bits != 8 || (channels != 1 && channels != 3) || xRes < kBgpLeastResolution ||
        yRes < kBgpLeastResolution)
        return log.NotSupportedMode(__LINE__);
    const BGPSettings& s = *pSettings;
    // A ROI stride of at least the page width means the caller supplies a ROI mask.
    const bool roiAsked = lROIBytesPerLine >= width;
    // In foreground-only mode the ROI pointer and its stride must agree: a non-null mask needs a
    // stride of at least width, and a null one a smaller stride.
    if (width < 1 || height < 1 || int64_t{width} * channels > bytesPerLine ||
        (lDetectForegroundOnly != 0 && (pMaskROI == nullptr) == roiAsked) ||
        !SettingsAccepted(s, lDetectForegroundOnly))
        return log.WrongParameters(__LINE__);
    // A page with fewer pixels than xRes across or yRes down, for example 250 columns at 300 dpi,
    // or one longer than kBgpLongestSide, is not analysed: kBgpPageCopied is returned with
    // *plCount 0.
    if (width < xRes || height < yRes || width > kBgpLongestSide || height > kBgpLongestSide) {
        MDBG(kBgpPipelineLevel, "", "", "[%s:%d] %s Too small document.\n", kUnit, __LINE__,
             __func__);
        return log.Return(__LINE__, kBgpPageCopied);
    }

    // The whole block is zeroed, so the margins around the page-sized mask read as 0 in the later
    // steps.
    const BgpPlane maskPlane(width, height, 1);
    const BgpBlock<uint8_t> maskBlock(maskPlane.bytes);
    if (!maskBlock)
        return log.NoMemory(__LINE__, maskBlock.bytes());
    std::memset(maskBlock.get(), 0, size_t(maskBlock.bytes()));
    uint8_t* mask = maskPlane.Image(maskBlock.get(), 1);

    int32_t result = kBgpOk;
    // In foreground-only mode the performance mask picks the candidates, and the caller's ROI mask
    // gets a copy before erosion narrows it. Otherwise every page sample is a candidate.
    if (lDetectForegroundOnly != 0) {
        result = bgpPerformanceMask(s, pSrc, channels, width, height, bytesPerLine, xRes, yRes,
                                    width, height, maskPlane.stride, kBgpMaskClear, kBgpMaskSet,
                                    kDocThresholdLowestPeak, kDocThresholdLowestEdge, mask);
        if (result != kBgpOk)
            return log.Return(__LINE__, result);
        if (pMaskROI != nullptr)
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(pMaskROI + int64_t{y} * lROIBytesPerLine,
                            mask + int64_t{y} * maskPlane.stride, size_t(width));
    } else {
        for (int32_t y = 0; y < height; ++y)
            std::memset(mask + int64_t{y} * maskPlane.stride, kBgpMaskSet, size_t(width));
    }
    // Dumps the whole block, margins included, which is why the height grows by two margins.
    MDBG_IMGLv(kMaskDumpLevel, maskBlock.get(), maskPlane.stride,
               maskPlane.height + 2 * kBgpPlaneMargin, xRes, yRes, kGreyDumpMode,
               "BGP_A_ForeROI.tif");

    // Erodes in place; a negative erosion count in the settings becomes no pass.
    result = bgpPatternErosion(mask, mask, width, height, maskPlane.stride, maskPlane.stride,
                               kBgpMaskClear, kBgpMaskSet, std::max(s.lErosionIterations, 0));
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    // Clears the candidates whose pixel fails the family test of s.lMode; family 3 leaves the mask
    // as it is.
    result = bgpCheckImageCOI(pSrc, mask, 8, channels, width, height, bytesPerLine, width, height,
                              maskPlane.stride, s.lMode, kBgpMaskClear, kBgpMaskSet,
                              s.lColorDetectRange);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);

    const int32_t d = DetectResolution;
    // The detection plane scales the page to DetectResolution with truncation: a 2480 x 3508 page
    // at 300 dpi with d = 50 gives 413 x 584.
    const BgpPlane planeD(static_cast<int32_t>(int64_t{d} * width / xRes),
                          static_cast<int32_t>(int64_t{d} * height / yRes), 1);
    // One block holds six planes back to back, RGB in the first three and LCC in the last three,
    // each planeD.bytes long and zeroed with its margin.
    const BgpBlock<uint8_t> planes(6 * planeD.bytes);
    if (!planes)
        return log.NoMemory(__LINE__, planes.bytes());
    const BgpBlock<uint8_t> labelBlock(planeD.bytes);
    if (!labelBlock)
        return log.NoMemory(__LINE__, labelBlock.bytes());
    std::memset(planes.get(), 0, size_t(planes.bytes()));
    std::memset(labelBlock.get(), 0, size_t(labelBlock.bytes()));
    uint8_t* rgb[3];
    uint8_t* lcc[3];
    for (int32_t c = 0; c < 3; ++c) {
        rgb[c] = planeD.Image(planes.get() + c * planeD.bytes, 1);
        lcc[c] = planeD.Image(planes.get() + (3 + c) * planeD.bytes, 1);
    }
    uint8_t* label = planeD.Image(labelBlock.get(), 1);
    int64_t candidates = 0;
    // Fills the RGB, LCC and label planes at resolution d from the masked page and stores the
    // number of candidate samples in candidates.
    result = bgpScaleToRGBLCC(pSrc, mask, rgb, lcc, label, &candidates, 8, channels, width, height,
                              bytesPerLine, xRes, yRes, width, height, maskPlane.stride, xRes,
                              planeD.width, planeD.height, planeD.stride, planeD.stride, d, 0, 0,
                              kBgpPlaneBlurType, kBgpPlaneBlurHalfSize, kBgpPlaneBlurStrength);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);

    // The smallest colour, in samples: a share of D^2 scaled by the
    // candidates' share of the plane, rounded through single precision.
    const double base = std::trunc(double(d) * d * kLeastAreaShare);
    // Example: d = 50 gives a base of trunc(2500 x 0.05) = 125. With 20000 candidates on a 413 x
    // 584 plane of 241192 samples, the float is about 10.37 and minArea is 10.
    const float scaled = static_cast<float>(base * double(candidates) /
                                            (double(planeD.width) * double(planeD.height)));
    const auto minArea = static_cast<int32_t>(scaled + 0.5f);

    // Zeroed local records for bgpColorDetect to fill; bgpSetColor reads them from index 1 through
    // count.
    BGPCOIRecord records[kBgpRecordArraySize] = {};
    int32_t count = 0;
    const uint8_t* const rgbIn[3] = {rgb[0], rgb[1], rgb[2]};
    const uint8_t* const lccIn[3] = {lcc[0], lcc[1], lcc[2]};
    // MaxColorCount is passed for both limits, and the address of candidates is passed once more.
    result = bgpColorDetect(
        rgbIn, lccIn, label, channels, planeD.width, planeD.height, planeD.stride, planeD.stride, d,
        kStopAreaPercent, kHeightRatio, kLeastHeightRatio, minArea, kWidthScale, MaxColorCount,
        MaxColorCount, kBgpShallowStart, kBgpShallowLimit, kBgpRgbCap, kBgpLccCaps, kBgpLccCap,
        kBgpRatioTolerance, kBgpChromaHigh, kBgpChromaLow, &count, records, &candidates);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    // Copies the detected colours to the caller, largest area first and at most MaxColorCount of
    // them, and sets *plCount.
    result = bgpSetColor(count, MaxColorCount, plCount, records, pRecords);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    // Only a caller ROI mask in foreground-only mode receives the colour labels, and that step's
    // result becomes the function's result.
    if (pMaskROI != nullptr && lDetectForegroundOnly != 0)
        result = bgpMarkROIColor(count, label, planeD.width, planeD.height, planeD.stride, d,
                                 pMaskROI, width, height, lROIBytesPerLine, xRes);
    return log.Return(__LINE__, result);
}
