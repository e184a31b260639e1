// Stroke images for the stroke analyser's tests: one byte a pixel, rows
// stride bytes apart, drawn from small ASCII pictures or filled rectangles.
//
// Two kinds of picture: character images for the decomposition, ink 0 on
// paper 255 (or another paper value), and stroke images for the tracers,
// stroke pixels 255 on background 0. In a picture '#' is a stroke pixel and
// every other character background, unless a legend says otherwise. Rows
// are x (0 = top), columns y (0 = left), as the analyser counts them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace aotest {

constexpr uint8_t kInk = 0;  // character images
constexpr uint8_t kPaper = 255;
constexpr uint8_t kStrokePixel = 255;  // tracer images
constexpr uint8_t kTracerBackground = 0;

struct StrokeImage {
    int32_t width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;  // height x stride; bytes past a row's width hold the pad

    // stride 0 means width.
    StrokeImage(int32_t w, int32_t h, uint8_t background, int32_t rowStride = 0)
        : StrokeImage(w, h, background, rowStride, background)
    {}
    StrokeImage(int32_t w, int32_t h, uint8_t background, int32_t rowStride, uint8_t pad)
        : width(w), height(h), stride(rowStride > 0 ? rowStride : w),
          bytes(size_t(h) * size_t(stride), pad)
    {
        Fill(0, 0, h - 1, w - 1, background);
    }

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }
    uint8_t& At(int32_t row, int32_t col)
    {
        return bytes[size_t(row) * size_t(stride) + size_t(col)];
    }
    uint8_t At(int32_t row, int32_t col) const
    {
        return bytes[size_t(row) * size_t(stride) + size_t(col)];
    }

    // Rows row0..row1 and columns col0..col1 inclusive, clipped to the image.
    StrokeImage& Fill(int32_t row0, int32_t col0, int32_t row1, int32_t col1, uint8_t value)
    {
        for (int32_t r = row0 < 0 ? 0 : row0; r <= row1 && r < height; ++r)
            for (int32_t c = col0 < 0 ? 0 : col0; c <= col1 && c < width; ++c)
                At(r, c) = value;
        return *this;
    }

    // Pixels holding value, counted over the image (not the pad).
    int32_t Count(uint8_t value) const
    {
        int32_t n = 0;
        for (int32_t r = 0; r < height; ++r)
            for (int32_t c = 0; c < width; ++c)
                n += At(r, c) == value ? 1 : 0;
        return n;
    }
};

using Legend = std::vector<std::pair<char, uint8_t>>;

// The picture's width is its longest row; shorter rows and characters not
// in the legend are background. Pad bytes (stride beyond the width) hold
// the pad value.
inline StrokeImage Picture(const std::vector<std::string>& rows, uint8_t background,
                           const Legend& legend, int32_t stride, uint8_t pad)
{
    size_t width = 0;
    for (const std::string& row : rows)
        width = row.size() > width ? row.size() : width;
    StrokeImage image(int32_t(width), int32_t(rows.size()), background, stride, pad);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            for (const auto& entry : legend)
                if (rows[r][c] == entry.first)
                    image.At(int32_t(r), int32_t(c)) = entry.second;
    return image;
}

// Ink 0 on paper ('#' ink).
inline StrokeImage CharacterPicture(const std::vector<std::string>& rows, int32_t stride = 0,
                                    uint8_t paper = kPaper)
{
    return Picture(rows, paper, {{'#', kInk}}, stride, paper);
}

// Stroke pixels 255 on 0 ('#' stroke).
inline StrokeImage TracerPicture(const std::vector<std::string>& rows, int32_t stride = 0)
{
    return Picture(rows, kTracerBackground, {{'#', kStrokePixel}}, stride, kTracerBackground);
}

}  // namespace aotest
