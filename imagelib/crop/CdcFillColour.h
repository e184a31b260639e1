// CdcFillColour - the colour the output pads with where it leaves the
// document.
//
//   cdcFillColour   padding mode 0 with the side's background ready: the
//                   background level as a grey; otherwise the padded
//                   colour (mode 2 keeps what the last mode-1 store left)
//
// Grey output uses the first component.
#pragma once

#include "crop/CdcRecords.h"

#include <cstdint>

struct CdcRgb {
    uint8_t r, g, b;
};

CdcRgb cdcFillColour(const CDCBackground& bg, int IsRearSide);
