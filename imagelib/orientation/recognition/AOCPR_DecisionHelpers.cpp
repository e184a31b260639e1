// AOCPR_DecisionHelpers - the decisions made on one character chain.
//
//   aocprRecognizeCharacters   does the chain walk through a template set
//   aocprIsLikeSPositive       is it an upright s
//   aocprIsLikeSNegative       is it an s turned by 180 degrees
//   AOCPR_RecognizeCharacters, AOCPR_IsLike_s_Positive, AOCPR_IsLike_s_Negative
//                              the exports, each a call of the one above
//
// The walk starts at the even-indexed sample nearest the centre of
// template point 0 (squared distance below 201, the lowest index among
// equals) and visits every sample once, in chain order, wrapping at the
// end. A sample strictly inside the inner box of the current point
// advances to the next point; any other sample must lie in the current
// point's outer box (bounds inclusive) or the walk fails. The chain walks
// through the set when it has passed point 20, P0 again.
//
// An s-shape test picks a start sample on its start row and makes five
// scans, each from where the one before ended, up to the sample just
// before the start. A scan accepts the samples in its region that lie
// strictly beyond the last one it accepted, in its direction, and ends on
// the last one. The upright test follows an s traced clockwise from its
// top: along the upper arc right and down, back left and up, to the lower
// end at the left, up across the middle line x = 50, and left through the
// middle band. The turned test reads the same on the turned letter.
// Both read their arguments only; none allocates or logs.
#include "orientation/recognition/AOCPR_DecisionHelpers.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

#include <climits>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int64_t kStartReach = 201;  // squared distance a start sample stays below

// 0..n-1 then wraps.
int32_t NextIndex(int32_t i, int32_t n)
{
    return i + 1 < n ? i + 1 : 0;
}

// The even-indexed sample nearest (cx, cy) below the start reach; -1 when
// there is none.
int32_t NearestEvenSample(const int32_t* pX, const int32_t* pY, int32_t n, int32_t cx, int32_t cy)
{
    int32_t start = -1;
    int64_t best = kStartReach;
    for (int32_t i = 0; i < n; i += 2) {
        const int64_t dx = int64_t{pX[i]} - cx;
        const int64_t dy = int64_t{pY[i]} - cy;
        if (std::llabs(dx) >= kStartReach || std::llabs(dy) >= kStartReach)
            continue;  // far away; also keeps the squares in range
        const int64_t d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            start = i;
        }
    }
    return start;
}

// One scan of an s-shape test: a region (bounds inclusive) and the
// direction, -1, 0 or +1 on each axis, in which an accepted sample lies
// beyond the last accepted one.
struct Scan {
    int32_t xMin, xMax, yMin, yMax;
    int32_t dirX, dirY;
};

struct SShape {
    int32_t startRow;  // 0 upright, 99 turned
    int32_t startDir;  // -1: the smallest x on the start row, +1: the largest
    Scan scans[5];
    // The answer: result 2 lies beyond result 1, and result 5 beyond result
    // 4, on both axes in this direction.
    int32_t answerDir;
};

constexpr int32_t kNoHigh = INT_MAX;
constexpr int32_t kNoLow = INT_MIN;

// clang-format off
constexpr SShape kUprightS = {
    0, -1,
    //  xMin     xMax     yMin    yMax     dirX dirY
    {{  51,      kNoHigh, kNoLow, 39,      +1,  +1},   // the upper arc's outer edge
     {  51,      kNoHigh, kNoLow, 39,      -1,  -1},   // back along its inner edge
     {  kNoLow,  9,       51,     kNoHigh, -1,   0},   // the lower end at the left
     {  50,      50,      31,     69,       0,  -1},   // up across the middle line
     {  kNoLow,  kNoHigh, 21,     69,      -1,   0}},  // left through the middle band
    -1};

constexpr SShape kTurnedS = {
    AOCPR_SQUARE_MAX, +1,
    {{  kNoLow,  49,      61,     kNoHigh, -1,  -1},
     {  kNoLow,  49,      61,     kNoHigh, +1,  +1},
     {  91,      kNoHigh, kNoLow, 49,      +1,   0},
     {  50,      50,      31,     69,       0,  +1},
     {  kNoLow,  kNoHigh, 31,     79,      +1,   0}},
    +1};
// clang-format on

// Where a scan's "last accepted" starts: below every sample (-1) for a
// rising axis, above every sample (100) for a falling one.
int32_t InitialLast(int32_t dir)
{
    return dir > 0 ? -1 : AOCPR_SQUARE_MAX + 1;
}

bool Beyond(int32_t value, int32_t last, int32_t dir)
{
    return dir == 0 || (dir > 0 ? value > last : value < last);
}

// The index of the last sample the scan accepts, from begin up to (not
// including) stop; -1 when it accepts none.
int32_t RunScan(const int32_t* pX, const int32_t* pY, int32_t n, int32_t begin, int32_t stop,
                const Scan& scan)
{
    int32_t lastX = InitialLast(scan.dirX);
    int32_t lastY = InitialLast(scan.dirY);
    int32_t result = -1;
    for (int32_t i = begin; i != stop; i = NextIndex(i, n)) {
        const int32_t x = pX[i], y = pY[i];
        if (x < scan.xMin || x > scan.xMax || y < scan.yMin || y > scan.yMax)
            continue;
        if (!Beyond(x, lastX, scan.dirX) || !Beyond(y, lastY, scan.dirY))
            continue;
        lastX = x;
        lastY = y;
        result = i;
    }
    return result;
}

bool BeyondBoth(const int32_t* pX, const int32_t* pY, int32_t later, int32_t earlier, int32_t dir)
{
    return Beyond(pX[later], pX[earlier], dir) && Beyond(pY[later], pY[earlier], dir);
}

int32_t IsLikeS(const int32_t* pX, const int32_t* pY, int32_t n, const SShape& shape)
{
    // The start: on the start row, the smallest (largest) x; the lowest
    // index among equals.
    int32_t start = -1;
    int32_t bestX = InitialLast(shape.startDir);
    for (int32_t i = 0; i < n; ++i) {
        if (pY[i] == shape.startRow && Beyond(pX[i], bestX, shape.startDir)) {
            bestX = pX[i];
            start = i;
        }
    }
    if (start < 0)
        return 0;
    const int32_t stop = start == 0 ? n - 1 : start - 1;
    if (stop == start)
        return 0;

    int32_t results[5];
    int32_t begin = start;
    for (int32_t s = 0; s < 5; ++s) {
        results[s] = RunScan(pX, pY, n, begin, stop, shape.scans[s]);
        if (results[s] < 0)
            return 0;
        begin = results[s];
    }
    return BeyondBoth(pX, pY, results[1], results[0], shape.answerDir) &&
                   BeyondBoth(pX, pY, results[4], results[3], shape.answerDir)
               ? 1
               : 0;
}

}  // namespace

int32_t aocprRecognizeCharacters(const int32_t* pX, const int32_t* pY, int32_t n,
                                 const int32_t* pInnerXLow, const int32_t* pInnerXHigh,
                                 const int32_t* pInnerYLow, const int32_t* pInnerYHigh,
                                 const int32_t* pOuterXLow, const int32_t* pOuterXHigh,
                                 const int32_t* pOuterYLow, const int32_t* pOuterYHigh)
{
    if (n < 1)
        return 0;
    const int32_t cx = static_cast<int32_t>((int64_t{pInnerXLow[0]} + pInnerXHigh[0]) >> 1);
    const int32_t cy = static_cast<int32_t>((int64_t{pInnerYLow[0]} + pInnerYHigh[0]) >> 1);
    const int32_t start = NearestEvenSample(pX, pY, n, cx, cy);
    if (start < 0)
        return 0;

    int32_t k = 0;
    int32_t i = start;
    for (int32_t visited = 0; visited < n; ++visited, i = NextIndex(i, n)) {
        // The table's sentinel has an empty inner box, so k stops at 21;
        // rows that let it pass every point leave nothing to test.
        if (k == AOCPR_POINTS)
            break;
        const int32_t x = pX[i], y = pY[i];
        if (pInnerXLow[k] < x && x < pInnerXHigh[k] && pInnerYLow[k] < y && y < pInnerYHigh[k]) {
            ++k;
            continue;
        }
        if (x < pOuterXLow[k] || x > pOuterXHigh[k] || y < pOuterYLow[k] || y > pOuterYHigh[k])
            return 0;
    }
    return k > AOCPR_CLOSING_POINT ? 1 : 0;
}

int32_t aocprIsLikeSPositive(const int32_t* pX, const int32_t* pY, int32_t n)
{
    return IsLikeS(pX, pY, n, kUprightS);
}

int32_t aocprIsLikeSNegative(const int32_t* pX, const int32_t* pY, int32_t n)
{
    return IsLikeS(pX, pY, n, kTurnedS);
}

extern "C" {

int32_t AOCPR_RecognizeCharacters(const int32_t* pX, const int32_t* pY, int32_t n,
                                  const int32_t* pInnerXLow, const int32_t* pInnerXHigh,
                                  const int32_t* pInnerYLow, const int32_t* pInnerYHigh,
                                  const int32_t* pOuterXLow, const int32_t* pOuterXHigh,
                                  const int32_t* pOuterYLow, const int32_t* pOuterYHigh)
{
    for (const int32_t* p : {pX, pY, pInnerXLow, pInnerXHigh, pInnerYLow, pInnerYHigh, pOuterXLow,
                             pOuterXHigh, pOuterYLow, pOuterYHigh})
        if (p == nullptr)
            return 0;
    return aocprRecognizeCharacters(pX, pY, n, pInnerXLow, pInnerXHigh, pInnerYLow, pInnerYHigh,
                                    pOuterXLow, pOuterXHigh, pOuterYLow, pOuterYHigh);
}

int32_t AOCPR_IsLike_s_Positive(const int32_t* pX, const int32_t* pY, int32_t n)
{
    if (pX == nullptr || pY == nullptr)
        return 0;
    return aocprIsLikeSPositive(pX, pY, n);
}

int32_t AOCPR_IsLike_s_Negative(const int32_t* pX, const int32_t* pY, int32_t n)
{
    if (pX == nullptr || pY == nullptr)
        return 0;
    return aocprIsLikeSNegative(pX, pY, n);
}

}  // extern "C"
