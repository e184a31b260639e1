// CdcsFront - the carrier-sheet front: the calls through which the
// interface's crop functions reach the carrier-sheet path.
//
//   m2sSetCarrierSheetType   store (set > 0) and read the sheet type to
//                            look for; 32 and above store 0
//   m2sIsCarrierSheet        the sheet type recognised on the current sheet
//   m2sResetM2S              carrier reset, both one-shot modes cleared
//   m2sCarrierSheet          analysis of one side; keeps the output size
//   m2sCSReadImage           output of one side of a sheet not merged
//
// The merged image's output is m2sCSReadMergedImage (CdcsMergedRead.h).
// The caller holds the engine's busy mark around every call. Every call
// ends with both one-shot modes cleared. wVID and wPID travel in the low
// 16 bits; the sizes are pixels, resolutions dpi.
//
// m2sCarrierSheet never resets anything; a missing pStatus is ERR_BADVALUE
// with no output written. m2sCSReadImage resets the carrier state on every
// failure; a block it allocated is the caller's on success and freed again
// on failure, a caller's block is never freed.
#pragma once

#include "lumenforge.h"

#include <cstdint>

int m2sSetCarrierSheetType(int set, unsigned type);
int m2sIsCarrierSheet();
int m2sResetM2S();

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
    int32_t* lDstWidth, int32_t* lDstHeight, int32_t* pStatus);

// Writes lCSDstHeight lines of (bits x lCSDstWidth + 7) / 8 bytes into
// *pDst (allocated when empty). pSrcReq holds lSrcHeightReq lines of the
// next strip; NULL or 0 for none. lSrcHeight 0 does nothing at all.
LF_MSG m2sCSReadImage(uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst, int lSrcBitsPerPixel,
                      int lSrcWidth, int lSrcHeight, int lSrcHeightReq, int lSrcBytesPerLine,
                      int lXResolution, int lYResolution, int32_t* pStatus);
