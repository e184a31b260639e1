// AOChineseProc - the stroke-based orientation path for Chinese text.
//
//   AOChineseProc       every contour of a table cut out of the image,
//                       analysed into strokes and voted into the caller's
//                       counters at 0, 90, 180 and 270 degrees
//   AOChineseInit       the gray image, the sampling tables and the canvas
//                       of one such call
//   AOChineseTerminate  their release
//   GetACharacter       one contour's character, deskewed and cut to ink 0
//                       and paper 255, at the canvas's top left corner
//   CalWordDepth        the stroke depth of a cut-out and its ink thirds
//
// The stroke analysis itself, StrokeProc, is the stroke analyser's
// (strokes/AOstroke.h).
//
// Images: the source is selected by a mode: 1 a 1-bit image (rows
// lBytesPerRow apart, most significant bit first, a set bit ink), 4 a
// 24-bit colour image (rows 3 x width bytes), anything else an 8-bit gray
// image (rows width bytes). The path works on a gray image of one byte a
// pixel: a converted copy for modes 1 and 4, the source itself otherwise.
// The copy of a 1-bit image is (width rounded down to a multiple of 8)
// pixels wide, and that is the width everything after the conversion
// uses.
//
// Contours are placed in the image by a column and a row offset. The angle
// is in degrees; 270 and above are taken 270 less (once), so the working
// angle of 300 is 30 and that of -10 stays -10. The set-up's tables:
//   D  the larger of 1.5 x the width and 1.5 x the height of the union box
//      of all contours (shifts; the box starts from the image's extent)
//   s  twice the largest contour side, the canvas's side and row stride
//   table block  sine multiples (D + 1 entries), cosine multiples (D + 1),
//                row offsets (height + 1), all magnitudes
//   weights      129 x 256 products
//   canvas block 12 x s x s bytes filled with 255: the canvas, a second
//                s x s section nothing reads, the decomposition's work
//                area of 10 x s x s bytes
// A cut-out overwrites only its own corner of the canvas; the rest keeps
// what earlier, larger cut-outs left there.
#pragma once

#include "lumenforge.h"
#include "orientation/records/AORecords.h"
#include "orientation/strokes/AOstroke.h"

#include <cstdint>

enum : int32_t {
    AO_CHINESE_NO_TABLES = -1000,    // the table block (also an empty or oversized table)
    AO_CHINESE_NO_WEIGHTS = -2000,   // the weight table
    AO_CHINESE_NO_BW_COPY = -3000,   // the gray copy of a 1-bit source
    AO_CHINESE_NO_RGB_COPY = -4000,  // the gray copy of a colour source
    AO_CHINESE_NO_CANVAS = -5000,    // the canvas block (also one beyond the typed buffers)
    AO_CHINESE_MODE_BW = 1,
    AO_CHINESE_MODE_RGB = 4,
    AO_CHINESE_REJECTED = -1,  // GetACharacter: the contour is not cut out
    AO_CHINESE_STOP = 95,      // a counter above it ends the entry's loop
    AO_CHINESE_LOG_LEVEL = 2,
    AO_CHINESE_MAX_CELLS = 256,  // stroke windows and ink profiles
    AO_CHINESE_RUN_BINS = 100    // run lengths 0..99, longer runs in the last
};

extern "C" {

// Cuts out every contour of pTable from the source, analyses each accepted
// one (InitialAOWord, CalWordDepth, StrokeProc) and adds its votes to
// pWideAngleArr at 0, 270, 180 and 90 in this order, stopping as soon as
// one of them exceeds AO_CHINESE_STOP. Logs its entry, one "#num" line per
// accepted contour, the four counters and its exit at level 2. When the
// set-up fails nothing is cut out and the counters stay as they were.
// lUnused1 and lUnused2 are not read. Returns the result of the last
// StrokeProc call, 0 when none was made (also for a null source, table or
// counter array: nothing is touched and nothing is logged).
LF_API int32_t AOChineseProc(uint8_t* pSource, int32_t lRowOffset, int32_t lColumnOffset,
                             int32_t lUnused1, AOPContourTable* pTable, int32_t lWidth,
                             int32_t lHeight, int32_t lBytesPerRow, int32_t lMode, int32_t lUnused2,
                             double dAngle, int32_t* pWideAngleArr);

// Makes the gray image, the tables and the canvas for pTable and writes
// the ten outputs: gray image, canvas, second section, work area, s, s,
// sine table (the table block), cosine table, row table, weights. Returns
// 0, or one of the AO_CHINESE_NO_ codes with everything made so far
// released and the outputs untouched. A table whose union box is empty
// (D below 0) or whose blocks do not fit the typed buffers is refused
// before anything is allocated (the canvas: after the gray image, with
// AO_CHINESE_NO_CANVAS). Null pointers (the source too) give
// AO_CHINESE_NO_TABLES.
LF_API int32_t AOChineseInit(int32_t lWidth, int32_t lHeight, int32_t lBytesPerRow, int32_t lMode,
                             int32_t lUnused1, int32_t lColumnOffset, int32_t lRowOffset,
                             int32_t lUnused2, const AOPContourTable* pTable, double dAngle,
                             uint8_t* pSource, uint8_t** ppGray, uint8_t** ppCanvas,
                             uint8_t** ppSecond, uint8_t** ppWork, int32_t* pSize, int32_t* pSize2,
                             uint32_t** ppSine, uint32_t** ppCosine, uint32_t** ppRows,
                             uint32_t*** pppWeights);

// Frees the gray image (when ppGray is not null), the canvas block, the
// table block and the weights; the pointers are not cleared. Returns 0.
LF_API int32_t AOChineseTerminate(uint8_t** ppGray, uint8_t** ppCanvas, uint32_t** ppSine,
                                  uint32_t*** pppWeights);

// Cuts contour lIndex of pTable out of the gray image (lWidth x lHeight,
// rows lWidth bytes apart) into the canvas (row stride lSize): the box
// turned by the working angle with a margin of one cell, 0 below the
// threshold, 255 at or above it, 128 outside the image. At the angle 0.0
// the box is the contour's and the threshold 128; at any other angle the
// box comes from the contour's extreme points and the threshold from its
// brightest point g, (g >> 2) + 96, or 128 when g is 0. Returns
// AO_CHINESE_REJECTED with nothing written for a contour more elongated
// than 4 to 1, without points, with a turned coordinate of 10,240,000 or
// more in magnitude, or whose window (charW + 2 by charH + 2) would not fit
// min(lSize, 256) or need more than D + 1 sine or cosine entries; also for
// an index outside the table. Otherwise writes charW and charH and returns
// 1 when a further contour follows, 0 for the last one. lUnused is not
// read.
LF_API int32_t GetACharacter(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                             uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pCanvas,
                             int32_t lColumnOffset, int32_t lRowOffset, int32_t lUnused,
                             const AOPContourTable* pTable, int32_t lWidth, int32_t lHeight,
                             int32_t lSize, int32_t* pCharW, int32_t* pCharH, double dAngle,
                             int32_t lIndex);

// The stroke depth of the lCharW x lCharH corner of the canvas (ink 0):
// the run length that half the horizontal runs, and half the vertical
// ones, reach (30 when not reached); the larger of the two when they
// differ by at most 4, else the smaller. Writes the word's xCut (rows) and
// yCut (columns) where the ink reaches a third and two thirds. At most
// 256 rows and columns are read; runs of 100 cells or more count as 99.
// A NULL pointer, or a stride below the row read (min(lCharW, 256)) when
// rows are read, answers 30 with nothing written.
LF_API int32_t CalWordDepth(const uint8_t* pCanvas, int32_t lCharW, int32_t lCharH, int32_t lStride,
                            AOWord* pWord);

}  // extern "C"

// The bodies of the exports, for the path's own use.
int32_t aoChineseInit(int32_t lWidth, int32_t lHeight, int32_t lBytesPerRow, int32_t lMode,
                      int32_t lColumnOffset, int32_t lRowOffset, const AOPContourTable& table,
                      double dAngle, uint8_t* pSource, uint8_t** ppGray, uint8_t** ppCanvas,
                      uint8_t** ppSecond, uint8_t** ppWork, int32_t* pSize, int32_t* pSize2,
                      uint32_t** ppSine, uint32_t** ppCosine, uint32_t** ppRows,
                      uint32_t*** pppWeights);
void aoChineseTerminate(uint8_t** ppGray, uint8_t** ppCanvas, uint32_t** ppSine,
                        uint32_t*** pppWeights);
int32_t aoGetACharacter(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                        uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pCanvas,
                        int32_t lColumnOffset, int32_t lRowOffset, const AOPContourTable& table,
                        int32_t lWidth, int32_t lHeight, int32_t lSize, int32_t* pCharW,
                        int32_t* pCharH, double dAngle, int32_t lIndex);
int32_t aoCalWordDepth(const uint8_t* pCanvas, int32_t lCharW, int32_t lCharH, int32_t lStride,
                       AOWord& word);

// The stroke analysis the entry calls: aoStrokeProc unless a test has put
// a scripted one in its place.
using AoStrokeProcFunc = int32_t (*)(uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, int32_t, int32_t, AOWord*, int32_t*,
                                     int32_t);
extern AoStrokeProcFunc g_aoChineseStrokeProc;
