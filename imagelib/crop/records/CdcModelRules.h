// CdcModelRules - the per-device adjustments of an analysis: the device's
// series, then rules by background class, series and single identity on
// the analysis flags, margins, background thresholds and carrier-sheet
// defaults.
//
//   cdcCheckSeries          the series of an identity (0 unknown)
//   cdcCheckModelBg         background use of a first document
//   cdcCheckModelBgAdjust   the side's background thresholds
//   cdcCheckModel           flags and margins, on every analysis
//   cdcCheckModelCS         carrier-sheet defaults
//   cdcBackgroundClass      the class of a side's background
//
// Margins are inches and plain subtractions: they may end negative. The
// rules keep no state; cdcCheckModel and cdcCheckModelBgAdjust write into
// the side's CDCBackground, everything else into the caller's variables.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

enum class CDCBackgroundClass { Unknown, Black, Dark, Grey, Light };

// Unknown until the side's background is stored; then by backgroundVal:
// black up to 24, dark to 64, grey to 96, light above.
CDCBackgroundClass cdcBackgroundClass(const CDCBackground* pBg, int side);

void cdcCheckSeries(uint16_t wVID, uint16_t wPID, int* pModelSeries);

void cdcCheckModelBg(int nDoInternalSettings, uint16_t wVID, uint16_t wPID, int ModelSeries,
                     int* DoUseBackgroundLum, int* DoUseBackgroundChr);

void cdcCheckModelBgAdjust(int IsRearSide, int nDoInternalSettings, uint16_t wVID, uint16_t wPID,
                           int ModelSeries, int nDoRoughCrop, int nDoRoughCropForCS,
                           CDCBackground* pBg);

void cdcCheckModel(int nDoInternalSettings, uint16_t wVID, uint16_t wPID, int ModelSeries,
                   int nIsFirstDoc, int IsRearSide, CDCBackground* pBg, int BitsPerPixel,
                   int ResolutionX, int ResolutionY, int nDoRoughCrop, int nDoRoughCropForCS,
                   int* DoCrop, int* DoDeskew, int* DoKeepShadow, int* DoSwitchBackground,
                   int* DisableDetectBadPixels, int* DoFillBadPixels, int* IsPageMode,
                   int* DoUseBackgroundLum, int* DoUseBackgroundChr, int* DoDetectCornerTop,
                   int* DoDetectCornerBottom, int* DoDetectScanArea, double* DetectSideRange,
                   double* ExtraCropT, double* ExtraCropB, double* ExtraCropL, double* ExtraCropR,
                   double* ShadowT, double* ShadowB, double* ShadowL, double* ShadowR);

void cdcCheckModelCS(int nDoInternalSettings, uint16_t wVID, uint16_t wPID, int ModelSeries,
                     int* CSType, double* CSBlackBgGapMin, double* CSBlackBgGapMax,
                     int* DoBlackBGPassCrop);
