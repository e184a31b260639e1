// Hand-made strokes and words for the stroke analyser's tests: a stroke
// buffer as the stroke path allocates it (zero-filled, 1000 records), a
// record filled as a tracer leaves it (points, class, id, runLength), the
// side sums of a slanted trace and the completion with the record's own
// box.
//
// The side sums follow the rules of the slanted traces, computed here on
// their own: at the first point leftArea = y and rightArea = width - 1 - y;
// a point one row down adds y and width - 1 - y; a point one column along
// the same row (left for a left-falling, right for a right-falling trace)
// takes one off the side it moves away from and writes that value back
// over the earlier points of the row, keeping the other side.
#pragma once

#include "orientation/strokes/AOstroke.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace aotest {

struct Pt {
    int32_t x, y;  // row, column
};

inline bool operator==(const Pt& a, const Pt& b)
{
    return a.x == b.x && a.y == b.y;
}

inline void PrintTo(const Pt& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

// count points from the first, each dx rows and dy columns on.
inline std::vector<Pt> Steps(Pt first, int32_t dx, int32_t dy, int32_t count)
{
    std::vector<Pt> points;
    for (int32_t i = 0; i < count; ++i)
        points.push_back(Pt{first.x + i * dx, first.y + i * dy});
    return points;
}

class StrokeBuffer {
public:
    explicit StrokeBuffer(int32_t records = AO_STROKE_BUFFER_STROKES) : strokes_(size_t(records)) {}
    AOStroke& operator[](int32_t id) { return strokes_.at(size_t(id)); }
    AOStroke* data() { return strokes_.data(); }

private:
    std::vector<AOStroke> strokes_;  // value-initialised: all zero
};

// A zero-filled word.
inline AOWord EmptyWord()
{
    return AOWord{};
}

// A lone record holding the points and their count, all else zero.
inline AOStroke StrokeOf(const std::vector<Pt>& points)
{
    AOStroke s{};
    for (size_t i = 0; i < points.size(); ++i) {
        s.list_x[i] = uint8_t(points[i].x);
        s.list_y[i] = uint8_t(points[i].y);
    }
    s.pointCount = int32_t(points.size());
    return s;
}

// Writes the record at index id as a tracer leaves it before completion.
inline AOStroke& PlaceStroke(StrokeBuffer& buffer, int32_t id, uint8_t ori,
                             const std::vector<Pt>& points, int32_t runLength)
{
    AOStroke& s = buffer[id];
    s.id = id;
    s.ori = ori;
    s.runLength = runLength;
    for (size_t i = 0; i < points.size(); ++i) {
        s.list_x[i] = uint8_t(points[i].x);
        s.list_y[i] = uint8_t(points[i].y);
    }
    return s;
}

// Side sums of the stroke's first count points in an image of width
// columns; every step must be one a slanted trace of its class can take.
inline void FillSideSums(AOStroke& s, int32_t count, int32_t width)
{
    const bool left = s.ori == AO_ORI_LEFT_FALLING;
    s.leftArea[0] = s.list_y[0];
    s.rightArea[0] = width - 1 - s.list_y[0];
    for (int32_t i = 1; i < count; ++i) {
        const int32_t x = s.list_x[i], y = s.list_y[i];
        const int32_t px = s.list_x[i - 1], py = s.list_y[i - 1];
        if (x == px + 1) {
            s.leftArea[i] = s.leftArea[i - 1] + y;
            s.rightArea[i] = s.rightArea[i - 1] + (width - 1 - y);
        } else if (x == px && y == py + (left ? -1 : 1)) {
            int32_t* shrinking = left ? s.leftArea : s.rightArea;
            int32_t* kept = left ? s.rightArea : s.leftArea;
            shrinking[i] = shrinking[i - 1] - 1;
            kept[i] = kept[i - 1];
            for (int32_t j = i - 1; j >= 0 && s.list_x[j] == x; --j)
                shrinking[j] = shrinking[i];
        } else {
            ADD_FAILURE() << "point " << i << " is no step of a slanted trace";
        }
    }
}

// The box of the stroke's first count points.
struct Box {
    int32_t maxX, maxY, minX, minY;
};

inline Box BoxOf(const AOStroke& s, int32_t count)
{
    Box box{0, 0, 255, 255};
    for (int32_t i = 0; i < count; ++i) {
        box.maxX = s.list_x[i] > box.maxX ? s.list_x[i] : box.maxX;
        box.maxY = s.list_y[i] > box.maxY ? s.list_y[i] : box.maxY;
        box.minX = s.list_x[i] < box.minX ? s.list_x[i] : box.minX;
        box.minY = s.list_y[i] < box.minY ? s.list_y[i] : box.minY;
    }
    return box;
}

// AssignStrokeEx on the record at index id with its box and count points.
inline void Complete(StrokeBuffer& buffer, int32_t id, int32_t count, AOWord& word, int32_t width,
                     int32_t n)
{
    const Box box = BoxOf(buffer[id], count);
    AssignStrokeEx(&buffer[id], box.maxX, box.maxY, box.minX, box.minY, count, 0, &word, width, n);
}

// Worked slanted traces of ten points in an image 10 wide, as a
// left-falling trace steps (down-left, left, down).
// Down column 7, then left along row 5: below its chord.
inline std::vector<Pt> SagTrace()
{
    return {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 6}, {5, 5}, {5, 4}, {5, 3}, {5, 2}};
}
// Left along row 0, then down column 2: above its chord.
inline std::vector<Pt> ArchTrace()
{
    return {{0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}};
}
// Down, a diagonal, along row 5, a last diagonal step.
inline std::vector<Pt> BentTrace()
{
    return {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 6}, {5, 5}, {5, 4}, {5, 3}, {5, 2}, {6, 1}};
}
// The sag mirrored (y -> 9 - y), as a right-falling trace steps.
inline std::vector<Pt> MirroredSagTrace()
{
    return {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}};
}

// Points (row, column0), (row, column0 + 1), ... : a horizontal run.
inline std::vector<Pt> RowRun(int32_t row, int32_t column0, int32_t count)
{
    std::vector<Pt> points;
    for (int32_t i = 0; i < count; ++i)
        points.push_back(Pt{row, column0 + i});
    return points;
}

}  // namespace aotest
