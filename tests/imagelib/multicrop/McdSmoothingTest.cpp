// Mark smoothing: the one-sided dilation and the right-end erosion, their
// ring, and the images too small to have inner pixels.
#include "multicrop/prepare/McdPreparation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

struct Image {
    int32_t W, H;
    std::vector<uint8_t> px;

    Image(int32_t w, int32_t h) : W(w), H(h), px(static_cast<size_t>(w) * h, 0) {}
    Image(int32_t w, int32_t h, const Pixels& set) : Image(w, h)
    {
        for (const auto& [x, y] : set)
            px[static_cast<size_t>(y) * W + x] = 255;
    }
    Pixels Set() const
    {
        Pixels s;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (px[static_cast<size_t>(y) * W + x] == 255)
                    s.insert({x, y});
        return s;
    }
};

Image Dilate(const Image& in)
{
    Image out(in.W, in.H);
    EXPECT_EQ(MCDDilation(in.px.data(), in.W, in.H, out.px.data()), 0);
    return out;
}

Image Erode(const Image& in)
{
    Image out(in.W, in.H);
    EXPECT_EQ(MCDErosion(in.px.data(), in.W, in.H, out.px.data()), 0);
    return out;
}

}  // namespace

// A single pixel three inside every edge spreads left and up only; the
// erosion then removes the right end of each run, keeping (x - 1, y).
TEST(McdSmoothing, SinglePixel)
{
    const Image dilated = Dilate(Image(11, 11, {{5, 5}}));
    EXPECT_EQ(dilated.Set(), (Pixels{{5, 5}, {4, 5}, {5, 4}}));
    EXPECT_EQ(Erode(dilated).Set(), (Pixels{{4, 5}}));
}

TEST(McdSmoothing, OnePixelGapIsFilled)
{
    const Image dilated = Dilate(Image(12, 9, {{3, 4}, {4, 4}, {6, 4}, {7, 4}, {8, 4}}));
    EXPECT_EQ(dilated.Set(), (Pixels{{2, 4},
                                     {3, 4},
                                     {4, 4},
                                     {5, 4},
                                     {6, 4},
                                     {7, 4},
                                     {8, 4},
                                     {3, 3},
                                     {4, 3},
                                     {6, 3},
                                     {7, 3},
                                     {8, 3}}));
    // The erosion trims only the right end of the runs.
    EXPECT_EQ(Erode(dilated).Set(),
              (Pixels{{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {3, 3}, {6, 3}, {7, 3}}));
}

// Ring pixels (the two outermost rows and columns) are copied and do not
// spread; of the ring only column 1 and row 1 gain, from inner pixels.
TEST(McdSmoothing, Ring)
{
    const Image in(9, 9, {{1, 5}, {5, 1}, {7, 7}, {8, 3}, {2, 6}, {6, 2}});
    EXPECT_EQ(
        Dilate(in).Set(),
        (Pixels{{1, 5}, {5, 1}, {7, 7}, {8, 3}, {2, 6}, {1, 6}, {2, 5}, {6, 2}, {5, 2}, {6, 1}}));
    // The erosion leaves the ring alone; the inner (2, 6) and (6, 2) are
    // right ends.
    EXPECT_EQ(Erode(in).Set(), (Pixels{{1, 5}, {5, 1}, {7, 7}, {8, 3}}));
    // Inner pixels come out 0 or 255; the ring keeps any value.
    Image grey(9, 9);
    grey.px[4 * 9 + 4] = 7;
    grey.px[0] = 7;
    const Image d = Dilate(grey);
    EXPECT_EQ(d.px[4 * 9 + 4], 0);
    EXPECT_EQ(d.px[0], 7);
    EXPECT_EQ(Erode(grey).px, grey.px);
}

TEST(McdSmoothing, ImagesBelowFivePixelsAreCopied)
{
    for (const auto& [w, h] : {std::pair<int32_t, int32_t>{4, 9}, {9, 4}, {4, 4}, {1, 1}}) {
        Image in(w, h);
        for (size_t i = 0; i < in.px.size(); ++i)
            in.px[i] = i % 3 == 0 ? 255 : (i % 3 == 1 ? 0 : 7);
        EXPECT_EQ(Dilate(in).px, in.px) << w << "x" << h;
        EXPECT_EQ(Erode(in).px, in.px) << w << "x" << h;
    }
    // Nothing is written for a width or height of 0.
    std::vector<uint8_t> out(4, 9);
    const std::vector<uint8_t> in(4, 255);
    MCDDilation(in.data(), 0, 4, out.data());
    MCDErosion(in.data(), 4, 0, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(4, 9));
}
