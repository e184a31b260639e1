// Scan information of an analysis call. The carried lines of a side are
// rebuilt at the start of every strip: the previous strip's tail moves
// into pTopExImage and the lines kept after the last document are appended
// to it, so the preprocessing sees one block of context above the strip.
#include "crop/records/CdcScanInfo.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Joins the side's carried lines (see the file's comment).
int CarrySideLines(CDCInputInfo* pIn, CDCInfo* pInfo, int side, int WidthStep)
{
    // The pending new-page mark is seen by this one strip and then cleared. cdcSetBackgroundInfo
    // sets that mark.
    pIn->nIsNewPage = pIn->nNewPagePending[side];
    pIn->nNewPagePending[side] = 0;
    // Cleared at the start; it is set again only when the join below cannot be allocated.
    pInfo->nNeedReset[side] = 0;

    // The old carried block is released and the previous strip's tail takes its place. The Next
    // slot is emptied so the block has a single owner.
    cdcReleaseBlock(pIn->pTopExImage[side]);
    pIn->pTopExImage[side] = pIn->pTopExImageNext[side];
    pIn->nTopExImageLines[side] = pIn->nTopExImageNextLines[side];
    pIn->nTopExImageStep[side] = pIn->nTopExImageNextStep[side];
    pIn->pTopExImageNext[side] = nullptr;
    pIn->nTopExImageNextLines[side] = 0;

    uint8_t*& kept = pIn->pTopImageNext[side];
    int32_t& keptLines = pIn->nTopImageNextLines[side];
    uint8_t*& carried = pIn->pTopExImage[side];
    int32_t& carriedLines = pIn->nTopExImageLines[side];
    // Lines of strips of another width do not fit above this strip.
    if (pIn->nTopExImageStep[side] != WidthStep) {
        cdcReleaseBlock(carried);
        carriedLines = 0;
    }
    if (pIn->nTopImageNextStep[side] != WidthStep) {
        cdcReleaseBlock(kept);
        keptLines = 0;
    }
    // The current step is recorded so the next call compares against this strip's width.
    pIn->nTopExImageStep[side] = WidthStep;
    // With no kept lines, only the tail stays above the strip, and nTopImageLines remains 0.
    if (keptLines < 1) {
        cdcReleaseBlock(kept);
        keptLines = 0;
        return CDC_SUCCESS;
    }
    // A positive count without a block is treated as nothing kept.
    if (kept == nullptr) {
        keptLines = 0;
        return CDC_SUCCESS;
    }

    // With no tail to join, the kept block is adopted as it is, without copying; ownership moves
    // to pTopExImage.
    if (carriedLines < 1 || carried == nullptr) {
        cdcReleaseBlock(carried);
        carried = kept;
        carriedLines = keptLines;
    } else {
        // Sizes are computed in 64 bits, and a negative step counts as 0. For example, a step of
        // 3000 with 40 carried and 10 kept lines gives 120000 + 30000 = 150000 bytes.
        const uint64_t step = static_cast<uint64_t>(std::max(WidthStep, 0));
        const uint64_t carriedBytes = step * static_cast<uint64_t>(carriedLines);
        const uint64_t keptBytes = step * static_cast<uint64_t>(keptLines);
        auto* joined = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, carriedBytes + keptBytes));
        // On failure both blocks stay where they were, so the caller can retry after resetting the
        // side.
        if (joined == nullptr) {
            CDC_LOG(kCdcLogError, kCdcUnitSettings,
                    "Error!! - Memory allocated. AllocatedSize=%u\n",
                    static_cast<unsigned>(carriedBytes + keptBytes));
            pInfo->nNeedReset[side] = 1;
            return CDC_NO_MEMORY;
        }
        // The tail goes first and the kept lines follow, so the kept lines end up as the last
        // lines directly above the strip.
        std::memcpy(joined, carried, carriedBytes);
        std::memcpy(joined + carriedBytes, kept, keptBytes);
        FreeMemory(carried);
        FreeMemory(kept);
        carried = joined;
        carriedLines += keptLines;
    }
    // nTopImageLines records how many of the final carried lines came from the kept block.
    pIn->nTopImageLines = keptLines;
    // The kept slot is emptied because its lines now belong to the carried block, or have been
    // freed.
    kept = nullptr;
    keptLines = 0;
    return CDC_SUCCESS;
}

}  // namespace

int cdcSetScanInfo(int IsRearSide, int DoCrop, int DoDeskew, int DoSwitchBackground,
                   int DoKeepShadow, int IsPageMode, int DoUseBackgroundLum, int DoUseBackgroundChr,
                   int IsNoOutput, int DoCropReferFront, int DoDeskewReferFront,
                   int DisableDetectBadPixels, int DoFillBadPixels, int DoErodeDarkBorder,
                   CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo, int WidthStep,
                   int XResolution, int YResolution, double SzEOPGap, double ExtraCropT,
                   double ExtraCropB, double ExtraCropL, double ExtraCropR, double ShadowT,
                   double ShadowB, double ShadowL, double ShadowR)
{
    const CdcLogSite in = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In");
    LFLogArguments(in, {{"IsRearSide", IsRearSide},
                        {"DoCrop", DoCrop},
                        {"DoDeskew", DoDeskew},
                        {"DoSwitchBackground", DoSwitchBackground},
                        {"DoKeepShadow", DoKeepShadow},
                        {"IsPageMode", IsPageMode},
                        {"DoUseBackgroundLum", DoUseBackgroundLum},
                        {"DoUseBackgroundChr", DoUseBackgroundChr},
                        {"IsNoOutput", IsNoOutput},
                        {"DoCropReferFront", DoCropReferFront},
                        {"DoDeskewReferFront", DoDeskewReferFront},
                        {"DisableDetectBadPixels", DisableDetectBadPixels},
                        {"DoFillBadPixels", DoFillBadPixels},
                        {"DoErodeDarkBorder", DoErodeDarkBorder},
                        {"WidthStep", WidthStep},
                        {"XResolution", XResolution},
                        {"YResolution", YResolution}});
    LFLogArguments(in, {{"SzEOPGap", SzEOPGap},
                        {"ExtraCropT", ExtraCropT},
                        {"ExtraCropB", ExtraCropB},
                        {"ExtraCropL", ExtraCropL},
                        {"ExtraCropR", ExtraCropR},
                        {"ShadowT", ShadowT},
                        {"ShadowB", ShadowB},
                        {"ShadowL", ShadowL},
                        {"ShadowR", ShadowR}});

    // Both records are reset before any setting is written, so the assignments below are not lost
    // to the reset.
    cdcDeleteInputInfo(pIn);
    cdcDeleteCDCInfo(pInfo);

    const int side = cdcSide(IsRearSide);
    // pBg->DoUseBackgroundLum is shared by both sides. A side without line pairs turns it off when
    // either edge level differs from the middle by more than 10. For example, a middle of 200 with
    // a left edge of 188 differs by 12, so luminance use is switched off.
    pBg->DoUseBackgroundLum = DoUseBackgroundLum;
    pBg->DoUseBackgroundChr = DoUseBackgroundChr;
    if (pBg->IsLinePair[side] == 0) {
        const int32_t level = pBg->backgroundVal[side];
        if (std::abs(level - pBg->backgroundValL[side]) > kCdcLevelBackgroundTolerance ||
            std::abs(level - pBg->backgroundValR[side]) > kCdcLevelBackgroundTolerance)
            pBg->DoUseBackgroundLum = 0;
    }

    pIn->IsPageMode = IsPageMode;
    // In page mode the gap is 0; otherwise it is at least 0.08 inch. A request of 0.04 becomes
    // 0.08, while 0.2 stays 0.2.
    pIn->SzEOPGap = IsPageMode != 0 ? 0.0 : std::max(SzEOPGap, kCdcMinEOPGapInch);

    pIn->IsRearSide = IsRearSide;
    // A line-pair background counts only when its profile was actually stored.
    const bool linePairBackground = pBg->IsLinePair[side] != 0 && pBg->pBgLine[side] != nullptr;
    pInfo->DoCrop = DoCrop;
    pInfo->DoDeskew = DoDeskew;
    // When both crop and deskew are on, switching the background is dropped unless the side has a
    // stored line-pair profile.
    pInfo->DoSwitchBackground =
        DoCrop != 0 && DoDeskew != 0 && !linePairBackground ? 0 : DoSwitchBackground;
    pInfo->DoKeepShadow = DoKeepShadow;
    pInfo->IsNoOutput = IsNoOutput;
    pInfo->DoCropReferFront = DoCropReferFront;
    pInfo->DoDeskewReferFront = DoDeskewReferFront;
    pInfo->DisableDetectBadPixels = DisableDetectBadPixels;
    // Only the exact value 1 disables bad-pixel filling; any other value, such as 2, leaves
    // DoFillBadPixels as requested.
    pInfo->DoFillBadPixels = DisableDetectBadPixels == 1 ? 0 : DoFillBadPixels;
    pInfo->DoErodeDarkBorder = DoErodeDarkBorder;
    pInfo->ExtraCropT = ExtraCropT;
    pInfo->ExtraCropB = ExtraCropB;
    pInfo->ExtraCropL = ExtraCropL;
    pInfo->ExtraCropR = ExtraCropR;
    pInfo->ShadowT = ShadowT;
    pInfo->ShadowB = ShadowB;
    pInfo->ShadowL = ShadowL;
    pInfo->ShadowR = ShadowR;

    // Zeroed so that it stays 0 unless CarrySideLines joins kept lines.
    pIn->nTopImageLines = 0;
    pIn->XResolution = XResolution;
    pIn->YResolution = YResolution;

    // The carry runs last, and its result is the call's result. On CDC_NO_MEMORY, the settings
    // above remain stored.
    const int result = CarrySideLines(pIn, pInfo, side, WidthStep);
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "MSGOut: %d\n", result);
    return result;
}

// The colour is written only for mode 1. Modes 0 and 2 leave the colour from an earlier call in
// place.
void cdcSetPaddingInfo(CDCBackground* pBg, int DoPadColor, uint8_t byR, uint8_t byG, uint8_t byB)
{
    pBg->DoPadColor = DoPadColor;
    if (DoPadColor == 1) {
        pBg->PaddedColorR = byR;
        pBg->PaddedColorG = byG;
        pBg->PaddedColorB = byB;
    }
}

void cdcSetCSTerminateState(int state)
{
    // Acts on the record set returned by cdcGetCDCInfo, not on a passed record. The state is
    // ignored unless a refer-front flag is already on in that set.
    CDCInfo* pInfo = cdcGetCDCInfo();
    if (pInfo->DoDeskewReferFront != 0 || pInfo->DoCropReferFront != 0)
        pInfo->nCSTerminateState = state;
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "Out\n");
}
