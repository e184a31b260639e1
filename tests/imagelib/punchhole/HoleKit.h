// The punch-hole tests' kit: 200-dpi working images drawn at test time
// (edge maps of ring and box outlines, gray pages), the circle templates
// and a contour store that release themselves, and one detection run with
// its five lists.
//
// Ring points are computed here from the definition (cosine and sine
// times 1024 truncated toward zero, the product with the radius divided
// by 1024 rounding down), independently of the module's template builder.
#pragma once

#include "punchhole/PhrCircleTemplate.h"
#include "punchhole/PhrHoleDetection.h"
#include "punchhole/PhrHoles.h"

#include "lumenforge.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace phrtest {

struct Point {
    int32_t x, y;
};

// Ring point m (m degrees) of radius r, relative to the centre.
inline Point RingPoint(int32_t r, int32_t m)
{
    const double angle = m * (M_PI / 180.0);
    const double c = std::trunc(std::cos(angle) * 1024.0);
    const double s = std::trunc(std::sin(angle) * 1024.0);
    return Point{static_cast<int32_t>(std::floor(r * c / 1024.0)),
                 static_cast<int32_t>(std::floor(r * s / 1024.0))};
}

// One byte a pixel, rows without padding.
struct Plane {
    int32_t w, h;
    std::vector<uint8_t> pixels;

    Plane(int32_t width, int32_t height, uint8_t fill = 0)
        : w(width), h(height), pixels(size_t(width) * size_t(height), fill)
    {}
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < w && y >= 0 && y < h; }
    uint8_t& At(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
    uint8_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
    void Set(int32_t x, int32_t y, uint8_t v = 255)
    {
        if (Inside(x, y))
            At(x, y) = v;
    }
    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }

    // Inclusive rectangle, clipped.
    Plane& Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v = 255)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                Set(x, y, v);
        return *this;
    }
    // The one-pixel outline of a width x height box at (x0, y0).
    Plane& Box(int32_t x0, int32_t y0, int32_t width, int32_t height, uint8_t v = 255)
    {
        Fill(x0, y0, x0 + width - 1, y0, v);
        Fill(x0, y0 + height - 1, x0 + width - 1, y0 + height - 1, v);
        Fill(x0, y0, x0, y0 + height - 1, v);
        Fill(x0 + width - 1, y0, x0 + width - 1, y0 + height - 1, v);
        return *this;
    }
    // Ring points first..last (degrees, inclusive) of radius r around (x, y).
    Plane& Ring(int32_t x, int32_t y, int32_t r, int32_t first = 0, int32_t last = 359,
                uint8_t v = 255)
    {
        for (int32_t m = first; m <= last; ++m) {
            const Point p = RingPoint(r, m);
            Set(x + p.x, y + p.y, v);
        }
        return *this;
    }
    // The outline of two discs of radius r: the ring points of each that
    // lie outside the other.
    Plane& DiscUnion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r)
    {
        const auto outside = [r](int32_t x, int32_t y, int32_t cx, int32_t cy) {
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r;
        };
        for (int32_t m = 0; m < 360; ++m) {
            const Point a = RingPoint(r, m);
            if (outside(x1 + a.x, y1 + a.y, x2, y2))
                Set(x1 + a.x, y1 + a.y);
            if (outside(x2 + a.x, y2 + a.y, x1, y1))
                Set(x2 + a.x, y2 + a.y);
        }
        return *this;
    }
    // Every pixel with dx^2 + dy^2 < r^2 around (x, y).
    Plane& Disc(int32_t x, int32_t y, int32_t r, uint8_t v = 255)
    {
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy < r * r)
                    Set(x + dx, y + dy, v);
        return *this;
    }
    int32_t Count(uint8_t v) const
    {
        int32_t n = 0;
        for (uint8_t p : pixels)
            n += p == v ? 1 : 0;
        return n;
    }
};

// A record's fields in order, so whole records compare in one expectation.
inline std::vector<int32_t> Fields(const PHRCircleHole& e)
{
    return {e.x, e.y, e.radius, e.score};
}
inline std::vector<int32_t> Fields(const PHRSquareHole& e)
{
    return {e.x0, e.x1, e.y0, e.y1, e.score};
}
inline std::vector<int32_t> Fields(const PHREllipseHole& e)
{
    return {e.x1, e.y1, e.x2, e.y2, e.radius, e.score};
}

// The 45 templates for one row length.
struct Templates {
    PHRCircleTemplate t[kPhrTemplateCount];
    int status;
    explicit Templates(int32_t rowLength) { status = PhrBuildCircleTemplates(t, rowLength); }
    ~Templates() { PhrReleaseCircleTemplates(t); }
    Templates(const Templates&) = delete;
    Templates& operator=(const Templates&) = delete;
    const PHRCircleTemplate* get() const { return t; }
};

struct Store {
    CONTOURGROUP g{};
    int status;
    Store(int32_t points, int32_t outer = 1000, int32_t inner = 1000)
    {
        status = SCInitContourGroup(&g, points, outer, inner);
    }
    ~Store() { SCReleaseContourGroup(&g); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
};

// Traces the outlines of a 0/255 map into the store with the filter pairs
// the punch-hole pipeline uses: 70 to 600 points, boxes 20 to 120, and
// reaching into the 150-pixel band along an edge.
inline int TraceOutlines(Plane map, CONTOURGROUP* g)
{
    const int32_t w = map.w, h = map.h;
    return SCSketchContourWithFilter(map.data(), w, h, 0, g, 70, 600, 20, 120, 20, 120, 20, 120, 20,
                                     120, 0, h, 0, w, 150, h - 150, 150, w - 150);
}

// One detection with the pipeline's band and thresholds: 150 pixels from
// each edge; square, single-circle, circle-row, slot and double-punch
// thresholds 100; circle candidates above J.
struct Detection {
    int32_t w, h;
    uint8_t bgColor = 50;
    int32_t sensitivity = 50;
    int32_t candidateThreshold = 70;  // J
    int32_t singleThreshold = 100;
    Plane gray, mask, tag;

    PHRCircleHole circles[kPhrListCapacity] = {};
    PHRSquareHole squares[kPhrListCapacity] = {};
    PHREllipseHole doublePunches[kPhrListCapacity] = {};
    PHREllipseHole ellipses[kPhrListCapacity] = {};
    PHRSquareHole amoebas[kPhrListCapacity] = {};
    int32_t circleCount = 0, squareCount = 0, doublePunchCount = 0, ellipseCount = 0,
            amoebaCount = 0;

    Detection(int32_t width, int32_t height)
        : w(width), h(height), gray(width, height, 200), mask(width, height), tag(width, height)
    {}

    int Run(const Plane& edge, CONTOURGROUP* g, const PHRCircleTemplate* templates)
    {
        return PHRHoleDetection(gray.data(), mask.data(), edge.data(), tag.data(), w, h, bgColor,
                                sensitivity, 150, h - 150, 150, w - 150, g, templates, 100,
                                candidateThreshold, singleThreshold, 100, 100, 100, circles,
                                &circleCount, squares, &squareCount, doublePunches,
                                &doublePunchCount, ellipses, &ellipseCount, amoebas, &amoebaCount);
    }
    int32_t Total() const
    {
        return circleCount + squareCount + doublePunchCount + ellipseCount + amoebaCount;
    }
};

}  // namespace phrtest
