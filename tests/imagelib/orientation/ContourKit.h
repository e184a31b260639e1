// ContourKit - candidate contours for the exam tests: int32 x, y pairs as
// the matcher hands them over, drawn here from corner lists (joined by
// ChainKit's unit steps) or as a digital circle, with the points' mean
// taken independently of the library.
#pragma once

#include "ChainKit.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace aotest {

struct Contour {
    std::vector<int32_t> xy;  // x, y pairs

    int32_t size() const { return static_cast<int32_t>(xy.size() / 2); }
    const int32_t* data() const { return xy.data(); }
    int32_t x(int32_t i) const { return xy[2 * i]; }
    int32_t y(int32_t i) const { return xy[2 * i + 1]; }
    void Add(int32_t px, int32_t py)
    {
        xy.push_back(px);
        xy.push_back(py);
    }
    // The first index of point (px, py); -1 when absent.
    int32_t IndexOf(int32_t px, int32_t py) const
    {
        for (int32_t i = 0; i < size(); ++i)
            if (x(i) == px && y(i) == py)
                return i;
        return -1;
    }
    // Sum x / n and sum y / n from integer sums.
    void Mean(double centre[2]) const
    {
        int64_t sx = 0, sy = 0;
        for (int32_t i = 0; i < size(); ++i) {
            sx += x(i);
            sy += y(i);
        }
        centre[0] = static_cast<double>(sx) / size();
        centre[1] = static_cast<double>(sy) / size();
    }
};

// The corners joined in order by unit steps, each point once.
inline Contour OutlineContour(const Outline& corners)
{
    const Chain chain = JoinChain(corners);
    Contour c;
    for (int32_t i = 0; i < chain.size(); ++i)
        c.Add(chain.x[i], chain.y[i]);
    return c;
}

// The boundary pixels of the box 0..w x 0..h, clockwise on the page from
// (0, 0).
inline Contour RectangleOutline(int32_t w, int32_t h)
{
    return OutlineContour({{0, 0}, {w, 0}, {w, h}, {0, h}});
}

// The pixels nearest a fine walk round the circle of radius r about
// (cx, cy), clockwise on the page from its top point, each once.
inline Contour DigitalCircle(int32_t cx, int32_t cy, int32_t r)
{
    constexpr int kSteps = 4096;
    const double pi = std::acos(-1.0);
    Contour c;
    for (int k = 0; k < kSteps; ++k) {
        const double t = 2 * pi * k / kSteps;
        const int32_t px = cx + static_cast<int32_t>(std::lround(r * std::sin(t)));
        const int32_t py = cy - static_cast<int32_t>(std::lround(r * std::cos(t)));
        if (c.size() == 0 || px != c.x(c.size() - 1) || py != c.y(c.size() - 1))
            c.Add(px, py);
    }
    if (c.x(c.size() - 1) == c.x(0) && c.y(c.size() - 1) == c.y(0))
        c.xy.resize(c.xy.size() - 2);
    return c;
}

}  // namespace aotest
