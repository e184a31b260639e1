// AutoColorDropout - the dropout's seam after the colour detection: the
// whole call run on detection results handed in.
#pragma once

#include "background/Background.h"

#include "lumenforge.h"

#include <cstdint>

namespace dropout {

// What the colour detection leaves: its records (largest area first) and
// its mask of iW x iH bytes (0 background, else the foreground value or a
// colour's label).
struct DetectedColours {
    const BGPColorOfInterest* colours;
    int32_t count;  // at most the detection's limit of 16
    const uint8_t* mask;
};

// AutoColorDropout with the detection's answer given: null runs the colour
// detection on the page (a failure of it is returned as it stands, its
// status written); otherwise the records and mask handed in are judged and
// dropped as the detection's own.
int32_t AutoColorDropoutDetected(const DetectedColours* pDetected, const uint8_t* pSrc, int32_t iW,
                                 int32_t iH, uint16_t usR, int32_t lColorFilter, int32_t lFastMode,
                                 const uint8_t* pInputColor, uint8_t** ppDes, uint32_t* pOutWidth,
                                 uint32_t* pOutHeight, NIDATA* pNi, LF_STATUS* pStatus);

}  // namespace dropout
