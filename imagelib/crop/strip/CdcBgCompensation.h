// CdcBgCompensation - refreshes a side's background level from the blank
// gap above the document just output.
//
//   cdcBgCompensation   the mean of the background-like pixels of a box
//                       centred above the top border point blends into
//                       backgroundVal, backgroundValL and backgroundValR
//                       (0.4 old, 0.6 new)
//
// Skipped (CDC_SUCCESS) for line-pairs backgrounds, new pages, page mode
// and gaps too short to hold the box. CDC_NO_BACKGROUND when the strip or
// the box is unusable, CDC_NO_MEMORY when the flags cannot be allocated.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

int cdcBgCompensation(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo, const uint8_t* pSrc,
                      int bitsPerPixel, int width, int lines, int srcBytesPerLine);
