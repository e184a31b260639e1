// AOCPR_Profiles - a chain's coarse shape: four profiles on a grid of
// eleven lines each way, and the class of each profile.
//
//   aocprReadProfiles   T, T', R, R' and their classes, in one pass
//   aocprShapeClass     valley, peak, flat, shallow or other
//
// Method: vertical line j lies at x = j Ex / 10, horizontal line j at y =
// j Ey / 10 (integer division), so with extents of 99 the lines are 0, 9,
// 19, ..., 89, 99. On each vertical line the pass keeps the smallest and
// the largest y of the samples on it, on each horizontal line the smallest
// and the largest x. T is the smallest y (the distance down from the top
// edge); T', the top profile of the contour turned by 180 degrees, reads
// the lines from right to left as the distance up from the bottom edge;
// R is the distance in from the right edge; R', the right profile of the
// turned contour, reads the lines from bottom to top as the distance in
// from the left edge.
#include "orientation/recognition/AOCPR_Recognition.h"

#include <algorithm>

namespace {

constexpr int32_t kLastLine = AOCPR_GRID_LINES - 1;
constexpr int32_t kValleyDepth = 51;     // this far from the edge at the centre: a valley
constexpr int32_t kValleyRimDepth = 31;  // from here on a valley when both ends lie nearer
constexpr int32_t kNearEdge = 9;         // within this of the edge: peak tip, flat
constexpr int32_t kShallowDepth = 29;    // within this of the edge all along: shallow

int32_t GridLine(int32_t j, int32_t extent)
{
    return j * extent / (AOCPR_GRID_LINES - 1);
}

// Is every entry first..last at most bound?
bool AllWithin(const AOCPRProfile& p, int32_t first, int32_t last, int32_t bound)
{
    return std::all_of(p + first, p + last + 1, [bound](int32_t v) { return v <= bound; });
}

}  // namespace

int32_t aocprShapeClass(const AOCPRProfile& p)
{
    const int32_t centre = p[AOCPR_CENTRE_LINE];
    const bool endsNearer = p[0] < centre && p[1] < centre && p[9] < centre && p[10] < centre;
    const bool endsFurther = centre < p[0] && centre < p[1] && centre < p[9] && centre < p[10];
    if (centre >= kValleyDepth || (centre >= kValleyRimDepth && endsNearer))
        return AOCPR_CLASS_VALLEY;
    if (centre <= kNearEdge && endsFurther)
        return AOCPR_CLASS_PEAK;
    if (AllWithin(p, 2, 8, kNearEdge))
        return AOCPR_CLASS_FLAT;
    if (AllWithin(p, 1, 9, kShallowDepth))
        return AOCPR_CLASS_SHALLOW;
    return AOCPR_CLASS_OTHER;
}

void aocprReadProfiles(const AOCPRChain& chain, AOCPRProfiles* pProfiles)
{
    AOCPRProfiles& out = *pProfiles;
    int32_t gridX[AOCPR_GRID_LINES];
    int32_t gridY[AOCPR_GRID_LINES];
    int32_t lowestOnVertical[AOCPR_GRID_LINES];  // the largest y on vertical line j
    int32_t rightmostOnLevel[AOCPR_GRID_LINES];  // the largest x on horizontal line j
    for (int32_t j = 0; j < AOCPR_GRID_LINES; ++j) {
        gridX[j] = GridLine(j, chain.extentX);
        gridY[j] = GridLine(j, chain.extentY);
        out.top[j] = chain.extentY;
        out.rightTurned[j] = chain.extentX;
        lowestOnVertical[j] = 0;
        rightmostOnLevel[j] = 0;
    }

    for (int32_t i = 0; i < chain.count; ++i) {
        const int32_t x = chain.x[i], y = chain.y[i];
        for (int32_t j = 0; j < AOCPR_GRID_LINES; ++j) {
            if (x == gridX[j]) {
                out.top[j] = std::min(out.top[j], y);
                lowestOnVertical[j] = std::max(lowestOnVertical[j], y);
            }
            if (y == gridY[j]) {
                out.rightTurned[kLastLine - j] = std::min(out.rightTurned[kLastLine - j], x);
                rightmostOnLevel[j] = std::max(rightmostOnLevel[j], x);
            }
        }
    }

    for (int32_t j = 0; j < AOCPR_GRID_LINES; ++j) {
        out.topTurned[kLastLine - j] = chain.extentY - lowestOnVertical[j];
        out.right[j] = chain.extentX - rightmostOnLevel[j];
    }
    out.topClass = aocprShapeClass(out.top);
    out.topTurnedClass = aocprShapeClass(out.topTurned);
    out.rightClass = aocprShapeClass(out.right);
    out.rightTurnedClass = aocprShapeClass(out.rightTurned);
}
