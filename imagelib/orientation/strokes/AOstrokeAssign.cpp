// A stroke's box, count and two-point class, and the copies of a stroke.
//
//   AssignStroke     box and count, then the class
//   AssignStrokeOri  slant and class from two of the stroke's points
//   CopyStrokeEx     a range of points into a record, box and class anew
//   CopyStroke       points, count, slant, box and class
//
// The class comes from the slope between two points, taken here as rows
// per column (the least-squares slant of the completions is columns per
// row): near 0 horizontal, positive falling to the right, negative falling
// to the left, steep or infinite vertical. A slanted slope that stays
// within one row or one column between point 0 and point pointCount - 2
// is taken as horizontal or vertical after all, by whether the slope is
// flatter or steeper than 1.
#include "orientation/strokes/AOstrokeSteps.h"

#include "frame/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kAssignIn = 214;
constexpr int32_t kAssignOut = 224;
constexpr int32_t kOriIn = 145;
constexpr int32_t kOriPoints = 152;
constexpr int32_t kOriSlant = 157;
constexpr int32_t kOriOut = 207;
constexpr int32_t kCopyRangeIn = 97;
constexpr int32_t kCopyRangeOut = 133;
constexpr int32_t kCopyIn = 67;
constexpr int32_t kCopyOut = 87;
constexpr uint32_t kLogLevel = 1;
constexpr uint32_t kDetailLevel = 2;  // the two compared points and the slant

// Above this many points the compared points are first + 1 and N - 2,
// and they are logged.
constexpr int32_t kFewPoints = 4;

// Class bands of the rows-per-column slope (open intervals).
constexpr double kHorizontalBand = 0.176;  // -0.176 .. 0.176
constexpr double kSlantedLow = 0.17;       // 0.17 .. 5.67 and -5.67 .. -0.17
constexpr double kSlantedHigh = 5.67;
constexpr double kDiagonal = 1.0;  // flatter: the row test; steeper: the column test

uint8_t aoClassOfSlant(const AOStroke& s, double slant)
{
    const int32_t e = s.pointCount - 2;
    const bool oneRow = std::abs(int32_t(s.list_x[0]) - int32_t(s.list_x[e])) <= 1;
    const bool oneColumn = std::abs(int32_t(s.list_y[0]) - int32_t(s.list_y[e])) <= 1;
    if (-kHorizontalBand < slant && slant < kHorizontalBand)
        return AO_ORI_HORIZONTAL;
    if (kSlantedLow < slant && slant < kSlantedHigh) {
        if (slant == kDiagonal) {
            if (oneRow)
                return AO_ORI_HORIZONTAL;
            if (oneColumn)
                return AO_ORI_VERTICAL;
        } else if (slant < kDiagonal) {
            if (oneRow)
                return AO_ORI_HORIZONTAL;
        } else if (oneColumn) {
            return AO_ORI_VERTICAL;
        }
        return AO_ORI_RIGHT_FALLING;
    }
    if (-kSlantedHigh < slant && slant < -kSlantedLow) {
        if (slant >= -kDiagonal) {
            if (oneRow)
                return AO_ORI_HORIZONTAL;
        } else if (oneColumn) {
            return AO_ORI_VERTICAL;
        }
        return AO_ORI_LEFT_FALLING;
    }
    return AO_ORI_VERTICAL;
}

void aoDeriveClass(AOStroke& s, int32_t first)
{
    const int32_t count = s.pointCount;
    const bool many = count > kFewPoints;
    const int32_t p1 = many ? first + 1 : first;
    const int32_t p2 = many ? count - 2 : count - 1;
    // The points compared, and point 0 and point count - 2 of the class
    // tests, must lie in the lists; a one-point stroke has only point 0.
    if (count < 1 || count > AO_STROKE_MAX_POINTS || first < 0 || p1 >= AO_STROKE_MAX_POINTS ||
        (count == 1 && first != 0))
        return;
    const int32_t x1 = s.list_x[p1], y1 = s.list_y[p1];
    const int32_t x2 = s.list_x[p2], y2 = s.list_y[p2];
    if (many)
        MDBG(kDetailLevel, "", "", "[%s:%d] x1=%d, y1=%d, x2=%d, y2=%d\n", "AOstroke", kOriPoints,
             x1, y1, x2, y2);
    const double slant = y1 == y2 ? AO_INFINITE_SLOPE : double(x1 - x2) / double(y1 - y2);
    if (many) {
        MDBG(kDetailLevel, "", "", "[%s:%d] slant=%f\n", "AOstroke", kOriSlant, slant);
    } else if (y1 == y2) {
        s.slant = AO_INFINITE_SLOPE;
        s.ori = AO_ORI_VERTICAL;
        return;
    }
    s.slant = slant;
    s.ori = aoClassOfSlant(s, slant);
}

// The box of the source's points first..last, as bytes.
struct AoBox {
    uint8_t maxX, maxY, minX, minY;
};

AoBox aoBoxOfRange(const AOStroke& s, int32_t first, int32_t last)
{
    AoBox box{0, 0, UINT8_MAX, UINT8_MAX};
    for (int32_t i = first; i <= last; ++i) {
        box.maxX = s.list_x[i] > box.maxX ? s.list_x[i] : box.maxX;
        box.maxY = s.list_y[i] > box.maxY ? s.list_y[i] : box.maxY;
        box.minX = s.list_x[i] < box.minX ? s.list_x[i] : box.minX;
        box.minY = s.list_y[i] < box.minY ? s.list_y[i] : box.minY;
    }
    return box;
}

}  // namespace

void aoAssignStrokeOri(AOStroke* pStroke, int32_t lFirst)
{
    aoStrokeLog(kLogLevel, kOriIn, "AssignStrokeOri", AoStrokeLogMark::In);
    aoDeriveClass(*pStroke, lFirst);
    aoStrokeLog(kLogLevel, kOriOut, "AssignStrokeOri", AoStrokeLogMark::Out);
}

void aoAssignStroke(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX, int32_t lMinY,
                    int32_t lCount, int32_t lFirst)
{
    aoStrokeLog(kLogLevel, kAssignIn, "AssignStroke", AoStrokeLogMark::In);
    pStroke->pointCount = lCount;
    pStroke->maxX = static_cast<uint8_t>(lMaxX);
    pStroke->maxY = static_cast<uint8_t>(lMaxY);
    pStroke->minX = static_cast<uint8_t>(lMinX);
    pStroke->minY = static_cast<uint8_t>(lMinY);
    aoAssignStrokeOri(pStroke, lFirst);
    aoStrokeLog(kLogLevel, kAssignOut, "AssignStroke", AoStrokeLogMark::Out);
}

extern "C" {

void AssignStroke(AOStroke* pStroke, int32_t lMaxX, int32_t lMaxY, int32_t lMinX, int32_t lMinY,
                  int32_t lCount, int32_t lFirst)
{
    if (pStroke != nullptr)
        aoAssignStroke(pStroke, lMaxX, lMaxY, lMinX, lMinY, lCount, lFirst);
}

void AssignStrokeOri(AOStroke* pStroke, int32_t lFirst)
{
    if (pStroke != nullptr)
        aoAssignStrokeOri(pStroke, lFirst);
}

void CopyStrokeEx(AOStroke* pDst, const AOStroke* pSrc, int32_t lFirst, int32_t lLast)
{
    aoStrokeLog(kLogLevel, kCopyRangeIn, "CopyStrokeEx", AoStrokeLogMark::In);
    if (pDst != nullptr && pSrc != nullptr && 0 <= lFirst && lFirst <= lLast &&
        lLast < AO_STROKE_MAX_POINTS) {
        const int32_t count = lLast - lFirst + 1;
        // memmove: the destination may be the source itself.
        std::memmove(pDst->list_x, pSrc->list_x + lFirst, size_t(count));
        std::memmove(pDst->list_y, pSrc->list_y + lFirst, size_t(count));
        const AoBox box = aoBoxOfRange(*pDst, 0, count - 1);
        pDst->maxX = box.maxX;
        pDst->maxY = box.maxY;
        pDst->minX = box.minX;
        pDst->minY = box.minY;
        pDst->pointCount = count;
        aoAssignStroke(pDst, box.maxX, box.maxY, box.minX, box.minY, count, 0);
    }
    aoStrokeLog(kLogLevel, kCopyRangeOut, "CopyStrokeEx", AoStrokeLogMark::Out);
}

void CopyStroke(AOStroke* pDst, const AOStroke* pSrc)
{
    aoStrokeLog(kLogLevel, kCopyIn, "CopyStroke", AoStrokeLogMark::In);
    if (pDst != nullptr && pSrc != nullptr) {
        int32_t points = pSrc->pointCount;
        points = points < 0 ? 0 : points > AO_STROKE_MAX_POINTS ? AO_STROKE_MAX_POINTS : points;
        std::memmove(pDst->list_x, pSrc->list_x, size_t(points));
        std::memmove(pDst->list_y, pSrc->list_y, size_t(points));
        pDst->pointCount = pSrc->pointCount;
        pDst->slant = pSrc->slant;
        pDst->maxX = pSrc->maxX;
        pDst->maxY = pSrc->maxY;
        pDst->minX = pSrc->minX;
        pDst->minY = pSrc->minY;
        pDst->ori = pSrc->ori;
    }
    aoStrokeLog(kLogLevel, kCopyOut, "CopyStroke", AoStrokeLogMark::Out);
}

}  // extern "C"
