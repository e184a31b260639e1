// The single-document engine's front: busy mark, one-shot modes, the
// analysis and output calls with their checks, and the output size kept
// between them.
//
// The kept size (lCDCDstWidth x lCDCDstHeight) and the one-shot modes
// belong to whoever holds the busy mark. Every analysis, output and reset
// clears both one-shot modes, except a call refused for a missing pStatus.
#include "crop/CdcFront.h"

#include "crop/CdcFrontResult.h"
#include "crop/CdcPipeline.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRequest.h"
#include "crop/records/CdcResult.h"
#include "frame/BusyMark.h"

#include <atomic>
#include <limits>

namespace {

// Microseconds between two looks at a held busy mark.
constexpr unsigned CDCSLEEPTIME = 10;

// cdcRun takes this busy mark and cdcStop releases it. cdcIsRunning only reads it, so it does not
// wait.
LFBusyMark nCDCIsRunning;
// Together with nCDCSwitchBgMode, this is ORed into the request's own flag by the next analysis.
// Finish and cdcResetCDC set both back to 0, so a mode set through cdcPageMode or cdcSwitchBgMode
// lasts for one call.
std::atomic<int32_t> nCDCPageMode{0};
std::atomic<int32_t> nCDCSwitchBgMode{0};
// The output size of the last analysis, which cdcReadImage needs. It is zeroed when each analysis
// starts and after output is consumed. A read with either value below 1 is refused.
int32_t lCDCDstWidth = 0;
int32_t lCDCDstHeight = 0;

#define FRONT_LOG(fmt, ...) CDC_LOG(kCdcLogCall, kCdcUnitFront, fmt, ##__VA_ARGS__)
#define FRONT_ERROR(fmt, ...) CDC_LOG(kCdcLogError, kCdcUnitFront, fmt, ##__VA_ARGS__)

void ClearOneShotModes()
{
    nCDCPageMode.store(0);
    nCDCSwitchBgMode.store(0);
}

// Gives the bytes of one packed line, rounded up to a whole byte, computed in 64 bits so bits
// times width cannot overflow. For example, 24 bits at width 5 gives (120 + 7) / 8 = 15.
int64_t PackedLineBytes(int bits, int width)
{
    return (static_cast<int64_t>(bits) * width + 7) / 8;
}

// The strip checks both calls share: depth 8 or 24, sizes and resolutions
// of at least 1, a line step that holds a line. Writes the codes of the
// first failure.
bool StripUsable(int bits, int width, int height, int bytesPerLine, int xDpi, int yDpi,
                 CdcFrontResult* failure)
{
    // Only grey or RGB at 8 bits a sample is accepted. The callers then pass the pipeline 8 bits a
    // sample and bits / 8, that is 1 or 3, bytes a pixel.
    if (bits != 8 && bits != 24) {
        *failure = {ERR_NOTSUPPORT, SS_BADSCANMODE, false, false, false};
        return false;
    }
    // The line step must hold a packed line. For example, width 1000 at 24 bits needs a step of at
    // least 3000.
    if (height < 1 || width < 1 || xDpi < 1 || yDpi < 1 ||
        bytesPerLine < PackedLineBytes(bits, width)) {
        *failure = {ERR_BADVALUE, SS_ILLEGALDATA, false, false, false};
        return false;
    }
    return true;
}

// Flags that must be 0 or 1; negative values fail as they would unsigned.
bool AboveOne(int value)
{
    return static_cast<unsigned>(value) > 1u;
}

// A null output is skipped without a log, so the caller does not have to supply optional outputs.
void WriteOut(int32_t* p, int32_t value, const char* name)
{
    if (p == nullptr)
        return;
    *p = value;
    FRONT_LOG("Out: *%s=%d\n", name, value);
}

// Each call that has a pStatus ends here. A requested reset runs before the status is written, and
// the one-shot modes are cleared last on every path.
LF_MSG Finish(const CdcFrontResult& r, int32_t* pStatus)
{
    if (r.reset) {
        FRONT_LOG("Reset CDC function.\n");
        LFResetCDC();
    }
    *pStatus = r.status;
    FRONT_LOG("Out: *pStatus=%d\n", r.status);
    ClearOneShotModes();
    FRONT_LOG("MSGOut: %d\n", r.msg);
    return r.msg;
}

}  // namespace

// Passes this unit and the call site along with CDCSLEEPTIME, the wait between looks while the
// mark is held.
void cdcRun()
{
    nCDCIsRunning.Take(kCdcUnitFront, __LINE__, __func__, CDCSLEEPTIME);
}

void cdcStop()
{
    nCDCIsRunning.Release();
}

bool cdcIsRunning()
{
    return nCDCIsRunning.IsSet();
}

// Any nonzero flag is stored as 1, and the stored value is returned. The mode applies to the next
// analysis only.
int cdcPageMode(int flag)
{
    const int32_t mode = flag != 0 ? 1 : 0;
    nCDCPageMode.store(mode);
    return mode;
}

int cdcSwitchBgMode(int flag)
{
    const int32_t mode = flag != 0 ? 1 : 0;
    nCDCSwitchBgMode.store(mode);
    return mode;
}

int cdcGetPageMode()
{
    return nCDCPageMode.load();
}

int cdcGetSwitchBgMode()
{
    return nCDCSwitchBgMode.load();
}

// Resets the pipeline and clears both one-shot modes. It leaves the kept output size as it is.
void cdcResetCDC()
{
    FRONT_LOG("In\n");
    LFResetCDC();
    ClearOneShotModes();
    FRONT_LOG("Out\n");
}

// Checks the request, folds it into the parameter records, and runs the pipeline on the strip. It
// then maps the pipeline's result to a message and status, and keeps the output size for
// cdcReadImage.
LF_MSG cdcCropDeskewCont(uint16_t wVID, uint16_t wPID, uint8_t* pSrc, int nIsRearSide,
                         int nDoInternalSettings, int nIsFirstDoc, int nDoCropping,
                         int nDoCropReferFront, int nDoDeskewing, int nDoDeskewReferFront,
                         int nDoKeepShadow, int nDoSwitchBackground, int nDoSetPaddedColor,
                         int nDoFillBadPixels, int nDoErodeDarkBorder, int nIsPageMode,
                         int nDoUseBackgroundLum, int nDoUseBackgroundChr, int lSrcBitsPerPixel,
                         int lSrcWidth, int lSrcHeight, int lSrcBytesPerLine, int lXResolution,
                         int lYResolution, int lEOPGap, int lResolutionUnit, int lExtraCrop_Top,
                         int lExtraCrop_Bottom, int lExtraCrop_Left, int lExtraCrop_Right,
                         int lShadow_Top, int lShadow_Bottom, int lShadow_Left, int lShadow_Right,
                         int lOrientationAngle, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                         float* fSkewedAngle, int32_t* lSrcRequestLines, int32_t* lDstWidth,
                         int32_t* lDstHeight, int32_t* pStatus)
{
    FRONT_LOG("In\n");
    FRONT_LOG("In: wVID=0x%4x\n", wVID);
    FRONT_LOG("In: wPID=0x%4x\n", wPID);
    FRONT_LOG("In: pSrc=%p\n", static_cast<void*>(pSrc));
    LFLogArguments(CDC_LOG_SITE(kCdcLogCall, kCdcUnitFront, "In"),
                   {{"nIsRearSide", nIsRearSide},
                    {"nDoInternalSettings", nDoInternalSettings},
                    {"nIsFirstDoc", nIsFirstDoc},
                    {"nDoCropping", nDoCropping},
                    {"nDoCropReferFront", nDoCropReferFront},
                    {"nDoDeskewing", nDoDeskewing},
                    {"nDoDeskewReferFront", nDoDeskewReferFront},
                    {"nDoKeepShadow", nDoKeepShadow},
                    {"nDoSwitchBackground", nDoSwitchBackground},
                    {"nSwitchBgMode", nCDCSwitchBgMode.load()},
                    {"nDoSetPaddedColor", nDoSetPaddedColor},
                    {"nDoFillBadPixels", nDoFillBadPixels},
                    {"nDoErodeDarkBorder", nDoErodeDarkBorder},
                    {"nIsPageMode", nIsPageMode},
                    {"nCDCPageMode", nCDCPageMode.load()},
                    {"nDoUseBackgroundLum", nDoUseBackgroundLum},
                    {"nDoUseBackgroundChr", nDoUseBackgroundChr},
                    {"lSrcBitsPerPixel", lSrcBitsPerPixel},
                    {"lSrcWidth", lSrcWidth},
                    {"lSrcHeight", lSrcHeight},
                    {"lSrcBytesPerLine", lSrcBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution},
                    {"lEOPGap", lEOPGap},
                    {"lResolutionUnit", lResolutionUnit},
                    {"lExtraCrop_Top", lExtraCrop_Top},
                    {"lExtraCrop_Bottom", lExtraCrop_Bottom},
                    {"lExtraCrop_Left", lExtraCrop_Left},
                    {"lExtraCrop_Right", lExtraCrop_Right},
                    {"lShadow_Top", lShadow_Top},
                    {"lShadow_Bottom", lShadow_Bottom},
                    {"lShadow_Left", lShadow_Left},
                    {"lShadow_Right", lShadow_Right},
                    {"lOrientationAngle", lOrientationAngle},
                    {"byFillR", byFillR},
                    {"byFillG", byFillG},
                    {"byFillB", byFillB}});
    FRONT_LOG("In: fSkewedAngle=%p\n", static_cast<void*>(fSkewedAngle));
    FRONT_LOG("In: lSrcRequestLines=%p\n", static_cast<void*>(lSrcRequestLines));
    FRONT_LOG("In: lDstWidth=%p\n", static_cast<void*>(lDstWidth));
    FRONT_LOG("In: lDstHeight=%p\n", static_cast<void*>(lDstHeight));
    FRONT_LOG("In: pStatus=%p\n", static_cast<void*>(pStatus));

    // The kept size is zeroed before any check. A refused call, even one without pStatus,
    // therefore leaves cdcReadImage refusing until another analysis reaches the pipeline.
    lCDCDstWidth = lCDCDstHeight = 0;
    CDCParameters params{};
    CDCSideParameters side{};
    // Without a status to write, nothing else is written either: the angle, the request lines and
    // the sizes stay untouched.
    if (pStatus == nullptr)
        return ERR_BADVALUE;

    CdcFrontResult r{ERR_SUCCESS, SS_SUCCESS, false, false, false};
    bool usable = true;
    // Only the first failing group is reported, in this order: the required pointers, then the 0/1
    // flags (with padding mode 0 to 2), then the strip. fSkewedAngle is optional.
    if (lSrcRequestLines == nullptr || pSrc == nullptr || lDstHeight == nullptr ||
        lDstWidth == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA, false, false, false};
        usable = false;
    } else if (AboveOne(nIsRearSide) || AboveOne(nDoCropping) || AboveOne(nDoDeskewing) ||
               AboveOne(nDoKeepShadow) || AboveOne(nDoSwitchBackground) ||
               static_cast<unsigned>(nDoSetPaddedColor) > 2u || AboveOne(nDoFillBadPixels) ||
               AboveOne(nIsFirstDoc)) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA, false, false, false};
        usable = false;
    } else {
        usable = StripUsable(lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
                             lXResolution, lYResolution, &r);
    }

    // A refused call still writes a zero angle, zero request lines and a zero size to each output
    // it was given.
    float angle = 0.0f;
    int requestLines = 0;
    int outWidth = 0;
    int outHeight = 0;
    if (!usable) {
        FRONT_ERROR("Error!! Wrong parameters.\n");
    } else {
        // Each one-shot mode is ORed into its request flag, so setting either mode before a call
        // turns that behaviour on for that call even when the argument is 0.
        const CdcSwitches switches{
            nDoCropping,         nDoCropReferFront,   nDoDeskewing,
            nDoDeskewReferFront, nDoKeepShadow,       nDoSwitchBackground | nCDCSwitchBgMode.load(),
            nDoFillBadPixels,    nDoErodeDarkBorder,  nIsPageMode | nCDCPageMode.load(),
            nDoUseBackgroundLum, nDoUseBackgroundChr, 0};
        // The gap value is lResolutionUnit times 0.0333, rounded half up. For example, unit 300
        // gives 9.99 + 0.5 = 10.49, which truncates to 10.
        params = cdcRequestParameters(
            wVID, wPID, nDoInternalSettings, nIsFirstDoc, cdcSwitchFlags(switches), lResolutionUnit,
            static_cast<int32_t>(lResolutionUnit * 0.0333 + 0.5), lOrientationAngle);
        cdcSetOutputs(&params, nDoSetPaddedColor, byFillR, byFillG, byFillB, lExtraCrop_Top,
                      lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right);
        side =
            cdcSideRequest(nIsRearSide, lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right);

        // Once the pointers and sizes pass, LFCropDeskewCont writes the strip's own width and
        // height when it finds no output. The kept size is therefore at least 1 by 1 after any
        // call that gets here.
        const int result = LFCropDeskewCont(
            &params, &side, pSrc, 8, lSrcBitsPerPixel / 8, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
            lXResolution, lYResolution, &angle, &requestLines, &outWidth, &outHeight);
        r = cdcMapAnalysisResult(result);
        lCDCDstWidth = outWidth;
        lCDCDstHeight = outHeight;
    }
    if (fSkewedAngle != nullptr) {
        *fSkewedAngle = angle;
        FRONT_LOG("Out: *fSkewedAngle=%f\n", static_cast<double>(angle));
    }
    WriteOut(lSrcRequestLines, requestLines, "lSrcRequestLines");
    WriteOut(lDstWidth, outWidth, "lDstWidth");
    WriteOut(lDstHeight, outHeight, "lDstHeight");
    return Finish(r, pStatus);
}

// Writes the document found by the last analysis into *pDst. It allocates that block when *pDst is
// null and frees it again when the mapped result asks for that.
LF_MSG cdcReadImage(uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst, int lSrcBitsPerPixel,
                    int lSrcWidth, int lSrcHeight, int lSrcHeightReq, int lSrcBytesPerLine,
                    int lXResolution, int lYResolution, int32_t* pStatus)
{
    FRONT_LOG("In\n");
    FRONT_LOG("In: pSrc=%p\n", static_cast<void*>(pSrc));
    FRONT_LOG("In: pSrcReq=%p\n", static_cast<void*>(pSrcReq));
    FRONT_LOG("In: pDst=%p\n", static_cast<void*>(pDst));
    LFLogArguments(CDC_LOG_SITE(kCdcLogCall, kCdcUnitFront, "In"),
                   {{"lSrcBitsPerPixel", lSrcBitsPerPixel},
                    {"lSrcWidth", lSrcWidth},
                    {"lSrcHeight", lSrcHeight},
                    {"lSrcHeightReq", lSrcHeightReq},
                    {"lSrcBytesPerLine", lSrcBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution}});
    FRONT_LOG("In: pStatus=%p\n", static_cast<void*>(pStatus));
    if (pStatus == nullptr)
        return ERR_BADVALUE;

    CdcFrontResult r{ERR_SUCCESS, SS_SUCCESS, false, false, false};
    bool usable = true;
    if (lCDCDstWidth < 1 || lCDCDstHeight < 1) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA, true, false, false};
        usable = false;
    } else if (pDst == nullptr || pSrc == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA, true, false, false};
        usable = false;
    } else {
        usable = StripUsable(lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
                             lXResolution, lYResolution, &r);
        // Every refusal after the size check also resets. StripUsable writes its failure without a
        // reset, which is why the flag is set after it.
        r.reset = true;
    }
    // A refused read logs *pDst but leaves it as the caller gave it.
    if (!usable) {
        FRONT_ERROR("Error!! Wrong parameters.\n");
        if (pDst != nullptr)
            FRONT_LOG("Out: *pDst=%p\n", static_cast<void*>(*pDst));
        return Finish(r, pStatus);
    }
    // A missing or empty request part is dropped as a whole, so the pipeline gets either both the
    // pointer and its height or null and 0.
    if (pSrcReq == nullptr || lSrcHeightReq < 1) {
        pSrcReq = nullptr;
        lSrcHeightReq = 0;
    }

    // The output line is packed at the source depth and must fit in the int passed as the output
    // step. For example, a kept width of 2000 at 24 bits gives 6000 bytes.
    const int64_t lineBytes = PackedLineBytes(lSrcBitsPerPixel, lCDCDstWidth);
    if (lineBytes > std::numeric_limits<int32_t>::max()) {
        FRONT_ERROR("Error!! - Memory allocated. AllocatedSize=%u\n",
                    static_cast<unsigned>(lineBytes));
        return Finish({ERR_LOWMEMORY, SS_LOWMEMORY, false, false, false}, pStatus);
    }
    // Only a block allocated here may be freed below. A caller's own block is written as given, so
    // it must hold lCDCDstHeight lines of lineBytes each.
    bool allocated = false;
    if (*pDst == nullptr) {
        // Sized in 64 bits: beyond the allocator's reach it fails as a full heap.
        const uint64_t size =
            static_cast<uint64_t>(lCDCDstHeight) * static_cast<uint64_t>(lineBytes);
        *pDst = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
        if (*pDst == nullptr) {
            FRONT_ERROR("Error!! - Memory allocated. AllocatedSize=%u\n",
                        static_cast<unsigned>(size));
            return Finish({ERR_LOWMEMORY, SS_LOWMEMORY, false, false, false}, pStatus);
        }
        allocated = true;
    }

    // The output step equals the packed line width, so output lines carry no padding.
    const int result =
        LFReadCDCImage(pSrc, pSrcReq, *pDst, 8, lSrcBitsPerPixel / 8, lSrcWidth, lSrcHeight,
                       lSrcHeightReq, lSrcBytesPerLine, static_cast<int>(lineBytes));
    r = cdcMapOutputResult(result);
    // Once the output is consumed, the kept size is cleared, so the next read needs a fresh
    // analysis.
    if (r.consumed)
        lCDCDstWidth = lCDCDstHeight = 0;
    // Only this call's own block is freed, and *pDst is set to null so that the caller is never
    // handed the freed block.
    if (r.freeOwnBlock && allocated) {
        FreeMemory(*pDst);
        *pDst = nullptr;
    }
    FRONT_LOG("Out: *pDst=%p\n", static_cast<void*>(*pDst));
    return Finish(r, pStatus);
}
