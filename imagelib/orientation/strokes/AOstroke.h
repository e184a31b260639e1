// AOstroke - the stroke analyser of the stroke-based Chinese orientation
// path: its two records and the operations on them.
//
//   AOStroke, AOWord              one stroke; the summary of one character
//   InitialStroke, InitialAOWord  empty a record before it is filled
//                                 (AOstrokeRecords.cpp)
//   AssignStrokeEx                complete an accepted stroke: far point,
//                                 bulge, bend, slant, the word's lists and
//                                 longest strokes (AOstrokeAssignEx.cpp)
//   DoLeastSquare, GetAreaByPoint the line fit and the doubled triangle area
//   StrokeDecompose               a character image into strokes
//                                 (AOstrokeDecompose*.cpp)
//   GetSlantConectOrientaion      which straight strokes join one end of a
//                                 slanted stroke (AOstrokeSlantConnect.cpp)
//   StrokeRotate90                a buffer and its word turned a quarter
//                                 (AOstrokeRotate.cpp)
//   CrossMatching                 an orientation cue from junctions and
//                                 crossing pairs of slanted strokes
//                                 (AOstrokeCrossMatch.cpp, the stages in
//                                 AOstrokeCrossJunction.cpp and
//                                 AOstrokeCrossPair.cpp, AOstrokeCross.h)
//   CrossTemplate, CheckOrientation  a template vote; two strokes parallel
//   AO_Compare                    the tallies' sort order, largest first
//   GetBetterStroke, CheckRunlength, FindVerticalP, TakeBoundaryPoint,
//   StrokeAnalysisCount           check helpers (AOstrokeHelpers.cpp)
//   AssignStroke, AssignStrokeOri box, count and a two-point class and slant
//   CopyStrokeEx, CopyStroke      copies of a stroke (AOstrokeAssign.cpp)
//   AssignStrokeEx2, DoLeastSquareEx  a record made one of its own
//                                 sub-strokes; the range fit
//                                 (AOstrokeSubStroke.cpp)
//   StrokeAnalysis                direction labels of a character image's
//                                 stroke pixels
//   strokeAnalysis, strokeAnalysisEx  the corner of a stroke
//                                 (AOstrokeLabel.cpp)
//   DrawStrokeRGB, DrawMatchCase, DrawStrokeSection  debug pictures of
//                                 strokes, match cases and marked pixels
//                                 (AOstrokeDraw.cpp)
//   AOStrokeCode                  a code record of the integration passes
//   StrokeIntegrate, OnlyStrokeIntegrate  pairs and tails of slanted
//                                 strokes as code records
//   FindClassType, TakePStrokeCheck, AssignCodeOri  their classifier,
//                                 line test and side bits
//   CheckOverlap, FirstCheckConnectOri  box overlap; near-parallel
//                                 segments (AOstrokeIntegrate.cpp)
//   strokeConnectByUnClock, strokePointCheck  one path traced anticlockwise
//                                 and cut at its bend (AOstrokeUnClock.cpp,
//                                 the shared tracing in AOstrokeTrace.h)
//   StrokeDecomposeMaxDist, strokeConnectByUnClockEx  a stroke image
//                                 decomposed by tracing paths and joining
//                                 them onto earlier strokes
//                                 (AOstrokeMaxDist.cpp)
//   StrokeProc                    one character decomposed, turned and
//                                 matched in four orientations, its votes
//                                 (AOstrokeProc.cpp)
//
// The analyser's own steps behind these calls are in AOstrokeSteps.h.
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
    AO_STROKE_MAX_SIDE = 256,          // a character image's widest side (8-bit coordinates)
    AO_STROKE_BUFFER_STROKES = 1000,   // records a stroke buffer holds; ids 0..999
    AO_WORD_LIST_MAX = 200,            // ids each slant list of a word holds
    AO_STROKE_BUFFER_BYTES = 7000000,  // bytes the stroke path allocates a buffer
    AO_STROKE_LOG_LEVEL = 10,          // level of the record operations' log lines
    AO_NO_FIT = 90                     // a line fit's answer when there is no line
};

// The slope that stands for an infinite one.
constexpr double AO_INFINITE_SLOPE = 1000.0;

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

// One entry of an integration pass: a pair of a left-falling stroke and a
// vertical one with their junction, or a right-falling tail.
struct AOStrokeCode {
    uint8_t oriCode;  // side bits of the junction against both strokes; 0xD0 for a tail
    // The class of the stored box, whose side bits a record without bits
    // takes first; 255 marks the slot after a pass's last entry.
    uint8_t boxOri;
    uint8_t jointX;   // the junction's row (0 for a tail)
    uint8_t jointY;   // its column
    uint8_t pair;     // 1 for a pair, 0 for a tail
    int32_t score;    // 30, 40 or 50 (OnlyStrokeIntegrate)
    uint8_t boxMaxX;  // the pair's merged box (OnlyStrokeIntegrate)
    uint8_t boxMaxY;
    uint8_t boxMinX;
    uint8_t boxMinY;
};
static_assert(sizeof(AOStrokeCode) == 16, "five bytes, a score and a box, naturally aligned");

// Classes FindClassType answers.
enum : int32_t {
    AO_CLASS_NONE = 0,
    AO_CLASS_LEFT_VERTICAL = 1,  // left-falling with a vertical partner under it
    AO_CLASS_LEFT_RIGHT = 3,     // left-falling with a right-falling partner to its right
    AO_CLASS_RIGHT_TAIL = 5      // right-falling ending below-left of a down-left stroke's end
};

extern "C" {

// Prepares a record for tracing: box maxX = maxY = 0 and minX = minY =
// startMin (its low 8 bits), class, bend type, point count, slant, bulge,
// bend offset and far point cleared. The point lists, end flags, id,
// farIndex, runLength and the per-point arrays keep their values. A NULL
// record is left alone.
LF_API void InitialStroke(AOStroke* pStroke, int32_t lStartMin);

// Empties a word: the four list counts and the five longest ids become 0;
// the lists, zone and border counters and the cuts keep their values. A
// NULL word is left alone.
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
// width of the character image; the seventh argument is not read. A NULL
// stroke or word does nothing.
LF_API void AssignStrokeEx(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX,
                           int32_t lMinY, int32_t lCount, int32_t lUnused, AOWord* pWord,
                           int32_t lImageWidth, int32_t lWidthEstimate);

// Least-squares line values = slope x list_x + intercept over the entries
// 0, step, 2 x step, ... (lCount of them), all read as unsigned bytes.
// Returns 0, or 90 with slope 1000.0 and intercept 0.0 when it cannot fit:
// lCount below 1, all x equal, a step below 1, entries past the point
// lists (step x (lCount - 1) of AO_STROKE_MAX_POINTS or more) or a NULL
// stroke or value list. NULL outputs answer 90 with nothing written.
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

// Orders two int32 for qsort from the largest to the smallest: *pB - *pA,
// held to the int32 range when the difference does not fit.
LF_API int32_t AO_Compare(const int32_t* pA, const int32_t* pB);

// The better of two stroke sets, pSetA[0..lCountA - 1] and pSetB[0..
// lCountB - 1] (records taken directly, not through ids): pSetA when it
// has a slanted stroke (ori above 3) and no slanted stroke of pSetB has
// more points than its longest, else pSetB. A null set counts as empty.
LF_API AOStroke* GetBetterStroke(AOStroke* pSetA, int32_t lCountA, AOStroke* pSetB,
                                 int32_t lCountB);

// No parameters, no result, no effect.
LF_API void TakeBoundaryPoint(void);
LF_API void StrokeAnalysisCount(void);

// Looks along the stroke's points *pPointIndex - 2 to the smaller of
// *pPointIndex + 2 and pointCount - 2 for the first point whose pixel in
// pSource changes from ink to paper (255) or back against point
// *pPointIndex - 2. When it finds one, *pPointIndex becomes its index, the
// stroke from there to its last point is painted 255 in pTarget and 2 is
// returned; otherwise, and for an index of 2 or less or above pointCount -
// 2, 0 with nothing written. Pixels are reached by walking from a point
// one row and one column at a time towards each following point; rows are
// lWidth bytes apart. Every point of the stroke must lie inside both
// images (the height is not known here). At most AO_STROKE_MAX_POINTS
// points are read. The fourth and fifth arguments are not read.
LF_API int32_t CheckRunlength(const uint8_t* pSource, uint8_t* pTarget, const AOStroke* pStroke,
                              int32_t lUnused1, int32_t lUnused2, int32_t lWidth,
                              int32_t* pPointIndex);

// Looks for a left-falling stroke (named by the word's leftFallBend1 and
// leftFallOther ids) whose first point lies 0 to 2 rows below and 0 to 2
// columns left of the lower end of a vertical stroke among pStrokes[0..
// lCount - 1]. Returns, for the last vertical stroke so matched, -1 when
// its lower end is its first point and +1 when it is its last; 0 when none
// matches, the word lists no left-falling stroke or lCount is below 1.
// Listed ids outside 0..lCount - 1 are passed over; a vertical stroke
// without points has no lower end.
LF_API int32_t FindVerticalP(const AOStroke* pStrokes, const AOWord* pWord, int32_t lCount);

// Stores pointCount = lCount and the box (8 bits), then AssignStrokeOri.
// Callers pass lFirst = 0.
LF_API void AssignStroke(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX,
                         int32_t lMinY, int32_t lCount, int32_t lFirst);

// Sets slant and ori from two points: for more than four points point
// lFirst + 1 and point pointCount - 2, else point lFirst and the last
// point. slant is their change of x per column (rows per column; 1000.0
// for one column); the class bands are then refined by how far point 0
// and point pointCount - 2 lie apart. Writes nothing with pointCount
// outside 1..AO_STROKE_MAX_POINTS, with lFirst below 0 or a compared point
// beyond the point lists, or with lFirst not 0 on a one-point stroke.
LF_API void AssignStrokeOri(AOStroke* pStroke, int32_t lFirst);

// Makes the record the sub-stroke of its points lFirst..lLast: pointCount
// = lCount and the box (8 bits); the far point of the sub-stroke (farIndex
// counted from lFirst; the far fields are not cleared first); points,
// inkRun and the five running sums moved to the front with the sums
// rebased to the sub-stroke's first point; bulge = best doubled area /
// (lCount + 1); the bend offset; the least-squares slant over lCount + 1
// (columns per row); then the word: a slanted stroke's id appended to the
// list of its bend type (at most AO_WORD_LIST_MAX ids; a further id is not
// listed), and the longest ids by pointCount alone. bendType is read, not
// set; altLeftArea and altRightArea are left alone. The record must stand
// at index id of its buffer. Nothing is written unless 0 <= lFirst <=
// AO_STROKE_MAX_POINTS - 2, 0 <= lLast < AO_STROKE_MAX_POINTS and lCount
// >= 0.
LF_API void AssignStrokeEx2(AOStroke* pStroke, int32_t lFirst, int32_t lLast, int32_t lMaxX,
                            int32_t lMaxY, int32_t lMinX, int32_t lMinY, int32_t lCount,
                            AOWord* pWord);

// Least-squares line ys = slope x list_x + intercept over the positions
// lStep x i, i = lFirst..lLast, both read as unsigned bytes, with lN in
// place of the number of points. Returns 0, or 90 with slope 1000.0 and
// intercept 0.0 when there is no fit: lFirst > lLast, all x equal, a step
// below 1, lFirst below 0, a position past the point lists or lN below 1.
LF_API int32_t DoLeastSquareEx(const AOStroke* pStroke, const uint8_t* pYs, int32_t lFirst,
                               int32_t lLast, int32_t lStep, int32_t lN, double* pSlope,
                               double* pIntercept);

// Copies the source's points lFirst..lLast to the destination's points 0
// onwards, stores their box and count and derives the class and slant
// (AssignStroke). The two records may be the same. Nothing is written
// unless 0 <= lFirst <= lLast < AO_STROKE_MAX_POINTS.
LF_API void CopyStrokeEx(AOStroke* pDst, const AOStroke* pSrc, int32_t lFirst, int32_t lLast);

// Copies the source's points (at most AO_STROKE_MAX_POINTS), pointCount,
// slant, box and ori; nothing else.
LF_API void CopyStroke(AOStroke* pDst, const AOStroke* pSrc);

// Labels the ink pixels (255) of rows and columns 1 to size - 2 of a
// character image (height rows of width bytes, rows stride bytes apart) in
// pLabels (same geometry) by the direction their ink runs longest in: 30
// vertical, 60 horizontal, 90 the diagonal up to the right, 120 the one up
// to the left. A direction labels a pixel when its run count is above 3,
// above each other count and at least 9 (vertical, horizontal) or 5
// (diagonals); the vertical and diagonal counts grow from the top of the
// run, the horizontal one is the run's length; a run reaching the image's
// edge on ink counts 0. Every other byte of pLabels keeps its value: that
// of a dominant direction below its threshold too. Nothing is labelled
// when a run-count plane (height x stride bytes) cannot be allocated, the
// stride is below the width or a pointer is null.
LF_API void StrokeAnalysis(const uint8_t* pImage, uint8_t* pLabels, int32_t lWidth, int32_t lHeight,
                           int32_t lStride);

// The corner of a stroke: of its inner points, the one spanning the
// largest doubled triangle with the first and the last point, a point on
// the stroke's box weighing a fifth more (rounded down), the first on a
// tie. Returns 1 and writes its index, or 0 (fewer than 3 points, every
// inner point on the chord) and leaves *pIndex alone. At most
// AO_STROKE_MAX_POINTS points are read.
LF_API int32_t strokeAnalysis(const AOStroke* pStroke, int32_t* pIndex);
// The same with point lFrom in place of the first point; 0 when no point
// lies between lFrom and the last point, or lFrom is negative.
LF_API int32_t strokeAnalysisEx(const AOStroke* pStroke, int32_t* pIndex, int32_t lFrom);

// Paints the gray image (rows lWidth bytes apart, the first lCopyWidth
// pixels of each), then the points of pStrokes[0..lStrokeCount - 1] in the
// colour of their class, over a white canvas of lHeight x lWidth colour
// pixels, and dumps it as "SketchS/<lNumber>stoke.tif" (lMode 2) or
// "Sketch/<lNumber>stoke.tif". The canvas is kept between calls and
// replaced by a larger one when a call needs more rows or a longer row;
// lMode 1 releases it and draws nothing, and so does a width or height
// below 1 (the canvas kept).
LF_API void DrawStrokeRGB(const uint8_t* pImage, const AOStroke* pStrokes, int32_t lStrokeCount,
                          int32_t lCopyWidth, int32_t lHeight, int32_t lWidth, int32_t lNumber,
                          int32_t lMode);

// Keeps one picture across calls, made from the first call's gray image
// and size. lAction 0 paints the outline of rows lTop..lBottom and columns
// lLeft..lRight in lColour (1 red, 2 green, 3 blue, 4 yellow, else black);
// lAction 1 dumps the picture at its own size as "match.tif" and releases
// it; any other action draws nothing.
LF_API void DrawMatchCase(const uint8_t* pImage, int32_t lTop, int32_t lLeft, int32_t lBottom,
                          int32_t lRight, int32_t lCopyWidth, int32_t lHeight, int32_t lWidth,
                          int32_t lAction, int32_t lColour);

// Dumps the gray image with every pixel marked (non-zero) in pMarks, of
// the image's geometry, in red as "strokeSection.tif".
LF_API void DrawStrokeSection(const uint8_t* pImage, const uint8_t* pMarks, int32_t lCopyWidth,
                              int32_t lHeight, int32_t lWidth);
// Traces one path of a stroke image (pixels 255 not yet traced, 0
// background; height rows of width pixels, rows stride bytes apart) from
// the start pixel pImage at (lRow, lColumn), trying at every pixel the
// left, below-left, below, below-right and right neighbours in this order,
// and marks it: 60 the start, 128 the points taken. A start whose
// below-left and right neighbours hold 255 first moves right to the end of
// its run. A path that bends into a second stroke is cut and the pixels
// after the cut are set back to 255; the kept points go to pStroke with
// their box and class (AssignStroke). Returns the path's shape class, 1 or
// 2, or 0 when it took fewer than two steps: nothing is stored, the start
// pixel becomes 20 and a single point taken is set back to 255.
// A trace takes no pixel in row or column 50 or beyond and ends at
// AO_STROKE_MAX_POINTS points; a start beyond row or column 49 answers 0.
// Pixels outside the image are background and never written.
LF_API int32_t strokeConnectByUnClock(uint8_t* pImage, int32_t lRow, int32_t lColumn,
                                      int32_t lWidth, int32_t lHeight, int32_t lStride,
                                      AOStroke* pStroke);

// 1 when the stroke's first pointCount points run on regularly through the
// point at lIndex, 0 when they break there. Only points 2..pointCount - 3
// of a stroke whose last point lies at least two rows and two columns below
// and right of its first are examined; every other point, a pointCount
// beyond AO_STROKE_MAX_POINTS and a null stroke give 1.
LF_API int32_t strokePointCheck(const AOStroke* pStroke, int32_t lIndex);

// Decomposes a stroke image (255 stroke pixels on 0; height rows of width
// pixels, rows stride bytes apart) into strokes: every pixel still holding
// 255, in raster order, starts a path (strokeConnectByUnClockEx into the
// record of the next id, whose id is written first), which is joined onto
// an earlier stroke or kept as a stroke of its own when it has more than
// one point. pLabels (same geometry) is only read. pWord is emptied
// (InitialAOWord) and filled by AssignStrokeEx. The scan stops as soon as
// pStrokes holds AO_STROKE_BUFFER_STROKES strokes; *pStrokeCount is the
// number of strokes stored (0 with a null pointer, and, with nothing
// else written, for a width or height outside 1..256 or a stride below
// the width). The image stays the caller's in every case: nothing is
// released here.
LF_API void StrokeDecomposeMaxDist(const uint8_t* pLabels, uint8_t* pImage, AOStroke* pStrokes,
                                   int32_t* pStrokeCount, AOWord* pWord, int32_t lWidth,
                                   int32_t lHeight, int32_t lStride);

// Traces one path from the start pixel pImage at (lRow, lColumn) into
// pStroke, the record of id lId, which must stand directly behind the lId
// strokes before it in its buffer. The start moves as in
// strokeConnectByUnClock and is marked 60; each step first tries the
// direction of the last one (not after a step to the left), then the
// neighbours left, below-left, below, below-right and right; taken pixels
// become 128. From the second step on a pixel whose label (pLabels, at row
// 0 and column 0, same geometry) differs from the start's ends the path:
// it is taken as the last point, unless it was reached diagonally with
// label 0, when it keeps its 255. A path ends at AO_STROKE_MAX_POINTS
// points. Returns 0 with the start pixel set to 20 when no step was taken.
// A path whose caller's start has a non-zero pixel left, above-left, above
// or above-right of it is appended to the latest earlier stroke that ends
// within one row and column of its start and agrees with it in shape, as
// long as that stroke stays within AO_STROKE_MAX_POINTS points; the
// caller's start becomes 128, AssignStrokeEx completes that stroke over
// both boxes and 0 is returned. Otherwise the path is completed in pStroke
// (AssignStrokeEx with the image width and a width estimate of 100) and 1
// is returned. Pixels and labels outside the image are background and
// never written.
LF_API int32_t strokeConnectByUnClockEx(const uint8_t* pLabels, uint8_t* pImage, int32_t lRow,
                                        int32_t lColumn, int32_t lWidth, int32_t lHeight,
                                        int32_t lStride, AOStroke* pStroke, int32_t lId,
                                        AOWord* pWord);
// The stroke analysis of one character cut out at the top left of pCanvas
// (ink 0), in the window of lWindowWidth columns and lWindowHeight rows,
// rows lStride bytes apart: decomposed into strokes with the stroke-width
// estimate lDepth into pWord (whose xCut and yCut the caller has set), with
// pWork as the decomposition's nine planes; turned three quarter turns;
// the four orientations matched by CrossMatching. Each match of angle a
// after r quarter turns adds 3 to pVotes[m / 90], m = 360 - 90 r - a in
// 0..359. Four zero-filled stroke buffers of AO_STROKE_BUFFER_BYTES are
// allocated and freed within the call; when one cannot be had the others
// are freed and 0 is returned with the votes untouched. Returns 0 when no
// orientation matched, else the rotation code + 1 of the last one that
// did (turns 0, 1, 2, 3 have the codes 0, 3, 2, 1). pSecond, lCharWidth,
// lCharHeight and lSize are not read.
LF_API int32_t StrokeProc(uint8_t* pCanvas, uint8_t* pSecond, uint8_t* pWork, int32_t lCharWidth,
                          int32_t lCharHeight, int32_t lSize, int32_t lDepth, int32_t lWindowWidth,
                          int32_t lWindowHeight, int32_t lStride, AOWord* pWord, int32_t* pVotes,
                          int32_t lIndex);

}  // extern "C"

extern "C" {

// The integration pass over pStrokes[0..*pStrokeCount - 1]: entries from
// pStrokeCodes[0] on, one a stroke at most, and the slot after the last
// entry marked boxOri 255; the caller gives room for *pStrokeCount + 1
// records. A left-falling stroke of more than 5 points with a vertical
// partner (FindClassType 1) that passes TakePStrokeCheck and that no
// stroke of the buffer rules out gives a pair entry: junction, side bits
// of both strokes, boxOri 0, pair 1. A right-falling stroke of more than 5
// points starting in the lower half (row >= lHeight / 2) with class 5
// gives a tail entry: oriCode 0xD0, junction 0, 0, pair 0. The count goes
// to *pCodeCount; *pStrokeCount is written back unchanged. Fields an
// entry does not set keep the caller's values: StrokeIntegrate leaves box
// and score alone and dumps the image (rows lWidth bytes apart) as the
// section picture, unless its section plane cannot be allocated;
// OnlyStrokeIntegrate writes each pair's merged box and score (30, 40 or
// 50). The first argument of StrokeIntegrate is not read. Not reentrant.
LF_API void StrokeIntegrate(void* pUnused, const uint8_t* pImage, AOStroke* pStrokes,
                            int32_t* pStrokeCount, AOStrokeCode* pStrokeCodes, int32_t* pCodeCount,
                            int32_t lWidth, int32_t lHeight);
LF_API void OnlyStrokeIntegrate(AOStroke* pStrokes, int32_t* pStrokeCount,
                                AOStrokeCode* pStrokeCodes, int32_t* pCodeCount, int32_t lWidth,
                                int32_t lHeight);

// The constellation of a slanted stroke among pStrokes[0..lStrokeCount -
// 1] (AO_CLASS_...); the partner is written through ppPartner for 1, 3
// and 5 only. Points are indexed with pointCount held to
// 1..AO_STROKE_MAX_POINTS.
LF_API int32_t FindClassType(const AOStroke* pStroke, const AOStroke* pStrokes,
                             int32_t lStrokeCount, const AOStroke** ppPartner);

// 1 when the stroke is left-falling, its box's middle column lies left of
// lWidth / 2 and the line of slope 1 / slant (1000 for slant 0) through
// its middle point meets row 0 and column 0 inside the image; else 0.
LF_API int32_t TakePStrokeCheck(const AOStroke* pStroke, int32_t lWidth, int32_t lHeight);

// ORs into pCode->oriCode the side bits of (lX, lY) against the box of a
// stroke of class lOri; a record whose oriCode is still 0 first takes the
// bits of its stored box and boxOri (one level deep). Not reentrant.
LF_API void AssignCodeOri(int32_t lX, int32_t lY, int32_t lMaxX, int32_t lMaxY, int32_t lMinX,
                          int32_t lMinY, AOStrokeCode* pCode, int32_t lOri);

// 1 when the two strokes' boxes overlap (bounds inclusive), else 0.
LF_API int32_t CheckOverlap(const AOStroke* pA, const AOStroke* pB);

// 1 when the squared cosine between the segments (x1, y1)-(x2, y2) and
// (x3, y3)-(x4, y4) is at least dThreshold; 0 otherwise and for a
// segment of length 0.
LF_API int32_t FirstCheckConnectOri(int32_t lX1, int32_t lY1, int32_t lX2, int32_t lY2, int32_t lX3,
                                    int32_t lY3, int32_t lX4, int32_t lY4, double dThreshold);

}  // extern "C"
