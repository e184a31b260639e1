// BgpPeaks - the peak analysis of a smoothed histogram: its peaks with
// the valleys around them, each peak's extents, area and shallowness, and
// the dominant and second peak; and the same analysis of one channel of a
// pair histogram, around a given colour.
//
//   bgpGetCOIInfo     the analysis of one histogram
//   bgpGetCOIInfo2D   the peak of a pair histogram around a target colour
//
// The method, on h[0 .. bins - 1] with steps d[k] = h[k] - h[k - 1]
// (d[0] = d[1], d[bins] = d[bins - 1]):
//   - Extrema are bins k (1 .. bins - 2) with h[k] >= minHeight and d[k] or
//     d[k + 1] non-zero. A peak: h[k] >= peakHeight, d[k] >= 0, and the
//     histogram falls next (d[k + 1] < 0, or d[k + 1] = 0 and d[k + 2] < 0);
//     it stands at k + 1 when |d[k]| >= |d[k + 1]|, else at k. A valley:
//     d[k] <= 0 and the histogram rises next.
//   - Peaks and valleys alternate: a first peak gets a valley at the first
//     bin with h >= minHeight; a peak after a peak a valley at the first
//     bin between them where the histogram stops falling and rises (else
//     the earlier peak moves halfway to the later, which is dropped). A
//     histogram still rising at its end peaks at its last bin. The last
//     peak gets a valley at the first later bin below minHeight (else the
//     last bin).
//   - A peak p between valleys vL and vR has tails t1 = (p - vL) h[vL] /
//     |h[p] - h[vL]| (0 when that difference is below max(minHeight, 1)),
//     at most half the way from vL back to the peak before, and t2 alike
//     toward the peak after; extents t1 + p - vL and t2 + vR - p; area
//     sum(h[vL .. vR]) + t1 h[vL] / 4 + t2 h[vR] / 4. It is shallow when
//     another peak follows and h[vR] >= peakHeight or h[vR] x 100 / h[p] >=
//     valleyPercent.
//   - The dominant peak has the largest area (the later on ties), the
//     second the next; areas below minArea never count.
#pragma once

#include <cstdint>

// The valley share every caller asks for: a valley holding 15 % of its
// peak's height makes the peak shallow.
constexpr int32_t kBgpValleyPercent = 15;

// Analyses `bins` bins of pHistogram (at least 2). When the histogram has
// at least one peak it writes:
//   *pFound         1 when a peak's area reaches minArea; in target mode,
//                   when a peak's valleys enclose targetPos (vL <= targetPos
//                   <= vR; the later of two such peaks), which is then
//                   reported in the dominant's place
//   *pPeaks, *pShallow                 the number of peaks and of shallow ones
//   *pPos, *pLeft, *pRight             the dominant's position and extents
//   *pValleySum                        h[vL] + h[vR] of the dominant
//   *pShallowAround                    its shallow flag plus the previous peak's
//   *pHasSecond                        1 outside target mode with two or more
//                                      peaks of minArea, with *pSecondPos and
//                                      *pSecondPercent (its area x 100 / the
//                                      dominant's); else 0
// The dominant's outputs are written only when it exists (found), the
// second's only with *pHasSecond 1; without any peak none of these is
// written. With wantOuter, *pFirstPeak and *pLastPeak receive the first
// and last peak's position, -1 and bins when there is none.
//
// 1; -2 for a NULL histogram, bins below 2, or a NULL output (pFirstPeak
// and pLastPeak are needed only with wantOuter); -3 when the working
// arrays cannot be allocated.
int32_t bgpGetCOIInfo(const int32_t* pHistogram, int32_t bins, int32_t peakHeight,
                      int32_t minHeight, int32_t minArea, int32_t valleyPercent, int32_t targetMode,
                      int32_t targetPos, int32_t wantOuter, int32_t* pFirstPeak, int32_t* pLastPeak,
                      int32_t* pFound, int32_t* pPeaks, int32_t* pShallow, int32_t* pPos,
                      int32_t* pLeft, int32_t* pRight, int32_t* pValleySum, int32_t* pShallowAround,
                      int32_t* pHasSecond, int32_t* pSecondPos, int32_t* pSecondPercent);

// A pair histogram: kBgpPairBins x kBgpPairBins int32_t counts of the
// samples with (first, second) channel values, at [first x 256 + second].
constexpr int32_t kBgpPairBins = 256;
// Which channel of the pair bgpGetCOIInfo2D analyses.
constexpr int32_t kBgpPairTargetFirst = 0;
constexpr int32_t kBgpPairTargetSecond = 1;

// The target channel's histogram of the samples whose partner (the pair's
// other channel) lies within partnerHalfWidth of partnerCentre, smoothed
// with Filter row `row` (every bin). When its bin at targetCentre reaches
// trunc(0.6 x minHeight + 0.5), bgpGetCOIInfo runs in target mode at
// targetCentre with peak height, minimum height and area each
// trunc(0.6 x value + 0.5) and kBgpValleyPercent.
//
// *pFound is always written: 1 when a peak's valleys enclose the target.
// Then *pLeft = targetCentre - position + left extent and *pRight =
// position + right extent - targetCentre, each at most cap, and
// *pShallowAround is the peak's; they are left alone otherwise.
//
// 1; -2 for a NULL pointer, an orientation other than the two above,
// a centre outside 0..255, a negative half-width or a row above 8; -3 when
// the analysis's memory cannot be had.
int32_t bgpGetCOIInfo2D(const int32_t* pHistogram2D, int32_t orientation, int32_t targetCentre,
                        int32_t partnerCentre, int32_t partnerHalfWidth, int32_t row, int32_t cap,
                        int32_t peakHeight, int32_t minHeight, int32_t minArea, int32_t* pFound,
                        int32_t* pLeft, int32_t* pRight, int32_t* pShallowAround);
