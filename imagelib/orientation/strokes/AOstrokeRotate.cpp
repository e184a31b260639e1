// The quarter turn of a decomposed character: every stroke of a buffer and
// the word that sums them up, turned by 90 degrees without decomposing the
// character again.
//
// A point (x, y) of an image a columns wide goes to (a - y, x), in 8 bits:
// the old column, counted from the right, becomes the row and the old row
// the column. Horizontal and vertical strokes trade classes, and so do
// left- and right-falling ones. A right-falling stroke turns into a
// left-falling one whose first point must be its top end, so its points are
// taken in reverse order and its two ends (with their flags) swap. The
// word's counters move with their thirds and sides and trade the class
// counters of each pair; its slant lists are rebuilt from the bend types as
// the turn changes them.
#include "orientation/strokes/AOstrokeSteps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kInfiniteSlope = 1000.0;

// Class counter k of a word's zone or border counters after the turn.
constexpr int32_t kTurnedClass[4] = {1, 0, 3, 2};

uint8_t aoTurnedPoint(int32_t a, int32_t y)
{
    return static_cast<uint8_t>(a - y);
}

// Each join moves a quarter on: below -> right -> above -> left -> below.
// Bits that are no join are dropped.
uint8_t aoTurnedFlags(uint8_t flags)
{
    uint8_t turned = 0;
    if (flags & AO_JOIN_BELOW)
        turned |= AO_JOIN_RIGHT;
    if (flags & AO_JOIN_RIGHT)
        turned |= AO_JOIN_ABOVE;
    if (flags & AO_JOIN_ABOVE)
        turned |= AO_JOIN_LEFT;
    if (flags & AO_JOIN_LEFT)
        turned |= AO_JOIN_BELOW;
    return turned;
}

int32_t aoListCount(int32_t count)
{
    return std::clamp<int32_t>(count, 0, AO_WORD_LIST_MAX);
}

void aoTurnStroke(const AOStroke& s, AOStroke& d, int32_t a)
{
    const int32_t n = s.pointCount;
    const int32_t points = std::clamp<int32_t>(n, 0, AO_STROKE_MAX_POINTS);
    const bool reversed = s.ori == AO_ORI_RIGHT_FALLING;

    for (int32_t j = 0; j < points; ++j) {
        const int32_t from = reversed ? points - 1 - j : j;
        d.list_x[j] = aoTurnedPoint(a, s.list_y[from]);
        d.list_y[j] = s.list_x[from];
    }
    d.bendOffset = reversed ? -s.bendOffset : s.bendOffset;

    d.maxX = aoTurnedPoint(a, s.minY);
    d.maxY = s.maxX;
    d.minX = aoTurnedPoint(a, s.maxY);
    d.minY = s.minX;
    d.id = s.id;

    d.ori = s.ori;
    d.bendType = s.bendType;
    d.startConnect = 0;
    d.endConnect = 0;
    switch (s.ori) {
    case AO_ORI_HORIZONTAL:
        d.ori = AO_ORI_VERTICAL;
        break;
    case AO_ORI_VERTICAL:
        d.ori = AO_ORI_HORIZONTAL;
        break;
    case AO_ORI_LEFT_FALLING:
    case AO_ORI_RIGHT_FALLING:
        d.ori = reversed ? AO_ORI_LEFT_FALLING : AO_ORI_RIGHT_FALLING;
        // The ends swap with the reversed points.
        d.startConnect = aoTurnedFlags(reversed ? s.endConnect : s.startConnect);
        d.endConnect = aoTurnedFlags(reversed ? s.startConnect : s.endConnect);
        // Below and above the chord trade places; a right-falling stroke
        // keeps its bend type because its points are reversed as well.
        if (!reversed && s.bendType == AO_BEND_BELOW_CHORD)
            d.bendType = AO_BEND_ABOVE_CHORD;
        else if (!reversed && s.bendType == AO_BEND_ABOVE_CHORD)
            d.bendType = AO_BEND_BELOW_CHORD;
        break;
    default:
        break;
    }

    // Side sums go to the other pair of arrays and come back on the next
    // turn, in the same index order also for reversed strokes.
    const bool steep = std::fabs(s.slant) < 1.0;
    for (int32_t j = 0; j < points; ++j) {
        if (steep) {
            d.leftArea[j] = s.altLeftArea[j];
            d.rightArea[j] = s.altRightArea[j];
        } else {
            d.altLeftArea[j] = s.rightArea[j];
            d.altRightArea[j] = s.leftArea[j];
        }
    }

    // The perpendicular slope; nothing reads it after a turn.
    d.slant = s.slant == 0.0 ? kInfiniteSlope : -1.0 / s.slant;

    d.farX = a - s.farY;
    d.farY = s.farX;
    d.bulge = s.bulge;
    d.runLength = s.runLength;
    d.pointCount = n;
}

void aoTurnCounters(const AOWord& src, AOWord& dst)
{
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t k = 0; k < 4; ++k)
                dst.zoneCount[r][c][kTurnedClass[k]] = src.zoneCount[c][2 - r][k];

    // Sides: top, bottom, left, right. The new top is the old right side.
    constexpr int32_t kOldSide[4] = {3, 2, 0, 1};
    for (int32_t side = 0; side < 4; ++side)
        for (int32_t k = 0; k < 4; ++k)
            dst.borderCount[side][kTurnedClass[k]] = src.borderCount[kOldSide[side]][k];
}

void aoCopyList(const int32_t* from, int32_t count, int32_t* to, int32_t* toCount)
{
    const int32_t n = aoListCount(count);
    std::copy(from, from + n, to);
    *toCount = n;
}

// The left-falling strokes become right-falling ones whose bend types the
// turn has changed: those of bend type 1 become 2, those of 2 become 1.
void aoTurnLists(const AOStroke* src, const AOWord& srcWord, AOWord& dstWord)
{
    aoCopyList(srcWord.rightFallBend1, srcWord.rightFallBend1Count, dstWord.leftFallBend1,
               &dstWord.leftFallBend1Count);
    aoCopyList(srcWord.rightFallOther, srcWord.rightFallOtherCount, dstWord.leftFallOther,
               &dstWord.leftFallOtherCount);

    dstWord.rightFallOtherCount = 0;
    dstWord.rightFallBend1Count = 0;
    const int32_t bend1 = aoListCount(srcWord.leftFallBend1Count);
    for (int32_t i = 0; i < bend1; ++i)
        aoAppendStrokeId(dstWord.rightFallOther, &dstWord.rightFallOtherCount,
                         srcWord.leftFallBend1[i]);
    const int32_t other = aoListCount(srcWord.leftFallOtherCount);
    for (int32_t i = 0; i < other; ++i) {
        const int32_t id = srcWord.leftFallOther[i];
        if (src[id].bendType == AO_BEND_ABOVE_CHORD)
            aoAppendStrokeId(dstWord.rightFallBend1, &dstWord.rightFallBend1Count, id);
        else
            aoAppendStrokeId(dstWord.rightFallOther, &dstWord.rightFallOtherCount, id);
    }
}

}  // namespace

int32_t aoStrokeRotate90(const AOStroke* pSrc, AOStroke* pDst, const AOWord* pSrcWord,
                         AOWord* pDstWord, int32_t lCount, int32_t /*lUnused*/, int32_t lWidth)
{
    aoInitialAOWord(pDstWord);

    const int32_t count = std::clamp<int32_t>(lCount, 0, AO_STROKE_BUFFER_STROKES);
    for (int32_t i = 0; i < count; ++i)
        aoTurnStroke(pSrc[i], pDst[i], lWidth);

    pDstWord->longestHorizontal = pSrcWord->longestVertical;
    pDstWord->longestVertical = pSrcWord->longestHorizontal;
    pDstWord->longestLeftFalling = pSrcWord->longestRightFalling;
    pDstWord->longestRightFalling = pSrcWord->longestLeftFalling;
    pDstWord->longestStroke = pSrcWord->longestStroke;

    aoTurnCounters(*pSrcWord, *pDstWord);
    aoTurnLists(pSrc, *pSrcWord, *pDstWord);
    return 0;
}

extern "C" {

int32_t StrokeRotate90(const AOStroke* pSrc, AOStroke* pDst, const AOWord* pSrcWord,
                       AOWord* pDstWord, int32_t lCount, int32_t lUnused, int32_t lWidth)
{
    if (pSrc == nullptr || pDst == nullptr || pSrcWord == nullptr || pDstWord == nullptr)
        return 0;
    return aoStrokeRotate90(pSrc, pDst, pSrcWord, pDstWord, lCount, lUnused, lWidth);
}

}  // extern "C"
