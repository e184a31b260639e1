// The clean-ups run on every analysis entry, after a failure and at the end
// of a page; the reset starts a side over for a first document, after the
// side's failure and when the engine resets.
#include "crop/records/CdcRecordReset.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcBadPixelBlock.h"
#include "crop/records/CdcLog.h"

#include <cstring>

// Only the carried block of the side named by pIn->IsRearSide is released. The other side's block
// and the pTopImageNext and pTopExImageNext blocks survive.
void cdcDeleteInputInfo(CDCInputInfo* pIn)
{
    cdcReleaseBadPixelBlock(pIn);
    pIn->nTopImageLines = 0;
    // The side comes from the record, so IsRearSide must already hold the current call's side.
    const int side = cdcSide(pIn->IsRearSide);
    cdcReleaseBlock(pIn->pTopExImage[side]);
    pIn->nTopExImageLines[side] = 0;
    CDC_LOG(kCdcLogClear, kCdcUnitSettings, "cdcDeleteInputInfo: Out\n");
}

// Clears every sample field, so the next strip must rebuild all four buffers and their geometry.
void cdcReleaseSample(CDCInfo* pInfo)
{
    cdcReleaseBlock(pInfo->pnSmpLineBg);
    cdcReleaseBlock(pInfo->pnSmpLineComBg);
    cdcReleaseBlock(pInfo->pSmpImage);
    cdcReleaseBlock(pInfo->pEdgeBlock);
    // pEdgeOrigin is a view into pEdgeBlock and is only nulled, never released on its own.
    pInfo->pEdgeOrigin = nullptr;
    pInfo->SampleWidth = 0;
    pInfo->SampleHeight = 0;
    pInfo->SmpHeightExtra = 0;
    pInfo->nScaleOriginPos = 0;
    pInfo->SampleResolution = 0;
    pInfo->nSmpWidthStep = 0;
    pInfo->nEdgeWidthStep = 0;
    pInfo->nEdgeOriginOffset = 0;
    pInfo->nEdgeBlockSize = 0;
}

// Clears the call's settings, sample, border and side positions, and margins. The fields kept
// across strips, the front border copies and the carrier-sheet front values stay.
void cdcDeleteCDCInfo(CDCInfo* pInfo)
{
    pInfo->DoCrop = 0;
    pInfo->DoDeskew = 0;
    pInfo->DoSwitchBackground = 0;
    pInfo->DoKeepShadow = 0;
    pInfo->IsNoOutput = 0;
    pInfo->DoCropReferFront = 0;
    pInfo->DoDeskewReferFront = 0;
    pInfo->DisableDetectBadPixels = 0;
    pInfo->DoFillBadPixels = 0;
    pInfo->DoErodeDarkBorder = 0;

    // Scales return to 1.0 rather than 0, so a later division by them stays defined.
    pInfo->fScaleX = 1.0f;
    pInfo->fScaleY = 1.0f;
    cdcReleaseSample(pInfo);
    pInfo->nIsContinued = 0;
    pInfo->nSmpOriginLine = 0;

    pInfo->nBorderPos_T_X = 0;
    pInfo->nBorderPos_L_X = 0;
    pInfo->nBorderPos_R_X = 0;
    pInfo->nBorderPos_B_X = 0;
    pInfo->nBorderPos_T_Y = 0;
    pInfo->nBorderPos_L_Y = 0;
    pInfo->nBorderPos_R_Y = 0;
    pInfo->nBorderPos_B_Y = 0;
    pInfo->nSidePosTop_L = 0;
    pInfo->nSidePosTop_R = 0;
    pInfo->nSidePosMid_L_X = 0;
    pInfo->nSidePosMid_R_X = 0;
    pInfo->nSidePosMid_L_Y = 0;
    pInfo->nSidePosMid_R_Y = 0;
    pInfo->nSidePosBottom_L_X = 0;
    pInfo->nSidePosBottom_R_X = 0;
    pInfo->nSidePosBottom_L_Y = 0;
    pInfo->nSidePosBottom_R_Y = 0;
    // -1 marks an extent not yet found, since 0 is a valid pixel position.
    pInfo->nDocPos_Top = -1;
    pInfo->nDocPos_Left = -1;
    pInfo->nDocPos_Right = -1;
    pInfo->nDocPos_Bottom = -1;

    pInfo->dBottomGap = 0.0;
    pInfo->ExtraCropT = 0.0;
    pInfo->ExtraCropL = 0.0;
    pInfo->ExtraCropR = 0.0;
    pInfo->ExtraCropB = 0.0;
    pInfo->ShadowT = 0.0;
    pInfo->ShadowL = 0.0;
    pInfo->ShadowR = 0.0;
    pInfo->ShadowB = 0.0;
    CDC_LOG(kCdcLogClear, kCdcUnitSettings, "cdcDeleteCDCInfo: Out\n");
}

void cdcDeleteDocInfo(CDCDocInfo* pDoc)
{
    // Zeroing bytes is enough because CDCDocInfo holds only integers and a double, none of them
    // owned.
    std::memset(pDoc, 0, sizeof(*pDoc));
    CDC_LOG(kCdcLogClear, kCdcUnitSettings, "cdcDeleteDocInfo: Out\n");
}

// The front's upright, width and height values, and the carrier-sheet ones, survive for the rear.
void cdcDeleteOutputInfo(CDCOutputInfo* pOut)
{
    pOut->nOutRotation = 0;
    pOut->OutWidth = 0;
    pOut->OutHeight = 0;
    for (double& angle : pOut->dOutAngle)
        angle = 0.0;
    pOut->CropPosY_Beg = 0;
    pOut->CropPosY_End = 0;
    pOut->CropPosX_Beg = 0;
    pOut->CropPosX_End = 0;
    CDC_LOG(kCdcLogClear, kCdcUnitSettings, "cdcDeleteOutputInfo: Out\n");
}

void cdcDeleteStripRecords(CDCRecordSet& set)
{
    cdcDeleteInputInfo(&set.in);
    cdcDeleteCDCInfo(&set.info);
    cdcDeleteDocInfo(&set.doc);
    cdcDeleteOutputInfo(&set.out);
}

// The four clean-ups run first, so the values set afterwards (nIsNewPage, the side's defaults) are
// not cleared again.
void cdcResetInfo(int IsRearSide, CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo,
                  CDCDocInfo* pDoc, CDCOutputInfo* pOut)
{
    cdcDeleteInputInfo(pIn);
    cdcDeleteCDCInfo(pInfo);
    cdcDeleteDocInfo(pDoc);
    cdcDeleteOutputInfo(pOut);
    pIn->nIsNewPage = 1;
    pIn->XResolution = 0;
    pIn->YResolution = 0;

    const int side = cdcSide(IsRearSide);
    pBg->nIsBgReady[side] = 0;
    pBg->DoDetectSide[side] = 0;
    // Horizontal detection starts on, and cdcCheckModel may turn it off per device.
    pBg->DoDetectHorizontal[side] = 1;
    pBg->IsLinePair[side] = 0;
    cdcReleaseBlock(pBg->pBgLine[side]);
    // The copy is a view into pBgLine, so it is nulled after its block goes.
    pBg->pBgLineCopy[side] = nullptr;
    pBg->nBgLineSize[side] = 0;
    pBg->nBgStripWidth[side] = 0;
    pBg->backgroundVal[side] = 0;
    pBg->BackgroundLumDiff[side] = kCdcResetLumDiff;
    pBg->BackgroundLumVDiff[side] = kCdcResetLumVDiff;
    pBg->BackgroundChrDiff[side] = kCdcResetChrDiff;
    pBg->nIsSideBgEven[side] = 0;
    pBg->backgroundValL[side] = 0;
    pBg->backgroundValR[side] = 0;

    pIn->nNewPagePending[side] = 1;
    cdcReleaseBlock(pIn->pTopImageNext[side]);
    pIn->nTopImageNextLines[side] = 0;
    cdcReleaseBlock(pIn->pTopExImageNext[side]);
    pIn->nTopExImageNextLines[side] = 0;

    pInfo->dAngleLast[side] = 0.0;
    pInfo->nNeedReset[side] = 0;
    pInfo->nLastImageBottomLeftPos[side] = 0;
    pInfo->nLastImageBottomPos[side] = 0;
    // The fields shared across sides reset only with the front, so a rear reset keeps the front's
    // state.
    if (side == 0) {
        pInfo->nLastSideRear = 1;
        pInfo->nCSTerminateState = 1;
        pInfo->nHasFrontAngle = 0;
    }
    CDC_LOG(kCdcLogClear, kCdcUnitSettings, "cdcResetInfo: Out\n");
}
