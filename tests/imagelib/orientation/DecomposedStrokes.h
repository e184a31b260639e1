// Decomposed characters for the stroke tests: StrokeDecompose run on a
// stroke image with a work area and a stroke buffer of exactly the sizes
// the call needs (so that the address sanitizer sees any write past them),
// and the bar pictures whose strokes are worked out by hand.
#pragma once

#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"
#include "StrokeImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace aotest {

constexpr int32_t kDecomposePlanes = 9;

struct Decomposition {
    StrokeBuffer strokes;  // AO_STROKE_BUFFER_STROKES zero-filled records
    AOWord word = EmptyWord();
    std::vector<uint8_t> work;
    int32_t count = -1;

    AOStroke& operator[](int32_t id) { return strokes[id]; }
};

using Cuts = std::array<int32_t, 2>;

// Decomposes the image with stroke-width estimate n into d, its buffer
// zero-filled again and its word emptied with the given thirds, as the
// stroke path hands them over. The image is only read.
inline void DecomposeInto(Decomposition& d, StrokeImage& image, int32_t n, Cuts xCut = {0, 0},
                          Cuts yCut = {0, 0})
{
    std::memset(static_cast<void*>(d.strokes.data()), 0,
                sizeof(AOStroke) * size_t(AO_STROKE_BUFFER_STROKES));
    d.word = EmptyWord();
    d.work.assign(size_t(kDecomposePlanes) * size_t(image.height) * size_t(image.stride), 0x5A);
    InitialAOWord(&d.word);
    d.word.xCut[0] = xCut[0], d.word.xCut[1] = xCut[1];
    d.word.yCut[0] = yCut[0], d.word.yCut[1] = yCut[1];
    const std::vector<uint8_t> before = image.bytes;
    EXPECT_EQ(StrokeDecompose(image.data(), d.work.data(), d.strokes.data(), &d.count, &d.word,
                              image.width, image.height, image.stride, n, 0),
              0);
    EXPECT_EQ(image.bytes, before) << "the image was written";
}

// The same into a fresh buffer and word.
inline std::unique_ptr<Decomposition> Decompose(StrokeImage& image, int32_t n, Cuts xCut = {0, 0},
                                                Cuts yCut = {0, 0})
{
    auto d = std::make_unique<Decomposition>();
    DecomposeInto(*d, image, n, xCut, yCut);
    return d;
}

// The points of a stroke, as (row, column) pairs.
inline std::vector<std::pair<int32_t, int32_t>> PointsOf(const AOStroke& s)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t i = 0; i < s.pointCount && i < AO_STROKE_MAX_POINTS; ++i)
        points.emplace_back(s.list_x[i], s.list_y[i]);
    return points;
}

// count points from (x0, y0), each dx rows and dy columns on.
inline std::vector<std::pair<int32_t, int32_t>> Line(int32_t x0, int32_t y0, int32_t dx, int32_t dy,
                                                     int32_t count)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t i = 0; i < count; ++i)
        points.emplace_back(x0 + i * dx, y0 + i * dy);
    return points;
}

// A 3 x 20 vertical bar, rows firstRow..firstRow + 19, columns 5..7 of a
// 30 x 30 image.
inline StrokeImage VerticalBarImage(uint8_t paper = kPaper, int32_t firstRow = 5)
{
    StrokeImage image(30, 30, paper);
    image.Fill(firstRow, 5, firstRow + 19, 7, kInk);
    return image;
}

// A 20 x 3 horizontal bar, rows firstRow..firstRow + 2, columns 5..24.
inline StrokeImage HorizontalBarImage(uint8_t paper = kPaper, int32_t firstRow = 5)
{
    StrokeImage image(30, 30, paper);
    image.Fill(firstRow, 5, firstRow + 2, 24, kInk);
    return image;
}

// A bar 3 wide running down to the left over rows 2..21 of a 30 x 30
// image: row r holds columns 27 - r to 29 - r. Mirrored, row r holds
// columns r to r + 2 and the bar runs down to the right.
inline StrokeImage DiagonalBarImage(uint8_t paper = kPaper, bool mirrored = false)
{
    StrokeImage image(30, 30, paper);
    for (int32_t r = 2; r <= 21; ++r)
        image.Fill(r, mirrored ? r : 27 - r, r, mirrored ? r + 2 : 29 - r, kInk);
    return image;
}

}  // namespace aotest
