// ContourTrace - see the header for the index and the method.
//
// One tracing loop serves all three tracers: a grid answers whether a
// neighbour is an object pixel and marks visited pixels, a sink stores the
// points and may stop the trace (a capped buffer, a full store).
#include "frame/ContourTrace.h"

#include "frame/ContourStore.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Trace's return when the sink refused a point; no count can be negative.
constexpr int64_t kStopped = -1;

int NextDirection(int d)
{
    // Next direction clockwise, wrapping 7 to 0.
    return (d + 1) % kContourDirections;
}

// The image with a background border: no bounds tests.
struct OpenGrid {
    const uint8_t* image;
    uint8_t* visited;
    int64_t stride;
    // Byte offsets of the eight neighbours for this stride, so a neighbour test is one indexed
    // read; this holds only while every tested neighbour lies in the image.
    int32_t offsets[kContourDirections];

    int64_t Position(int32_t x, int32_t y) const { return y * stride + x; }
    bool Object(int32_t, int32_t, int64_t pos, int d) const { return image[pos + offsets[d]] != 0; }
    // The visited map shares the image's stride, so one position serves both.
    void Mark(int64_t pos) const { visited[pos] = 1; }
};

// Any image: a neighbour outside it is background; nothing is marked.
struct ClippedGrid {
    const uint8_t* image;
    int32_t width, height;

    int64_t Position(int32_t x, int32_t y) const { return int64_t{y} * width + x; }
    // Tests the neighbour by coordinates, so it needs no offsets and no visited map; pos is
    // ignored.
    bool Object(int32_t x, int32_t y, int64_t, int d) const
    {
        const int32_t nx = x + kContourDx[d], ny = y + kContourDy[d];
        return nx >= 0 && nx < width && ny >= 0 && ny < height &&
               image[int64_t{ny} * width + nx] != 0;
    }
    void Mark(int64_t) const {}
};

// Stores without a bound: the caller's array must hold every point plus the closing copy of the
// start.
struct ArraySink {
    CONTOURPOINT* points;
    int64_t n = 0;
    bool Put(int32_t x, int32_t y)
    {
        points[n++] = CONTOURPOINT{x, y};
        return true;
    }
};

struct CappedSink {
    CONTOURPOINT* points;
    int64_t max;
    int64_t n = 0;
    // Refuses once n reaches max, after storing that point: with max 3 the third point is kept and
    // the trace stops, so at most max points are written.
    bool Put(int32_t x, int32_t y)
    {
        points[n++] = CONTOURPOINT{x, y};
        return n < max;
    }
};

// std::less_equal gives a total order on pointers, so a pointer into another array compares
// without undefined behaviour; the end pointer counts as inside.
bool InArray(const CONTOURPOINT* p, const CONTOURPOINT* array, int64_t count)
{
    std::less_equal<const CONTOURPOINT*> le;
    return array != nullptr && le(array, p) && le(p, array + count);
}

// After the point array moved from old to moved, each record pointing into old is shifted by the
// same offset: a record at old + 100 ends at moved + 100. Other records are left alone.
void MoveRecordPoints(CONTOURINFO* list, int32_t count, const CONTOURPOINT* old, int64_t oldCount,
                      CONTOURPOINT* moved)
{
    for (int32_t i = 0; i < count; ++i)
        if (InArray(list[i].Points, old, oldCount))
            list[i].Points = moved + (list[i].Points - old);
}

// Writes behind the store's claimed points, growing the array on demand.
struct GroupSink {
    CONTOURGROUP* group;
    uint8_t grow;
    int status = 0;
    // Points written by this trace; they sit behind PointCount and stay unclaimed until
    // SCInsertContour adds them, so a rejected trace is overwritten by the next one.
    int64_t n = 0;

    bool Put(int32_t x, int32_t y)
    {
        const int64_t at = int64_t{group->PointCount} + n;
        if (at >= group->PointCapacity && !Grow())
            return false;
        group->Points[at] = CONTOURPOINT{x, y};
        ++n;
        return true;
    }

    // Grows by kContourPointGrowth points, keeping the whole old contents, claimed and unclaimed,
    // and rebasing both record lists, which point into it. status records why a point was refused:
    // -1 when growing is off, ERR_LOWMEMORY when allocation fails.
    bool Grow()
    {
        if (grow == 0) {
            MDBG(LF_LV_MODULE, "", nullptr, "[%s:%d] Warning! #3921 Buffer is full.\n",
                 kContourUnit, __LINE__);
            status = -1;
            return false;
        }
        const int64_t capacity = group->PointCapacity;
        const int64_t grown = capacity + kContourPointGrowth;
        // Capacity is int32_t, so a size past INT32_MAX is refused like a failed allocation.
        CONTOURPOINT* bigger = grown <= INT32_MAX ? ContourArray<CONTOURPOINT>(grown) : nullptr;
        if (bigger == nullptr) {
            LogContourAllocationFailure(__LINE__);
            status = ERR_LOWMEMORY;
            return false;
        }
        CONTOURPOINT* old = group->Points;
        if (capacity > 0)
            std::memcpy(bigger, old, static_cast<size_t>(capacity) * sizeof *old);
        MoveRecordPoints(group->Outer, group->OuterCount, old, capacity, bigger);
        MoveRecordPoints(group->Inner, group->InnerCount, old, capacity, bigger);
        FreeMemory(old);
        group->Points = bigger;
        group->PointCapacity = static_cast<int32_t>(grown);
        return true;
    }
};

// First object neighbour of (x, y) searching clockwise from `from`, or -1.
template <typename Grid>
int FirstObject(const Grid& grid, int32_t x, int32_t y, int64_t pos, int from)
{
    for (int k = 0, d = from; k < kContourDirections; ++k, d = NextDirection(d))
        if (grid.Object(x, y, pos, d))
            return d;
    return -1;
}

// The number of contour points, or kStopped when the sink refused one.
template <typename Grid, typename Sink>
int64_t Trace(int32_t x, int32_t y, int startDirection, const Grid& grid, Sink& sink)
{
    // The start pixel is marked and stored first, so even a lone pixel gives one point.
    int64_t pos = grid.Position(x, y);
    grid.Mark(pos);
    if (!sink.Put(x, y))
        return kStopped;
    const int first = FirstObject(grid, x, y, pos, startDirection);
    // No object neighbour: an isolated pixel whose contour is itself.
    if (first < 0)
        return 1;
    const int64_t start = pos;
    int64_t n = 1;
    // Two pixels side by side, start on the left with direction up: the first object is right (3);
    // on the right pixel the search from 2 finds left (7); back on the start the search from 6
    // finds right (3), equal to first, so 2 is returned with three points written.
    for (int d = first;;) {
        x += kContourDx[d];
        y += kContourDy[d];
        pos = grid.Position(x, y);
        grid.Mark(pos);
        if (!sink.Put(x, y))
            return kStopped;
        ++n;
        d = FirstObject(grid, x, y, pos, kContourRestart[d]);
        // Standing on the start only closes the trace when the next step repeats the first;
        // otherwise a start pixel joining two loops is passed through.
        if (pos == start && d == first)
            return n - 1;  // the closing copy of the start stays behind
    }
}

OpenGrid MakeOpenGrid(const uint8_t* image, int32_t stride, uint8_t* visited,
                      const int32_t* offsets)
{
    // The offsets are copied into the grid, so the caller's array need not outlive it.
    OpenGrid grid{image, visited, stride, {}};
    std::memcpy(grid.offsets, offsets, sizeof grid.offsets);
    return grid;
}

// ---- Sketching ------------------------------------------------------------

// One (minimum, maximum) filter pair and whether it takes part.
struct Pair {
    // Holds is inclusive at both ends; on says whether the filter is applied at all.
    int32_t min, max;
    bool on;
    bool Holds(int64_t v) const { return min <= v && v <= max; }
};

// A length filter applies unless max < min or max < 1: (5, 10) applies, (0, 0) does not.
Pair LengthPair(int32_t min, int32_t max)
{
    return {min, max, !(max < min || max < 1)};
}
// A place filter applies unless max is negative, min is at or past extent, or min >= max, so (10,
// 10) is off.
Pair PlacePair(int32_t min, int32_t max, int32_t extent)
{
    return {min, max, !(max < 0 || min >= extent || min >= max)};
}

struct Filters {
    Pair count, outerWidth, outerHeight, innerWidth, innerHeight, rows, columns, excludedRows,
        excludedColumns;

    // Row and column windows need the whole box inside them; the width and height pairs of the
    // contour's own kind then decide the rest, and with the width pair off the box is kept.
    bool Keeps(bool outer, int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) const
    {
        if (columns.on && !(minX >= columns.min && maxX <= columns.max))
            return false;
        if (rows.on && !(minY >= rows.min && maxY <= rows.max))
            return false;
        if ((excludedRows.on || excludedColumns.on) && minX >= excludedColumns.min &&
            maxX <= excludedColumns.max && minY >= excludedRows.min && maxY <= excludedRows.max)
            return false;
        const Pair& width = outer ? outerWidth : innerWidth;
        const Pair& height = outer ? outerHeight : innerHeight;
        if (!width.on)
            return true;
        if (!height.on)
            return width.Holds(int64_t{maxX} - minX + 1);
        return height.Holds(int64_t{maxY} - minY + 1);
    }
};

// Saves the image border into the visited map and clears it; the
// destructor puts it back and releases the map, on every return.
class ClearedBorder {
public:
    // Border pixels are saved into the map at their own positions: the scan never starts on the
    // border and a cleared border has no object pixel to step onto, so no trace marks those cells
    // before the destructor restores them.
    ClearedBorder(uint8_t* image, uint8_t* map, int32_t width, int32_t height)
        : image_(image), map_(map), width_(width), height_(height)
    {
        ForEachBorder([](uint8_t& pixel, uint8_t& saved) {
            saved = pixel;
            pixel = 0;
        });
    }
    // Runs on every return from Sketch, so the caller's image gets its border back and the map is
    // freed even after a stop.
    ~ClearedBorder()
    {
        ForEachBorder([](uint8_t& pixel, uint8_t& saved) { pixel = saved; });
        FreeMemory(map_);
    }
    ClearedBorder(const ClearedBorder&) = delete;
    ClearedBorder& operator=(const ClearedBorder&) = delete;

private:
    // Visits the top and bottom rows, then the end columns of the rows between, so with a height
    // of at least 2 no corner is visited twice.
    template <typename F>
    void ForEachBorder(F f)
    {
        const int64_t w = width_;
        const int64_t last = (int64_t{height_} - 1) * w;
        for (int64_t x = 0; x < w; ++x) {
            f(image_[x], map_[x]);
            f(image_[last + x], map_[last + x]);
        }
        for (int64_t y = 1; y + 1 < height_; ++y) {
            f(image_[y * w], map_[y * w]);
            f(image_[y * w + w - 1], map_[y * w + w - 1]);
        }
    }

    uint8_t* image_;
    uint8_t* map_;
    int32_t width_, height_;
};

// The log line numbers of a stop, by tracer and trace mode.
struct StopCodes {
    // Numbers quoted in the stop log line, picked by whether a filter is used and whether the
    // point array already holds one point per pixel.
    int traceOuter, traceInner, insertOuter, insertInner;
};
constexpr StopCodes kGuardedStops{3658, 4119, 2758, 6592};
constexpr StopCodes kFastStops{3658, 4119, 4866, 7281};
constexpr StopCodes kFilteredStops{3659, 3795, 0, 0};

void LogStop(int code, int32_t x, int32_t y)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! #%d Stop at (%d, %d)\n", kContourUnit,
         __LINE__, code, x, y);
}

int Sketch(uint8_t* image, int32_t width, int32_t height, uint8_t grow, CONTOURGROUP* group,
           const Filters* filters)
{
    // An empty image has no contours and leaves the group unchanged.
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t area = int64_t{width} * height;
    // One zero-filled map byte per pixel; the area is formed in 64 bits so width times height
    // cannot wrap before the size check.
    uint8_t* map = ContourArray<uint8_t>(area, LF_ALLOC_ZEROFILL);
    if (map == nullptr) {
        LogContourAllocationFailure(__LINE__);
        return ERR_LOWMEMORY;
    }
    ClearedBorder border(image, map, width, height);

    // Both tracers test the capacity before every point: the fast one
    // differs only in the stop lines it logs.
    const StopCodes& stops = filters != nullptr             ? kFilteredStops
                             : group->PointCapacity >= area ? kFastStops
                                                            : kGuardedStops;
    int32_t offsets[kContourDirections];
    ContourOffsets(width, offsets);
    const OpenGrid grid = MakeOpenGrid(image, width, map, offsets);

    // Traces from (x, y) and stores the contour; 0 or the code to stop with.
    auto traceAndStore = [&](int32_t x, int32_t y, bool outerMode) -> int {
        GroupSink sink{group, grow};
        // Each start direction faces the side where the scan found background: up in outer mode,
        // down in inner mode.
        const int64_t n = Trace(x, y, outerMode ? kContourUp : kContourDown, grid, sink);
        if (n == kStopped) {
            LogStop(outerMode ? stops.traceOuter : stops.traceInner, x, y);
            // -1 or ERR_LOWMEMORY; a nonzero result ends the scan.
            return sink.status;
        }
        // The trace's points sit right behind the claimed ones.
        CONTOURPOINT* points = group->Points + group->PointCount;
        const int32_t count = static_cast<int32_t>(n);
        // A contour outside the count filter is dropped by leaving its points unclaimed; the next
        // trace writes over them.
        if (filters != nullptr && filters->count.on && !filters->count.Holds(count))
            return 0;
        int32_t minX, maxX, minY, maxY;
        SCCalculateBoundingBox(points, count, &minX, &maxX, &minY, &maxY);
        // An outer-mode trace that climbs above its start followed a hole.
        const bool outer = outerMode && minY == y;
        // The filtered path ignores the insert result and goes on scanning.
        if (filters != nullptr) {
            if (filters->Keeps(outer, minX, maxX, minY, maxY))
                SCInsertContour(points, count, minX, maxX, minY, maxY,
                                outer ? SC_KIND_OUTER : SC_KIND_INNER, grow, group);
            return 0;
        }
        const int status = SCInsertContour(points, count, minX, maxX, minY, maxY,
                                           outer ? SC_KIND_OUTER : SC_KIND_INNER, grow, group);
        if (status != 0)
            LogStop(outerMode ? stops.insertOuter : stops.insertInner, x, y);
        return status;
    };

    // Row-major scan of the interior only. Background above an unmarked pixel starts an outer-mode
    // trace, background below an inner-mode one; the map is read again before the second, so a
    // pixel the first trace marked is not traced twice.
    for (int32_t y = 1; y + 1 < height; ++y) {
        for (int32_t x = 1; x + 1 < width; ++x) {
            const int64_t pos = int64_t{y} * width + x;
            if (image[pos] == 0)
                continue;
            if (image[pos - width] == 0 && map[pos] == 0) {
                if (const int status = traceAndStore(x, y, true); status != 0)
                    return status;
            }
            if (image[pos + width] == 0 && map[pos] == 0) {
                if (const int status = traceAndStore(x, y, false); status != 0)
                    return status;
            }
        }
    }
    return 0;
}

}  // namespace

// offsets[d] = dy * stride + dx: for stride 100, up-left is -101, right is 1 and down is 100.
void ContourOffsets(int32_t stride, int32_t offsets[kContourDirections])
{
    for (int d = 0; d < kContourDirections; ++d)
        offsets[d] = kContourDy[d] * stride + kContourDx[d];
}

extern "C" {

int SCGetContour_Internal(int32_t x, int32_t y, const uint8_t* pImage, int32_t lStride,
                          uint8_t* pVisited, const int32_t* alOffsets, int32_t lStartDirection,
                          CONTOURPOINT* pPoints)
{
    // Masking with 7 keeps the direction in 0..7, so 9 starts at 1. The count leaves out the
    // closing copy of the start, which is still written.
    ArraySink sink{pPoints};
    return static_cast<int>(
        Trace(x, y, lStartDirection & 7, MakeOpenGrid(pImage, lStride, pVisited, alOffsets), sink));
}

int SCGetContour_Safe(int32_t x, int32_t y, const uint8_t* pImage, int32_t lStride,
                      uint8_t* pVisited, const int32_t* alOffsets, int32_t lStartDirection,
                      uint8_t bGrow, CONTOURGROUP* pGroup)
{
    // Points land behind pGroup->PointCount unclaimed; a negative result is the sink's status.
    GroupSink sink{pGroup, bGrow};
    const int64_t n =
        Trace(x, y, lStartDirection & 7, MakeOpenGrid(pImage, lStride, pVisited, alOffsets), sink);
    return n == kStopped ? sink.status : static_cast<int>(n);
}

int SCGetContour(int32_t x, int32_t y, const uint8_t* pImage, int32_t lWidth, int32_t lHeight,
                 int32_t lStartDirection, CONTOURPOINT* pPoints, int32_t lMaxPoints)
{
    // No room or no array gives 0 without tracing.
    if (lMaxPoints <= 0 || pPoints == nullptr)
        return 0;
    CappedSink sink{pPoints, lMaxPoints};
    // ClippedGrid marks nothing, so no visited map is needed and repeated calls see the same
    // image.
    const int64_t n = Trace(x, y, lStartDirection & 7, ClippedGrid{pImage, lWidth, lHeight}, sink);
    // A capped trace reports lMaxPoints, the number of points written.
    return n == kStopped ? lMaxPoints : static_cast<int>(n);
}

void SCCalculateBoundingBox(const CONTOURPOINT* pPoints, int32_t lCount, int32_t* plMinX,
                            int32_t* plMaxX, int32_t* plMinY, int32_t* plMaxY)
{
    // pPoints[0] is read before the loop, so lCount must be at least 1, as every trace result is.
    int32_t minX = pPoints[0].X, maxX = minX, minY = pPoints[0].Y, maxY = minY;
    for (int32_t i = 1; i < lCount; ++i) {
        minX = std::min(minX, pPoints[i].X);
        maxX = std::max(maxX, pPoints[i].X);
        minY = std::min(minY, pPoints[i].Y);
        maxY = std::max(maxY, pPoints[i].Y);
    }
    *plMinX = minX;
    *plMaxX = maxX;
    *plMinY = minY;
    *plMaxY = maxY;
}

int SCSketchContour(uint8_t* pImage, int32_t lWidth, int32_t lHeight, uint8_t bGrow,
                    CONTOURGROUP* pGroup)
{
    return Sketch(pImage, lWidth, lHeight, bGrow, pGroup, nullptr);
}

int SCSketchContourWithFilter(uint8_t* pImage, int32_t lWidth, int32_t lHeight, uint8_t bGrow,
                              CONTOURGROUP* pGroup, int32_t lCountMin, int32_t lCountMax,
                              int32_t lOuterWidthMin, int32_t lOuterWidthMax,
                              int32_t lOuterHeightMin, int32_t lOuterHeightMax,
                              int32_t lInnerWidthMin, int32_t lInnerWidthMax,
                              int32_t lInnerHeightMin, int32_t lInnerHeightMax, int32_t lRowMin,
                              int32_t lRowMax, int32_t lColumnMin, int32_t lColumnMax,
                              int32_t lExcludedRowMin, int32_t lExcludedRowMax,
                              int32_t lExcludedColumnMin, int32_t lExcludedColumnMax)
{
    // Row pairs are bounded by the height, column pairs by the width.
    const Filters filters{LengthPair(lCountMin, lCountMax),
                          LengthPair(lOuterWidthMin, lOuterWidthMax),
                          LengthPair(lOuterHeightMin, lOuterHeightMax),
                          LengthPair(lInnerWidthMin, lInnerWidthMax),
                          LengthPair(lInnerHeightMin, lInnerHeightMax),
                          PlacePair(lRowMin, lRowMax, lHeight),
                          PlacePair(lColumnMin, lColumnMax, lWidth),
                          PlacePair(lExcludedRowMin, lExcludedRowMax, lHeight),
                          PlacePair(lExcludedColumnMin, lExcludedColumnMax, lWidth)};
    return Sketch(pImage, lWidth, lHeight, bGrow, pGroup, &filters);
}

}  // extern "C"
