// Paths for the tracers' tests: stroke images drawn from point lists (255
// stroke pixels on 0), the points a record lists and the analyser's log
// lines.
#pragma once

#include "HandStrokes.h"
#include "StrokeImages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aotest {

constexpr uint8_t kFree = 255, kTaken = 128, kStart = 60, kDead = 20;

// The points from a to b, one step at a time along a row, a column or a
// diagonal.
inline std::vector<Pt> Segment(Pt a, Pt b)
{
    const int32_t dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
    std::vector<Pt> points{a};
    while (!(points.back() == b))
        points.push_back(Pt{points.back().x + dx, points.back().y + dy});
    return points;
}

inline std::vector<Pt> Join(const std::vector<std::vector<Pt>>& parts)
{
    std::vector<Pt> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline StrokeImage Draw(int32_t width, int32_t height, const std::vector<Pt>& points,
                        int32_t stride = 0)
{
    StrokeImage image(width, height, kTracerBackground, stride);
    for (const Pt& p : points)
        image.At(p.x, p.y) = kFree;
    return image;
}

inline std::vector<Pt> ListedPoints(const AOStroke& s, size_t count)
{
    std::vector<Pt> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(Pt{s.list_x[i], s.list_y[i]});
    return points;
}

// "[AOstroke:<line>] <rest>"
inline std::string LogLine(int32_t line, const char* rest)
{
    return "[AOstroke:" + std::to_string(line) + "] " + rest;
}

}  // namespace aotest
