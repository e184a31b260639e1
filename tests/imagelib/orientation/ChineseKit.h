// ChineseKit - inputs of the Chinese stroke path made by the tests.
//
//   HandTable     a contour table of hand-made point lists, boxes from the
//                 points
//   Corners       the four corners of a box, closed on the first
//   GrayPattern   a gray image whose values cross 128 often
//   ChineseSet    AOChineseInit's outputs for one table, released at the
//                 end of the scope
//   Seam          a seam pointer replaced for one scope
#pragma once

#include "orientation/strokes/AOChineseProc.h"
#include "orientation/strokes/AOstrokeSteps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace aotest {

using Points = std::vector<AOPContourPoint>;

// Five points, the first repeated at the end so that the outline closes; the corners may come in
// any order, since HandTable takes the box from the minima and maxima.
inline Points Corners(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

// Each contour points into the data of one list in lists. lists is filled once and never resized
// after construction, so those pointers stay valid. Copying is deleted because a copy's table
// would still point into the original's vectors.
struct HandTable {
    std::vector<Points> lists;
    std::vector<AOPContour> contours;
    AOPContourTable table{};

    explicit HandTable(std::vector<Points> pointLists = {}) : lists(std::move(pointLists))
    {
        for (Points& p : lists) {
            AOPContour c{};
            c.points = p.data();
            c.pointCount = static_cast<int32_t>(p.size());
            // An empty list gets the box 0..0 by 0..0 and a pointCount of 0.
            c.minX = c.maxX = p.empty() ? 0 : p[0].x;
            c.minY = c.maxY = p.empty() ? 0 : p[0].y;
            for (const AOPContourPoint& q : p) {
                c.minX = std::min(c.minX, q.x);
                c.maxX = std::max(c.maxX, q.x);
                c.minY = std::min(c.minY, q.y);
                c.maxY = std::max(c.maxY, q.y);
            }
            contours.push_back(c);
        }
        // The table is set only after the last push_back, because a push_back can move the
        // contours buffer. Count and capacity both equal the number of lists.
        table = {contours.data(), static_cast<int32_t>(contours.size()),
                 static_cast<int32_t>(contours.size())};
    }
    HandTable(const HandTable&) = delete;
    HandTable& operator=(const HandTable&) = delete;
    AOPContourTable* get() { return &table; }
};

inline uint8_t PatternValue(int32_t x, int32_t y)
{
    // Along a row the value steps by 37 modulo 256: (0, 0) gives 0, (3, 0) gives 111 and (4, 0)
    // gives 148, so neighbouring pixels fall on both sides of 128.
    return static_cast<uint8_t>((x * 37 + y * 11) % 256);
}

inline std::vector<uint8_t> GrayPattern(int32_t w, int32_t h)
{
    std::vector<uint8_t> g(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            g[size_t(y) * w + x] = PatternValue(x, y);
    return g;
}

// code is AOChineseInit's result, and the destructor calls AOChineseTerminate only when it is 0.
// copied is true for the BW and RGB modes, and only then is gray handed back for release. In any
// other mode gray is the caller's source, so nullptr is passed in its place.
struct ChineseSet {
    uint8_t* gray = nullptr;
    uint8_t* canvas = nullptr;
    uint8_t* second = nullptr;
    uint8_t* work = nullptr;
    int32_t s = 0, s2 = 0;
    uint32_t *sine = nullptr, *cosine = nullptr, *rows = nullptr, **weights = nullptr;
    int32_t code = 0;
    bool copied = false;
    int32_t columnOffset = 0, rowOffset = 0, width = 0, height = 0;
    double angle = 0.0;

    ChineseSet(AOPContourTable* table, uint8_t* source, int32_t w, int32_t h, int32_t mode,
               int32_t colOff, int32_t rowOff, double a, int32_t bytesPerRow = 0)
        : copied(mode == AO_CHINESE_MODE_BW || mode == AO_CHINESE_MODE_RGB), columnOffset(colOff),
          rowOffset(rowOff), width(w), height(h), angle(a)
    {
        code = AOChineseInit(w, h, bytesPerRow, mode, 0, colOff, rowOff, 0, table, a, source, &gray,
                             &canvas, &second, &work, &s, &s2, &sine, &cosine, &rows, &weights);
    }
    ~ChineseSet()
    {
        if (code == 0)
            AOChineseTerminate(copied ? &gray : nullptr, &canvas, &sine, &weights);
    }
    ChineseSet(const ChineseSet&) = delete;
    ChineseSet& operator=(const ChineseSet&) = delete;

    // GetACharacter gets the stored buffers, offsets, width, height, side s and angle, and writes
    // charW and charH.
    int32_t Cut(AOPContourTable* table, int32_t index, int32_t& charW, int32_t& charH)
    {
        return GetACharacter(sine, cosine, rows, weights, gray, canvas, columnOffset, rowOffset, 0,
                             table, width, height, s, &charW, &charH, angle, index);
    }
    // The canvas rows are s bytes apart: cell (i, j) is byte i * s + j.
    uint8_t cell(int32_t i, int32_t j) const { return canvas[size_t(i) * s + j]; }
};

template <typename T>
class Seam {
public:
    // The slot's value is saved before the replacement is stored, and the destructor writes it
    // back, so the replacement lasts exactly one scope.
    Seam(T& slot, T replacement) : slot_(slot), saved_(slot) { slot_ = replacement; }
    ~Seam() { slot_ = saved_; }
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

private:
    T& slot_;
    T saved_;
};

}  // namespace aotest
