// Output paths of the crop run on region lists made by hand, through the
// output-path seam: the lists, a patterned page and the outputs, released
// at the end.
#pragma once

#include "multicrop/McdOutputs.h"
#include "multicrop/MultiCrop.h"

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

}  // namespace mcdtest
