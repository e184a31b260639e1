// CdcFillColour - the colour the output pads with where it leaves the
// document.
//
//   cdcFillColour   padding mode 0 with the side's background ready: the
//                   background level as a grey; otherwise the padded
//                   colour (mode 2 keeps what the last mode-1 store left)
//   cdcPadColour    the same rule on loose values (the carrier-sheet
//                   path keeps its own copies of mode, background and colour)
//
// Grey output uses the first component.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

struct CdcRgb {
    uint8_t r, g, b;
};

CdcRgb cdcFillColour(const CDCBackground& bg, int IsRearSide);
CdcRgb cdcPadColour(int32_t padMode, int32_t bgReady, int32_t bgVal, CdcRgb padded);
