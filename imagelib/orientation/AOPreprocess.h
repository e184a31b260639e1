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
//
// Blocks are 600 x step pixels a side, step being 1 up to 599 dpi and
// resolution / 300 above, so that every step-th pixel of every step-th row
// fills the 600 x 600 canvas. Page boxes are inclusive pixel columns and
// rows; a block of the last column or row may reach beyond the page.
// A sample value is the byte of an 8-bit pixel or the luminance of a
// 24-bit one; rows of both are the page width (times 3) bytes apart.
// An ink range (inkLow, inkHigh) holds the values strictly between its
// bounds: (-1, L) the values below L, (H, 256) those above H.
#pragma once

#include "orientation/AOrecords.h"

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

}  // extern "C"

// --- Internal to the library --------------------------------------------------

// The sample value of a 24-bit pixel of the block stages: its luminance
// from the three bytes in memory order (red, green, blue), 0..255.
inline int32_t aoPixelLuminance(const uint8_t* pPixel)
{
    return (10 * pPixel[0] + 19 * pPixel[1] + 3 * pPixel[2]) >> 5;
}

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
