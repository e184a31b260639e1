// AOPreprocessTrace - following one boundary on the two-value canvas.
//
//   AOP_MakeContour       checks its arguments and runs
//   aoTraceContour        the 8-neighbour boundary follower
//   AOP_ContourAnalysis,
//   aoAnalyseContour      a contour's box, centre and size
//
// The follower searches the neighbours of the current pixel clockwise for
// the first foreground one and moves there. After a move in direction d
// the next search starts at a 4-neighbour direction given by the back
// direction (d + 4) mod 8, so the walk keeps the background on its left.
// The first move from the start pixel S fixes d0; the walk ends when it
// stands on S again and its next move would be d0 once more, so a pixel
// passed twice (a stroke one pixel wide) is listed once a pass and S
// opens and closes the list. Every visited pixel is marked. A neighbour
// outside the canvas counts as background.
#include "orientation/preprocess/AOPreprocess.h"

#include <algorithm>

namespace {

constexpr int32_t kStepX[AOP_DIRECTIONS] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int32_t kStepY[AOP_DIRECTIONS] = {-1, -1, -1, 0, 1, 1, 1, 0};
// Where the next search starts, indexed by the back direction of a move.
constexpr int32_t kRestart[AOP_DIRECTIONS] = {1, 3, 3, 5, 5, 7, 7, 1};
constexpr int32_t kNoDirection = -1;
constexpr uint8_t kVisited = 1;

bool InsideCanvas(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(AO_CANVAS_SIZE) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(AO_CANVAS_SIZE);
}

// The first direction from nFirst on, clockwise, whose neighbour of (x, y)
// is foreground; kNoDirection when none of the eight is.
int32_t FirstForeground(const uint8_t* pCanvas, int32_t x, int32_t y, int32_t nFirst)
{
    const int32_t at = y * AO_CANVAS_SIZE + x;
    for (int32_t k = 0; k < AOP_DIRECTIONS; ++k) {
        const int32_t d = (nFirst + k) % AOP_DIRECTIONS;
        if (InsideCanvas(x + kStepX[d], y + kStepY[d]) &&
            pCanvas[at + AOP_NEIGHBOUR_OFFSETS[d]] != 0)
            return d;
    }
    return kNoDirection;
}

// The two starts the contour search makes: a foreground pixel with
// background above (outer start) or with foreground above and background
// below (inner start). From any other the walk may never come back.
bool IsTraceStart(const uint8_t* pCanvas, int32_t x, int32_t y, int32_t nStartDir)
{
    auto foreground = [&](int32_t px, int32_t py) {
        return InsideCanvas(px, py) && pCanvas[py * AO_CANVAS_SIZE + px] != 0;
    };
    if (!foreground(x, y))
        return false;
    if (nStartDir == AOP_START_OUTER)
        return !foreground(x, y - 1);
    return nStartDir == AOP_START_INNER && foreground(x, y - 1) && !foreground(x, y + 1);
}

}  // namespace

int32_t aoTraceContour(int32_t x, int32_t y, const uint8_t* pCanvas, int32_t nStartDir,
                       uint8_t* pMark, AOPContourPoint* pPoints, int64_t nRoom)
{
    int32_t count = 0;
    auto visit = [&](int32_t px, int32_t py) {
        if (count < nRoom)
            pPoints[count] = {px, py};
        ++count;
        pMark[py * AO_CANVAS_SIZE + px] = kVisited;
    };

    visit(x, y);
    const int32_t firstMove = FirstForeground(pCanvas, x, y, (nStartDir + 1) % AOP_DIRECTIONS);
    if (firstMove == kNoDirection)
        return count;

    int32_t cx = x;
    int32_t cy = y;
    int32_t searchFrom = kRestart[nStartDir];
    for (;;) {
        // The pixel it came from is foreground, so a direction is found.
        const int32_t d = FirstForeground(pCanvas, cx, cy, searchFrom);
        if (d == kNoDirection || (cx == x && cy == y && count > 1 && d == firstMove))
            return count;
        cx += kStepX[d];
        cy += kStepY[d];
        visit(cx, cy);
        searchFrom = kRestart[(d + AOP_DIRECTIONS / 2) % AOP_DIRECTIONS];
    }
}

void aoAnalyseContour(const AOPContourPoint* pPoints, int32_t n, AOPContour* pContour)
{
    int32_t minX = pPoints[0].x, maxX = pPoints[0].x;
    int32_t minY = pPoints[0].y, maxY = pPoints[0].y;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, pPoints[i].x);
        maxX = std::max(maxX, pPoints[i].x);
        minY = std::min(minY, pPoints[i].y);
        maxY = std::max(maxY, pPoints[i].y);
    }
    pContour->minX = minX;
    pContour->maxX = maxX;
    pContour->minY = minY;
    pContour->maxY = maxY;
    // Sums and sizes in 64 bits: a caller's points may span all of int32.
    pContour->centreX = static_cast<int32_t>((int64_t{minX} + maxX) / 2);
    pContour->centreY = static_cast<int32_t>((int64_t{minY} + maxY) / 2);
    pContour->width = static_cast<int32_t>(int64_t{maxX} - minX + 1);
    pContour->height = static_cast<int32_t>(int64_t{maxY} - minY + 1);
}

extern "C" {

int32_t AOP_MakeContour(int32_t x, int32_t y, const uint8_t* pCanvas, int32_t nStartDir,
                        const int32_t* pNeighbourOffsets, uint8_t* pMark,
                        AOPContourPointStore* pStore)
{
    if (pCanvas == nullptr || pMark == nullptr || pStore == nullptr || pStore->points == nullptr ||
        pStore->count < 0 || pNeighbourOffsets == nullptr ||
        !std::equal(AOP_NEIGHBOUR_OFFSETS, AOP_NEIGHBOUR_OFFSETS + AOP_DIRECTIONS,
                    pNeighbourOffsets) ||
        !InsideCanvas(x, y) || !IsTraceStart(pCanvas, x, y, nStartDir))
        return 0;
    const int64_t room = std::max<int64_t>(int64_t{pStore->capacity} - pStore->count, 0);
    AOPContourPoint* at = room > 0 ? pStore->points + pStore->count : pStore->points;
    return aoTraceContour(x, y, pCanvas, nStartDir, pMark, at, room);
}

int32_t AOP_ContourAnalysis(const AOPContourPoint* pPoints, int32_t n, int32_t* pMaxX,
                            int32_t* pMinX, int32_t* pMaxY, int32_t* pMinY, int32_t* pCentreX,
                            int32_t* pCentreY, int32_t* pWidth, int32_t* pHeight)
{
    if (pPoints == nullptr || n < 1 || pMaxX == nullptr || pMinX == nullptr || pMaxY == nullptr ||
        pMinY == nullptr || pCentreX == nullptr || pCentreY == nullptr || pWidth == nullptr ||
        pHeight == nullptr)
        return -1;
    AOPContour box = {};
    aoAnalyseContour(pPoints, n, &box);
    *pMaxX = box.maxX;
    *pMinX = box.minX;
    *pMaxY = box.maxY;
    *pMinY = box.minY;
    *pCentreX = box.centreX;
    *pCentreY = box.centreY;
    *pWidth = box.width;
    *pHeight = box.height;
    return 0;
}

}  // extern "C"
