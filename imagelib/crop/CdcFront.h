// CdcFront - the single-document engine's front: the calls through which the
// interface's crop functions and the carrier-sheet front reach the engine.
//
//   cdcRun / cdcStop                     take and release the engine's busy
//                                        mark (10-microsecond waits)
//   CdcEngineHold                        the same for a scope
//   cdcPageMode / cdcSwitchBgMode        one-shot modes for the next analysis,
//   cdcGetPageMode / cdcGetSwitchBgMode  output or reset, which clears both
//   cdcResetCDC                          engine reset of the selected set
//   cdcCropDeskewCont                    analysis of one strip
//   cdcReadImage                         output of the analysed document
//
// Protocol: cdcRun; optional one-shot modes; cdcCropDeskewCont with strip k,
// which keeps the output size and reports the N lines of strip k + 1 the
// output needs (0 in page mode); cdcReadImage with the same strip and those
// N lines, only after an analysis that returned 0; cdcStop on every path.
// The next strip of that side is passed from its line N onwards.
//
// Both calls return an LF_MSG and write an LF_STATUS; a missing pStatus is
// ERR_BADVALUE with nothing else done. Every engine failure resets the
// selected record set; parameter errors found here do not (but an output
// call's do). An output block the call allocates (*pDst NULL on entry)
// belongs to the caller on success and is freed again on failure; a
// caller's block is never freed here.
#pragma once

#include <cstdint>

#include "lumenforge.h"

void cdcRun();
void cdcStop();
// Whether a caller holds the engine.
bool cdcIsRunning();

// Holds the engine's busy mark for the life of the object.
class CdcEngineHold {
public:
    CdcEngineHold() { cdcRun(); }
    ~CdcEngineHold() { cdcStop(); }
    CdcEngineHold(const CdcEngineHold&) = delete;
    CdcEngineHold& operator=(const CdcEngineHold&) = delete;
};

// Store 1 for a non-zero flag, else 0, and return the stored value.
int cdcPageMode(int flag);
int cdcSwitchBgMode(int flag);
int cdcGetPageMode();
int cdcGetSwitchBgMode();

void cdcResetCDC();

// Lengths of the extra crops and shadows in lResolutionUnit units per inch,
// in the order top, bottom, left, right. fSkewedAngle may be NULL.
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
                         int32_t* lDstHeight, int32_t* pStatus);

// Writes the kept output size's lines of (bits x width + 7) / 8 bytes each,
// packed, into *pDst (allocated when *pDst is NULL). pSrcReq holds the
// lSrcHeightReq first lines of the next strip; NULL or 0 for none.
LF_MSG cdcReadImage(uint8_t* pSrc, uint8_t* pSrcReq, uint8_t** pDst, int lSrcBitsPerPixel,
                    int lSrcWidth, int lSrcHeight, int lSrcHeightReq, int lSrcBytesPerLine,
                    int lXResolution, int lYResolution, int32_t* pStatus);
