// CdcScanInfo - an analysis request turned into the engine's scan
// information, and the other setters of the selected record set.
//
//   cdcSetScanInfo          the call's settings, gap, resolutions and side;
//                           the background-use rules; the carried lines
//   cdcSetPaddingInfo       the padding mode and colour
//   cdcSetCSTerminateState  the carrier-sheet terminate state
//
// Margins and the end-of-page gap are inches.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

// End-of-page gap of a request without one, and the least gap searched.
constexpr double kCdcDefaultEOPGapInch = 0.04;
constexpr double kCdcMinEOPGapInch = 0.08;
// Largest difference between the middle and an edge strip of a side's
// background for the background to serve as luminance reference.
constexpr int32_t kCdcLevelBackgroundTolerance = 10;

// Stores the settings (0 or 1 each) and joins the side's carried lines:
// afterwards pTopExImage holds the last strip's tail followed by the lines
// kept after the finished document, the last nTopImageLines of them on the
// new page. Lines are WidthStep bytes. CDC_SUCCESS, or CDC_NO_MEMORY when
// the join cannot be allocated (the side's nNeedReset set, pTopImageNext
// left as it was).
int cdcSetScanInfo(int IsRearSide, int DoCrop, int DoDeskew, int DoSwitchBackground,
                   int DoKeepShadow, int IsPageMode, int DoUseBackgroundLum, int DoUseBackgroundChr,
                   int IsNoOutput, int DoCropReferFront, int DoDeskewReferFront,
                   int DisableDetectBadPixels, int DoFillBadPixels, int DoErodeDarkBorder,
                   CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo, int WidthStep,
                   int XResolution, int YResolution, double SzEOPGap, double ExtraCropT,
                   double ExtraCropB, double ExtraCropL, double ExtraCropR, double ShadowT,
                   double ShadowB, double ShadowL, double ShadowR);

// Stores DoPadColor; the colour only when DoPadColor is 1.
void cdcSetPaddingInfo(CDCBackground* pBg, int DoPadColor, uint8_t byR, uint8_t byG, uint8_t byB);

// Sets the selected set's nCSTerminateState while a refer-front flag is on.
void cdcSetCSTerminateState(int state);
