// CanvasKit - two-value canvases drawn by the tests and the buffers of one
// contour search, as the page driver keeps them.
//
//   Canvas        600 x 600 bytes, filled and cleared by inclusive boxes
//   ContourRun    mark buffer, point store and both tables of one search,
//                 each sized exactly to its capacity (a small store unless
//                 a test asks for the driver's)
//   Shoelace      twice the signed area of a closed point list (positive
//                 for a clockwise walk on the page, y downwards)
#pragma once

#include "orientation/preprocess/AOPreprocess.h"

#include <cstdint>
#include <vector>

namespace aotest {

inline constexpr uint8_t kInk = 255;

struct Canvas {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(AOP_CANVAS_BYTES, 0);

    uint8_t& at(int32_t x, int32_t y) { return bytes[size_t(y) * AO_CANVAS_SIZE + x]; }
    uint8_t at(int32_t x, int32_t y) const { return bytes[size_t(y) * AO_CANVAS_SIZE + x]; }
    // Every sample of the box x0..x1 x y0..y1 set to value.
    Canvas& Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value = kInk)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                at(x, y) = value;
        return *this;
    }
    Canvas& Clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        return Fill(x0, y0, x1, y1, 0);
    }
    // Rows 0 and 599 and columns 0 and 599 to background, as the driver does.
    Canvas& ClearFrame()
    {
        const int32_t last = AO_CANVAS_SIZE - 1;
        Clear(0, 0, last, 0).Clear(0, last, last, last);
        return Clear(0, 0, 0, last).Clear(last, 0, last, last);
    }
    const uint8_t* data() const { return bytes.data(); }
};

// Room for the longest trace a table can take; the driver's store is
// AO_POINT_STORE_CAPACITY.
inline constexpr int32_t kSmallStore = 4 * AOP_MAX_CONTOUR_POINTS;

class ContourRun {
public:
    explicit ContourRun(int32_t storeCapacity = kSmallStore,
                        int32_t outerCapacity = AO_CONTOUR_TABLE_CAPACITY,
                        int32_t innerCapacity = AO_CONTOUR_TABLE_CAPACITY)
        : points_(size_t(storeCapacity)), outer_(size_t(outerCapacity)),
          inner_(size_t(innerCapacity))
    {
        store = {points_.data(), 0, storeCapacity};
        outerTable = {outer_.data(), 0, outerCapacity};
        innerTable = {inner_.data(), 0, innerCapacity};
    }
    ContourRun(const ContourRun&) = delete;
    ContourRun& operator=(const ContourRun&) = delete;

    int32_t Find(const Canvas& canvas)
    {
        return AOP_FindContour(canvas.data(), 300, AOP_NEIGHBOUR_OFFSETS, mark.data(), &store,
                               &outerTable, &innerTable);
    }
    uint8_t Marked(int32_t x, int32_t y) const { return mark[size_t(y) * AO_CANVAS_SIZE + x]; }
    std::vector<AOPContourPoint> Points(const AOPContour& c) const
    {
        return std::vector<AOPContourPoint>(c.points, c.points + c.pointCount);
    }

    std::vector<uint8_t> mark = std::vector<uint8_t>(AOP_CANVAS_BYTES, 0);
    AOPContourPointStore store;
    AOPContourTable outerTable;
    AOPContourTable innerTable;

private:
    std::vector<AOPContourPoint> points_;
    std::vector<AOPContour> outer_;
    std::vector<AOPContour> inner_;
};

inline int64_t Shoelace(const AOPContour& c)
{
    int64_t sum = 0;
    for (int32_t i = 0; i + 1 < c.pointCount; ++i)
        sum +=
            int64_t{c.points[i].x} * c.points[i + 1].y - int64_t{c.points[i + 1].x} * c.points[i].y;
    return sum;
}

}  // namespace aotest
