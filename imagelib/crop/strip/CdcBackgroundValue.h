// CdcBackgroundValue - the levels of a background strip and the steps that
// tell a document from it.
//
//   cdcGetBackgroundValue   levels in the middle and at both sides, and the
//                           luminance, vertical and chrominance thresholds
//                           found by searches on the strip's 100-dpi sample
//
// Levels are 0 to 255. The searches raise an edge threshold until the
// background's own texture stops producing edges; the threshold found,
// with a margin for the background's class, separates a document.
#pragma once

#include <cstdint>

// The values a measurement starts from (and a side keeps when none is
// found): horizontal edges detected, level 255, the reset thresholds.
constexpr int32_t kCdcUnknownBackgroundLevel = 255;

struct CdcBackgroundValues {
    int32_t DoDetectHorizontal;
    int32_t backgroundVal;
    int32_t backgroundValL;
    int32_t backgroundValR;
    int32_t BackgroundLumDiff;
    int32_t BackgroundLumVDiff;
    int32_t BackgroundChrDiff;
};

CdcBackgroundValues cdcStartBackgroundValues();

// The strip is `lines` lines of WidthStep bytes, 8 or 24 bits a pixel,
// read through pColumnMap (may be null). With DoDetectSide the strip spans
// the scan's full width and its side columns give the side levels.
// The outputs start as cdcStartBackgroundValues(); the levels and the
// thresholds are written only when the call succeeds, DoDetectHorizontal
// also when the luminance search finds no threshold. Results: CDC_SUCCESS
// (also for a strip too small to sample, with the start values);
// CDC_NO_BACKGROUND when no luminance threshold separates the background;
// CDC_NO_MEMORY; a failing result of the resampling or edge operators.
int cdcGetBackgroundValue(int DoUseBackgroundLum, int DoUseBackgroundChr, int DoDetectSide,
                          const uint8_t* pStrip, const uint16_t* pColumnMap, int bitsPerPixel,
                          int width, int lines, int WidthStep, int XResolution, int YResolution,
                          int32_t* pDoDetectHorizontal, int32_t* pBackgroundVal,
                          int32_t* pBackgroundValL, int32_t* pBackgroundValR,
                          int32_t* pBackgroundLumDiff, int32_t* pBackgroundLumVDiff,
                          int32_t* pBackgroundChrDiff);
