// AOstroke - the stroke analyser of the stroke-based Chinese orientation
// path: its two records and the operations on them.
//
//   AOStroke, AOWord              one stroke; the summary of one character
//   InitialStroke, InitialAOWord  empty a record before it is filled
//                                 (AOstrokeRecords.cpp; aoInitialAOWord for
//                                 the analyser's own use)
//   AssignStrokeEx                complete an accepted stroke: far point,
//                                 bulge, bend, slant, the word's lists and
//                                 longest strokes (AOstrokeAssignEx.cpp)
//   DoLeastSquare, GetAreaByPoint the line fit and the doubled triangle area
//   StrokeDecompose               a character image into strokes
//                                 (AOstrokeDecompose*.cpp)
//   GetSlantConectOrientaion      which straight strokes join one end of a
//                                 slanted stroke (AOstrokeSlantConnect.cpp;
//                                 aoSlantConnectFlags for the decomposition)
//   StrokeRotate90                a buffer and its word turned a quarter
//                                 (AOstrokeRotate.cpp)
//   CrossMatching                 an orientation cue from junctions and
//                                 crossing pairs of slanted strokes
//                                 (AOstrokeCrossMatch.cpp, the stages in
//                                 AOstrokeCrossJunction.cpp and
//                                 AOstrokeCrossPair.cpp, AOstrokeCross.h)
//   CrossTemplate, CheckOrientation  a template vote; two strokes parallel
//   aoStrokeLog, aoAppendStrokeId the analyser's log lines and list append
//
// Coordinates: a point is (x, y) with x the row of the character image
// counted from the top and y the column counted from the left, both 8-bit,
// so a character image is at most 256 x 256 pixels. Down is increasing x,
// right increasing y. Direction classes are single bits so that sets of
// classes test with masks; a slope of 1000.0 stands for an infinite one.
//
// Stroke buffers are flat arrays of AO_STROKE_BUFFER_STROKES records
// indexed by stroke id, allocated zero-filled by the caller; a word names
// strokes only by their ids in one such buffer. The records hold no
// pointer and own nothing.
#pragma once

#include "lumenforge.h"

#include <cstdint>

enum : int32_t {
    AO_STROKE_MAX_POINTS = 200,        // points a stroke record holds
    AO_STROKE_BUFFER_STROKES = 1000,   // records a stroke buffer holds; ids 0..999
    AO_WORD_LIST_MAX = 200,            // ids each slant list of a word holds
    AO_STROKE_BUFFER_BYTES = 7000000,  // bytes the stroke path allocates a buffer
    AO_STROKE_LOG_LEVEL = 10           // level of the record operations' log lines
};

// Direction classes (AOStroke::ori).
enum : uint8_t {
    AO_ORI_HORIZONTAL = 1,    // x nearly constant
    AO_ORI_VERTICAL = 2,      // y nearly constant
    AO_ORI_LEFT_FALLING = 4,  // "/": x grows while y shrinks
    AO_ORI_RIGHT_FALLING = 8  // "\": x and y grow together
};

// Bend types (AOStroke::bendType) of slanted strokes.
enum : uint8_t {
    AO_BEND_NONE = 0,         // not classified: straight classes, short slanted strokes
    AO_BEND_BELOW_CHORD = 1,  // curved, lying below the line from first to last point
    AO_BEND_ABOVE_CHORD = 2,  // curved, lying above it or balanced
    AO_BEND_STRAIGHT = 3      // bulge of at most 1.5
};

// Connection flags of a slanted stroke's end (AOStroke::startConnect,
// endConnect): which straight strokes join it. A quarter turn of the
// character moves each bit to the next: below -> right -> above -> left.
enum : uint8_t {
    AO_JOIN_RIGHT = 0x01,  // a horizontal stroke on the end's right
    AO_JOIN_ABOVE = 0x04,  // a vertical stroke from above
    AO_JOIN_LEFT = 0x10,   // a horizontal stroke on the end's left
    AO_JOIN_BELOW = 0x40   // a vertical stroke from below
};

// One stroke. Which per-point arrays mean something depends on the class:
// the step counts for vertical and slanted strokes, the side sums, inkRun
// and widestIndex for slanted ones; the rest hold whatever an earlier use
// of the slot left.
struct AOStroke {
    uint8_t list_x[AO_STROKE_MAX_POINTS];  // x of point i, in tracing order
    uint8_t list_y[AO_STROKE_MAX_POINTS];  // y of point i
    uint8_t maxX;
    uint8_t maxY;
    uint8_t minX;
    uint8_t minY;
    uint8_t ori;           // direction class, AO_ORI_...
    uint8_t startConnect;  // joining straight strokes at the first point (slanted strokes)
    uint8_t endConnect;    // the same at the last point
    int32_t id;            // the record's own index in its buffer
    double slant;          // least-squares dy/dx; 1000.0 when all x are equal
    double bulge;          // largest doubled triangle area / pointCount
    double bendOffset;     // y of the far point minus the chord's y at its x
    int32_t farX;          // the far point: the inner point spanning the largest area
    int32_t farY;
    int32_t farIndex;
    uint8_t bendType;   // AO_BEND_...
    int32_t runLength;  // longest run met along the stroke in its own direction
    int32_t leftArea[AO_STROKE_MAX_POINTS];     // running sum of pixels left of the stroke
    int32_t rightArea[AO_STROKE_MAX_POINTS];    // running sum of pixels right of it
    int32_t altLeftArea[AO_STROKE_MAX_POINTS];  // side sums carried across a quarter turn
    int32_t altRightArea[AO_STROKE_MAX_POINTS];
    int32_t downLeftSteps[AO_STROKE_MAX_POINTS];   // diagonal steps down-left up to point i
    int32_t downRightSteps[AO_STROKE_MAX_POINTS];  // diagonal steps down-right
    int32_t straightSteps[AO_STROKE_MAX_POINTS];   // axis-parallel steps
    int32_t inkRun[AO_STROKE_MAX_POINTS];          // ink run to the right of point i, capped
    int32_t widestIndex;  // first point whose inkRun exceeds the width estimate and all before
    int32_t pointCount;   // at most 199 for an accepted stroke
};

// The strokes of one character image. The four slant lists hold stroke ids
// of one buffer; id 0 in a longest field means either "none yet" or stroke
// 0, which AssignStrokeEx tells apart by looking at stroke 0.
struct AOWord {
    int32_t leftFallBend1[AO_WORD_LIST_MAX];  // left-falling strokes of bend type 1
    int32_t leftFallBend1Count;
    int32_t rightFallBend1[AO_WORD_LIST_MAX];  // right-falling strokes of bend type 1
    int32_t rightFallBend1Count;
    int32_t leftFallOther[AO_WORD_LIST_MAX];  // left-falling strokes of bend type 0, 2, 3
    int32_t leftFallOtherCount;
    int32_t rightFallOther[AO_WORD_LIST_MAX];  // right-falling strokes of bend type 0, 2, 3
    int32_t rightFallOtherCount;
    int32_t longestHorizontal;  // id of the class's stroke with the largest runLength
    int32_t longestVertical;
    int32_t longestLeftFalling;
    int32_t longestRightFalling;
    int32_t longestStroke;  // the same over every class
    // Long strokes by row third (top, middle, bottom), column third (left,
    // middle, right) of the middle point and class (horizontal, vertical,
    // left-falling, right-falling).
    uint8_t zoneCount[3][3][4];
    // Strokes reaching the 8-pixel margin of a side (top, bottom, left,
    // right), by class in the same order.
    uint8_t borderCount[4][4];
    int32_t xCut[2];  // rows at which the ink reaches a third and two thirds
    int32_t yCut[2];  // the same for the columns
};

static_assert(sizeof(AOStroke) * AO_STROKE_BUFFER_STROKES <= AO_STROKE_BUFFER_BYTES,
              "a stroke buffer must hold all its records");

// An entry of a template table that CrossTemplate scans.
struct AOCrossTemplate {
    char code;       // 'b' marks the entry that counts
    int32_t weight;  // votes the entry adds when it is hit
};
static_assert(sizeof(AOCrossTemplate) == 8, "a code and a weight, naturally aligned");

extern "C" {

// Prepares a record for tracing: box maxX = maxY = 0 and minX = minY =
// startMin (its low 8 bits), class, bend type, point count, slant, bulge,
// bend offset and far point cleared. The point lists, end flags, id,
// farIndex, runLength and the per-point arrays keep their values.
LF_API void InitialStroke(AOStroke* pStroke, int32_t lStartMin);

// Empties a word: the four list counts and the five longest ids become 0;
// the lists, zone and border counters and the cuts keep their values.
LF_API void InitialAOWord(AOWord* pWord);

// Completes an accepted stroke whose points, ori, id, runLength and, for a
// slanted stroke, leftArea and rightArea are set. Stores the box (8 bits)
// and pointCount = lCount; with lCount outside 1..AO_STROKE_MAX_POINTS it
// does nothing more. Otherwise it finds the far point (point 1 when farX
// and farY, 0 on entry, are still both 0 afterwards), bulge and bendOffset
// (floating-point quotients), the slant, for a slanted stroke of more than
// 3 x lWidthEstimate points the bend type, and files the stroke into the
// word's lists (at most AO_WORD_LIST_MAX ids each; a further id is not
// listed) and longest-stroke fields.
// The record must stand at index id of its buffer: stroke 0 and the
// strokes the word names are read at pStroke - id + k. lImageWidth is the
// width of the character image; the seventh argument is not read.
LF_API void AssignStrokeEx(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX,
                           int32_t lMinY, int32_t lCount, int32_t lUnused, AOWord* pWord,
                           int32_t lImageWidth, int32_t lWidthEstimate);

// Least-squares line values = slope x list_x + intercept over the entries
// 0, step, 2 x step, ... (lCount of them), all read as unsigned bytes.
// Returns 0, or 90 with slope 1000.0 and intercept 0.0 when it cannot fit:
// lCount below 1, all x equal, a step below 1 or entries past the point
// lists (step x (lCount - 1) of AO_STROKE_MAX_POINTS or more).
LF_API int32_t DoLeastSquare(const AOStroke* pStroke, const uint8_t* pValues, int32_t lStep,
                             int32_t lCount, double* pSlope, double* pIntercept);

// |(x1 - x3)(y2 - y3) - (y1 - y3)(x2 - x3)|, twice the triangle's area, in
// 32-bit arithmetic (wrapping, for coordinates far beyond a character's).
LF_API int32_t GetAreaByPoint(int32_t lX1, int32_t lY1, int32_t lX2, int32_t lY2, int32_t lX3,
                              int32_t lY3);

// Decomposes a character image (height rows of width pixels, rows stride
// bytes apart, ink 0) into strokes: horizontal and vertical ones first,
// then left- and right-falling ones with their end connections, stored
// from id 0 on in pStrokes (at most AO_STROKE_BUFFER_STROKES; further
// accepted strokes are not stored) and completed by AssignStrokeEx into
// pWord, whose xCut and yCut the caller has set; then pWord's zone and
// border counters are cleared and filled. pWork holds nine planes of
// height x stride bytes. lWidthEstimate is the stroke-width estimate n.
// A width or height outside 1..256 or a stride below the width gives 0
// strokes and cleared counters. charIndex is not read. Returns 0.
LF_API int32_t StrokeDecompose(uint8_t* pImage, uint8_t* pWork, AOStroke* pStrokes,
                               int32_t* pStrokeCount, AOWord* pWord, int32_t lWidth,
                               int32_t lHeight, int32_t lStride, int32_t lWidthEstimate,
                               int32_t lCharIndex);

// Writes into *pFlags the AO_JOIN_ bits of the straight strokes (the
// horizontal and vertical ones among the first lFirstPassCount of
// pStrokes) that join the end (lPx, lPy) of the slanted stroke pStroke.
// The ink connected to the end inside the window of rows lWx..lWx + lM and
// columns lWy..lWy + lO bounds where a joining stroke's middle point may
// lie; its strongest horizontal and vertical runs (the four run planes are
// height x stride bytes, addressed like the image) say which joins are
// real. The image and planes are only read; the component is marked in a
// scratch of the call's own, so the rows need no spare bytes.
// Arguments out of range (null pointers, a width or height outside
// 1..256, a stride below the width, a window outside the image or not
// holding the end point, a stroke without points or with more than
// AO_STROKE_MAX_POINTS) give the flags 0. Returns 0.
LF_API int32_t GetSlantConectOrientaion(uint8_t* pImage, uint8_t* pHorizontalRuns,
                                        uint8_t* pVerticalRuns, uint8_t* pRisingRuns,
                                        uint8_t* pFallingRuns, int32_t lStride, int32_t lWidth,
                                        int32_t lHeight, AOStroke* pStrokes,
                                        int32_t lFirstPassCount, AOStroke* pStroke, int32_t lPx,
                                        int32_t lPy, int32_t lWx, int32_t lWy, int32_t lM,
                                        int32_t lO, uint8_t* pFlags);

// Turns the lCount strokes pSrc[0..lCount - 1] (at most
// AO_STROKE_BUFFER_STROKES) a quarter turn into pDst[0..lCount - 1] and
// pSrcWord into pDstWord, which is emptied first (InitialAOWord). A point
// (x, y) of an image lWidth columns wide goes to (lWidth - y, x), computed
// in 8 bits; the far point (int32) to lWidth - farY, farX. Classes turn
// horizontal <-> vertical and left- <-> right-falling; a right-falling
// stroke's points are reversed, its bend offset negated and its end flags
// swapped; the AO_JOIN_ bits of slanted strokes turn below -> right ->
// above -> left -> below (other bits are dropped). A left-falling stroke's
// bend types 1 and 2 trade places. The side sums move between leftArea/
// rightArea and altLeftArea/altRightArea by the size of the slant; the
// turned slant is -1 / slant (1000.0 for 0). farIndex, the step counts,
// inkRun and widestIndex are not written. At most AO_STROKE_MAX_POINTS
// points of a stroke are turned; pointCount is copied as it is.
// The word's longest ids, zone and border counters turn with the classes
// and sides; its lists are rebuilt, the turned right-falling lists holding
// at most AO_WORD_LIST_MAX ids each (the first ones in list order); at most
// AO_WORD_LIST_MAX ids of each source list are read. xCut and yCut are not
// set. The listed ids must name strokes of pSrc. Source and destination
// must not overlap. The sixth argument is not read. Returns 0.
LF_API int32_t StrokeRotate90(const AOStroke* pSrc, AOStroke* pDst, const AOWord* pSrcWord,
                              AOWord* pDstWord, int32_t lCount, int32_t lUnused, int32_t lWidth);

// Looks for an orientation cue in the slanted strokes of one (turned)
// character lWidth columns wide and lHeight rows high: first a left-falling
// stroke joined in three or four directions at its first point, then a
// left- and a right-falling stroke that start close together and end apart.
// Sets *pAngle to 0 first; returns 1 on a match with *pAngle 0, 90, 180 or
// 270, else 0 (the angle then means nothing). Only reads the records; the
// word's ids, and its longest ids, must name strokes of pStrokes. A stroke
// is read with its pointCount taken within 1..AO_STROKE_MAX_POINTS and a
// list with its count within 0..AO_WORD_LIST_MAX. A null pointer, or a
// width or height below 1, gives 0. lStrokeCount and lRotationCode are not
// read.
LF_API int32_t CrossMatching(const AOStroke* pStrokes, const AOWord* pWord, int32_t lStrokeCount,
                             int32_t lWidth, int32_t lHeight, int32_t lRotationCode,
                             int32_t* pAngle);

// Adds the weight of the first of the lCount entries whose code is 'b' to
// pVotes[lIndex] and returns 1; without such an entry (or with a null
// table or vote array) returns 0 and leaves the votes alone. Writes its
// entry line, the hit count and its exit line to the default log.
LF_API int32_t CrossTemplate(const AOCrossTemplate* pEntries, int32_t lCount, int32_t lIndex,
                             int32_t* pVotes);

// 1 when the chords (last point to first point) of the two strokes run
// within about 33 degrees of parallel or antiparallel, that is when the
// squared cosine between them exceeds 0.7; 0 otherwise and when either
// chord has length 0. pointCount is taken as in CrossMatching.
LF_API int32_t CheckOrientation(const AOStroke* pA, const AOStroke* pB);

}  // extern "C"

// The bodies of the exports of the same names, for the analyser's own
// callers: InitialAOWord with its log lines; StrokeRotate90 and
// CrossMatching on pointers that are not null.
void aoInitialAOWord(AOWord* pWord);
int32_t aoStrokeRotate90(const AOStroke* pSrc, AOStroke* pDst, const AOWord* pSrcWord,
                         AOWord* pDstWord, int32_t lCount, int32_t lUnused, int32_t lWidth);
int32_t aoCrossMatching(const AOStroke* pStrokes, const AOWord* pWord, int32_t lStrokeCount,
                        int32_t lWidth, int32_t lHeight, int32_t lRotationCode, int32_t* pAngle);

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
