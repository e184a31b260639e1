// The second punch-hole method's test kit: pages drawn at test time (paper
// with dark holes showing the backing), one run of the method with the
// holes it found, and the page area its repairs may touch.
//
// The area is computed here from the method's mapping (map coordinate c
// to page coordinate (c x u) >> 10, u = resolution x 1024 / 100), not
// taken from the code.
#pragma once

#include "punchhole/FphrRemoval.h"
#include "punchhole/FphrRepair.h"

#include "TestPage.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fphrtest {

struct Colour {
    uint8_t r, g, b;
};

// One or three bytes a pixel, rows without padding.
struct Page {
    int32_t w, h, channels;
    std::vector<uint8_t> px;

    Page(int32_t width, int32_t height, int32_t ch, Colour paper)
        : w(width), h(height), channels(ch), px(size_t(width) * size_t(height) * size_t(ch))
    {
        Rect(0, 0, w - 1, h - 1, paper);
    }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && x < w && y >= 0 && y < h; }
    uint8_t* At(int64_t x, int64_t y) { return px.data() + (y * w + x) * channels; }
    const uint8_t* At(int64_t x, int64_t y) const { return px.data() + (y * w + x) * channels; }
    void Set(int64_t x, int64_t y, Colour c)
    {
        if (!Inside(x, y))
            return;
        uint8_t* p = At(x, y);
        p[0] = c.r;
        if (channels == 3) {
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    // Inclusive rectangle, clipped.
    Page& Rect(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Colour c)
    {
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x)
                Set(x, y, c);
        return *this;
    }
    // Pixels whose centre lies within the radius of (cx, cy).
    Page& Disc(double cx, double cy, double radius, Colour c)
    {
        for (int64_t y = int64_t(cy - radius) - 1; y <= int64_t(cy + radius) + 1; ++y)
            for (int64_t x = int64_t(cx - radius) - 1; x <= int64_t(cx + radius) + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius)
                    Set(x, y, c);
        return *this;
    }
    int32_t ScanMode() const { return channels == 1 ? 2 : 4; }
    size_t Bytes() const { return px.size(); }
};

inline constexpr Colour kPaper{230, 230, 230};
inline constexpr Colour kBacking{20, 20, 20};

struct HoleRun {
    int32_t result = 0;
    lftest::LibraryBlock out;
    FphrFound found;

    int32_t Total() const { return found.general.count + found.small.count + found.large.count; }
    const uint8_t* data() const { return out.get(); }
};

inline HoleRun RemoveHoles(const Page& page, int32_t resolution)
{
    HoleRun run;
    uint8_t* out = nullptr;
    run.result = FphrRemoveHoles(page.px.data(), page.w, page.h, resolution, resolution,
                                 page.ScanMode(), 0, &out, &run.found);
    run.out.reset(out);
    return run;
}

// 1 for each page pixel that a repair of the run's holes may paint: each
// record's box widened by one map pixel and mapped to the page.
inline std::vector<uint8_t> PaintableArea(const HoleRun& run, const Page& page, int32_t resolution)
{
    std::vector<uint8_t> area(size_t(page.w) * size_t(page.h));
    const int64_t u = int64_t{resolution} * 1024 / 100;
    const auto toPage = [u](int64_t c) { return static_cast<int64_t>(std::floor(c * u / 1024.0)); };
    for (const FphrHoleList* list : {&run.found.general, &run.found.small, &run.found.large}) {
        for (int32_t k = 0; k < list->count; ++k) {
            const FPHRHole& h = list->holes[k];
            for (int64_t y = toPage(h.top - 1); y <= toPage(h.bottom + 1); ++y)
                for (int64_t x = toPage(h.left - 1); x <= toPage(h.right + 1); ++x)
                    if (page.Inside(x, y))
                        area[size_t(y) * size_t(page.w) + size_t(x)] = 1;
        }
    }
    return area;
}

// Whether a record of the run has the map pixel inside its box.
inline bool Recorded(const HoleRun& run, int32_t mapX, int32_t mapY)
{
    for (const FphrHoleList* list : {&run.found.general, &run.found.small, &run.found.large})
        for (int32_t k = 0; k < list->count; ++k) {
            const FPHRHole& h = list->holes[k];
            if (mapX >= h.left && mapX <= h.right && mapY >= h.top && mapY <= h.bottom)
                return true;
        }
    return false;
}

// Fixes the repair's noise for one test.
struct FixedNoise {
    explicit FixedNoise(uint32_t seed) { FphrSetNoiseSeed(true, seed); }
    ~FixedNoise() { FphrSetNoiseSeed(false); }
    FixedNoise(const FixedNoise&) = delete;
    FixedNoise& operator=(const FixedNoise&) = delete;
};

}  // namespace fphrtest
