// HistogramPeaks - peaks, widths and shape tests of 256-bin gray histograms.
//
//   LFGetGrayLevelHistorgram(image, stride, -, x0, y0, x1, y1, hist, &total,
//                            &darkLevel, &darkCount, &brightLevel, &brightCount)
//       adds the rectangle x0..x1 x y0..y1 (ends included) to hist and total,
//       which are not cleared; finds a dark (<= 128) and a bright (> 128) peak
//   SumHistorgram(hist, total, sum, &sumTotal)          sum += hist
//   LFCalculateWidthOfTwoPeak(hist, total, darkLevel, darkCount, brightLevel,
//                             brightCount, &darkWidth, &brightWidth)
//   HistogramGaussianSmooth(hist)                       1-4-6-4-1 / 16 in place
//   CheckHistorgramIsDocOnly(hist, total, &result)      text on paper only?
//   CheckHistorgramIsDoc(hist, total, &result)          a document?
//   CheckHistorgramIsSymmetry(hist, total, &result, &rightDistance, &leftDistance)
//
// The three tests share one peak scan: a level becomes a peak once ten
// levels below its count follow it, so a peak within ten levels of the
// bright end is never seen. Positions outside 0..255 are never read: a
// search that would step outside treats them as absent (they neither block
// a level nor close a side). All functions return 0, allocate nothing and
// keep no state; fractions of counts are truncated.
#pragma once

#include <cstdint>

// Levels of an 8-bit gray histogram.
constexpr int kHistogramLevels = 256;
constexpr int kHistogramMaxLevel = kHistogramLevels - 1;

extern "C" {

int LFGetGrayLevelHistorgram(const uint8_t* pImage, int32_t lStride, int32_t lUnusedHeight,
                             int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* pHistogram,
                             int32_t* pTotal, int32_t* pDarkLevel, int32_t* pDarkCount,
                             int32_t* pBrightLevel, int32_t* pBrightCount);

int SumHistorgram(const int32_t* pHistogram, int32_t lTotal, int32_t* pSumHistogram,
                  int32_t* pSumTotal);

// A side closes with its distance when the bin there is below the peak's
// count and at the floor trunc(total x 0.0025) (dark peak) or below it
// (bright peak); the left sides count one more. A side that passes the
// other peak closes with 100. A peak at level 0 is absent (width 0). When
// not all four sides close within 255 steps the widths are not written.
int LFCalculateWidthOfTwoPeak(const int32_t* pHistogram, int32_t lTotal, int32_t lDarkLevel,
                              int32_t lDarkCount, int32_t lBrightLevel, int32_t lBrightCount,
                              int32_t* pDarkWidth, int32_t* pBrightWidth);

// Missing taps at the ends are dropped without renormalising; results are
// shifted right by 4 (rounding towards minus infinity).
int HistogramGaussianSmooth(int32_t* pHistogram);

// 1 for one narrow paper or ink peak, or a main and a strong second peak of
// similar narrow shape and no third; else 0.
int CheckHistorgramIsDocOnly(const int32_t* pHistogram, int32_t lTotal, int32_t* pResult);

// 1 for a narrow, not lopsided main peak without a rival above 35 % of it;
// else 0.
int CheckHistorgramIsDoc(const int32_t* pHistogram, int32_t lTotal, int32_t* pResult);

// 1 when the main peak's valley distances differ by at most 4. A side that
// cannot be measured (main level 0 or 255) keeps the caller's value, which
// then takes part in the comparison.
int CheckHistorgramIsSymmetry(const int32_t* pHistogram, int32_t lTotal, int32_t* pResult,
                              int32_t* pRightDistance, int32_t* pLeftDistance);

}  // extern "C"
