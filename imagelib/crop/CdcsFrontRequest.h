// CdcsFrontRequest - how the carrier-sheet front turns its arguments into
// the analysis's flag word, and the engine's results into LF_MSG and
// LF_STATUS.
//
//   m2sFlagWord             the flag word of one carrier-sheet analysis
//   m2sTwoSideFlagWord      the flag word of a two-side merge
//   m2sMapAnalysisResult    the table both carrier analysis calls share
//   m2sMapSideReadResult    the table of the output call for one side
#pragma once

#include "lumenforge.h"

#include <cstdint>

// The switches of one request that reach the flag word; non-zero is on.
// The one-shot modes count as their switches.
struct CdcsFlagRequest {
    int crop = 0, cropReferFront = 0, deskew = 0, deskewReferFront = 0, keepShadow = 0;
    int switchBackground = 0, fillBadPixels = 0, erodeDarkBorder = 0, pageMode = 0;
    int useBackgroundLum = 0, useBackgroundChr = 0, a5Sheet = 0;
    int merge = 0, verticalMerge = 0, disableSideRecognize = 0, sideInvert = 0;
};

// Always the carrier-sheet bit; the merge bits only when merging, side
// invert only with side recognition off.
uint32_t m2sFlagWord(const CdcsFlagRequest& request);
// Always merging (request.merge is not read), whether or not a sheet is
// recognised; the carrier-sheet bit only when one is looked for.
uint32_t m2sTwoSideFlagWord(const CdcsFlagRequest& request, int checkCarrierSheet);

struct CdcsFrontResult {
    LF_MSG msg;
    LF_STATUS status;
    bool clearSize;  // the kept output size is spent or void
};

CdcsFrontResult m2sMapAnalysisResult(int32_t result);
// A rendered side (CDC_NO_EDGE) keeps the size for another call; a side
// with no image behind it (CDC_NO_OUTPUT_IMAGE) fails and clears it.
CdcsFrontResult m2sMapSideReadResult(int32_t result);
