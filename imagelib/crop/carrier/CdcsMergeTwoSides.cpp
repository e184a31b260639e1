// The two-side merge. No carrier reset here: the caller decides after a
// failure, and the held sides are consumed by the merged read.
#include "crop/carrier/CdcsMergeTwoSides.h"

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

// Logging at the call, error and pipeline levels under the carrier-sheet front unit; the pipeline
// level marks each engine call.
#define M2S_LOG(fmt, ...) CDC_LOG(kCdcLogCall, kCdcUnitCsFront, fmt, ##__VA_ARGS__)
#define M2S_ERROR(fmt, ...) CDC_LOG(kCdcLogError, kCdcUnitCsFront, fmt, ##__VA_ARGS__)
#define M2S_ENGINE(fmt, ...) CDC_LOG(kCdcLogPipeline, kCdcUnitCsFront, fmt, ##__VA_ARGS__)

// What the call reports back. The defaults are success with zero size and line step. A path that
// only sets a size, such as a side not yet drawn, still returns ERR_SUCCESS with lineBytes 0. A
// path that only sets the message, such as low memory, reports no image.
struct MergeOutcome {
    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;
    int32_t width = 0;
    int32_t height = 0;
    int32_t lineBytes = 0;
};

// Results of 0 or below go to m2sMapAnalysisResult as they are, and any positive value is mapped
// as CDC_FAILED. Size and line step stay zero, so a failure never reports an image.
MergeOutcome Failure(int32_t internal)
{
    const CdcsFrontResult r = m2sMapAnalysisResult(internal <= 0 ? internal : CDC_FAILED);
    MergeOutcome out;
    out.msg = r.msg;
    out.status = r.status;
    return out;
}

}  // namespace

LF_MSG m2sMergeTwoSides(int wVID, int wPID, uint8_t* pSrcA, uint8_t* pSrcB, uint8_t** pDst,
                        int nIsFirstScan, int nDoCrop, int nDoCropReferFront, int nDoDeskew,
                        int nDoDeskewReferFront, int nCheckCarrierSheet, int nIsA5Sheet,
                        int nDoVerticalMerge, int nDisableSideRecognize, int nDoSideInvert,
                        int nDoSwitchBackground, int nDoSetPaddedColor, int nDoFillBadPixels,
                        int nDoErodeDarkBorder, int nIsPageMode, int nDoUseBgLum, int nKeepShadow,
                        int nFrontRotateAngle, int nRearRotateAngle, int nFrontVerticalNoFlip,
                        int nGetRotateAngle, int nRotateAngle, int lShadow_F_Top,
                        int lShadow_F_Bottom, int lShadow_F_Left, int lShadow_F_Right,
                        int lShadow_R_Top, int lShadow_R_Bottom, int lShadow_R_Left,
                        int lShadow_R_Right, int lBitsPerPixel, int lWidth, int lHeight,
                        int lBytesPerLine, int lXResolution, int lYResolution, int lResolutionUnit,
                        int lExtraCrop_Top, int lExtraCrop_Bottom, int lExtraCrop_Left,
                        int lExtraCrop_Right, int byFillR, int byFillG, int byFillB,
                        int32_t* lDstWidth, int32_t* lDstHeight, int32_t* lDstBytesPerLine,
                        int32_t* pStatus)
{
    const uint16_t vid = static_cast<uint16_t>(wVID);
    const uint16_t pid = static_cast<uint16_t>(wPID);
    M2S_LOG("In: wVID=0x%4x\n", vid);
    M2S_LOG("In: wPID=0x%4x\n", pid);
    M2S_LOG("In: pSrcA=%p\n", static_cast<void*>(pSrcA));
    M2S_LOG("In: pSrcB=%p\n", static_cast<void*>(pSrcB));
    M2S_LOG("In: pDst=%p\n", static_cast<void*>(pDst));
    LFLogArguments(CDC_LOG_SITE(kCdcLogCall, kCdcUnitCsFront, "In"),
                   {{"nIsFirstScan", nIsFirstScan},
                    {"nDoCrop", nDoCrop},
                    {"nDoCropReferFront", nDoCropReferFront},
                    {"nDoDeskew", nDoDeskew},
                    {"nDoDeskewReferFront", nDoDeskewReferFront},
                    {"nIsA5Sheet", nIsA5Sheet},
                    {"nCheckCarrierSheet", nCheckCarrierSheet},
                    {"nDoVerticalMerge", nDoVerticalMerge},
                    {"nDisableSideRecognize", nDisableSideRecognize},
                    {"nDoSideInvert", nDoSideInvert},
                    {"nSwitchBgMode", cdcGetSwitchBgMode()},
                    {"nDoSwitchBackground", nDoSwitchBackground},
                    {"nDoSetPaddedColor", nDoSetPaddedColor},
                    {"nDoFillBadPixels", nDoFillBadPixels},
                    {"nDoErodeDarkBorder", nDoErodeDarkBorder},
                    {"nCDCPageMode", cdcGetPageMode()},
                    {"nIsPageMode", nIsPageMode},
                    {"nDoUseBgLum", nDoUseBgLum},
                    {"nKeepShadow", nKeepShadow},
                    {"nFrontRotateAngle", nFrontRotateAngle},
                    {"nRearRotateAngle", nRearRotateAngle},
                    {"nFrontVerticalNoFlip", nFrontVerticalNoFlip},
                    {"CarrierSheetType", nUseSheetType},
                    {"nGetRotateAngle", nGetRotateAngle},
                    {"nRotateAngle", nRotateAngle},
                    {"lShadow_F_Top", lShadow_F_Top},
                    {"lShadow_F_Bottom", lShadow_F_Bottom},
                    {"lShadow_F_Left", lShadow_F_Left},
                    {"lShadow_F_Right", lShadow_F_Right},
                    {"lShadow_R_Top", lShadow_R_Top},
                    {"lShadow_R_Bottom", lShadow_R_Bottom},
                    {"lShadow_R_Left", lShadow_R_Left},
                    {"lShadow_R_Right", lShadow_R_Right},
                    {"lBitsPerPixel", lBitsPerPixel},
                    {"lWidth", lWidth},
                    {"lHeight", lHeight},
                    {"lBytesPerLine", lBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution},
                    {"lResolutionUnit", lResolutionUnit},
                    {"lExtraCrop_Top", lExtraCrop_Top},
                    {"lExtraCrop_Bottom", lExtraCrop_Bottom},
                    {"lExtraCrop_Left", lExtraCrop_Left},
                    {"lExtraCrop_Right", lExtraCrop_Right},
                    {"byFillR", byFillR & 0xFF},
                    {"byFillG", byFillG & 0xFF},
                    {"byFillB", byFillB & 0xFF}});

    // The sheet and engine parameters are built before any pointer check. Both LFCarrierSheet
    // calls below share these two records; only the side record differs.
    const CSSheetParameters sheet = m2sSheetRequest(1, nRearRotateAngle, nUseSheetType,
                                                    nFrontVerticalNoFlip, nFrontRotateAngle);
    CdcsFlagRequest request;
    request.crop = nDoCrop;
    request.cropReferFront = nDoCropReferFront;
    request.deskew = nDoDeskew;
    request.deskewReferFront = nDoDeskewReferFront;
    request.keepShadow = nKeepShadow;
    // Switch-background and page mode are each ORed with their one-shot global mode, so a mode set
    // before this call applies even when the caller's flag is 0. Both globals are cleared again on
    // every way out.
    request.switchBackground = nDoSwitchBackground | cdcGetSwitchBgMode();
    request.fillBadPixels = nDoFillBadPixels;
    request.erodeDarkBorder = nDoErodeDarkBorder;
    request.pageMode = nIsPageMode | cdcGetPageMode();
    request.useBackgroundLum = nDoUseBgLum;
    request.a5Sheet = nIsA5Sheet;
    request.verticalMerge = nDoVerticalMerge;
    request.disableSideRecognize = nDisableSideRecognize;
    request.sideInvert = nDoSideInvert;
    // The flag word joins the request with nCheckCarrierSheet. nGetRotateAngle is not among
    // cdcRequestParameters' arguments, so it is set on the result afterwards.
    CDCParameters params = cdcRequestParameters(vid, pid, 1, nIsFirstScan,
                                                m2sTwoSideFlagWord(request, nCheckCarrierSheet),
                                                lResolutionUnit, 0, nRotateAngle);
    params.nGetRotateAngle = nGetRotateAngle;
    cdcSetOutputs(&params, nDoSetPaddedColor, byFillR, byFillG, byFillB, lExtraCrop_Top,
                  lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right);

    // pStatus is the one output that must exist. Without it nothing is analysed and no output is
    // written; only the modes are cleared.
    if (pStatus == nullptr) {
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
        cdcSwitchBgMode(0);
        cdcPageMode(0);
        M2S_LOG("MSGOut: %d\n", ERR_BADVALUE);
        return ERR_BADVALUE;
    }

    MergeOutcome out;
    bool allocated = false;
    // Starting at CDC_BAD_PARAMETER means a missing source or destination skips both analyses and
    // ends in the failure mapping below. Otherwise m2sCheckStrip decides, and only a result of
    // exactly 0 lets the front be analysed.
    int32_t internal = CDC_BAD_PARAMETER;
    if (pSrcB == nullptr || pSrcA == nullptr || pDst == nullptr)
        M2S_ERROR("Error!! Wrong parameters - Null pointers.\n");
    else
        internal = m2sCheckStrip(lBitsPerPixel, lWidth, lHeight, lBytesPerLine, lXResolution,
                                 lYResolution);
    // LFCarrierSheet fills these with a ready mark and the merged size, among others. They start
    // at 0 so a skipped analysis reports an empty image.
    int ready = 0;
    int lines = 0;
    int width = 0;
    int height = 0;
    if (internal == 0) {
        CDCSideParameters front =
            cdcSideRequest(0, lShadow_F_Top, lShadow_F_Bottom, lShadow_F_Left, lShadow_F_Right);
        M2S_ENGINE("LFCarrierSheet\n");
        // Side A goes in as side 0 with the front shadows. Bytes per pixel come from the depth: 24
        // bits give 3 and 8 bits give 1.
        internal = LFCarrierSheet(&sheet, &params, &front, pSrcA, lWidth, lHeight, lBytesPerLine, 8,
                                  lBitsPerPixel / 8, lXResolution, lYResolution, &ready, nullptr,
                                  &lines, &width, &height);
    }
    // The rear is analysed only after a positive front result; a front result of 0 or below goes
    // straight to the failure path. The outputs are zeroed first so only the rear's call decides
    // ready and size.
    if (internal > 0) {
        CDCSideParameters rear =
            cdcSideRequest(1, lShadow_R_Top, lShadow_R_Bottom, lShadow_R_Left, lShadow_R_Right);
        M2S_ENGINE("LFCarrierSheet\n");
        ready = lines = width = height = 0;
        internal = LFCarrierSheet(&sheet, &params, &rear, pSrcB, lWidth, lHeight, lBytesPerLine, 8,
                                  lBitsPerPixel / 8, lXResolution, lYResolution, &ready, nullptr,
                                  &lines, &width, &height);
    }
    // These three results report the analysed size without reading the merged image. The status is
    // SS_WARNING only for CDC_WARNING, and the line step stays 0.
    if (internal == CDC_WARNING || internal == CDC_NO_EDGE || internal == CDC_WAIT_REAR_SIDE) {
        out.status = internal == CDC_WARNING ? SS_WARNING : SS_SUCCESS;
        out.width = width;
        out.height = height;
    } else if (internal == CDC_SUCCESS && ready == 0) {
        out.width = width;
        out.height = height;
    } else if (internal == CDC_SUCCESS && (width < 1 || height < 1)) {
        M2S_ERROR("Error!! No output image.\n");
        internal = CDC_NO_OUTPUT_SIZE;
    } else if (internal > 0) {
        const int64_t lineBytes = (static_cast<int64_t>(width) * lBitsPerPixel + 7) / 8;
        if (!m2sTakeOutputBlock(pDst, lineBytes, height, &allocated)) {
            // Low memory keeps internal positive, so the failure path is skipped. The message and
            // status carry the error and all sizes stay 0.
            out.msg = ERR_LOWMEMORY;
            out.status = SS_LOWMEMORY;
        } else {
            M2S_ENGINE("LFReadCDCSMergeImage\n");
            // The merged read draws both held sides into the block and gives their blocks back.
            // Only a positive result publishes the size and line step.
            internal = LFReadCDCSMergeImage(*pDst, static_cast<int>(lineBytes));
            if (internal > 0) {
                out.status = internal == CDC_WARNING ? SS_WARNING : SS_SUCCESS;
                out.width = width;
                out.height = height;
                out.lineBytes = static_cast<int32_t>(lineBytes);
            }
        }
    }
    // On failure, a block this call allocated is freed and *pDst emptied, while a caller's block
    // is left as it is. pDst may itself be null when the missing destination caused the failure,
    // so it is checked before logging. Failure then replaces the whole outcome.
    if (internal <= 0) {
        if (allocated) {
            FreeMemory(*pDst);
            *pDst = nullptr;
        }
        if (pDst != nullptr)
            M2S_LOG("Out: *pDst=%p\n", static_cast<void*>(*pDst));
        out = Failure(internal);
    }
    // Each output is written where given, and the one-shot modes are cleared whatever the result.
    m2sWriteOut(lDstWidth, out.width, "lDstWidth");
    m2sWriteOut(lDstHeight, out.height, "lDstHeight");
    m2sWriteOut(lDstBytesPerLine, out.lineBytes, "lDstBytesPerLine");
    m2sWriteOut(pStatus, out.status, "pStatus");
    cdcSwitchBgMode(0);
    cdcPageMode(0);
    M2S_LOG("MSGOut: %d\n", out.msg);
    return out.msg;
}
