// CdcsMergeTwoSides - the two already scanned sides of one sheet merged
// into one image in a single call.
//
//   m2sMergeTwoSides   side A analysed as the front and side B as the rear
//                      of a duplex pair, always merging (whether or not a
//                      carrier sheet is looked for or found), then the
//                      merged image drawn into *pDst (allocated when empty)
//
// Both sides share depth (8 or 24), size, line step and resolutions. The
// outputs (size, line step of (bits x width + 7) / 8) are written where
// given; pStatus must be. A caller's block is written in place and never
// freed, even on failure; a block this call allocated is freed on failure
// and *pDst emptied. The carrier state is left as the call leaves it (the
// caller resets it after a failure). Both one-shot modes are cleared on
// every way out. The caller holds the engine's busy mark.
#pragma once

#include "lumenforge.h"

#include <cstdint>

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
                        int32_t* pStatus);
