// A stroke record turned into one of its own sub-strokes, and the line fit
// over a range of points that it uses.
//
//   AssignStrokeEx2    the sub-stroke of points first..last, completed and
//                      registered in the word
//   DoLeastSquareEx    least-squares line over the positions step x i,
//                      i = first..last, with n given
//
// The sub-stroke keeps the record's own class and bend type. Its far point
// is searched between its two ends as they stand before anything moves;
// then its points and per-point values move to the front, and the running
// sums lose what they had gathered before the sub-stroke's first point.
// Bulge and fit count one more point than the count they are given, and
// the longest strokes of the word are chosen by their point counts alone
// (the completion of whole strokes weighs their run lengths first).
#include "orientation/strokes/AOstrokeSteps.h"

namespace {

constexpr int32_t kSubStrokeIn = 459;
constexpr int32_t kSubStrokeOut = 581;
constexpr const char* kSubStrokeName = "AssignStrokeEx";

// Moves points first..last, inkRun and the five running sums to the front;
// the sums are rebased to their values at point first - 1 before the move
// (in wrapping 32-bit arithmetic).
void aoMoveToFront(AOStroke& s, int32_t first, int32_t last)
{
    int32_t* const sums[] = {s.leftArea, s.rightArea, s.downLeftSteps, s.downRightSteps,
                             s.straightSteps};
    int32_t base[5];
    for (int k = 0; k < 5; ++k)
        base[k] = sums[k][first - 1];
    // Index j is never above first + j, so a forward copy reads every
    // entry before it is overwritten.
    for (int32_t j = 0; j <= last - first; ++j) {
        s.list_x[j] = s.list_x[first + j];
        s.list_y[j] = s.list_y[first + j];
        s.inkRun[j] = s.inkRun[first + j];
        for (int k = 0; k < 5; ++k)
            sums[k][j] = int32_t(uint32_t(sums[k][first + j]) - uint32_t(base[k]));
    }
}

// The class's list and longest id, and the longest of all, by pointCount
// alone.
void aoRegisterSubStroke(const AOStroke& stroke, AOWord& word)
{
    const AOStroke* buffer = &stroke - stroke.id;
    aoListSlanted(stroke, word);
    int32_t* longest = aoLongestOfClass(word, stroke.ori);
    if (longest != nullptr && (*longest == 0 || stroke.pointCount >= buffer[*longest].pointCount))
        *longest = stroke.id;
    // Id 0 here is stroke 0, whatever it holds.
    if (buffer[word.longestStroke].pointCount <= stroke.pointCount)
        word.longestStroke = stroke.id;
}

void aoAssignStrokeEx2(AOStroke& stroke, int32_t first, int32_t last, int32_t maxX, int32_t maxY,
                       int32_t minX, int32_t minY, int32_t count, AOWord& word)
{
    stroke.pointCount = count;
    stroke.maxX = static_cast<uint8_t>(maxX);
    stroke.maxY = static_cast<uint8_t>(maxY);
    stroke.minX = static_cast<uint8_t>(minX);
    stroke.minY = static_cast<uint8_t>(minY);

    // Far point and bend offset from the ends before the move.
    const int32_t best = aoFindFarPoint(stroke, first, last);
    const double bendOffset = aoChordOffset(stroke, first, last);

    const bool moved = first != 0 && first <= last;
    if (moved)
        aoMoveToFront(stroke, first, last);

    const int64_t n = int64_t(count) + 1;
    stroke.bulge = double(best) / double(n);
    stroke.bendOffset = bendOffset;

    double slope = 0.0, intercept = 0.0;
    if (moved)
        aoDoLeastSquareEx(&stroke, stroke.list_y, 0, last - first, 1, n, &slope, &intercept);
    else
        aoDoLeastSquareEx(&stroke, stroke.list_y, first, last, 1, n, &slope, &intercept);
    stroke.slant = slope;

    aoRegisterSubStroke(stroke, word);
}

}  // namespace

int32_t aoDoLeastSquareEx(const AOStroke* pStroke, const uint8_t* pYs, int32_t lFirst,
                          int32_t lLast, int32_t lStep, int64_t lN, double* pSlope,
                          double* pIntercept)
{
    *pSlope = AO_INFINITE_SLOPE;
    *pIntercept = 0.0;
    if (lFirst > lLast || lFirst < 0 || lStep < 1 ||
        int64_t(lStep) * lLast >= AO_STROKE_MAX_POINTS || lN < 1)
        return AO_NO_FIT;
    // At most 200 positions of bytes: the sums fit 32 bits. Their products
    // do not (200 points near x 255 make n x Sxx about 2.6e9).
    int32_t sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int32_t i = lFirst; i <= lLast; ++i) {
        const int32_t x = pStroke->list_x[lStep * i];
        const int32_t y = pYs[lStep * i];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const int64_t d = lN * sxx - int64_t(sx) * sx;
    if (d == 0)
        return AO_NO_FIT;
    *pSlope = double(lN * sxy - int64_t(sx) * sy) / double(d);
    *pIntercept = (double(sy) - *pSlope * double(sx)) / double(lN);
    return 0;
}

extern "C" {

void AssignStrokeEx2(AOStroke* pStroke, int32_t lFirst, int32_t lLast, int32_t lMaxX, int32_t lMaxY,
                     int32_t lMinX, int32_t lMinY, int32_t lCount, AOWord* pWord)
{
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kSubStrokeIn, kSubStrokeName, AoStrokeLogMark::In);
    // Point first + 1 is the far point's fallback; count + 1 divides.
    const bool inRange = lFirst >= 0 && lFirst <= AO_STROKE_MAX_POINTS - 2 && lLast >= 0 &&
                         lLast < AO_STROKE_MAX_POINTS && lCount >= 0;
    if (pStroke != nullptr && pWord != nullptr && inRange)
        aoAssignStrokeEx2(*pStroke, lFirst, lLast, lMaxX, lMaxY, lMinX, lMinY, lCount, *pWord);
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kSubStrokeOut, kSubStrokeName, AoStrokeLogMark::Out);
}

int32_t DoLeastSquareEx(const AOStroke* pStroke, const uint8_t* pYs, int32_t lFirst, int32_t lLast,
                        int32_t lStep, int32_t lN, double* pSlope, double* pIntercept)
{
    if (pSlope == nullptr || pIntercept == nullptr)
        return AO_NO_FIT;
    if (pStroke == nullptr || pYs == nullptr) {
        *pSlope = AO_INFINITE_SLOPE;
        *pIntercept = 0.0;
        return AO_NO_FIT;
    }
    return aoDoLeastSquareEx(pStroke, pYs, lFirst, lLast, lStep, lN, pSlope, pIntercept);
}

}  // extern "C"
