// A text-like binary page for the contour and object benchmarks: lines of
// glyph-sized marks (filled bars, rings with a hole, rings with a dot
// inside) on a white margin, one flag a pixel; and the same page as a
// Leptonica 1 bpp image for the side-by-side runs.
#pragma once

#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> TextMarksPage(int32_t width, int32_t height)
{
    std::vector<uint8_t> p(size_t(width) * size_t(height), 0);
    auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                p[size_t(y) * size_t(width) + size_t(x)] = v;
    };
    int glyph = 0;
    for (int32_t y = 120; y + 20 < height - 120; y += 36)
        for (int32_t x = 100; x + 14 < width - 100; x += 18, ++glyph) {
            const int32_t w = 9 + glyph % 5, h = 12 + glyph % 7;
            fill(x, y, x + w, y + h, 1);
            if (glyph % 3 != 0)
                fill(x + 2, y + 2, x + w - 2, y + h - 3, 0);
            if (glyph % 3 == 2)
                fill(x + w / 2, y + h / 2, x + w / 2, y + h / 2, 1);
        }
    return p;
}

// A 1 bpp image with a set pixel wherever the page's flag is non-zero.
inline PIX* PixFromMarks(const std::vector<uint8_t>& marks, int32_t width, int32_t height)
{
    PIX* pix = pixCreate(width, height, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (marks[size_t(y) * size_t(width) + size_t(x)] != 0)
                pixSetPixel(pix, x, y, 1);
    return pix;
}
