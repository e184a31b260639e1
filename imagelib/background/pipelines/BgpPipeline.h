// BgpPipeline - background processing of a whole page: the background's
// dominant colours found on a 50-dpi reduction, then every background
// pixel that matches one of them snapped to that colour (smoothing) or
// replaced by the fill colour (removal). Foreground pixels (text, lines,
// pictures darker than the paper) keep their bytes.
//
//   LFBGPBackgroundProcessing   the pipeline
//   bgpForegroundThreshold      the binarisation's threshold from a sensitivity
//   bgpScaleRGB                 the 150-dpi reduction, averaging out hatching
//   bgpSetPaddingColor          which colours are kept, evened out or replaced
//   bgpMaskDilation             one value of a mask grown by a pixel
//   BgpPlane                    a working plane with its margin, in both pipelines
//
// The pipeline, on a page of 8-bit samples, 1 (grey) or 3 (R, G, B)
// channels:
//   - the page is copied to the destination; pages narrower or lower than
//     one inch, or past 65535 pixels, stop there (result 2);
//   - the page mask (one byte a page pixel, 0 foreground, 255 background
//     candidate) comes from the binarisation (performance mode 0), the
//     settings' threshold (1) or a threshold detected from the page (2);
//   - a 150-dpi copy of the page, averaged over 3 x 3 samples k apart, is
//     reduced with the mask to 50-dpi planes, where the dominant colours
//     are detected;
//   - bgpSetPaddingColor decides each colour's replacement, the foreground
//     of both masks grows by one pixel, and bgpColorSnap rewrites the
//     background.
//
// Working planes carry a margin of kBgpPlaneMargin samples on every side;
// the functions here take them at the image's first sample.
#pragma once

#include "background/common/BgpCommon.h"
#include "background/common/BgpRecords.h"

#include <cstdint>

// The resolution the colour decisions run at, and the detection's.
constexpr int32_t kBgpSnapResolution = 150;
constexpr int32_t kBgpDetectResolution = 50;
// A page side the pipeline takes: at least one inch, at most this.
constexpr int32_t kBgpLongestSide = 65535;
// The pipeline's result for a page it leaves as copied (too small or
// too large).
constexpr int32_t kBgpPageCopied = 2;
// The settings' limit for both sensitivities.
constexpr int32_t kBgpMostSensitive = 20;
// The least smallest-region setting of removal, in 1/100 square inch.
constexpr int32_t kBgpLeastRegionSize = 50;

// A working plane of width x height samples of `channels` bytes with its
// margin: its row stride and the bytes of its block.
struct BgpPlane {
    int32_t width, height, stride;
    uint64_t bytes;

    BgpPlane(int32_t w, int32_t h, int32_t channels)
        : width(w), height(h), stride((w + 2 * kBgpPlaneMargin) * channels),
          bytes(uint64_t(stride) * uint64_t(h + 2 * kBgpPlaneMargin))
    {}
    // The image's first sample in a block of this plane.
    template <typename T>
    T* Image(T* block, int32_t channels) const
    {
        return block + int64_t{kBgpPlaneMargin} * stride + int64_t{kBgpPlaneMargin} * channels;
    }
};

// The dynamic threshold of the binarisation from the foreground
// sensitivity s (0..20), t = trunc:
//   s 10..20: t((20 - s) x 2.1 + 0.5) + 2
//   s  5..9:  t((10 - s) x 4.5 + 0.5) + 23
//   s  0..4:  t((5 - s) x 7.5 + 0.5) + 46
// so 2 at 20, 23 at 10, 46 at 5 and 84 at 0.
int32_t bgpForegroundThreshold(int32_t sensitivity);

// A page's two-level mask (maskWidth x maskHeight at the X resolution,
// maskStride apart) by the settings' performance mode: 0 the binarisation
// with dynamic threshold min(bgpForegroundThreshold(sensitivity), 100);
// 1 byThreshold; 2 the page's detected document threshold (100 dpi, area
// 0.2, lowestPeak, lowestEdge; byThreshold when none). Paper samples take
// paperValue, ink inkValue. The result of the mask step.
int32_t bgpPerformanceMask(const BGPSettings& s, const uint8_t* pSrc, int32_t channels,
                           int32_t width, int32_t height, int32_t stride, int32_t xRes,
                           int32_t yRes, int32_t maskWidth, int32_t maskHeight, int32_t maskStride,
                           int32_t paperValue, int32_t inkValue, int32_t lowestPeak,
                           int32_t lowestEdge, uint8_t* pMask);

// The background processing of one page (settings' lMode 0 smooth, 1
// remove), from pSrc into pDst (the same page for in-place work; rows
// srcBytesPerLine and dstBytesPerLine apart, at least channels x width
// bytes). Results:
//   1 done, also when no background colour was found (pDst then holds
//     the copy);
//   2 the page is narrower than its X resolution, lower than its Y
//     resolution or wider or higher than 65535 pixels: pDst holds the copy;
//   -2 a NULL pointer, a resolution below 1, a size below 1, rows too
//     short, a sensitivity above 20, a mode other than 0 or 1, a fill
//     component outside 0..255 in mode 1, remove-all or padding in mode
//     0, a performance mode outside 0..2 or a region size below 50;
//   -4 bits not 8, channels not 1 or 3, a resolution below 50, or
//     performance mode 0 on a page whose resolutions differ;
//   -3 memory; -7 a failing binarisation; a failing step's result.
// After a failure past the checks pDst holds the copy of the page.
int32_t LFBGPBackgroundProcessing(const BGPSettings* pSettings, const uint8_t* pSrc, uint8_t* pDst,
                                  int32_t bits, int32_t channels, int32_t width, int32_t height,
                                  int32_t srcBytesPerLine, int32_t dstBytesPerLine, int32_t xRes,
                                  int32_t yRes);

// Reduces the page to width150 x height150 samples at dstRes (the
// pipeline's 150): output (x, y) reads source column c and row r of
// position tables (bgpGetPosition, dstRes to xRes and yRes). With
// nearestOnly it is that pixel; otherwise each channel is the mean,
// rounded down, of the nine pixels at rows r - k, r, r + k and columns
// c - k, c, c + k (clamped to the page), which evens out hatching and
// halftone screens. The step k comes from q = xRes / dstRes: 1 below 2,
// q / 2 below 18, else 8 (600 dpi: 2; 2700 dpi: 8).
//
// 1; -2 for a NULL buffer, bits not 8, channels not 1 or 3, a size or
// resolution below 1, dstRes below 50, source rows shorter than width x
// channels bytes or destination rows shorter than width150 x channels;
// -3 when a position table cannot be allocated.
int32_t bgpScaleRGB(const uint8_t* pSrc, uint8_t* pDst150, int32_t bits, int32_t channels,
                    int32_t width, int32_t height, int32_t srcStride, int32_t xRes, int32_t yRes,
                    int32_t width150, int32_t height150, int32_t dstStride, int32_t dstRes,
                    int32_t nearestOnly);

// Decides the colours the background is snapped to, on records 1..n (n =
// *pCount, at most kBgpRecordArraySize - 1; nothing happens when n < 1):
//   1. mode 1 with dropDarkColours: a record with lL below 64 whose group
//      holds no record of lL 64 or more is removed (the later records move
//      up) and its label-mask samples become 255;
//   2. the group (1..16) whose lAreaPercent sum is largest dominates, the
//      lowest group number on ties;
//   3. mode 1 with doRemoveAll: every record takes the fill colour, or
//      with padWithBG the RGB of the dominant group's first record; done;
//   4. with adjustLightness, each record of non-negative area: lL of 169
//      or more scales its RGB by 1.05 (truncated, at most 255), lL of 79
//      or less by 0.95 (truncated);
//   5. when at most maxGroupsForTolerance of the groups 1..n have a
//      positive area sum, *pBackgroundTolerance takes the adjustment of
//      the first area threshold their total exceeds;
//   6. mode 1: only the dominant group's records stay, renumbered 1, 2, ...
//      as group 1 in the fill colour, their label-mask samples relabelled
//      to match; the others' samples become 255.
// The label mask (width50 x height50, stride50 apart) is written only in
// steps 1 and 6.
//
// 1; -2 for a NULL pointer, a mode other than 0 or 1, or n past the
// record array; a relabelling's failure ("bgpMaskFillValue() failed!!").
int32_t bgpSetPaddingColor(int32_t mode, int32_t doRemoveAll, int32_t dropDarkColours,
                           int32_t adjustLightness, int32_t padWithBG, const int32_t pFillRGB[3],
                           int32_t* pCount, BGPCOIRecord* pRecords, int32_t* pBackgroundTolerance,
                           uint8_t* pLabelMask, int32_t width50, int32_t height50, int32_t stride50,
                           int32_t maxGroupsForTolerance, const int32_t areaThresholds[3],
                           const int32_t toleranceAdjustments[3]);

// One pass: every sample that is not `value` and whose left, right, upper
// or lower neighbour was `value` before the call becomes `value` (a
// neighbour outside the image is the sample itself). 1; -2 for a NULL
// mask, a height below 3, a width below 1 or a stride below the width; -3
// when the two rows it keeps cannot be allocated (the mask untouched).
int32_t bgpMaskDilation(uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                        int32_t value);

// The colours of interest of one page (settings' lMode 3..8: the colour
// family of the candidates; lPerformanceMode, byThreshold,
// byForegroundSensitivity, lColorDetectRange, lErosionIterations): the
// foreground mask (with lDetectForegroundOnly; else every pixel), eroded
// and narrowed to the family, reduced to DetectResolution dpi, where the
// dominant colours are detected (at most MaxColorCount, 1..16). pRecords
// receives them largest area first, *plCount their number. With
// lDetectForegroundOnly and pMaskROI (rows lROIBytesPerLine apart, at
// least the width; NULL exactly when lROIBytesPerLine is below the width)
// the foreground mask is returned, its samples labelled with their
// colour's lLabel where the detection marked one (255 other foreground,
// 0 not foreground).
//
// 1 done (count 0 when no colour is found); 2 the page is narrower or
// lower than one inch or past 65535 pixels; -2 a NULL pointer, a colour
// count outside 1..16, a resolution below 1, DetectResolution below 50,
// X and Y resolutions that differ, a size below 1, rows too short, a
// sensitivity above 20 (foreground only), a ROI mask that does not match
// its stride, lMode outside 3..8, a range above 255, a performance mode
// outside 0..2 or a negative region size; -4 bits not 8, channels not 1
// or 3 or a resolution below 50; -3 memory; -7 a failing binarisation; a
// failing step's result. *plCount is 0 until the colours are handed out.
int32_t LFBGPColorDetection(const BGPSettings* pSettings, int32_t* plCount, int32_t MaxColorCount,
                            BGPCOIRecord* pRecords, const uint8_t* pSrc, int32_t bits,
                            int32_t channels, int32_t width, int32_t height, int32_t bytesPerLine,
                            int32_t xRes, int32_t yRes, int32_t DetectResolution,
                            int32_t lDetectForegroundOnly, uint8_t* pMaskROI,
                            int32_t lROIBytesPerLine);
