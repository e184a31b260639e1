// Small byte pictures for the contour tests, a store that releases itself,
// and the unit's log lines read back from a debug folder of the test's own.
#pragma once

#include "frame/debug.h"

#include "TempDir.h"
#include "lumenforge.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One byte a pixel, 0 background; drawn with inclusive rectangles.
struct Picture {
    int32_t width, height;
    std::vector<uint8_t> pixels;

    Picture(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    Picture& Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value = 255)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = value;
        return *this;
    }
    Picture& Clear(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        return Fill(x0, y0, x1, y1, 0);
    }
    uint8_t* data() { return pixels.data(); }
};

struct Store {
    CONTOURGROUP g{};
    Store(int32_t points, int32_t outer, int32_t inner)
    {
        status = SCInitContourGroup(&g, points, outer, inner);
    }
    ~Store() { SCReleaseContourGroup(&g); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    int status;
};

inline std::vector<CONTOURPOINT> Chain(const CONTOURINFO& r)
{
    return std::vector<CONTOURPOINT>(r.Points, r.Points + r.PointCount);
}

inline bool operator==(const CONTOURPOINT& a, const CONTOURPOINT& b)
{
    return a.X == b.X && a.Y == b.Y;
}

// Logging of every level into a folder of the test's own while alive.
class CapturedLog {
public:
    CapturedLog()
    {
        std::snprintf(DebugPath, sizeof DebugPath, "%s", dir_.path().c_str());
        nDebugLevel = LF_DEBUG_INTERFACE | 10;
    }
    ~CapturedLog()
    {
        nDebugLevel = 0;
        DebugPath[0] = '\0';
    }
    // The log's text; a missing log fails the test by its exception.
    std::string Text() const
    {
        const std::vector<uint8_t> bytes = qtxtest::ReadFile(dir_.file("DebugLog.Log"));
        return std::string(bytes.begin(), bytes.end());
    }

private:
    qtxtest::TempDir dir_;
};
