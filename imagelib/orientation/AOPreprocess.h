// AOPreprocess - the page driver's block stages.
//
//   AOP_LetBlockBeTwoValue   a block sampled into the two-value canvas
//                            (AOPreprocessCanvas.cpp)
//   AOP_MakeContour          one boundary followed from a start pixel
//   AOP_ContourAnalysis      a contour's box, centre and size
//                            (AOPreprocessTrace.cpp)
//   AOP_FindContour          every boundary of the canvas, filed as outer or
//                            inner contour
//   AOP_FindContourInArea    the same, keeping the contours inside an
//                            assigned area and clear of an avoided one
//                            (AOPreprocessContour.cpp)
//
// The canvas is AO_CANVAS_SIZE x AO_CANVAS_SIZE bytes, row-major; canvas
// sample (x, y) is page pixel (x0 + x * step, y0 + y * step) of the block.
// Every non-zero byte is foreground to the contour operations. Directions
// are numbered clockwise on the page (y downwards) from up-left: 0 (-1,-1),
// 1 (0,-1), 2 (+1,-1), 3 (+1,0), 4 (+1,+1), 5 (0,+1), 6 (-1,+1), 7 (-1,0).
#pragma once

#include "orientation/AOrecords.h"

#include "lumenforge.h"

#include <cstdint>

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

extern "C" {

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
