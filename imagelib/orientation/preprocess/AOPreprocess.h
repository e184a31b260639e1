// AOPreprocess - the page driver's block stages.
//
//   AOPBlock, AOPBlockInfo, AOPBlockInfoTable
//                                        a block of the page; what the driver
//                                        keeps of a traced block, and their table
//   AOP_ProcessingBlocksOrder            block geometry, states against the
//                                        assigned and avoided areas, the
//                                        centre-out processing order
//   AOP_ReorderBlocksForBlackBackground  the second order, by hole count, for
//                                        the inverted pass (AOPreprocessBlocks.cpp)
//   AOP_BlockThreshold                   a block's ink range from its histogram
//   AOP_HistogramSmooth, AOP_HistogramPeakAnalysis, AOP_PeakDecreasePart,
//   AOP_FindNearestValley                the histogram steps
//   AOP_PlotHistogram                    the histogram as a debug chart
//                                        (AOPreprocessThreshold.cpp)
//   AOP_LetBlockBeTwoValue               a block sampled into the two-value
//                                        canvas (AOPreprocessCanvas.cpp)
//   AOP_MakeContour                      one boundary followed from a start pixel
//   AOP_ContourAnalysis                  a contour's box, centre and size
//                                        (AOPreprocessTrace.cpp)
//   AOP_FindContour                      every boundary of the canvas, filed as
//                                        outer or inner contour
//   AOP_FindContourInArea                the same, keeping the contours inside an
//                                        assigned area and clear of an avoided
//                                        one (AOPreprocessContour.cpp)
//   AOP_DocumentDegree                   a block's text-line degree from its
//                                        candidates
//   AOP_HighestScoreDegree               the best seven-degree window of the
//                                        score table (AOPreprocessDegree.cpp)
//
// Blocks are 600 x step pixels a side, step being 1 up to 599 dpi and
// resolution / 300 above, so that every step-th pixel of every step-th row
// fills the 600 x 600 canvas. Page boxes are inclusive pixel columns and
// rows; a block of the last column or row may reach beyond the page.
// A sample value is the byte of an 8-bit pixel or the luminance of a
// 24-bit one; rows of both are the page width (times 3) bytes apart.
// An ink range (inkLow, inkHigh) holds the values strictly between its
// bounds: (-1, L) the values below L, (H, 256) those above H.
//
// The canvas is AO_CANVAS_SIZE x AO_CANVAS_SIZE bytes, row-major; canvas
// sample (x, y) is page pixel (x0 + x * step, y0 + y * step) of the block.
// Every non-zero byte is foreground to the contour operations. Directions
// are numbered clockwise on the page (y downwards) from up-left: 0 (-1,-1),
// 1 (0,-1), 2 (+1,-1), 3 (+1,0), 4 (+1,+1), 5 (0,+1), 6 (-1,+1), 7 (-1,0).
#pragma once

#include "orientation/records/AORecords.h"

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>

inline constexpr const char* AOP_DEBUG_LOG = "AOP_Debug.txt";  // the driver's log file

// --- Block layout -------------------------------------------------------------

inline constexpr int32_t AOP_BASE_RESOLUTION = 300;  // one pixel a sample up to 599 dpi
inline constexpr int32_t AOP_REFERENCE_POINTS = 9;   // turns of the processing order

// What a block counts for.
enum AOPBlockState : int32_t {
    AOP_BLOCK_WHOLE = 0,    // wholly assigned, clear of the avoided area: traced whole
    AOP_BLOCK_PARTIAL = 1,  // traced with the area-restricted contour finder
    AOP_BLOCK_SKIPPED = 2   // outside the assigned area, inside the avoided one, or done
};

// One block of the page, all fields page pixels.
struct AOPBlock {
    int32_t strX;     // first column, a multiple of the block width
    int32_t strY;     // first row, a multiple of the block height
    int32_t endX;     // strX + block width - 1, on the page or not
    int32_t endY;     // strY + block height - 1
    int32_t centreX;  // strX + block width / 2
    int32_t centreY;  // strY + block height / 2
    int32_t state;    // AOPBlockState
};

static_assert(sizeof(AOPBlock) == 28 && offsetof(AOPBlock, state) == 24,
              "AOPBlock is seven int32 in order");

// What the driver keeps of a block it traced in the normal pass. Note the
// box's order x, x, y, y.
struct AOPBlockInfo {
    int32_t strX;
    int32_t endX;
    int32_t strY;
    int32_t endY;
    int32_t centreX;
    int32_t centreY;
    int32_t state;       // as copied, AOP_BLOCK_SKIPPED once the inverted pass traced it
    int32_t outerCount;  // outer and inner contours the normal pass found
    int32_t innerCount;
    int32_t inkLow;  // the block's ink range, reused by the inverted pass
    int32_t inkHigh;
};

static_assert(sizeof(AOPBlockInfo) == 44 && offsetof(AOPBlockInfo, inkHigh) == 40,
              "AOPBlockInfo is eleven int32 in order");

struct AOPBlockInfoTable {
    AOPBlockInfo* entries;  // the first record
    AOPBlockInfo* current;  // the record the normal pass fills
    int32_t count;          // the page's block count; after the reorder, the records placed
    int32_t processed;      // records committed in the normal pass
};

// --- Block threshold ----------------------------------------------------------

inline constexpr int32_t AOP_HISTOGRAM_BINS = 256;  // one bin a sample value
inline constexpr int32_t AOP_NO_PEAK = -1;          // a peak output that found none
inline constexpr int32_t AOP_INK_BELOW = -1;        // inkLow of a range of dark values
inline constexpr int32_t AOP_INK_ABOVE = 256;       // inkHigh of a range of light values

// --- Two-value canvas ---------------------------------------------------------

inline constexpr int32_t AOP_CANVAS_BYTES = AO_CANVAS_SIZE * AO_CANVAS_SIZE;
inline constexpr int32_t AOP_BLOCK_DROPPED = -19;  // the canvas step's "drop this block"
inline constexpr int32_t AOP_NORMAL_PASS = 0;      // ink 255 on a canvas of 0
inline constexpr int32_t AOP_INVERTED_PASS = 1;    // ink 0 on a canvas of 255

// --- Contours -----------------------------------------------------------------

inline constexpr int32_t AOP_DIRECTIONS = 8;
// The canvas offset of the neighbour in each direction.
inline constexpr int32_t AOP_NEIGHBOUR_OFFSETS[AOP_DIRECTIONS] = {
    -AO_CANVAS_SIZE - 1, -AO_CANVAS_SIZE, -AO_CANVAS_SIZE + 1, 1,
    AO_CANVAS_SIZE + 1,  AO_CANVAS_SIZE,  AO_CANVAS_SIZE - 1,  -1};
inline constexpr int32_t AOP_START_OUTER = 0;  // start pixel with background above
inline constexpr int32_t AOP_START_INNER = 4;  // start pixel with background below
// A trace is filed only with this many points, both bounds inclusive.
inline constexpr int32_t AOP_MIN_CONTOUR_POINTS = 6;
inline constexpr int32_t AOP_MAX_CONTOUR_POINTS = 999;

// --- Text-line degree ---------------------------------------------------------

inline constexpr int32_t AOP_TEXT_LINE_WORK = 1000;      // the work array, not read
inline constexpr int32_t AOP_PROJECTION_BINS = 1200;     // the driver's projection histogram
inline constexpr int32_t AOP_MIN_DEGREE_CANDIDATES = 3;  // fewer give no degree
inline constexpr int32_t AOP_NO_DEGREE = 1;              // AOP_DocumentDegree: too few candidates
inline constexpr int32_t AOP_SCORE_WINDOW_HALF = 3;      // the window is d - 3 .. d + 3

extern "C" {

// Cuts the page into blocks and orders them. Writes the step, the block
// width and height and the block count first, then allocates the block
// list (zero-filled, AllocateMemory) and stores it in *ppBlocks, NULL when
// that fails. The list is in processing order: the block nearest the page
// centre first, then in turn the not-yet-taken block nearest each of
// eight points spread over the page, and the centre again (ties to the
// lowest raster index). Each block's state is its place against the two
// areas (inclusive page boxes). A block count beyond int32 or a block
// end beyond int32 fails as the list's allocation does, the count written
// as 0 (and block sizes beyond int32 as 0).
// Returns 0, or -1 after logging "Crashed. [AOPreprocess, <line>]" to
// "AOP_Debug.txt" when an allocation failed; a list that was allocated
// is the caller's to release with FreeMemory, everything else is
// released. -1 without a log line and nothing written for a NULL output.
LF_API int32_t AOP_ProcessingBlocksOrder(
    int32_t ImgW, int32_t ImgH, int32_t Res, int32_t AssignedAreaStrX, int32_t AssignedAreaStrY,
    int32_t AssignedAreaEndX, int32_t AssignedAreaEndY, int32_t AvoidAreaStrX,
    int32_t AvoidAreaStrY, int32_t AvoidAreaEndX, int32_t AvoidAreaEndY, int32_t* pStep,
    int32_t* pBlockWidth, int32_t* pBlockHeight, AOPBlock** ppBlocks, int32_t* pBlockCount);

// Moves the records of the table's first count entries that have inner
// contours to the front, by class: 49..179 inner contours with at least
// as many as outer ones, 49..179 with fewer, 17..48, 180..384, above 384,
// and 1..16 last; whole records are exchanged in place, each class keeps
// the order in which it was met. Sets count to the records placed; the
// others end behind them in no useful order. Returns 0; -1 for a NULL
// table, or NULL entries with a positive count, with nothing changed.
LF_API int32_t AOP_ReorderBlocksForBlackBackground(AOPBlockInfoTable* pTable);

// The ink range of the block x0..x1 x y0..y1 (inclusive, clipped to the
// page), from one sample in every 3 x nStep pixels of every 3 x nStep-th
// row: the histogram is smoothed, a mean-of-means threshold T found, the
// span of its highest peak measured, and the block called dark when more
// than 90 % of the mass lies below T. A light block gives (-1, T), or
// (-1, left foot) when T falls inside the dominant peak; a dark one
// (T, 256) or (right foot, 256). nResolution and nBytesPerLine are not
// read. Returns 0 at once for a 1-bit page, 0 with the range for 8 and
// 24 bits; -1 for any other depth, a NULL page or output or a step below
// 1. Outputs are written only with the range.
LF_API int32_t AOP_BlockThreshold(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                                  int32_t nResolution, int32_t nBitsPerPixel, int32_t nBytesPerLine,
                                  int32_t nStep, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                  int32_t* pInkLow, int32_t* pInkHigh);

// 20 passes of (1 2 1) / 4 over the 256 bins in place, (2 1) / 3 at both
// ends, each truncating; mass is lost and a sparse histogram smooths
// away. Returns 0; -1 for NULL.
LF_API int32_t AOP_HistogramSmooth(int32_t* pHistogram);

// Lists the middle bins (rounded down) of the rising and falling plateaus'
// turns, in increasing order: peaks and valleys, AOP_HISTOGRAM_BINS room
// each; a flat histogram gives one of each at 127. Sets the highest peak
// to the first peak of the largest non-zero value, then the second and
// third to the earliest listed other peaks of the largest non-zero value,
// each only when the one before exists; outputs that find none keep what
// the caller preset (AOP_NO_PEAK). Returns 0; -1 for a NULL argument.
LF_API int32_t AOP_HistogramPeakAnalysis(const int32_t* pHistogram, int32_t* pPeaks,
                                         int32_t* pPeakCount, int32_t* pValleys,
                                         int32_t* pValleyCount, int32_t* pHighestPeak,
                                         int32_t* pSecondPeak, int32_t* pThirdPeak);

// The feet of the peak at nPeak: each walk runs down the slope until the
// histogram reaches 0, rises again or steps flat below half the peak; a
// foot on a non-zero bin then moves halfway to the neighbouring valley
// (the last listed below the peak, 0 when none; the first above, 255 when
// none), which is also written. A peak at 0 or 1 has left foot 0, at 254
// or 255 right foot 255, without a walk. A peak outside 0..255 gives feet
// 0 and 0 and leaves the valley outputs as they were. Returns 0; -1 for a
// NULL argument (a NULL valley list is allowed with no valleys).
LF_API int32_t AOP_PeakDecreasePart(const int32_t* pHistogram, const int32_t* pValleys,
                                    int32_t nValleyCount, int32_t nPeak, int32_t* pLeftFoot,
                                    int32_t* pRightFoot, int32_t* pLeftValley,
                                    int32_t* pRightValley);

// Sets *pBelow to the last listed valley smaller than nPosition and
// *pAbove to the first greater one; an output without such a valley is
// left as it was. The histogram is not read. Returns 0; -1 for a NULL
// output, or a NULL list with valleys.
LF_API int32_t AOP_FindNearestValley(const int32_t* pHistogram, const int32_t* pValleys,
                                     int32_t nValleyCount, int32_t nPosition, int32_t* pBelow,
                                     int32_t* pAbove);

// Draws the histogram as a 256 x H chart, H the value at nHighestPeak,
// black with a white bar a bin from the bottom, the listed peaks' bars in
// red and the listed valleys' columns in green one row taller, and hands
// it to MDBG_IMG as a 24-bit image at 200 dpi under pFileName (written
// only when the debug word has its dump bit). Peaks and valleys outside
// 0..255 are skipped. Nothing is drawn when H <= 0 or the peak lies
// outside 0..255. Returns 0; -1 when the chart cannot be allocated or for
// a NULL histogram, or a NULL list with entries.
LF_API int32_t AOP_PlotHistogram(const int32_t* pHistogram, const int32_t* pPeaks,
                                 int32_t nPeakCount, const int32_t* pValleys, int32_t nValleyCount,
                                 int32_t nHighestPeak, const char* pFileName);

// --- Two-value canvas and contours -------------------------------------------

// Fills the canvas *ppCanvas with one sample of every step-th pixel of the
// block x0..x1 x y0..y1 (inclusive page pixels, clipped to the page):
// (x1 - x0 + 1) / step columns by (y1 - y0 + 1) / step rows, at most the
// canvas's size. The canvas starts all 0 (nPass AOP_NORMAL_PASS) or all 255
// (AOP_INVERTED_PASS) and ink samples take the other value. Ink is a clear
// bit on a 1-bit page (rows nBytesPerLine apart, most significant bit
// first), and on 8- and 24-bit pages a sample with nInkLow < value <
// nInkHigh, the value being the byte or the pixel's luminance
// (10 R + 19 G + 3 B) >> 5; these rows are nWidth (times 3) bytes apart.
// Returns 0 for a usable canvas (a 1-bit block always is) and
// AOP_BLOCK_DROPPED for a block of no sample, of fewer than 10 ink samples
// or of at least 95 % ink, for a depth other than 1, 8 and 24 (which reads
// no pixel), and for a NULL page or canvas or a step below 1.
LF_API int32_t AOP_LetBlockBeTwoValue(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                                      int32_t nBitsPerPixel, int32_t nBytesPerLine, int32_t nStep,
                                      int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                      uint8_t* const* ppCanvas, int32_t nInkLow, int32_t nInkHigh,
                                      int32_t nPass);

// Follows the boundary through the start pixel (x, y) of the canvas:
// with nStartDir AOP_START_OUTER a foreground pixel with background above,
// with AOP_START_INNER one with foreground above and background below.
// Every pixel it visits is marked with 1 in pMark. The points go into
// pStore->points from pStore->count on, the start point first and last;
// pStore->count is left as it is. Outer boundaries run clockwise on the
// page, holes traced from above counter-clockwise. Returns the number of
// points of the trace (1 for an isolated pixel); a trace longer than the
// store's room (capacity - count) goes on to its end but stores only what
// fits. A neighbour outside the canvas counts as background. 0 for a NULL
// argument, a negative count, offsets other than AOP_NEIGHBOUR_OFFSETS,
// or any other start (from which the walk might never return).
LF_API int32_t AOP_MakeContour(int32_t x, int32_t y, const uint8_t* pCanvas, int32_t nStartDir,
                               const int32_t* pNeighbourOffsets, uint8_t* pMark,
                               AOPContourPointStore* pStore);

// The inclusive box of the n points, its centre ((min + max) / 2,
// truncated) and its width and height. 0; -1 for a NULL argument or n < 1,
// nothing written.
LF_API int32_t AOP_ContourAnalysis(const AOPContourPoint* pPoints, int32_t n, int32_t* pMaxX,
                                   int32_t* pMinX, int32_t* pMaxY, int32_t* pMinY,
                                   int32_t* pCentreX, int32_t* pCentreY, int32_t* pWidth,
                                   int32_t* pHeight);

// Scans rows and columns 1..598 for unmarked foreground pixels and traces
// from each one with background above (outer start) and, while the inner
// table has room, from each one with foreground above and background
// below (inner start). A trace of AOP_MIN_CONTOUR_POINTS to
// AOP_MAX_CONTOUR_POINTS points that fits the store is filed: an outer
// start whose start row is its top row in the outer table, any other in
// the inner table, each while that table has room. Other traces are
// dropped; their pixels stay marked. The canvas frame must be background
// and pMark all 0 for a complete search. nResolution is not read.
// 0; -1 for a NULL argument or offsets other than AOP_NEIGHBOUR_OFFSETS.
LF_API int32_t AOP_FindContour(const uint8_t* pCanvas, int32_t nResolution,
                               const int32_t* pNeighbourOffsets, uint8_t* pMark,
                               AOPContourPointStore* pStore, AOPContourTable* pOuter,
                               AOPContourTable* pInner);

// AOP_FindContour for the block whose canvas starts at page pixel
// (nBlockX0, nBlockY0) with the given step: a contour is filed only when
// its box lies inside the assigned area and does not touch the avoided
// one, both given in inclusive page pixels and taken onto the canvas by
// (page - block origin) / step, truncated toward zero. nResolution is not
// read. 0; -1 as AOP_FindContour and for a step below 1.
LF_API int32_t AOP_FindContourInArea(const uint8_t* pCanvas, int32_t nResolution,
                                     const int32_t* pNeighbourOffsets, uint8_t* pMark,
                                     int32_t nBlockX0, int32_t nBlockY0, int32_t nStep,
                                     int32_t nAssignedStrX, int32_t nAssignedStrY,
                                     int32_t nAssignedEndX, int32_t nAssignedEndY,
                                     int32_t nAvoidStrX, int32_t nAvoidStrY, int32_t nAvoidEndX,
                                     int32_t nAvoidEndY, AOPContourPointStore* pStore,
                                     AOPContourTable* pOuter, AOPContourTable* pInner);

// The text-line degree of a block's candidates (canvas coordinates):
// pairs of neighbouring candidates of similar size vote for the whole
// degree of their connecting line (counter-clockwise from the rows, y up),
// the strongest direction and its perpendicular are tried as projection
// directions of the centres, and the one whose projection profile has the
// clearer lines, higher peak and narrower range wins (the strongest on a
// tie). Writes 0..90 or 270..359. pWork is not read; pProjections has
// room for lCount entries; pHistogram holds lBins bins, and a profile
// wider than that reads the bins beyond as empty. Returns 0 with the
// degree; AOP_NO_DEGREE with fewer than AOP_MIN_DEGREE_CANDIDATES
// candidates, the degree not written; -1 for a NULL candidate array,
// projection array, histogram (with bins) or degree, nothing written.
LF_API int32_t AOP_DocumentDegree(const AOPCandidate* pCandidates, int32_t lCount, int32_t* pWork,
                                  int32_t* pProjections, int32_t* pHistogram, int32_t lBins,
                                  int32_t* pDegree);

// The degree d whose window d - 3 .. d + 3 (modulo 360) of the score table
// holds the largest sum, only degrees with a score of their own taking
// part after 0, the lowest on equal sums; 0 for a table of no votes.
// Writes the degree and returns the sum (clamped to int32). -1 for a NULL
// argument, nothing written.
LF_API int32_t AOP_HighestScoreDegree(const int32_t* pScores, int32_t* pDegree);

}  // extern "C"

// --- Internal to the library --------------------------------------------------

// The sample value of a 24-bit pixel of the block stages: its luminance
// from the three bytes in memory order (red, green, blue), 0..255.
inline int32_t aoPixelLuminance(const uint8_t* pPixel)
{
    return (10 * pPixel[0] + 19 * pPixel[1] + 3 * pPixel[2]) >> 5;
}

// AOP_LetBlockBeTwoValue on a checked canvas and step (pCanvas, pSrc not
// NULL, nStep >= 1).
int32_t aoTwoValueCanvas(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                         int32_t nBitsPerPixel, int32_t nBytesPerLine, int32_t nStep, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1, uint8_t* pCanvas, int32_t nInkLow,
                         int32_t nInkHigh, int32_t nPass);

// The trace of AOP_MakeContour from a checked start, its points written
// into pPoints while fewer than nRoom are written. Returns the trace's
// number of points, which may exceed nRoom.
int32_t aoTraceContour(int32_t x, int32_t y, const uint8_t* pCanvas, int32_t nStartDir,
                       uint8_t* pMark, AOPContourPoint* pPoints, int64_t nRoom);

// Box, centre, width and height of n >= 1 points into pContour; its points
// and pointCount are not touched.
void aoAnalyseContour(const AOPContourPoint* pPoints, int32_t n, AOPContour* pContour);

// An assigned and an avoided area in canvas samples, inclusive.
struct AOPCanvasArea {
    int64_t assignedStrX, assignedStrY, assignedEndX, assignedEndY;
    int64_t avoidStrX, avoidStrY, avoidEndX, avoidEndY;
};

// Page areas of a block taken onto its canvas (nStep >= 1).
AOPCanvasArea aoCanvasArea(int32_t nBlockX0, int32_t nBlockY0, int32_t nStep, int32_t nAssignedStrX,
                           int32_t nAssignedStrY, int32_t nAssignedEndX, int32_t nAssignedEndY,
                           int32_t nAvoidStrX, int32_t nAvoidStrY, int32_t nAvoidEndX,
                           int32_t nAvoidEndY);

// The contour search of AOP_FindContour on checked arguments; pArea NULL
// files every contour, otherwise only those that keep its areas.
void aoFindContours(const uint8_t* pCanvas, uint8_t* pMark, AOPContourPointStore* pStore,
                    AOPContourTable* pOuter, AOPContourTable* pInner, const AOPCanvasArea* pArea);

// Logs "Crashed. [AOPreprocess, <lLine>]" to AOP_DEBUG_LOG at level 1.
void aoLogPreprocessCrash(int32_t lLine);

// The bodies of the exports of the same names, on arguments that are not
// NULL (and a step of at least 1 for the threshold).
int32_t aoProcessingBlocksOrder(int32_t ImgW, int32_t ImgH, int32_t Res, int32_t AssignedAreaStrX,
                                int32_t AssignedAreaStrY, int32_t AssignedAreaEndX,
                                int32_t AssignedAreaEndY, int32_t AvoidAreaStrX,
                                int32_t AvoidAreaStrY, int32_t AvoidAreaEndX, int32_t AvoidAreaEndY,
                                int32_t* pStep, int32_t* pBlockWidth, int32_t* pBlockHeight,
                                AOPBlock** ppBlocks, int32_t* pBlockCount);
void aoReorderBlocksForBlackBackground(AOPBlockInfoTable* pTable);
int32_t aoBlockThreshold(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                         int32_t nBitsPerPixel, int32_t nStep, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, int32_t* pInkLow, int32_t* pInkHigh);
void aoHistogramSmooth(int32_t* pHistogram);
void aoHistogramPeakAnalysis(const int32_t* pHistogram, int32_t* pPeaks, int32_t* pPeakCount,
                             int32_t* pValleys, int32_t* pValleyCount, int32_t* pHighestPeak,
                             int32_t* pSecondPeak, int32_t* pThirdPeak);
void aoPeakDecreasePart(const int32_t* pHistogram, const int32_t* pValleys, int32_t nValleyCount,
                        int32_t nPeak, int32_t* pLeftFoot, int32_t* pRightFoot,
                        int32_t* pLeftValley, int32_t* pRightValley);
void aoFindNearestValley(const int32_t* pValleys, int32_t nValleyCount, int32_t nPosition,
                         int32_t* pBelow, int32_t* pAbove);

// The text-line steps. aoDirectionHistogram fills the AO_DEGREES bins with
// the pair votes of the anchors; aoStrongestDirection is the first maximum
// of bin[d-1] + 2 bin[d] + bin[d+1] in the order 0, 359, 1..90, 270..358;
// aoProjectionScore projects the centres onto lDegree, fills the first
// lBins histogram bins and returns the profile's score.
void aoDirectionHistogram(const AOPCandidate* pCandidates, int32_t lCount, int32_t* pBins);
int32_t aoStrongestDirection(const int32_t* pBins);
int64_t aoProjectionScore(const AOPCandidate* pCandidates, int32_t lCount, int32_t lDegree,
                          int32_t* pProjections, int32_t* pHistogram, int32_t lBins);

// The bodies of AOP_DocumentDegree and AOP_HighestScoreDegree on arguments
// that are not NULL.
int32_t aoDocumentDegree(const AOPCandidate* pCandidates, int32_t lCount, int32_t* pProjections,
                         int32_t* pHistogram, int32_t lBins, int32_t* pDegree);
int32_t aoHighestScoreDegree(const int32_t* pScores, int32_t* pDegree);
