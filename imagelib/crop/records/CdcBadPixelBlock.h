// CdcBadPixelBlock - the working block of a strip's bad sensor columns.
//
// One block holds a flag a column (pBadPixelMap, 255 good) between two
// runs of XResolution zero bytes, then the column each column is read
// from (pBadPixelPos, 16 bits), valid from index -XResolution to width +
// XResolution - 1: the identity inside the strip, column 0 before it and
// the last column after it, so a reader may step past either side. The
// table starts on an even byte (one padding byte after an odd width).
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

// Column flags of the block's map (and of the detection that fills it).
constexpr uint8_t kCdcColumnGood = 255;
constexpr uint8_t kCdcColumnMarked = 128;  // transient during detection
constexpr uint8_t kCdcColumnBad = 0;

// The block's size as the engine logs it: 3 x width + 6 x XResolution
// bytes, the padding byte not counted.
uint64_t cdcBadPixelBlockSize(int32_t width, int32_t XResolution);

// Frees pIn's block and empties its views and count.
void cdcReleaseBadPixelBlock(CDCInputInfo* pIn);

// Replaces pIn's block with a new one for a strip of `width` columns at
// pIn->XResolution, every column good; nBadPixels := width. False when it
// cannot be allocated: pIn then holds no block.
bool cdcNewBadPixelBlock(CDCInputInfo* pIn, int32_t width);
