// CdcBackgroundStore - each side's background as the engine keeps it.
//
//   cdcFindBackgroundColor  measures a background image and stores it
//   cdcSetBackgroundInfo    stores one side's background, its evenness,
//                           its line-pairs profile and the padding settings
//
// A stored side is ready (nIsBgReady) and starts a new page with its next
// strip. Its line-pairs profile is one block of 2 x LineSize int32: the
// profile as measured (pBgLine) and the working copy that compensation
// re-measures (pBgLineCopy, the second half), equal when stored; its
// length (nBgLineSize) is kept with it.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

// Measures the background image (lines of bytesPerLine bytes, 8 bits a
// sample, 1 or 3 samples a pixel) and, when a background is found, stores
// it for side IsRearSide with the padding mode and colour (pPadColor: red,
// green, blue, low bytes used). With IsLinePair its profile is measured
// too, and decides the result. Results: CDC_SUCCESS (stored);
// CDC_NO_BACKGROUND (nothing stored; also for a missing image or record);
// CDC_NOT_SUPPORTED for other formats; CDC_NO_MEMORY; any other failing
// result of the measurements.
int cdcFindBackgroundColor(CDCBackground* pBg, CDCInputInfo* pIn, int IsRearSide,
                           int DoUseBackgroundLum, int DoUseBackgroundChr, int DoDetectSide,
                           int IsLinePair, const uint8_t* pImage, int bitsPerSample,
                           int samplesPerPixel, int LineSize, int lines, int bytesPerLine,
                           int XResolution, int YResolution, int DoPadColor,
                           const int32_t* pPadColor);

// Stores the side's background; pBgLine (LineSize entries) stays the
// caller's. IsLinePair without a profile is stored as 0 with a warning.
// CDC_SUCCESS, or CDC_NO_MEMORY when the profile block cannot be allocated:
// the side is then ready without a profile, its levels as they were.
int cdcSetBackgroundInfo(int IsRearSide, int DoDetectSide, int DoDetectHorizontal, int IsLinePair,
                         const int32_t* pBgLine, int LineSize, CDCBackground* pBg,
                         CDCInputInfo* pIn, int BackgroundVal, int BackgroundLumDiff,
                         int BackgroundLumVDiff, int BackgroundChrDiff, int BackgroundValL,
                         int BackgroundValR, int DoPadColor, unsigned PaddedColorR,
                         unsigned PaddedColorG, unsigned PaddedColorB);
