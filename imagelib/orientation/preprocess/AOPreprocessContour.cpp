// AOPreprocessContour - the contour search of a block's canvas.
//
//   AOP_FindContour, AOP_FindContourInArea   check their arguments and run
//   aoFindContours                           the scan and the filing
//   aoCanvasArea                             page areas taken onto the canvas
//
// The scan visits the canvas inside its frame row by row. An unmarked
// foreground pixel with background above starts an outer trace; one with
// foreground above and background below starts an inner trace, while the
// inner table has room. A trace keeps the store's room as its bound: one
// that does not fit, or whose length lies outside 6..999, is dropped and
// only its marks remain. An outer trace whose start row is not its top row
// went round a hole from below and is filed as inner contour. The points
// of a dropped trace lie behind the store's count and are overwritten by
// the next trace.
#include "orientation/preprocess/AOPreprocess.h"

#include <algorithm>

namespace {

constexpr int32_t kFirstInside = 1;
constexpr int32_t kLastInside = AO_CANVAS_SIZE - 2;

bool TableHasRoom(const AOPContourTable& table)
{
    return table.count < table.capacity;
}

// The box lies inside the assigned area and off the avoided one.
bool KeepsArea(const AOPCanvasArea& area, const AOPContour& c)
{
    const bool inside = area.assignedStrX <= c.minX && c.maxX <= area.assignedEndX &&
                        area.assignedStrY <= c.minY && c.maxY <= area.assignedEndY;
    const bool clear = c.minX > area.avoidEndX || c.maxX < area.avoidStrX ||
                       c.minY > area.avoidEndY || c.maxY < area.avoidStrY;
    return inside && clear;
}

struct ContourSearch {
    const uint8_t* canvas;
    uint8_t* mark;
    AOPContourPointStore* store;
    AOPContourTable* outer;
    AOPContourTable* inner;
    const AOPCanvasArea* area;

    void TraceAndFile(int32_t x, int32_t y, int32_t nStartDir) const
    {
        const int64_t room = std::max<int64_t>(int64_t{store->capacity} - store->count, 0);
        AOPContourPoint* points = room > 0 ? store->points + store->count : store->points;
        const int32_t n = aoTraceContour(x, y, canvas, nStartDir, mark, points, room);
        if (n < AOP_MIN_CONTOUR_POINTS || n > AOP_MAX_CONTOUR_POINTS || n > room)
            return;
        AOPContour contour = {};
        aoAnalyseContour(points, n, &contour);
        AOPContourTable& table =
            nStartDir == AOP_START_OUTER && y == contour.minY ? *outer : *inner;
        if (!TableHasRoom(table) || (area != nullptr && !KeepsArea(*area, contour)))
            return;
        contour.points = points;
        contour.pointCount = n;
        table.contours[table.count++] = contour;
        store->count += n;
    }

    void Run() const
    {
        for (int32_t y = kFirstInside; y <= kLastInside; ++y) {
            for (int32_t x = kFirstInside; x <= kLastInside; ++x) {
                const int32_t at = y * AO_CANVAS_SIZE + x;
                if (canvas[at] == 0 || mark[at] != 0)
                    continue;
                if (canvas[at - AO_CANVAS_SIZE] == 0)
                    TraceAndFile(x, y, AOP_START_OUTER);
                else if (canvas[at + AO_CANVAS_SIZE] == 0 && TableHasRoom(*inner))
                    TraceAndFile(x, y, AOP_START_INNER);
            }
        }
    }
};

// A table without room needs no records.
bool ValidTable(const AOPContourTable* table)
{
    return table != nullptr && table->count >= 0 &&
           (table->contours != nullptr || table->capacity <= 0);
}

bool ValidSearch(const uint8_t* pCanvas, const int32_t* pNeighbourOffsets, const uint8_t* pMark,
                 const AOPContourPointStore* pStore, const AOPContourTable* pOuter,
                 const AOPContourTable* pInner)
{
    return pCanvas != nullptr && pMark != nullptr && pNeighbourOffsets != nullptr &&
           std::equal(AOP_NEIGHBOUR_OFFSETS, AOP_NEIGHBOUR_OFFSETS + AOP_DIRECTIONS,
                      pNeighbourOffsets) &&
           pStore != nullptr && pStore->points != nullptr && pStore->count >= 0 &&
           ValidTable(pOuter) && ValidTable(pInner);
}

// (page - origin) / step, truncated toward zero.
int64_t OntoCanvas(int32_t nPage, int32_t nOrigin, int32_t nStep)
{
    return (int64_t{nPage} - nOrigin) / nStep;
}

}  // namespace

void aoFindContours(const uint8_t* pCanvas, uint8_t* pMark, AOPContourPointStore* pStore,
                    AOPContourTable* pOuter, AOPContourTable* pInner, const AOPCanvasArea* pArea)
{
    const ContourSearch search = {pCanvas, pMark, pStore, pOuter, pInner, pArea};
    search.Run();
}

AOPCanvasArea aoCanvasArea(int32_t nBlockX0, int32_t nBlockY0, int32_t nStep, int32_t nAssignedStrX,
                           int32_t nAssignedStrY, int32_t nAssignedEndX, int32_t nAssignedEndY,
                           int32_t nAvoidStrX, int32_t nAvoidStrY, int32_t nAvoidEndX,
                           int32_t nAvoidEndY)
{
    return {OntoCanvas(nAssignedStrX, nBlockX0, nStep), OntoCanvas(nAssignedStrY, nBlockY0, nStep),
            OntoCanvas(nAssignedEndX, nBlockX0, nStep), OntoCanvas(nAssignedEndY, nBlockY0, nStep),
            OntoCanvas(nAvoidStrX, nBlockX0, nStep),    OntoCanvas(nAvoidStrY, nBlockY0, nStep),
            OntoCanvas(nAvoidEndX, nBlockX0, nStep),    OntoCanvas(nAvoidEndY, nBlockY0, nStep)};
}

extern "C" {

int32_t AOP_FindContour(const uint8_t* pCanvas, int32_t /*nResolution*/,
                        const int32_t* pNeighbourOffsets, uint8_t* pMark,
                        AOPContourPointStore* pStore, AOPContourTable* pOuter,
                        AOPContourTable* pInner)
{
    if (!ValidSearch(pCanvas, pNeighbourOffsets, pMark, pStore, pOuter, pInner))
        return -1;
    aoFindContours(pCanvas, pMark, pStore, pOuter, pInner, nullptr);
    return 0;
}

int32_t AOP_FindContourInArea(const uint8_t* pCanvas, int32_t /*nResolution*/,
                              const int32_t* pNeighbourOffsets, uint8_t* pMark, int32_t nBlockX0,
                              int32_t nBlockY0, int32_t nStep, int32_t nAssignedStrX,
                              int32_t nAssignedStrY, int32_t nAssignedEndX, int32_t nAssignedEndY,
                              int32_t nAvoidStrX, int32_t nAvoidStrY, int32_t nAvoidEndX,
                              int32_t nAvoidEndY, AOPContourPointStore* pStore,
                              AOPContourTable* pOuter, AOPContourTable* pInner)
{
    if (!ValidSearch(pCanvas, pNeighbourOffsets, pMark, pStore, pOuter, pInner) || nStep < 1)
        return -1;
    const AOPCanvasArea area =
        aoCanvasArea(nBlockX0, nBlockY0, nStep, nAssignedStrX, nAssignedStrY, nAssignedEndX,
                     nAssignedEndY, nAvoidStrX, nAvoidStrY, nAvoidEndX, nAvoidEndY);
    aoFindContours(pCanvas, pMark, pStore, pOuter, pInner, &area);
    return 0;
}

}  // extern "C"
