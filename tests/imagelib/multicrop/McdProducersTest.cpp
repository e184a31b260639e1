// The per-document outputs: copies, straightened documents and pages, and
// documents carried onto a background; their fixed-point sampling on small
// pages whose values are known.
#include "multicrop/outputs/McdProducers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {


// A page of w x h pixels, n bytes each, byte b of pixel (x, y) = value(x, y, b).
template <typename F>
std::vector<uint8_t> MakePage(int32_t w, int32_t h, int32_t n, F value)
{
    std::vector<uint8_t> page(static_cast<size_t>(w) * h * n);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t b = 0; b < n; ++b)
                page[(static_cast<size_t>(y) * w + x) * n + b] =
                    static_cast<uint8_t>(value(x, y, b));
    return page;
}

uint8_t PixelValue(int32_t x, int32_t y, int32_t b)
{
    return static_cast<uint8_t>(10 * x + 3 * y + 60 * b + 1);
}

const uint8_t* At(const std::vector<uint8_t>& img, int32_t w, int32_t n, int32_t x, int32_t y)
{
    return img.data() + (static_cast<size_t>(y) * w + x) * n;
}

}  // namespace

TEST(McdProducers, DeskewAtAngleZeroCopiesExceptTheLastColumnAndRow)
{
    // Page 7 x 5; the frame rectangle (1, 1) .. (7, 5) runs to the page's
    // last column and row, which have no 2 x 2 neighbourhood: they take the
    // fill, every other pixel is the page's.
    for (int32_t n : {1, 3}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> page = MakePage(7, 5, n, PixelValue);
        std::vector<uint8_t> out(6 * 4 * n, 0);
        EXPECT_EQ(
            MCDDeskew(page.data(), 7, 5, 1, 1, 7, 5, 1, 0.0, out.data(), 0, n, 201, 202, 203, 204),
            0);
        const uint8_t fill[3] = {static_cast<uint8_t>(n == 3 ? 201 : 204), 202, 203};
        for (int32_t v = 0; v < 4; ++v)
            for (int32_t u = 0; u < 6; ++u)
                for (int32_t b = 0; b < n; ++b) {
                    const bool last = u + 1 == 6 || v + 1 == 4;
                    EXPECT_EQ(At(out, 6, n, u, v)[b], last ? fill[b] : PixelValue(u + 1, v + 1, b))
                        << u << "," << v << " byte " << b;
                }
    }
}

TEST(McdProducers, DeskewBlendsInElevenBitFixedPoint)
{
    // theta 0.5: A = trunc(2048 cos 0.5) = 1797, C = trunc(2048 sin 0.5) =
    // 981. On a page whose column 0 is 0 and the rest 255, output (1, 0)
    // lies at (1797, 981) / 2048: columns 0 and 1 of rows 0 and 1, weight
    // 1797 / 2048 on column 1, so (255 x 1797 x 2048) >> 22 = 223. Output
    // (1, 1) lies at (1797 - 981, 981 + 1797) = (816, 2778): (255 x 816 x
    // 2048) >> 22 = 101. Output (0, 1) lies at x = -981: off the page.
    ASSERT_EQ(static_cast<int32_t>(2048 * std::cos(0.5)), 1797);
    ASSERT_EQ(static_cast<int32_t>(2048 * std::sin(0.5)), 981);
    const std::vector<uint8_t> page =
        MakePage(3, 3, 1, [](int32_t x, int32_t, int32_t) { return x == 0 ? 0 : 255; });
    std::vector<uint8_t> out(4, 0);
    MCDDeskew(page.data(), 3, 3, 0, 0, 2, 2, 1, 0.5, out.data(), 0, 1, 0, 0, 0, 77);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 223);
    EXPECT_EQ(out[2], 77);
    EXPECT_EQ(out[3], 101);

    // theta 0.0004: A = 2047, C = 0. Output (0, 1) lies at (0, 2047): a
    // column fraction of 0 still blends row 1, 2047 / 2048 of it: on a page
    // whose row 0 is 0 and the rest 255, (255 x 2048 x 2047) >> 22 = 254.
    ASSERT_EQ(static_cast<int32_t>(2048 * std::cos(0.0004)), 2047);
    ASSERT_EQ(static_cast<int32_t>(2048 * std::sin(0.0004)), 0);
    const std::vector<uint8_t> rows =
        MakePage(3, 3, 1, [](int32_t, int32_t y, int32_t) { return y == 0 ? 0 : 255; });
    MCDDeskew(rows.data(), 3, 3, 0, 0, 2, 2, 1, 0.0004, out.data(), 0, 1, 0, 0, 0, 77);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 254);
}

TEST(McdProducers, AQuarterTurnMapsFrameColumnsToPageRows)
{
    // theta pi/2: A = 0, C = 2048, so frame (x', y') is page (-y', x').
    // The frame x' 0 .. 2, y' -3 .. 0 covers page columns 3 .. 0 of rows
    // 0 .. 2 exactly.
    const std::vector<uint8_t> page = MakePage(5, 4, 1, PixelValue);
    std::vector<uint8_t> out(3 * 4, 0);
    MCDDeskew(page.data(), 5, 4, 0, -3, 3, 1, 1, M_PI / 2, out.data(), 0, 1, 0, 0, 0, 250);
    for (int32_t v = 0; v < 4; ++v)
        for (int32_t u = 0; u < 3; ++u)
            EXPECT_EQ(out[v * 3 + u], PixelValue(3 - v, u, 0)) << u << "," << v;
}

TEST(McdProducers, OffThePageDeskewFillsAndDeskewOnlyKeepsThePrefill)
{
    // A frame rectangle from (-2, -1) to (4, 3) on a 5 x 4 page at angle 0:
    // positions left of or above the page, and those in its last column or
    // row, have no neighbourhood.
    const std::vector<uint8_t> page = MakePage(5, 4, 3, PixelValue);
    std::vector<uint8_t> deskewed(6 * 4 * 3, 0), straightened(6 * 4 * 3, 99);
    MCDDeskew(page.data(), 5, 4, -2, -1, 4, 3, 1, 0.0, deskewed.data(), 0, 3, 11, 12, 13, 14);
    // The whole-page producer takes the same rectangle as (0, 0) .. (6, 4)
    // shifted by (-2, -1).
    MCDDeskewOnly(page.data(), 5, 4, 0, 0, 6, 4, 0.0, straightened.data(), 3, -2, -1);
    for (int32_t v = 0; v < 4; ++v)
        for (int32_t u = 0; u < 6; ++u) {
            const int32_t x = u - 2, y = v - 1;
            const bool onPage = x >= 0 && y >= 0 && x <= 3 && y <= 2;
            for (int32_t b = 0; b < 3; ++b) {
                const uint8_t expected = static_cast<uint8_t>(PixelValue(x, y, b));
                EXPECT_EQ(At(deskewed, 6, 3, u, v)[b], onPage ? expected : 11 + b) << u << "," << v;
                EXPECT_EQ(At(straightened, 6, 3, u, v)[b], onPage ? expected : 99) << u << "," << v;
            }
        }
}

TEST(McdProducers, CropOnlyCopiesGreyAndColourAndNothingElse)
{
    for (int32_t n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> page = MakePage(8, 6, n, PixelValue);
        std::vector<uint8_t> out(4 * 3 * n, 0);
        EXPECT_EQ(MCDCropOnly(page.data(), 8, 6, 2, 1, 6, 4, 1, out.data(), 0, n), 0);
        for (int32_t v = 0; v < 3; ++v)
            for (int32_t u = 0; u < 4; ++u)
                for (int32_t b = 0; b < n; ++b)
                    EXPECT_EQ(At(out, 4, n, u, v)[b], n == 2 ? 0 : PixelValue(u + 2, v + 1, b))
                        << u << "," << v;
    }
}

TEST(McdProducers, ChangeBackgroundCarriesTheDocumentOntoTheBackground)
{
    // Frame (2, 2) .. (6, 5) at angle 0: positions x' 2 .. 4, y' 2 .. 3 are
    // visited, each copying itself and its right, lower and lower-right
    // neighbours: page pixels 2 .. 5 by 2 .. 4. Everything else keeps the
    // caller's fill. On a grey page one byte is one pixel.
    for (int32_t n : {1, 3}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> page = MakePage(10, 8, n, PixelValue);
        std::vector<uint8_t> out(page.size(), 77);
        EXPECT_EQ(MCDChangeBackground(page.data(), 10, 8, 2, 2, 6, 5, 1, 0.0, out.data(), 0, n), 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const bool carried = x >= 2 && x <= 5 && y >= 2 && y <= 4;
                for (int32_t b = 0; b < n; ++b)
                    EXPECT_EQ(At(out, 10, n, x, y)[b], carried ? PixelValue(x, y, b) : 77)
                        << x << "," << y;
            }
    }
}

TEST(McdProducers, ChangeBackgroundStopsAtThePageEdge)
{
    // A frame reaching past the page's last column and row, turned by a
    // little: positions whose neighbours lie off the page copy only those
    // on it (clean under the address sanitiser), and every copied pixel is
    // the page's own.
    const std::vector<uint8_t> page = MakePage(10, 8, 1, PixelValue);
    std::vector<uint8_t> out(page.size(), 0);
    MCDChangeBackground(page.data(), 10, 8, 0, -1, 14, 12, 1, 0.05, out.data(), 0, 1);
    int32_t carried = 0;
    for (size_t k = 0; k < out.size(); ++k)
        if (out[k] != 0) {
            EXPECT_EQ(out[k], page[k]) << k;
            ++carried;
        }
    EXPECT_EQ(out.back(), page.back());
    EXPECT_GT(carried, 70);
}
