// Completion of an accepted stroke: its far point, bulge and bend offset,
// the least-squares slant, the bend type of a slanted stroke, and its place
// in the word's slant lists and longest-stroke fields.
//
// The far point is the inner point spanning the largest triangle with the
// first and last point (GetAreaByPoint, twice the area); bulge is that
// area over the point count. The side sums of a slanted stroke say on
// which side of its chord it bends: over the rows from the first to the
// last point, A counts the pixels between the stroke and its last point's
// column, B those between the stroke and its first point's column; a
// stroke that keeps to its first column before it turns (A > B) lies below
// its chord.
#include "orientation/strokes/AOstrokeSteps.h"

namespace {

constexpr int32_t kAssignIn = 243;
constexpr int32_t kAssignOut = 444;
constexpr double kStraightBulge = 1.5;

uint8_t aoBendType(const AOStroke& stroke, int32_t count, int32_t imageWidth)
{
    if (stroke.bulge <= kStraightBulge)
        return AO_BEND_STRAIGHT;
    const int32_t last = count - 1;
    const int64_t y0 = stroke.list_y[0], yL = stroke.list_y[last];
    const int64_t rows = int64_t(stroke.list_x[last]) - stroke.list_x[0] + 1;
    int64_t a, b;
    if (stroke.ori == AO_ORI_LEFT_FALLING) {
        a = stroke.leftArea[last] - rows * yL;
        b = stroke.rightArea[last] - rows * stroke.rightArea[0];
    } else {
        a = stroke.rightArea[last] - rows * (int64_t(imageWidth) - 1 - yL);
        b = stroke.leftArea[last] - rows * y0;
    }
    return b < a ? AO_BEND_BELOW_CHORD : AO_BEND_ABOVE_CHORD;
}

}  // namespace

void aoListSlanted(const AOStroke& stroke, AOWord& word)
{
    const bool bend1 = stroke.bendType == AO_BEND_BELOW_CHORD;
    if (stroke.ori == AO_ORI_LEFT_FALLING) {
        if (bend1)
            aoAppendStrokeId(word.leftFallBend1, &word.leftFallBend1Count, stroke.id);
        else
            aoAppendStrokeId(word.leftFallOther, &word.leftFallOtherCount, stroke.id);
    } else if (stroke.ori == AO_ORI_RIGHT_FALLING) {
        if (bend1)
            aoAppendStrokeId(word.rightFallBend1, &word.rightFallBend1Count, stroke.id);
        else
            aoAppendStrokeId(word.rightFallOther, &word.rightFallOtherCount, stroke.id);
    }
}

int32_t* aoLongestOfClass(AOWord& word, uint8_t ori)
{
    switch (ori) {
    case AO_ORI_HORIZONTAL:
        return &word.longestHorizontal;
    case AO_ORI_VERTICAL:
        return &word.longestVertical;
    case AO_ORI_LEFT_FALLING:
        return &word.longestLeftFalling;
    case AO_ORI_RIGHT_FALLING:
        return &word.longestRightFalling;
    default:
        return nullptr;
    }
}

namespace {

// A larger runLength, or an equal one with at least as many points.
bool aoOutruns(const AOStroke& stroke, const AOStroke& holder)
{
    return stroke.runLength > holder.runLength ||
           (stroke.runLength == holder.runLength && stroke.pointCount >= holder.pointCount);
}

void aoUpdateLongest(const AOStroke& stroke, AOWord& word)
{
    const AOStroke* buffer = &stroke - stroke.id;
    if (int32_t* field = aoLongestOfClass(word, stroke.ori)) {
        if (*field != 0) {
            if (aoOutruns(stroke, buffer[*field]))
                *field = stroke.id;
        } else if (stroke.id != 0 &&
                   (buffer[0].ori != stroke.ori || stroke.runLength > buffer[0].runLength)) {
            // 0 is either "none yet" or stroke 0 itself.
            *field = stroke.id;
        }
    }
    if (aoOutruns(stroke, buffer[word.longestStroke]))
        word.longestStroke = stroke.id;
}

}  // namespace

int32_t aoFindFarPoint(AOStroke& stroke, int32_t first, int32_t last)
{
    const int32_t ax = stroke.list_x[first], ay = stroke.list_y[first];
    const int32_t bx = stroke.list_x[last], by = stroke.list_y[last];
    int32_t best = 0;
    for (int32_t i = first + 1; i <= last - 1; ++i) {
        const int32_t area = aoGetAreaByPoint(ax, ay, bx, by, stroke.list_x[i], stroke.list_y[i]);
        if (area > best) {
            best = area;
            stroke.farX = stroke.list_x[i];
            stroke.farY = stroke.list_y[i];
            stroke.farIndex = i - first;
        }
    }
    if (stroke.farX == 0 && stroke.farY == 0) {
        stroke.farX = stroke.list_x[first + 1];
        stroke.farY = stroke.list_y[first + 1];
        stroke.farIndex = 1;
    }
    return best;
}

double aoChordOffset(const AOStroke& stroke, int32_t first, int32_t last)
{
    const int32_t x0 = stroke.list_x[first], y0 = stroke.list_y[first];
    const int32_t xL = stroke.list_x[last], yL = stroke.list_y[last];
    if (x0 == xL)
        return 0.0;
    return stroke.farY - (y0 + double(yL - y0) * (double(stroke.farX) - x0) / double(xL - x0));
}

int32_t aoGetAreaByPoint(int32_t lX1, int32_t lY1, int32_t lX2, int32_t lY2, int32_t lX3,
                         int32_t lY3)
{
    // Unsigned arithmetic wraps as the 32-bit formula does, without
    // undefined overflow.
    const uint32_t a = (uint32_t(lX1) - uint32_t(lX3)) * (uint32_t(lY2) - uint32_t(lY3));
    const uint32_t b = (uint32_t(lY1) - uint32_t(lY3)) * (uint32_t(lX2) - uint32_t(lX3));
    const int32_t doubled = static_cast<int32_t>(a - b);
    return doubled < 0 ? static_cast<int32_t>(0u - uint32_t(doubled)) : doubled;
}

extern "C" {

void AssignStrokeEx(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX, int32_t lMinY,
                    int32_t lCount, int32_t /*lUnused*/, AOWord* pWord, int32_t lImageWidth,
                    int32_t lWidthEstimate)
{
    if (pStroke == nullptr || pWord == nullptr)
        return;
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kAssignIn, "AssignStrokeEx", AoStrokeLogMark::In);
    AOStroke& stroke = *pStroke;
    stroke.maxX = static_cast<uint8_t>(lMaxX);
    stroke.maxY = static_cast<uint8_t>(lMaxY);
    stroke.minX = static_cast<uint8_t>(lMinX);
    stroke.minY = static_cast<uint8_t>(lMinY);
    stroke.pointCount = lCount;
    if (lCount >= 1 && lCount <= AO_STROKE_MAX_POINTS) {
        const int32_t best = aoFindFarPoint(stroke, 0, lCount - 1);
        stroke.bulge = double(best) / lCount;
        stroke.bendOffset = aoChordOffset(stroke, 0, lCount - 1);

        double slope = 0.0, intercept = 0.0;
        aoDoLeastSquareEx(&stroke, stroke.list_y, 0, lCount - 1, 1, lCount, &slope, &intercept);
        stroke.slant = slope;

        const bool slanted =
            stroke.ori == AO_ORI_LEFT_FALLING || stroke.ori == AO_ORI_RIGHT_FALLING;
        if (slanted && int64_t(lCount) > 3 * int64_t(lWidthEstimate))
            stroke.bendType = aoBendType(stroke, lCount, lImageWidth);
        aoListSlanted(stroke, *pWord);
        aoUpdateLongest(stroke, *pWord);
    }
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kAssignOut, "AssignStrokeEx", AoStrokeLogMark::Out);
}

int32_t DoLeastSquare(const AOStroke* pStroke, const uint8_t* pValues, int32_t lStep,
                      int32_t lCount, double* pSlope, double* pIntercept)
{
    if (pSlope == nullptr || pIntercept == nullptr)
        return AO_NO_FIT;
    // The fit over entries 0 to count - 1, with the count as n.
    if (lCount < 1 || pStroke == nullptr || pValues == nullptr) {
        *pSlope = AO_INFINITE_SLOPE;
        *pIntercept = 0.0;
        return AO_NO_FIT;
    }
    return aoDoLeastSquareEx(pStroke, pValues, 0, lCount - 1, lStep, lCount, pSlope, pIntercept);
}

int32_t GetAreaByPoint(int32_t lX1, int32_t lY1, int32_t lX2, int32_t lY2, int32_t lX3, int32_t lY3)
{
    return aoGetAreaByPoint(lX1, lY1, lX2, lY2, lX3, lY3);
}

}  // extern "C"
