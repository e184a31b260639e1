// The carrier-sheet front. Its statics (nUseSheetType, the kept size) are
// touched only by the engine's busy holder.
#include "crop/carrier/CdcsFront.h"

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsAnalysis.h"
#include "crop/carrier/CdcsFrontRequest.h"
#include "crop/carrier/CdcsReadImage.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcRequest.h"
#include "crop/records/CdcResult.h"

namespace {

// Sheet types are bits 0 .. 4; anything wider means none.
constexpr unsigned kSheetTypeLimit = 32;

// Sends this unit's log lines to the call, error and pipeline levels.
#define M2S_LOG(fmt, ...) CDC_LOG(kCdcLogCall, kCdcUnitCsFront, fmt, ##__VA_ARGS__)
#define M2S_ERROR(fmt, ...) CDC_LOG(kCdcLogError, kCdcUnitCsFront, fmt, ##__VA_ARGS__)
#define M2S_ENGINE(fmt, ...) CDC_LOG(kCdcLogPipeline, kCdcUnitCsFront, fmt, ##__VA_ARGS__)

// Calls cdcSwitchBgMode and cdcPageMode with 0. Both entry points do this on every return after
// the pStatus check, and m2sCarrierSheet ORs the getters' values into its flags.
void ClearOneShotModes()
{
    cdcSwitchBgMode(0);
    cdcPageMode(0);
}

// Bytes in one packed line, rounded up to a whole byte: 1 bit at 1001 px gives (1001+7)/8 = 126,
// and 24 bits at 100 px gives 300. int64 keeps bits * width from overflowing.
int64_t PackedLineBytes(int bits, int width)
{
    return (static_cast<int64_t>(bits) * width + 7) / 8;
}

}  // namespace

// With set above 0 the type is stored; 5 is kept as 5, while 40 (32 or more) stores 0. With set 0
// or below nothing changes. Either way the current type is returned.
int m2sSetCarrierSheetType(int set, unsigned type)
{
    if (set > 0)
        nUseSheetType = type < kSheetTypeLimit ? static_cast<int32_t>(type) : 0;
    M2S_LOG(": CarrierSheetType=%d\n", nUseSheetType);
    return nUseSheetType;
}

int m2sIsCarrierSheet()
{
    const int sheet = LFIsCarrierSheet();
    M2S_LOG(": IsSheet=%d\n", sheet);
    return sheet;
}

// Resets the carrier-sheet analysis and both modes, and returns what cdcPageMode(0) returns.
int m2sResetM2S()
{
    LFResetCDCS();
    cdcSwitchBgMode(0);
    return cdcPageMode(0);
}

// Builds the sheet, flag and output requests, checks the pointers and the strip, runs
// LFCarrierSheet, maps its result and writes the outputs. The output size is kept in lCSDstWidth
// and lCSDstHeight, and m2sCSReadImage refuses to read unless both are at least 1, so this call
// must come before it.
LF_MSG m2sCarrierSheet(
    int wVID, int wPID, uint8_t* pSrc, int nIsDuplex, int nIsRearSide, int nDoInternalSettings,
    int nIsFirstDoc, int nDoCropping, int nDoCropReferFront, int nDoDeskewing,
    int nDoDeskewReferFront, int nDoKeepShadow, int nDoSwitchBackground, int nDoSetPaddedColor,
    int nDoFillBadPixels, int nDoErodeDarkBorder, int nIsPageMode, int nDoUseBackgroundLum,
    int nDoUseBackgroundChr, int nIsA5Sheet, int nIsMergeMode, int nIsVerticalMerge,
    int nDisableSideRecognize, int nDoSideInvert, int nFrontRotateAngle, int nRearRotateAngle,
    int nFrontVerticalNoFlip, int lSrcBitsPerPixel, int lSrcWidth, int lSrcHeight,
    int lSrcBytesPerLine, int lXResolution, int lYResolution, int lResolutionUnit,
    int lExtraCrop_Top, int lExtraCrop_Bottom, int lExtraCrop_Left, int lExtraCrop_Right,
    int lShadow_Top, int lShadow_Bottom, int lShadow_Left, int lShadow_Right, int lOrientationAngle,
    int byFillR, int byFillG, int byFillB, float* fSkewedAngle, int32_t* lSrcRequestLines,
    int32_t* lDstWidth, int32_t* lDstHeight, int32_t* pStatus)
{
    // The IDs are cut to 16 bits before logging and the request.
    const uint16_t vid = static_cast<uint16_t>(wVID);
    const uint16_t pid = static_cast<uint16_t>(wPID);
    M2S_LOG("In: wVID=0x%4x\n", vid);
    M2S_LOG("In: wPID=0x%4x\n", pid);
    M2S_LOG("In: pSrc=%p\n", static_cast<void*>(pSrc));
    LFLogArguments(CDC_LOG_SITE(kCdcLogCall, kCdcUnitCsFront, "In"),
                   {{"nIsDuplex", nIsDuplex},
                    {"nIsRearSide", nIsRearSide},
                    {"CarrierSheetType", nUseSheetType},
                    {"nDoInternalSettings", nDoInternalSettings},
                    {"nIsFirstDoc", nIsFirstDoc},
                    {"nDoCropping", nDoCropping},
                    {"nDoCropReferFront", nDoCropReferFront},
                    {"nDoDeskewing", nDoDeskewing},
                    {"nDoDeskewReferFront", nDoDeskewReferFront},
                    {"nDoKeepShadow", nDoKeepShadow},
                    {"nSwitchBgMode", cdcGetSwitchBgMode()},
                    {"nDoSwitchBackground", nDoSwitchBackground},
                    {"nDoSetPaddedColor", nDoSetPaddedColor},
                    {"nDoFillBadPixels", nDoFillBadPixels},
                    {"nDoErodeDarkBorder", nDoErodeDarkBorder},
                    {"nCDCPageMode", cdcGetPageMode()},
                    {"nIsPageMode", nIsPageMode},
                    {"nDoUseBackgroundLum", nDoUseBackgroundLum},
                    {"nDoUseBackgroundChr", nDoUseBackgroundChr},
                    {"nIsA5Sheet", nIsA5Sheet},
                    {"nIsMergeMode", nIsMergeMode},
                    {"nIsVerticalMerge", nIsVerticalMerge},
                    {"nDisableSideRecognize", nDisableSideRecognize},
                    {"nDoSideInvert", nDoSideInvert},
                    {"nFrontRotateAngle", nFrontRotateAngle},
                    {"nRearRotateAngle", nRearRotateAngle},
                    {"nFrontVerticalNoFlip", nFrontVerticalNoFlip},
                    {"lSrcBitsPerPixel", lSrcBitsPerPixel},
                    {"lSrcWidth", lSrcWidth},
                    {"lSrcHeight", lSrcHeight},
                    {"lSrcBytesPerLine", lSrcBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution},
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
                    {"byFillR", byFillR & 0xFF},
                    {"byFillG", byFillG & 0xFF},
                    {"byFillB", byFillB & 0xFF}});

    const CSSheetParameters sheet = m2sSheetRequest(nIsDuplex, nRearRotateAngle, nUseSheetType,
                                                    nFrontVerticalNoFlip, nFrontRotateAngle);
    // Switch-background and page mode are ORed in from the getters, so a mode that is still set
    // applies to this call even when its argument is 0.
    const CdcsFlagRequest request{
        {nDoCropping, nDoCropReferFront, nDoDeskewing, nDoDeskewReferFront, nDoKeepShadow,
         nDoSwitchBackground | cdcGetSwitchBgMode(), nDoFillBadPixels, nDoErodeDarkBorder,
         nIsPageMode | cdcGetPageMode(), nDoUseBackgroundLum, nDoUseBackgroundChr, nIsA5Sheet},
        nIsMergeMode,
        nIsVerticalMerge,
        nDisableSideRecognize,
        nDoSideInvert};
    CDCParameters params =
        cdcRequestParameters(vid, pid, nDoInternalSettings, nIsFirstDoc, m2sFlagWord(request),
                             lResolutionUnit, 0, lOrientationAngle);
    cdcSetOutputs(&params, nDoSetPaddedColor, byFillR, byFillG, byFillB, lExtraCrop_Top,
                  lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right);

    // The kept size is zeroed first, so any early exit leaves m2sCSReadImage refusing with no
    // output size.
    lCSDstWidth = lCSDstHeight = 0;
    float angle = 0.0f;
    int requestLines = 0;
    int outWidth = 0;
    int outHeight = 0;
    // A null pSrc keeps CDC_BAD_PARAMETER, so the analysis is skipped and that value is mapped to
    // the status.
    int32_t result = CDC_BAD_PARAMETER;
    if (pStatus == nullptr || pSrc == nullptr)
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
    else
        result = m2sCheckStrip(lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
                               lXResolution, lYResolution);
    // With no status to write, the call returns ERR_BADVALUE and writes none of the other outputs.
    if (pStatus == nullptr) {
        ClearOneShotModes();
        M2S_LOG("MSGOut: %d\n", ERR_BADVALUE);
        return ERR_BADVALUE;
    }
    // The analysis runs only when the strip check returned 0; the bytes per pixel are
    // lSrcBitsPerPixel / 8.
    if (result == 0) {
        CDCSideParameters side =
            cdcSideRequest(nIsRearSide, lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right);
        M2S_ENGINE("LFCarrierSheet\n");
        int ready = 0;
        result = LFCarrierSheet(&sheet, &params, &side, pSrc, lSrcWidth, lSrcHeight,
                                lSrcBytesPerLine, 8, lSrcBitsPerPixel / 8, lXResolution,
                                lYResolution, &ready, &angle, &requestLines, &outWidth, &outHeight);
    }
    const CdcsFrontResult r = m2sMapAnalysisResult(result);
    // Results of 0 or below zero the request lines and the output size; only results above 0 keep
    // them.
    if (result <= 0)
        requestLines = outWidth = outHeight = 0;
    lCSDstWidth = outWidth;
    lCSDstHeight = outHeight;

    // The angle stays 0.0 when the analysis did not run.
    if (fSkewedAngle != nullptr) {
        *fSkewedAngle = angle;
        M2S_LOG("Out: *fSkewedAngle=%f\n", static_cast<double>(angle));
    }
    m2sWriteOut(lSrcRequestLines, requestLines, "lSrcRequestLines");
    m2sWriteOut(lDstWidth, lCSDstWidth, "lDstWidth");
    m2sWriteOut(lDstHeight, lCSDstHeight, "lDstHeight");
    m2sWriteOut(pStatus, r.status, "pStatus");
    ClearOneShotModes();
    M2S_LOG("MSGOut: %d\n", r.msg);
    return r.msg;
}

// Copies the cropped image into *pDst at the size kept by m2sCarrierSheet. The checks run in
// order: status pointer, kept size, strip height, buffers, then strip format. The first one that
// fails decides the message and status.
LF_MSG m2sCSReadImage(uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst, int lSrcBitsPerPixel,
                      int lSrcWidth, int lSrcHeight, int lSrcHeightReq, int lSrcBytesPerLine,
                      int lXResolution, int lYResolution, int32_t* pStatus)
{
    M2S_LOG("In: pSrc=%p\n", static_cast<void*>(pSrc));
    M2S_LOG("In: pSrcReq=%p\n", static_cast<void*>(pSrcReq));
    M2S_LOG("In: pDst=%p\n", static_cast<void*>(pDst));
    LFLogArguments(CDC_LOG_SITE(kCdcLogCall, kCdcUnitCsFront, "In"),
                   {{"lSrcBitsPerPixel", lSrcBitsPerPixel},
                    {"lSrcWidth", lSrcWidth},
                    {"lSrcHeight", lSrcHeight},
                    {"lSrcHeightReq", lSrcHeightReq},
                    {"lSrcBytesPerLine", lSrcBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution}});
    M2S_LOG("In: pStatus=%p\n", static_cast<void*>(pStatus));

    int32_t internal = CDC_SUCCESS;
    // This default is what a null pStatus leaves, although no status can be written then.
    CdcsFrontResult r{ERR_BADVALUE, SS_PROCESSFAIL, false};
    bool allocated = false;
    if (pStatus == nullptr) {
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
        internal = CDC_BAD_PARAMETER;
    } else if (lCSDstWidth < 1 || lCSDstHeight < 1) {
        M2S_ERROR("Error!! No output image.\n");
        internal = CDC_NO_OUTPUT_SIZE;
        r = {ERR_UNKNOWN, SS_PROCESSFAIL, false};
    } else if (lSrcHeight < 1) {
        r = {ERR_SUCCESS, SS_SUCCESS, false};
    } else if (pDst == nullptr || pSrc == nullptr) {
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
        internal = CDC_BAD_PARAMETER;
        r = {ERR_BADVALUE, SS_BADNIDATA, false};
    } else if (const int32_t refused =
                   m2sCheckStrip(lSrcBitsPerPixel, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
                                 lXResolution, lYResolution)) {
        // Both refusals count as unsupported inside; the caller sees which.
        internal = CDC_NOT_SUPPORTED;
        // A strip refused as unsupported reports ERR_NOTSUPPORT; any other refusal reports
        // ERR_BADVALUE.
        if (refused == CDC_NOT_SUPPORTED)
            r = {ERR_NOTSUPPORT, SS_BADSCANMODE, false};
        else
            r = {ERR_BADVALUE, SS_ILLEGALDATA, false};
    } else {
        // The request strip is optional: a null buffer or a height below 1 drops both, so the read
        // sees neither.
        if (pSrcReq == nullptr || lSrcHeightReq < 1) {
            pSrcReq = nullptr;
            lSrcHeightReq = 0;
        }
        // Line bytes come from the output width, not the source width, and are also passed to the
        // read as the output line pitch.
        const int64_t lineBytes = PackedLineBytes(lSrcBitsPerPixel, lCSDstWidth);
        if (!m2sTakeOutputBlock(pDst, lineBytes, lCSDstHeight, &allocated)) {
            internal = CDC_NO_MEMORY;
            r = {ERR_LOWMEMORY, SS_LOWMEMORY, false};
        } else {
            M2S_ENGINE("LFReadCDCSImage\n");
            internal = LFReadCDCSImage(pSrc, pSrcReq, *pDst, 8, lSrcBitsPerPixel / 8, lSrcWidth,
                                       lSrcHeight, lSrcHeightReq, lSrcBytesPerLine,
                                       static_cast<int>(lineBytes));
            r = m2sMapSideReadResult(internal);
            // Clearing the kept size makes later reads fail with no output size until the next
            // m2sCarrierSheet.
            if (r.clearSize)
                lCSDstWidth = lCSDstHeight = 0;
        }
    }
    // When internal is 0 or below, a block allocated here (as reported through allocated) is freed
    // and *pDst is set to null; a block not allocated here is left.
    if (internal <= 0 && allocated) {
        FreeMemory(*pDst);
        *pDst = nullptr;
    }
    if (pDst != nullptr)
        M2S_LOG("Out: *pDst=%p\n", static_cast<void*>(*pDst));
    // The same internal values of 0 or below also reset the carrier-sheet analysis.
    if (internal <= 0) {
        M2S_LOG("Reset CDCS function.\n");
        LFResetCDCS();
    }
    m2sWriteOut(pStatus, r.status, "pStatus");
    ClearOneShotModes();
    M2S_LOG("MSGOut: %d\n", r.msg);
    return r.msg;
}
