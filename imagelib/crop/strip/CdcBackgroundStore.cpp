/*
 * Stores a side's background measurements in CDCBackground and marks a new page pending for that
 * side in CDCInputInfo; the next cdcSetScanInfo for the side consumes the mark.
 * cdcFindBackgroundColor measures the levels from an image strip, and a line-pair profile when
 * asked, then passes them through cdcSetBackgroundInfo. A stored profile is kept twice in one
 * allocation: pBgLine points to the first copy and pBgLineCopy to the second, and the block is
 * released through pBgLine. A side is judged even when both edge levels lie within 0.8 of
 * BackgroundLumDiff of the middle level.
 */
#include "crop/strip/CdcBackgroundStore.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/records/CdcScanInfo.h"
#include "crop/strip/CdcBackgroundValue.h"
#include "crop/strip/CdcLinePairs.h"

#include <cstdlib>
#include <cstring>

namespace {

// A side is even when both side levels lie within this share of
// BackgroundLumDiff of the middle level.
constexpr double kEvenShare = 0.8;

// Keeps bits 0 to 7; for example, 0x1FF gives 0xFF and 300 gives 44.
uint8_t LowByte(unsigned value)
{
    return static_cast<uint8_t>(value & 0xFFu);
}

// Without side detection a side is never even. For example, a lumDiff of 20 gives t = 16. A middle
// of 200 with edges 188 and 215 differs by 12 and 15, so the side is even.
bool SideIsEven(int DoDetectSide, int level, int lumDiff, int levelL, int levelR)
{
    if (DoDetectSide == 0)
        return false;
    const int32_t t = cdcRound(kEvenShare * lumDiff);
    return std::abs(level - levelL) <= t && std::abs(level - levelR) <= t;
}

}  // namespace

int cdcSetBackgroundInfo(int IsRearSide, int DoDetectSide, int DoDetectHorizontal, int IsLinePair,
                         const int32_t* pBgLine, int LineSize, CDCBackground* pBg,
                         CDCInputInfo* pIn, int BackgroundVal, int BackgroundLumDiff,
                         int BackgroundLumVDiff, int BackgroundChrDiff, int BackgroundValL,
                         int BackgroundValR, int DoPadColor, unsigned PaddedColorR,
                         unsigned PaddedColorG, unsigned PaddedColorB)
{
    const CdcLogSite in = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In");
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "In\n");
    LFLogArguments(in, {{"IsRearSide", IsRearSide},
                        {"DoDetectSide", DoDetectSide},
                        {"DoDetectHorizontal", DoDetectHorizontal},
                        {"IsLinePair", IsLinePair}});
    // The pointer's low 32 bits, as the log has always shown it.
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "In: pBgLine=0x%X\n",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(pBgLine)));
    LFLogArguments(in, {{"LineSize", LineSize},
                        {"BackgroundVal", BackgroundVal},
                        {"BackgroundLumDiff", BackgroundLumDiff},
                        {"BackgroundLumVDiff", BackgroundLumVDiff},
                        {"BackgroundChrDiff", BackgroundChrDiff},
                        {"BackgroundValL", BackgroundValL},
                        {"BackgroundValR", BackgroundValR},
                        {"DoPadColor", DoPadColor},
                        {"PaddedColorR", LowByte(PaddedColorR)},
                        {"PaddedColorG", LowByte(PaddedColorG)},
                        {"PaddedColorB", LowByte(PaddedColorB)}});
    // The arguments are logged before this check, so rejected calls still show them. Only pBg and
    // pIn are checked here.
    if (pBg == nullptr || pIn == nullptr) {
        CDC_LOG(kCdcLogError, kCdcUnitSettings, "Error!! Wrong parameters.\n");
        return CDC_BAD_PARAMETER;
    }

    // Evenness is computed from the arguments alone, before any record changes.
    const int32_t even =
        SideIsEven(DoDetectSide, BackgroundVal, BackgroundLumDiff, BackgroundValL, BackgroundValR);
    // A line-pair request without a usable profile falls back to a plain background and logs a
    // warning, not a failure.
    if (IsLinePair != 0 && (LineSize <= 0 || pBgLine == nullptr)) {
        CDC_LOG(kCdcLogError, kCdcUnitSettings,
                "Warning!! - Use the wrong line pairs background info, pBgLine=%p, "
                "nLineSize=%d\n",
                static_cast<const void*>(pBgLine), LineSize);
        IsLinePair = 0;
    }

    const int side = cdcSide(IsRearSide);
    // Set before the allocation, so the mark stands even if the allocation below fails.
    pIn->nNewPagePending[side] = 1;
    pBg->DoDetectSide[side] = DoDetectSide;
    pBg->nIsBgReady[side] = 1;
    pBg->DoDetectHorizontal[side] = DoDetectHorizontal;
    // The old profile is released through pBgLine. The copy pointer is cleared with it because it
    // points into the same block, so a failed allocation leaves no profile behind.
    cdcReleaseBlock(pBg->pBgLine[side]);
    pBg->pBgLineCopy[side] = nullptr;
    pBg->nBgLineSize[side] = 0;

    if (IsLinePair != 0) {
        // Both copies share one block, sized in 64 bits. For example, a LineSize of 2000 gives
        // 8000 bytes per copy and 16000 bytes allocated, with pBgLineCopy starting at block +
        // 2000.
        const uint64_t profileBytes = static_cast<uint64_t>(LineSize) * sizeof(int32_t);
        auto* block = static_cast<int32_t*>(cdcAllocateRetry(nullptr, 2 * profileBytes));
        // On failure the levels and padding below are not updated and keep their previous values.
        if (block == nullptr) {
            pBg->IsLinePair[side] = 0;
            CDC_LOG(kCdcLogError, kCdcUnitSettings,
                    "Error!! - Memory allocated. AllocatedSize=%u\n",
                    static_cast<unsigned>(2 * profileBytes));
            CDC_LOG(kCdcLogError, kCdcUnitSettings, "Out=%d\n", CDC_NO_MEMORY);
            return CDC_NO_MEMORY;
        }
        std::memcpy(block, pBgLine, profileBytes);
        std::memcpy(block + LineSize, pBgLine, profileBytes);
        pBg->pBgLine[side] = block;
        pBg->pBgLineCopy[side] = block + LineSize;
        pBg->nBgLineSize[side] = LineSize;
    }

    pBg->IsLinePair[side] = IsLinePair != 0 ? 1 : 0;
    pBg->backgroundVal[side] = BackgroundVal;
    pBg->BackgroundLumDiff[side] = BackgroundLumDiff;
    pBg->BackgroundLumVDiff[side] = BackgroundLumVDiff;
    pBg->BackgroundChrDiff[side] = BackgroundChrDiff;
    pBg->nIsSideBgEven[side] = even;
    pBg->backgroundValL[side] = BackgroundValL;
    pBg->backgroundValR[side] = BackgroundValR;
    // The padding colour is passed as low bytes and stored only when DoPadColor is 1.
    cdcSetPaddingInfo(pBg, DoPadColor, LowByte(PaddedColorR), LowByte(PaddedColorG),
                      LowByte(PaddedColorB));
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "Out=%d\n", CDC_SUCCESS);
    return CDC_SUCCESS;
}

int cdcFindBackgroundColor(CDCBackground* pBg, CDCInputInfo* pIn, int IsRearSide,
                           int DoUseBackgroundLum, int DoUseBackgroundChr, int DoDetectSide,
                           int IsLinePair, const uint8_t* pImage, int bitsPerSample,
                           int samplesPerPixel, int LineSize, int lines, int bytesPerLine,
                           int XResolution, int YResolution, int DoPadColor,
                           const int32_t* pPadColor)
{
    const CdcLogSite site = CDC_LOG_SITE(kCdcLogHelper, kCdcUnitSettings, "");
    CDC_LOG(kCdcLogHelper, kCdcUnitSettings, "In\n");
    // Missing input or a short line returns CDC_NO_BACKGROUND, which cdcSucceeded counts as
    // success. The line-length check runs in 64 bits: 3 samples of 1000 pixels need at least 3000
    // bytes.
    if (LineSize <= 0 || pImage == nullptr || lines <= 0 ||
        bytesPerLine < static_cast<int64_t>(samplesPerPixel) * LineSize || pBg == nullptr ||
        pIn == nullptr || pPadColor == nullptr) {
        cdcLogLine(site, kCdcLogError, "Warning!! No background.\n");
        return cdcLogResult(site, CDC_NO_BACKGROUND);
    }
    // Only 8-bit samples with 1 or 3 samples per pixel are accepted.
    if (bitsPerSample != 8 || (samplesPerPixel != 3 && samplesPerPixel != 1)) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
        return cdcLogResult(site, CDC_NOT_SUPPORTED);
    }

    const int bitsPerPixel = 8 * samplesPerPixel;
    CdcBackgroundValues v = cdcStartBackgroundValues();
    int result = cdcGetBackgroundValue(
        DoUseBackgroundLum, DoUseBackgroundChr, DoDetectSide, pImage, nullptr, bitsPerPixel,
        LineSize, lines, bytesPerLine, XResolution, YResolution, &v.DoDetectHorizontal,
        &v.backgroundVal, &v.backgroundValL, &v.backgroundValR, &v.BackgroundLumDiff,
        &v.BackgroundLumVDiff, &v.BackgroundChrDiff);

    int32_t* profile = nullptr;
    // With line pairs, the profile's result replaces the level measurement's result.
    if (IsLinePair != 0) {
        const uint64_t profileBytes = static_cast<uint64_t>(LineSize) * sizeof(int32_t);
        profile = static_cast<int32_t*>(cdcAllocateRetry(nullptr, profileBytes));
        if (profile == nullptr) {
            cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                       static_cast<unsigned>(profileBytes));
            return cdcLogResult(site, CDC_NO_MEMORY);
        }
        std::memset(profile, 0, profileBytes);
        result = cdcGetLinePairsBackground(profile, LineSize, pImage, bitsPerPixel, lines,
                                           bytesPerLine, XResolution, YResolution, 0, lines);
        // A non-positive result or CDC_NO_BACKGROUND ends the call with that result, and nothing
        // is stored.
        if (result <= 0 || result == CDC_NO_BACKGROUND) {
            FreeMemory(profile);
            return cdcLogResult(site, result);
        }
        // A line-pairs background never shows horizontal edges.
        v.DoDetectHorizontal = 0;
    }

    // Only an exact CDC_SUCCESS stores the measurements; other success codes, such as 102, are
    // returned without storing. cdcSetBackgroundInfo copies the profile into its own block, so the
    // local one is freed afterwards.
    if (result == CDC_SUCCESS)
        result = cdcSetBackgroundInfo(
            IsRearSide, DoDetectSide, v.DoDetectHorizontal, IsLinePair, profile, LineSize, pBg, pIn,
            v.backgroundVal, v.BackgroundLumDiff, v.BackgroundLumVDiff, v.BackgroundChrDiff,
            v.backgroundValL, v.backgroundValR, DoPadColor, static_cast<unsigned>(pPadColor[0]),
            static_cast<unsigned>(pPadColor[1]), static_cast<unsigned>(pPadColor[2]));
    FreeMemory(profile);
    return cdcLogResult(site, result);
}
