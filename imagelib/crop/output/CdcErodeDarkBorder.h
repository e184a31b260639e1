// CdcErodeDarkBorder - paints a dark scan border along the output's edges
// with the light padded colour.
//
//   cdcErodeDarkBorder   per column and line, the dark depth between 0.04
//                        and 0.08 inch from each edge, smoothed along the
//                        edge, painted with PaddedColorR/G/B
//
// A dark padded colour leaves the image alone. Results: CDC_SUCCESS,
// CDC_WARNING (image under twice 0.08 inch or below 50 dpi),
// CDC_BAD_PARAMETER, CDC_NO_MEMORY.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

int cdcErodeDarkBorder(CDCBackground* pBg, CDCInputInfo* pInput, uint8_t* pImage, int bitsPerPixel,
                       int width, int height, int bytesPerLine);
