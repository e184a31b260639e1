// CdcsAnalysis - the carrier-sheet analysis of one side and the carrier
// reset.
//
//   LFCarrierSheet   checks, new-sheet handling, rotation angles, the
//                    engine's own analysis, sheet recognition, merge
//                    decisions, crop inside the sheet, corners and request
//                    lines, output size, held sides and the merged layout
//   LFResetCDCS      the carrier record set, the sheet state and both held
//                    sides afresh
//
// Both run on the carrier-sheet record set and leave the normal set
// selected on every way out. A sheet is one call (nIsDuplex 0) or a front
// and a rear call (nIsDuplex 1); in merge mode (flag 0x400) each side is
// kept in csImageA (front) or csImageB (rear) until the merged output is
// read, the front call answering CDC_WAIT_REAR_SIDE with an empty size and
// the rear call the merged size. Sizes are source pixels, resolutions dpi.
#pragma once

#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcRequest.h"

#include <cstdint>

// Margin (inch) around each side of a merged sheet without background
// switch, trimmed again once the side is held.
constexpr float kCdcsMergeMarginInch = 2.0f;
// Inch added below the document's bottom after the crop inside the sheet.
constexpr double kCdcsBottomAllowanceInch = 0.2;
// End-of-page gap of the engine's own request, inch a resolution unit's worth.
constexpr double kCdcsEOPGapPerUnit = 0.0333;
// Background levels: a recognised sheet on a known background this dark or
// darker is a dark-background sheet; one brighter than kCdcsRoughCropMaxBg
// switches the rough crop for the sheet off.
constexpr int32_t kCdcsDarkBackgroundMax = 23;
constexpr int32_t kCdcsRoughCropMaxBg = 33;

// bitsPerSample must be 8, bytesPerPixel 1 or 3, both resolutions at least
// 50. skewAngle may be null; the other outputs are written when given
// (width and height must be). Results: CDC_SUCCESS; CDC_WARNING (document
// too small); CDC_NO_EDGE; CDC_WAIT_REAR_SIDE; CDC_BAD_PARAMETER;
// CDC_NO_MEMORY; CDC_NOT_SUPPORTED; CDC_NO_OUTPUT_IMAGE; or the failure of
// a step it runs. After a failure the outputs are 0.
int LFCarrierSheet(const CSSheetParameters* pSheet, const CDCParameters* pParams,
                   CDCSideParameters* pSide, const uint8_t* src, int width, int height,
                   int bytesPerLine, int bitsPerSample, int bytesPerPixel, int xResolution,
                   int yResolution, int* ready, float* skewAngle, int* requestLines, int* outWidth,
                   int* outHeight);

// The engine reset's result (CDC_SUCCESS).
int LFResetCDCS();
