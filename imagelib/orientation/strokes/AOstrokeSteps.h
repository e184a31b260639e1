// AOstrokeSteps - the stroke analyser's own steps behind the exported calls
// of AOstroke.h, shared by its files and read by the tests:
//
//   aoStrokeImageFits             a character image's geometry the records hold
//   aoDrawStrokeSection           the body of DrawStrokeSection (AOstrokeDraw.cpp)
//   aoStrokeDecompose, aoStrokeProc  the bodies of StrokeDecompose
//                                 (AOstrokeDecompose.cpp) and StrokeProc
//                                 (AOstrokeProc.cpp)
//   g_aoStrokeCrossMatch          the cross matching StrokeProc calls
//   aoInitialAOWord, aoStrokeRotate90, aoCrossMatching  bodies for the
//                                 analyser's own callers (AOstrokeRecords.cpp,
//                                 AOstrokeRotate.cpp, AOstrokeCrossMatch.cpp)
//   aoCompare, aoCompareDescending, aoAssignStroke, aoAssignStrokeOri,
//   aoDoLeastSquareEx, aoGetAreaByPoint  the bodies of AO_Compare,
//                                 AssignStroke, AssignStrokeOri,
//                                 DoLeastSquareEx and GetAreaByPoint
//   aoFindFarPoint, aoListSlanted, aoLongestOfClass, aoChordOffset
//                                 what AssignStrokeEx and AssignStrokeEx2
//                                 share (AOstrokeAssignEx.cpp)
//   aoStrokeLog, aoAppendStrokeId the analyser's log lines and list append
//                                 (AOstrokeRecords.cpp)
//   AoSlantEndLook, aoSlantConnectFlags  one end of a slanted stroke and its
//                                 connection flags (AOstrokeSlantConnect.cpp)
#pragma once

#include "orientation/strokes/AOstroke.h"

#include <cstdint>

// Whether a character image of width x height pixels, rows stride bytes
// apart, has coordinates the records can hold: both sides 1..256 and the
// stride at least the width.
inline bool aoStrokeImageFits(int32_t width, int32_t height, int32_t stride)
{
    return width >= 1 && width <= AO_STROKE_MAX_SIDE && height >= 1 &&
           height <= AO_STROKE_MAX_SIDE && stride >= width;
}

// The body of DrawStrokeSection.
void aoDrawStrokeSection(const uint8_t* pImage, const uint8_t* pMarks, int32_t lCopyWidth,
                         int32_t lHeight, int32_t lWidth);

// The bodies of StrokeDecompose and StrokeProc.
int32_t aoStrokeDecompose(uint8_t* pImage, uint8_t* pWork, AOStroke* pStrokes,
                          int32_t* pStrokeCount, AOWord* pWord, int32_t lWidth, int32_t lHeight,
                          int32_t lStride, int32_t lWidthEstimate);
int32_t aoStrokeProc(uint8_t* pCanvas, uint8_t* pSecond, uint8_t* pWork, int32_t lCharWidth,
                     int32_t lCharHeight, int32_t lSize, int32_t lDepth, int32_t lWindowWidth,
                     int32_t lWindowHeight, int32_t lStride, AOWord* pWord, int32_t* pVotes,
                     int32_t lIndex);

// The cross matching StrokeProc calls: aoCrossMatching unless a test has
// put a scripted one in its place.
using AoCrossMatchFunc = int32_t (*)(const AOStroke*, const AOWord*, int32_t, int32_t, int32_t,
                                     int32_t, int32_t*);
extern AoCrossMatchFunc g_aoStrokeCrossMatch;

// The bodies of the exports of the same names, for the analyser's own
// callers: InitialAOWord with its log lines; StrokeRotate90 and
// CrossMatching on pointers that are not null.
void aoInitialAOWord(AOWord* pWord);
int32_t aoStrokeRotate90(const AOStroke* pSrc, AOStroke* pDst, const AOWord* pSrcWord,
                         AOWord* pDstWord, int32_t lCount, int32_t lUnused, int32_t lWidth);
int32_t aoCrossMatching(const AOStroke* pStrokes, const AOWord* pWord, int32_t lStrokeCount,
                        int32_t lWidth, int32_t lHeight, int32_t lRotationCode, int32_t* pAngle);

// The bodies of AO_Compare, AssignStroke, AssignStrokeOri, DoLeastSquareEx
// (its n in 64 bits) and GetAreaByPoint; AO_Compare as a qsort comparator.
int32_t aoCompare(const int32_t* pA, const int32_t* pB);
int aoCompareDescending(const void* pA, const void* pB);
void aoAssignStroke(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX, int32_t lMinY,
                    int32_t lCount, int32_t lFirst);
void aoAssignStrokeOri(AOStroke* pStroke, int32_t lFirst);
int32_t aoDoLeastSquareEx(const AOStroke* pStroke, const uint8_t* pYs, int32_t lFirst,
                          int32_t lLast, int32_t lStep, int64_t lN, double* pSlope,
                          double* pIntercept);
int32_t aoGetAreaByPoint(int32_t lX1, int32_t lY1, int32_t lX2, int32_t lY2, int32_t lX3,
                         int32_t lY3);

// The far point of points first..last (first < last + 2, first + 1 within
// the lists): the inner point spanning the largest triangle with the two
// ends; farIndex counts from first. The far fields keep what they held
// when no point spans an area above 0, and become point first + 1 when
// farX and farY are then both 0. Returns the best doubled area.
int32_t aoFindFarPoint(AOStroke& stroke, int32_t first, int32_t last);
// Appends a left- or right-falling stroke's id to the word's list of its
// bend type (bend type 1 or the others); other classes are not listed.
void aoListSlanted(const AOStroke& stroke, AOWord& word);
// The word's longest-stroke field of a class; null for no class.
int32_t* aoLongestOfClass(AOWord& word, uint8_t ori);
// y of the far point minus the y of the chord from point first to point
// last at the far point's x; 0 when both ends share a row.
double aoChordOffset(const AOStroke& stroke, int32_t first, int32_t last);

// The analyser's entry and exit lines, "[AOstroke:<line>] <name> in \n",
// "... out\n" or "... out \n", to the default log with an empty prefix.
enum class AoStrokeLogMark { In, Out, OutSpaced };
void aoStrokeLog(uint32_t ulLevel, int32_t lLine, const char* pName, AoStrokeLogMark mark);

// Appends an id to a word's slant list unless the list is full.
void aoAppendStrokeId(int32_t* pList, int32_t* pCount, int32_t id);

// One end of a slanted stroke as the connection analysis looks at it, with
// the arguments of GetSlantConectOrientaion already checked.
struct AoSlantEndLook {
    const uint8_t* image;
    const uint8_t* horizontalRuns;
    const uint8_t* verticalRuns;
    const uint8_t* risingRuns;
    const uint8_t* fallingRuns;
    int32_t stride, width, height;
    const AOStroke* strokes;  // the straight strokes come first
    int32_t firstPassCount;   // at most AO_STROKE_BUFFER_STROKES
    const AOStroke* stroke;   // the slanted stroke, 1..AO_STROKE_MAX_POINTS points
    int32_t px, py;           // the end point, inside the window
    int32_t wx, wy;           // the window's first row and column
    int32_t m, o;             // offsets of its last row and column, inside the image
};

// The AO_JOIN_ bits of that end.
uint8_t aoSlantConnectFlags(const AoSlantEndLook& look);
