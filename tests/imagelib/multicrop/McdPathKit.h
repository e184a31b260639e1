// McdPathKit - what the crop's entry tests share: one call of the entry
// with its outputs, a drawn 100-dpi page of documents on a dark backing,
// and an output path run on region lists made by hand.
#pragma once

#include "multicrop/MultiCrop.h"
#include "multicrop/outputs/McdOutputs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mcdtest {

// Output set B, the count and the angle list of one call, released at the
// end.
struct Outputs {
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;
    int32_t count = 0;
    float* angle = nullptr;
    // Set A, separate here so that writing it shows.
    uint8_t** retImage = nullptr;
    uint32_t* retWidth = nullptr;
    uint32_t* retHeight = nullptr;

    ~Outputs() { Release(); }
    void Release()
    {
        MCDFreeMemoryUnsignedChar2D(&image, count);
        MCDFreeMemoryUnsignedLong(&width);
        MCDFreeMemoryUnsignedLong(&height);
        MCDFreeMemoryFloat(&angle);
    }
    std::vector<uint8_t> Image(int32_t i, int32_t channels = 1) const
    {
        return std::vector<uint8_t>(image[i], image[i] + static_cast<size_t>(width[i]) * height[i] *
                                                             channels);
    }
};

struct Call {
    int32_t xsize = 0, ysize = 0;
    uint8_t* src = nullptr;
    int32_t mode = 2;
    uint16_t res = 100;
    int32_t option = 2;
    uint8_t backR = 0, backG = 0, backB = 0, backGrey = 0;
    int32_t autoCrop = 0;
    uint8_t background = 0;
    double margin = 2.0;

    int32_t Run(Outputs& o) const
    {
        int32_t serial = 12345;
        const int32_t r = MultiCropDeskew(
            xsize, ysize, src, mode, res, res, option, backR, backG, backB, backGrey, &o.retImage,
            &o.retWidth, &o.retHeight, autoCrop, background, margin, margin, margin, margin, 12.7,
            0, &o.image, &o.width, &o.height, &o.count, &serial, &o.angle, 0, 0, 0, 0);
        EXPECT_EQ(serial, 12345);
        return r;
    }
};

constexpr uint8_t kBacking = 15, kPaper = 200;

// A 100-dpi grey page of dark backing with bright documents.
struct Page {
    int32_t w, h;
    std::vector<uint8_t> px;
    Page(int32_t width, int32_t height, uint8_t level = kBacking)
        : w(width), h(height), px(static_cast<size_t>(width) * height, level)
    {}
    void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t level = kPaper)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                px[static_cast<size_t>(y) * w + x] = level;
    }
    Call At() { return Call{w, h, px.data()}; }
};

struct Lists {
    std::vector<int32_t> min_x, max_x, min_y, max_y, str_x, str_y, end_x, end_y;
    std::vector<double> angle;
    void Add(int32_t l, int32_t t, int32_t r, int32_t b, int32_t sx, int32_t sy, int32_t ex,
             int32_t ey, double a)
    {
        min_x.push_back(l);
        min_y.push_back(t);
        max_x.push_back(r);
        max_y.push_back(b);
        str_x.push_back(sx);
        str_y.push_back(sy);
        end_x.push_back(ex);
        end_y.push_back(ey);
        angle.push_back(a);
    }
};

struct PathRun {
    std::vector<uint8_t> page;
    int32_t w, h, channels;
    Outputs o;
    McdOutputContext c;
    PathRun(int32_t width, int32_t height, int32_t n) : w(width), h(height), channels(n)
    {
        page.resize(static_cast<size_t>(w) * h * n);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = static_cast<uint8_t>((i * 7 + i / 13) & 0xff);
    }
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t grey)
    {
        c.backR = r;
        c.backG = g;
        c.backB = b;
        c.backGrey = grey;
    }
    uint8_t PageAt(int32_t x, int32_t y, int32_t k = 0) const
    {
        return page[(static_cast<size_t>(y) * w + x) * channels + k];
    }
    // count < 0: one document a list entry.
    McdPathEnd Run(const Lists& l, int32_t option, int32_t count = -1)
    {
        c.src = page.data();
        c.xsize = w;
        c.ysize = h;
        c.channels = channels;
        c.mode = channels == 3 ? 4 : 2;
        c.min_x = l.min_x.data();
        c.max_x = l.max_x.data();
        c.min_y = l.min_y.data();
        c.max_y = l.max_y.data();
        c.str_x = l.str_x.data();
        c.str_y = l.str_y.data();
        c.end_x = l.end_x.data();
        c.end_y = l.end_y.data();
        c.angle = l.angle.data();
        c.outImage = &o.image;
        c.outWidth = &o.width;
        c.outHeight = &o.height;
        c.outNumber = &o.count;
        o.count = count < 0 ? static_cast<int32_t>(l.angle.size()) : count;
        return mcdRunOutputPath(c, option);
    }
};

enum class Turn { None, Ccw, Cw, Half };

// An image of n bytes a pixel with its size.
struct Picture {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> px;
};

// The test's own turn: every source pixel carried to where the turn puts
// it (the paths pull each target pixel from its source instead).
inline Picture Turned(const Picture& s, int32_t n, Turn turn)
{
    Picture t;
    const bool quarter = turn == Turn::Ccw || turn == Turn::Cw;
    t.w = quarter ? s.h : s.w;
    t.h = quarter ? s.w : s.h;
    t.px.resize(s.px.size());
    for (uint32_t sy = 0; sy < s.h; ++sy)
        for (uint32_t sx = 0; sx < s.w; ++sx) {
            uint32_t x = 0, y = 0;
            if (turn == Turn::Ccw) {  // the top-right corner goes to the top left
                x = sy;
                y = s.w - 1 - sx;
            } else if (turn == Turn::Cw) {  // the bottom-left corner goes to the top left
                x = s.h - 1 - sy;
                y = sx;
            } else if (turn == Turn::Half) {
                x = s.w - 1 - sx;
                y = s.h - 1 - sy;
            } else {
                x = sx;
                y = sy;
            }
            for (int32_t k = 0; k < n; ++k)
                t.px[(static_cast<size_t>(y) * t.w + x) * n + k] =
                    s.px[(static_cast<size_t>(sy) * s.w + sx) * n + k];
        }
    return t;
}

inline Picture Output(const Outputs& o, int32_t i, int32_t n)
{
    return Picture{o.width[i], o.height[i], o.Image(i, n)};
}

}  // namespace mcdtest
