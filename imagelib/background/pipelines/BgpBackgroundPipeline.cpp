// BgpBackgroundPipeline - LFBGPBackgroundProcessing and the foreground
// threshold (contract and method in BgpPipeline.h).
//
// The working planes live in blocks of the library's allocator, each with
// a margin of kBgpPlaneMargin samples (zero) on every side: the 150-dpi
// plane, the page mask (0 foreground, 255 background candidate), the six
// 50-dpi planes (one block, freed once the colours are found) and the
// 50-dpi label mask. In-place work reads a packed copy of the page.
//
// The page mask has one byte a page pixel at the page's X resolution; on a
// page whose Y resolution is lower it holds height x xRes / yRes rows, so
// that every page row reads its own row through the position tables.
#include "background/pipelines/BgpPipeline.h"

#include "background/common/BgpCommon.h"
#include "background/detection/BgpDetection.h"
#include "background/planes/BgpMasks.h"
#include "background/planes/BgpPlanes.h"
#include "background/snap/BgpColorSnap.h"

#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Log entries of the pipeline carry this unit name; the histogram files log under their own.
constexpr const char* kUnit = "BGPBackgroundProcessingLib";

// lMode 1 removes the background and is the only mode that accepts a fill colour, remove-all and
// padding; 0 accepts none of them.
constexpr int32_t kModeRemove = 1;
// Performance modes: 0 uses a dynamic threshold from the foreground sensitivity, 1 the fixed
// byThreshold, 2 a threshold detected on the page that starts from byThreshold.
constexpr int32_t kPerformanceBinarised = 0;
constexpr int32_t kPerformanceDetected = 2;
// Caps the dynamic threshold of mode 0; bgpForegroundThreshold itself reaches 84 at sensitivity 0.
constexpr int32_t kWidestDynamicThreshold = 100;
// The background tolerance is the background sensitivity + 5.
constexpr int32_t kToleranceBase = 5;

// The detected document threshold of performance mode 2.
constexpr int32_t kDocThresholdResolution = 100;
// Arguments of bgpDetectDocThreshold in mode 2. The lowest peak and edge are passed through
// PageMask, so that call uses these same values.
constexpr double kDocThresholdArea = 0.2;
constexpr int32_t kDocThresholdLowestPeak = 32;
constexpr int32_t kDocThresholdLowestEdge = 16;

// The 50-dpi reduction: substitution of foreground samples by a
// background neighbour 1 away, then Gaussian smoothing.
constexpr int32_t kSubstitute = 1;
// Foreground samples of the 50-dpi planes take a background sample at most this far away, so ink
// does not colour the background estimate.
constexpr int32_t kSearchDistance = 1;

// The dominant-colour detection's arguments for background colours.
constexpr int32_t kStopAreaPercent = 5;
// The height ratios, limits and width scale below only reach bgpColorDetect.
constexpr double kHeightRatio = 0.05;
constexpr double kLeastHeightRatio = 0.01;
constexpr double kRegionShare = 0.88;  // of lRegionSize100In2 x 50^2 / 100
constexpr double kWidthScaleStep = 1.4;
constexpr int32_t kWidthScaleBase = 86;
constexpr int32_t kGroupLimit = 4;
constexpr int32_t kColourLimit = 6;

// The padding colours and the snap.
constexpr int32_t kAreaThresholds[3] = {90, 80, 0};
constexpr int32_t kToleranceAdjustments[3] = {-4, -2, 0};
constexpr int32_t kMaxGroupsForTolerance = 1;
constexpr double kBorderInches = 0.8;
constexpr BgpTolerance kInnerTolerance = {16, 4, 4};
constexpr BgpTolerance kBorderTolerance = {24, 4, 4};
constexpr int32_t kDistanceBase = 64;
constexpr int32_t kRatioBase = 6;

// Mask dumps appear from debug level 5 and are written as grey images.
constexpr int32_t kMaskDumpLevel = 5;
constexpr int32_t kGreyDumpMode = 2;

// Truncates toward zero in 64 bits so length x toRes cannot overflow. For example, 2550 pixels at
// 300 dpi become 1275 at 150 dpi.
int32_t Scaled(int32_t length, int32_t toRes, int32_t fromRes)
{
    return static_cast<int32_t>(int64_t{length} * toRes / fromRes);
}

// Zeroes a block that could be had; false when it could not.
bool Zeroed(const BgpBlock<uint8_t>& block)
{
    // The memset also zeroes the kBgpPlaneMargin border, which the planes need to read as zero.
    if (!block)
        return false;
    std::memset(block.get(), 0, size_t(block.bytes()));
    return true;
}

bool SettingsAccepted(const BGPSettings& s)
{
    // A remove-mode fill colour must fit a byte. In mode 0 remove-all and padding must be off, and
    // fill values are not checked. The sensitivities have only an upper bound checked here.
    const bool remove = s.lMode == kModeRemove;
    const auto isByte = [](int32_t v) { return v >= 0 && v <= 255; };
    return s.byForegroundSensitivity <= kBgpMostSensitive &&
           s.byBackgroundSensitivity <= kBgpMostSensitive && (s.lMode == 0 || remove) &&
           (!remove || (isByte(s.lFillR) && isByte(s.lFillG) && isByte(s.lFillB))) &&
           (remove || (s.lDoRemoveAll == 0 && s.lPadWithBG == 0)) && s.lPerformanceMode >= 0 &&
           s.lPerformanceMode <= kPerformanceDetected && s.lRegionSize100In2 >= kBgpLeastRegionSize;
}

// Where the work reads the page: the source, or its packed copy.
struct Page {
    // Points at the caller's source, or at the packed copy with srcStride equal to the row bytes
    // when the work is in place.
    const uint8_t* src;
    int32_t srcStride;
    int32_t channels, width, height, xRes, yRes;
};

// The page mask by the performance mode (its image at `mask`): paper
// kBgpMaskSet, ink kBgpMaskClear.
int32_t PageMask(const BGPSettings& s, const Page& p, const BgpPlane& geometry, uint8_t* mask)
{
    // Paper becomes kBgpMaskSet (background candidate) and ink kBgpMaskClear, the value that the
    // later dilation grows.
    return bgpPerformanceMask(s, p.src, p.channels, p.width, p.height, p.srcStride, p.xRes, p.yRes,
                              geometry.width, geometry.height, geometry.stride, kBgpMaskSet,
                              kBgpMaskClear, kDocThresholdLowestPeak, kDocThresholdLowestEdge,
                              mask);
}

// The 50-dpi planes (six in `planes`, zeroed) from the 150-dpi plane and
// the page mask, and the dominant colours on them (records and count).
int32_t DetectColours(const BGPSettings& s, const Page& p, const BgpPlane& p150,
                      const uint8_t* plane150, const BgpPlane& maskPlane, const uint8_t* mask,
                      const BgpPlane& p50, uint8_t* planes, uint8_t* label, BGPCOIRecord* records,
                      int32_t* pCount)
{
    // The block holds six planes of p50.bytes each, RGB at indices 0 to 2 and LCC at 3 to 5. Image
    // steps each one past its margin.
    uint8_t* rgb[3];
    uint8_t* lcc[3];
    for (int32_t c = 0; c < 3; ++c) {
        rgb[c] = p50.Image(planes + c * p50.bytes, 1);
        lcc[c] = p50.Image(planes + (3 + c) * p50.bytes, 1);
    }
    // bgpScaleToRGBLCC fills this count of candidate samples and bgpColorDetect receives it.
    int64_t candidates = 0;
    const int32_t result = bgpScaleToRGBLCC(
        plane150, mask, rgb, lcc, label, &candidates, 8, p.channels, p150.width, p150.height,
        p150.stride, kBgpSnapResolution, kBgpSnapResolution, maskPlane.width, maskPlane.height,
        maskPlane.stride, p.xRes, p50.width, p50.height, p50.stride, p50.stride,
        kBgpDetectResolution, kSubstitute, kSearchDistance, kBgpPlaneBlurType,
        kBgpPlaneBlurHalfSize, kBgpPlaneBlurStrength);
    if (result != kBgpOk)
        return result;

    // minArea converts lRegionSize100In2 into 50-dpi samples, scaled by 0.88. For example, a
    // region size of 10 gives 10 x 0.88 x 50 x 50 / 100 = 220.
    const double d = kBgpDetectResolution;
    const auto minArea = static_cast<int32_t>(s.lRegionSize100In2 * kRegionShare * d * d / 100);
    // The width scale grows by 1.4 for each step below the most sensitive background setting,
    // rounded, plus 86. Ten steps below give 14 + 86 = 100.
    const int32_t widthScale =
        static_cast<int32_t>((kBgpMostSensitive - s.byBackgroundSensitivity) * kWidthScaleStep +
                             0.5) +
        kWidthScaleBase;
    const uint8_t* const rgbIn[3] = {rgb[0], rgb[1], rgb[2]};
    const uint8_t* const lccIn[3] = {lcc[0], lcc[1], lcc[2]};
    return bgpColorDetect(rgbIn, lccIn, label, p.channels, p50.width, p50.height, p50.stride,
                          p50.stride, kBgpDetectResolution, kStopAreaPercent, kHeightRatio,
                          kLeastHeightRatio, minArea, widthScale, kGroupLimit, kColourLimit,
                          kBgpShallowStart, kBgpShallowLimit, kBgpRgbCap, kBgpLccCaps, kBgpLccCap,
                          kBgpRatioTolerance, kBgpChromaHigh, kBgpChromaLow, pCount, records,
                          &candidates);
}

}  // namespace

int32_t bgpPerformanceMask(const BGPSettings& s, const uint8_t* pSrc, int32_t channels,
                           int32_t width, int32_t height, int32_t stride, int32_t xRes,
                           int32_t yRes, int32_t maskWidth, int32_t maskHeight, int32_t maskStride,
                           int32_t paperValue, int32_t inkValue, int32_t lowestPeak,
                           int32_t lowestEdge, uint8_t* pMask)
{
    // Both threshold calls write the mask at the page's X resolution; this matches the mask
    // geometry that LFBGPBackgroundProcessing builds.
    if (s.lPerformanceMode == kPerformanceBinarised) {
        const int32_t threshold =
            std::min(bgpForegroundThreshold(s.byForegroundSensitivity), kWidestDynamicThreshold);
        return bgpExtractForegroundDT(pSrc, pMask, 8, channels, width, height, stride, xRes, yRes,
                                      maskWidth, maskHeight, maskStride, xRes, paperValue, inkValue,
                                      threshold);
    }
    int32_t threshold = s.byThreshold;
    // Mode 2 replaces byThreshold with the detected value. If detection fails, no mask is written.
    if (s.lPerformanceMode == kPerformanceDetected) {
        const int32_t result = bgpDetectDocThreshold(
            pSrc, 8, channels, width, height, stride, xRes, yRes, kDocThresholdResolution,
            kDocThresholdArea, threshold, lowestPeak, lowestEdge, &threshold);
        if (result != kBgpOk)
            return result;
    }
    return bgpThreshold(pSrc, pMask, 8, channels, width, height, stride, xRes, yRes, maskWidth,
                        maskHeight, maskStride, xRes, paperValue, inkValue, threshold);
}

// Piecewise linear, falling as the sensitivity rises. Sensitivity 20 gives 2, 15 gives 13, 10
// gives 23, 5 gives 46 and 0 gives 84. The pieces meet at 10 and 5.
int32_t bgpForegroundThreshold(int32_t s)
{
    if (s >= 10)
        return static_cast<int32_t>((20 - s) * 2.1 + 0.5) + 2;
    if (s >= 5)
        return static_cast<int32_t>((10 - s) * 4.5 + 0.5) + 23;
    return static_cast<int32_t>((5 - s) * 7.5 + 0.5) + 46;
}

int32_t LFBGPBackgroundProcessing(const BGPSettings* pSettings, const uint8_t* pSrc, uint8_t* pDst,
                                  int32_t bits, int32_t channels, int32_t width, int32_t height,
                                  int32_t srcBytesPerLine, int32_t dstBytesPerLine, int32_t xRes,
                                  int32_t yRes)
{
    const BgpLog log(kUnit, __func__, kBgpPipelineLevel, __LINE__);
    // The checks run in order: NULL pointers or a resolution below 1 are wrong parameters; then
    // bit depth, channel count and minimum resolution are unsupported modes; then size, strides
    // and settings are wrong parameters.
    if (pSrc == nullptr || pSettings == nullptr || pDst == nullptr || xRes < 1 || yRes < 1)
        return log.WrongParameters(__LINE__);
    if (bits != 8 || (channels != 1 && channels != 3) || xRes < kBgpLeastResolution ||
        yRes < kBgpLeastResolution)
        return log.NotSupportedMode(__LINE__);
    const int64_t rowBytes = int64_t{width} * channels;
    const BGPSettings& s = *pSettings;
    if (width < 1 || height < 1 || rowBytes > srcBytesPerLine || rowBytes > dstBytesPerLine ||
        !SettingsAccepted(s))
        return log.WrongParameters(__LINE__);

    // pDst gets the page copy before the size check. A page that is too small or too large still
    // returns kBgpPageCopied with an unchanged image in pDst.
    const bool inPlace = pSrc == pDst;
    if (!inPlace)
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(pDst + int64_t{y} * dstBytesPerLine, pSrc + int64_t{y} * srcBytesPerLine,
                        size_t(rowBytes));
    if (width < xRes || height < yRes || width > kBgpLongestSide || height > kBgpLongestSide) {
        MDBG(kBgpPipelineLevel, "", "", "[%s:%d] %s Too small document.\n", kUnit, __LINE__,
             __func__);
        return log.Return(__LINE__, kBgpPageCopied);
    }
    // Starts at background sensitivity + 5; bgpSetPaddingColor may change it before the snap reads
    // it.
    int32_t tolerance = s.byBackgroundSensitivity + kToleranceBase;

    Page page = {pSrc, srcBytesPerLine, channels, width, height, xRes, yRes};
    std::optional<BgpBlock<uint8_t>> packed;
    // bgpColorSnap writes pDst while it reads the page. When pDst is pSrc, reading a packed copy
    // keeps later reads free of already-written pixels.
    if (inPlace) {
        packed.emplace(uint64_t(rowBytes) * uint64_t(height));
        if (!*packed)
            return log.NoMemory(__LINE__, packed->bytes());
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(packed->get() + y * rowBytes, pSrc + int64_t{y} * srcBytesPerLine,
                        size_t(rowBytes));
        page.src = packed->get();
        page.srcStride = static_cast<int32_t>(rowBytes);
    }

    const BgpPlane p150(Scaled(width, kBgpSnapResolution, xRes),
                        Scaled(height, kBgpSnapResolution, yRes), channels);
    // When xRes exceeds yRes the mask gets more rows. For example, a 300 x 150 dpi page with 1650
    // rows gets a mask of 3300 rows.
    const BgpPlane maskPlane(width, xRes > yRes ? Scaled(height, xRes, yRes) : height, 1);
    const BgpBlock<uint8_t> plane150Block(p150.bytes);
    if (!Zeroed(plane150Block))
        return log.NoMemory(__LINE__, plane150Block.bytes());
    const BgpBlock<uint8_t> maskBlock(maskPlane.bytes);
    if (!Zeroed(maskBlock))
        return log.NoMemory(__LINE__, maskBlock.bytes());
    uint8_t* plane150 = p150.Image(plane150Block.get(), channels);
    uint8_t* mask = maskPlane.Image(maskBlock.get(), 1);

    // s.lDisableHatchRemoval goes straight through to bgpScaleRGB.
    int32_t result = bgpScaleRGB(page.src, plane150, 8, channels, width, height, page.srcStride,
                                 xRes, yRes, p150.width, p150.height, p150.stride,
                                 kBgpSnapResolution, s.lDisableHatchRemoval);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    result = PageMask(s, page, maskPlane, mask);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    // The dump covers the whole block, margins included, so it passes the margin rows in its
    // height.
    MDBG_IMGLv(kMaskDumpLevel, maskBlock.get(), maskPlane.stride,
               maskPlane.height + 2 * kBgpPlaneMargin, xRes, yRes, kGreyDumpMode,
               "BGP_A_ForeROI.tif");

    const BgpPlane p50(Scaled(width, kBgpDetectResolution, xRes),
                       Scaled(height, kBgpDetectResolution, yRes), 1);
    const BgpBlock<uint8_t> labelBlock(p50.bytes);
    if (!Zeroed(labelBlock))
        return log.NoMemory(__LINE__, labelBlock.bytes());
    uint8_t* label = p50.Image(labelBlock.get(), 1);
    // bgpSetPaddingColor may change count and records, and bgpColorSnap reads both afterwards.
    BGPCOIRecord records[kBgpRecordArraySize] = {};
    int32_t count = 0;
    {
        // The six planes are let go once the colours are found.
        const BgpBlock<uint8_t> planes(6 * p50.bytes);
        // The scope frees the six planes before the padding, dilation and snap allocate or run;
        // after detection only the label mask is still needed.
        if (!Zeroed(planes))
            return log.NoMemory(__LINE__, planes.bytes());
        result = DetectColours(s, page, p150, plane150, maskPlane, mask, p50, planes.get(), label,
                               records, &count);
    }
    // With no colour found, the detection's result is returned and pDst keeps the copied page.
    if (result < 0 || count == 0)
        return log.Return(__LINE__, result);

    const int32_t fill[3] = {s.lFillR, s.lFillG, s.lFillB};
    // This call may rewrite the colour records and count, and it adjusts the tolerance per
    // kAreaThresholds and kToleranceAdjustments.
    result = bgpSetPaddingColor(s.lMode, s.lDoRemoveAll, 1, 1, s.lPadWithBG, fill, &count, records,
                                &tolerance, label, p50.width, p50.height, p50.stride,
                                kMaxGroupsForTolerance, kAreaThresholds, kToleranceAdjustments);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    // Both masks grow their kBgpMaskClear samples. The label mask is dilated only when the page
    // mask succeeded.
    result =
        bgpMaskDilation(mask, maskPlane.width, maskPlane.height, maskPlane.stride, kBgpMaskClear);
    if (result == kBgpOk)
        result = bgpMaskDilation(label, p50.width, p50.height, p50.stride, kBgpMaskClear);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);

    // Reads page.src, which is the packed copy in place, together with the 150-dpi plane and both
    // dilated masks, and writes pDst.
    result = bgpColorSnap(
        count, records, 8, channels, page.src, pDst, width, height, page.srcStride, dstBytesPerLine,
        xRes, yRes, plane150, p150.width, p150.height, p150.stride, kBgpSnapResolution, mask,
        maskPlane.width, maskPlane.height, maskPlane.stride, xRes, label, p50.width, p50.height,
        p50.stride, kBgpDetectResolution, kBorderInches, kBgpChromaHigh, kBgpChromaLow, tolerance,
        kInnerTolerance, kBorderTolerance, kDistanceBase, kRatioBase);
    return log.Return(__LINE__, result);
}
