// Background - what the background module offers the other modules and
// the interface: the record of one colour of interest found on a page's
// foreground, background processing of whole pages with its busy mark,
// the spatial filters on whole pages, form-line removal and the edge
// clean-up. Everything else in background/ is the module's own, in rooms
// (a room uses those above it in this list, never one below it):
//
//   filters/     the spatial filters (Filter*; functions f and LFF): the
//                fixed-point core (kernels, convolution, Y Cb Cr), the
//                plane filters and the page entries fBlur, fSharpen and
//                fUnsharpMask
//   formlines/   form-line removal (FLR*): FLRmain, the distances, the
//                candidate lines and the two passes
//   common/      what every step of background processing (Bgp*; functions
//                bgp) shares: results, log, allocation, position tables,
//                the records and the LCC colour space
//   histograms/  the histograms, their smoothing and their peak analysis
//   planes/      a page's two-level masks and its reduction to the
//                detection planes, smoothed by a plane filter
//   detection/   the dominant colours of the reduced planes: the label mask,
//                the detection's steps and bgpColorDetect
//   snap/        background pixels snapped to the detected colours, with
//                the AVX2 path of a repeated row
//   pipelines/   the two pipelines, background processing and the
//                colour-of-interest detection, with the steps only they use
//   (top)        the entries bgpBackgroundProcess and bgpColorDetection with
//                the busy mark (BgpBackgroundProcess.cpp, BgpBusyMark.h),
//                and CleanEdge
#pragma once

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>

struct BGPColorOfInterest {
    int32_t lLabel;        // the colour's number: its value in the mask
    int32_t lGroup;        // colours merged as one share a group
    int32_t lType;         // 0 unclassified, 1 chromatic, 2 neutral
    int32_t lAreaPercent;  // of the foreground pixels
    int32_t lHueRatio;     // 100 x C1 / C2
    uint8_t byR;
    uint8_t byG;
    uint8_t byB;
    int32_t lL;  // centre in the luminance-chrominance space
    int32_t lC1;
    int32_t lC2;
    int32_t lLMin;  // lower bounds of the colour's box
    int32_t lC1Min;
    int32_t lC2Min;
    int32_t lLMax;  // upper bounds
    int32_t lC1Max;
    int32_t lC2Max;
};
static_assert(sizeof(BGPColorOfInterest) == 60, "five words, three bytes, nine words");
static_assert(offsetof(BGPColorOfInterest, byR) == 20, "");
static_assert(offsetof(BGPColorOfInterest, lL) == 24, "");

// The spatial filters on a whole 8-bit grey or 24-bit RGB page of lHeight
// rows of lBytesPerLine bytes (at least the pixels' bytes): blur, sharpen
// and unsharp mask, with the setting 0..15 (byFilter, bySensitivity) as
// strength and the kernel size from the mean resolution (half-size 3 up to
// 200 dpi, one more per further 200 dpi, at most 7). Colour pages are
// filtered on luma: through Y Cb Cr and back at every pixel, even where
// nothing changes. A setting of 0 copies the page.
//
// *pDst NULL asks for a new page (height x bytes per line, the caller's
// after success, released with FreeMemory); *pDst equal to pSrc filters in
// place; any other *pDst is the caller's page of the same size. On failure
// a page the call allocated is released and *pDst set to NULL; a caller's
// page is left as it is.
//
// Return the message and write the status through pStatus (refused with
// ERR_BADVALUE and nothing written when it is NULL): NULL pSrc or pDst
// SS_BADNIDATA / ERR_BADVALUE; a depth other than 8 or 24 SS_BADSCANMODE /
// ERR_NOTSUPPORT; a size below 1, rows too short or a setting above 15
// SS_ILLEGALDATA / ERR_BADVALUE; no memory SS_LOWMEMORY / ERR_LOWMEMORY.
LF_MSG fBlur(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
             int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution, uint8_t byFilter,
             LF_STATUS* pStatus);
LF_MSG fSharpen(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth,
                int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                uint8_t byFilter, LF_STATUS* pStatus);
LF_MSG fUnsharpMask(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth,
                    int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution,
                    int32_t lYResolution, uint8_t bySensitivity, LF_STATUS* pStatus);

// Set and clear the background module's busy mark (nBGPIsRunning, in
// BgpBusyMark.h); the library's start-up and shut-down clear it.
void bgpRun();
void bgpStop();

// Evens out (lMode 0) or removes (lMode 1) the background of an 8-bit grey
// or 24-bit RGB page of lHeight rows of lBytesPerLine bytes: its dominant
// background colours are found, and each background pixel that matches
// one takes that colour (smoothing), the fill colour (removal), or with
// lDoRemoveAll and lPadWithBG the dominant colour. Text and line work
// keep their bytes.
//
// Settings: lDoRemoveAll (removal: every background colour, not only the
// dominant group's), lPadWithBG (with it: the dominant colour instead of
// the fill colour), lDisableHatchRemoval (no averaging in the 150-dpi
// reduction), lPerformanceMode (0 foreground by binarisation, 1 by
// byThreshold, 2 by a threshold detected from the page),
// lRegionSize100In2 (smallest background region in 1/100 square inch,
// at least 50 for removal), the sensitivities (0..20) and the fill colour.
// A resolution below 1 counts as 200.
//
// *pDst NULL asks for a new page (lBytesPerLine x lHeight bytes, the
// caller's after success, released with FreeMemory); *pDst equal to pSrc
// works in place; any other *pDst is the caller's page of the same size.
// On failure a page the call allocated is released and *pDst set to NULL;
// a caller's page is left holding a copy of the page or as it was.
//
// Returns the message and writes the status through pStatus (refused with
// ERR_BADVALUE and nothing written when it is NULL): NULL pSrc or pDst
// SS_BADNIDATA / ERR_BADVALUE; a depth other than 8 or 24 SS_BADSCANMODE /
// ERR_NOTSUPPORT; a size below 1, rows too short, a bad setting or mode
// SS_ILLEGALDATA / ERR_BADVALUE; no memory SS_LOWMEMORY / ERR_LOWMEMORY; a
// resolution below 50 SS_FUNCTIONUNSPPORTED / ERR_NOTSUPPORT; any other
// failure SS_ILLEGALDATA / ERR_UNKNOWN. A page narrower or lower than one
// inch, or past 65535 pixels, is copied unchanged: SS_WARNING with
// ERR_SUCCESS.
LF_MSG bgpBackgroundProcess(const void* pSrc, void** pDst, int32_t lBitsPerPixel, int32_t lWidth,
                            int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution,
                            int32_t lYResolution, int32_t lMode, int32_t lDoRemoveAll,
                            int32_t lPadWithBG, int32_t lDisableHatchRemoval,
                            int32_t lPerformanceMode, uint8_t byThreshold,
                            int32_t lRegionSize100In2, uint8_t byForegroundSensitivity,
                            uint8_t byBackgroundSensitivity, uint8_t byFillR, uint8_t byFillG,
                            uint8_t byFillB, LF_STATUS* pStatus);

// Finds up to MaxColorCount (1..16) colours of interest on an 8-bit grey
// or 24-bit RGB page (lHeight rows of lBytesPerLine bytes, equal X and Y
// resolutions; below 1 counts as 200) and writes one record a colour into
// pColor, largest area first, their number through plColorCount.
//
// The candidates: with lDetectForegroundOnly the page's ink (lPerformanceMode
// 0 by binarisation with byForegroundSensitivity 0..20, 1 darker than
// byThreshold, 2 darker than a threshold detected from the page), else
// every pixel; thinned by lErosionIterations erosion passes, then narrowed
// by lMode: 0 all, 1 reddish, 2 greenish, 3 bluish (the channel more than
// lColorDetectRange from both others), 4 chromatic (some channel difference
// above the range), 5 not near-black (some channel above the range). The
// colours are found at DetectResolution dpi (at least 50).
//
// With lDetectForegroundOnly, pMaskROI (one byte a pixel, rows
// lROIBytesPerLine apart) is required when lROIBytesPerLine is at least
// the width and must be NULL otherwise; it receives 0 off the ink, a
// colour's lLabel on its pixels and 255 on other ink.
//
// MaxColorCount below 1: nothing is looked at, ERR_SUCCESS, count 0.
// Otherwise the message, with the status through pStatus (refused with
// ERR_BADVALUE and nothing written when it is NULL): NULL pColor,
// plColorCount or pSrc SS_BADNIDATA / ERR_BADVALUE; a depth other than 8
// or 24 SS_BADSCANMODE / ERR_NOTSUPPORT; a bad size, count, setting, mode,
// ROI mask or resolution (also X differing from Y) SS_ILLEGALDATA /
// ERR_BADVALUE; no memory SS_LOWMEMORY / ERR_LOWMEMORY; a resolution below
// 50 SS_FUNCTIONUNSPPORTED / ERR_NOTSUPPORT; any other failure
// SS_ILLEGALDATA / ERR_UNKNOWN; a page under an inch or past 65535 pixels
// SS_WARNING with no colour. The count (0 on the refusals and memory
// failures) is written whenever plColorCount is given.
LF_MSG bgpColorDetection(int32_t* plColorCount, int32_t MaxColorCount, BGPColorOfInterest* pColor,
                         const void* pSrc, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                         int32_t lBytesPerLine, int32_t lXResolution, int32_t lYResolution,
                         int32_t DetectResolution, int32_t lMode, int32_t lDetectForegroundOnly,
                         int32_t lPerformanceMode, uint8_t byThreshold,
                         uint8_t byForegroundSensitivity, int32_t lColorDetectRange,
                         int32_t lErosionIterations, uint8_t* pMaskROI, int32_t lROIBytesPerLine,
                         LF_STATUS* pStatus);

// Removes the thin ruled lines of a 1-bit page (bit 1 white, rows read at
// (width + 7) / 8 bytes whatever lBytesPerLine says): long thin vertical
// strokes first, then horizontal ones; where something thicker crosses a
// line, the crossing stays black. The output has rows of (width + 7) / 8
// bytes, the bits after the last pixel set, written to *pOutBytesPerLine.
//
// *ppOut NULL asks for a new page (height x lBytesPerLine bytes, grown when
// smaller than the output; the caller's, released with FreeMemory); any
// other *ppOut is the caller's page, grown when too small.
//
// Returns 0; -4 for NULL pData or ppOut, a size below 1, a negative
// lBytesPerLine or a resolution above 1625 dpi; -2 when memory runs out (a
// page the call allocated is released and *ppOut set back to NULL).
int32_t FLRmain(const uint8_t* pData, int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine,
                int32_t lDpi, void** ppOut, uint16_t* pOutBytesPerLine);
// Copies the 1-, 8- or 24-bit page (InImage.Line rows of BytesPerLine
// bytes) into pDes, unless pDes is pSrc and a margin is set, and paints the
// margins OutImage.Edge (rows at top and bottom, pixels at the row ends)
// with the background of the page's depth. Writes OutImage.ImageWidth/
// ImageHeight, and BW.BytesPerLine for 1-bit pages. Nothing is written
// outside the page. ERR_SUCCESS, or ERR_LOWMEMORY with SS_BADNIDATA (when
// pStatus is given) for a missing pDes.
LF_MSG CleanEdge(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus);
