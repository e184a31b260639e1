// The reduction of a page and its mask to RGB and LCC planes and a label
// mask.
#include "background/planes/BgpPlanes.h"

#include "background/filters/FilterPlanes.h"

#include "AllocatorHooks.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Point = std::pair<int32_t, int32_t>;

// Six planes and a label mask of w x h samples in rows of w + 3 bytes,
// every byte 0x33 to start.
struct Planes {
    // Rows are three bytes wider than the planes, so each row ends in padding that keeps 0x33
    // unless the call writes past the width. The pointer arrays point into this object's own
    // vectors and are filled after the vectors are built.
    Planes(int32_t w, int32_t h)
        : width(w), height(h), stride(w + 3), rgb(3, Bytes(size_t(stride * h), 0x33)),
          lcc(3, Bytes(size_t(stride * h), 0x33)), label(size_t(stride * h), 0x33)
    {
        for (int c = 0; c < 3; ++c) {
            rgbPlanes[c] = rgb[size_t(c)].data();
            lccPlanes[c] = lcc[size_t(c)].data();
        }
    }
    // Indexes as y * stride + x, so an x from width to stride - 1 reads a row's padding.
    uint8_t Rgb(int c, int32_t x, int32_t y) const
    {
        return rgb[size_t(c)][size_t(y * stride + x)];
    }
    uint8_t Lcc(int c, int32_t x, int32_t y) const
    {
        return lcc[size_t(c)][size_t(y * stride + x)];
    }
    uint8_t Label(int32_t x, int32_t y) const { return label[size_t(y * stride + x)]; }

    int32_t width, height, stride;
    std::vector<Bytes> rgb, lcc;
    Bytes label;
    // The per-plane pointers handed to bgpScaleToRGBLCC; a test may null one entry to check the
    // refusal.
    uint8_t* rgbPlanes[3];
    uint8_t* lccPlanes[3];
};

// By default nothing is substituted and the smoothing strength is 0, which leaves the planes
// unsmoothed, as SmoothsEachUsedPlane shows by blurring such planes itself and matching the
// smoothed run.
struct Reduction {
    int32_t substitute = 0, searchDistance = 1;
    int32_t blurType = 2, blurHalf = 1, blurStrength = 0;
    int32_t maskRes = 100, outRes = 100;
};

// Mask samples are 0 for foreground and 255 for background; rows are packed with no padding, so
// the mask stride passed is its width.
struct PlanesMask {
    int32_t width, height, resolution;
    Bytes samples;  // rows of width
};

// Returns 1 on success, -2 on a refusal and -3 when memory fails; count receives the number of
// background samples in the output. The page's bytes per pixel become the channel count, and the
// RGB and LCC planes share one stride.
int32_t Reduce(const lftest::TestPage& page, const PlanesMask& mask, Planes& planes, int64_t* count,
               const Reduction& r = {})
{
    const NIDATA_INIMAGE& in = page.ni.InImage;
    return bgpScaleToRGBLCC(page.data(), mask.samples.data(), planes.rgbPlanes, planes.lccPlanes,
                            planes.label.data(), count, 8, in.BitsPerPixel / 8, int32_t(in.Pixel),
                            int32_t(in.Line), int32_t(page.View().stride), in.XRes, in.YRes,
                            mask.width, mask.height, mask.width, mask.resolution, planes.width,
                            planes.height, planes.stride, planes.stride, r.outRes, r.substitute,
                            r.searchDistance, r.blurType, r.blurHalf, r.blurStrength);
}

// 6 x 4 colour pixels at 100 dpi, each distinct: (10x + 1, 20y + 2, 7x + 5y).
std::array<uint8_t, 3> PixelAt(int32_t x, int32_t y)
{
    // Red depends only on x and green only on y, so all 24 pixels differ; for example (2, 1) gives
    // (21, 22, 19). The largest values, 51, 62 and 50, fit a byte.
    return {uint8_t(10 * x + 1), uint8_t(20 * y + 2), uint8_t(7 * x + 5 * y)};
}

// A 24-bit 6 x 4 page at 100 dpi, one pixel per mask sample, each filled as a 1 x 1 rectangle.
lftest::TestPage DistinctPixels()
{
    lftest::TestPage page(24, 6, 4, 0, 100);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const auto p = PixelAt(x, y);
            page.FillColour({x, y, x + 1, y + 1}, p[0], p[1], p[2]);
        }
    return page;
}

// LCC from its definition: floor((R+G+B)/3), floor((R-B)/2)+128,
// floor((2G-R-B)/4)+128.
std::array<uint8_t, 3> LccOf(const std::array<uint8_t, 3>& p)
{
    // std::floor on a double rounds negatives down, unlike integer division: (21, 22, 19) gives L
    // 20, C1 floor(2 / 2) + 128 = 129 and C2 floor(4 / 4) + 128 = 129, while R - B = -3 would give
    // -2, not -1.
    const int r = p[0], g = p[1], b = p[2];
    return {uint8_t(std::floor((r + g + b) / 3.0)), uint8_t(std::floor((r - b) / 2.0) + 128),
            uint8_t(std::floor((2 * g - r - b) / 4.0) + 128)};
}

// The cases mark neighbours as foreground one by one, so the expected search order is left, right,
// above, below, then the left at distance 2.
TEST(BgpScaleToRGBLCC, NeighbourSubstitution)
{
    const lftest::TestPage page = DistinctPixels();
    const struct {
        const char* what;
        std::vector<Point> foreground;  // mask 0
        int32_t substitute, distance;
        Point from;  // whose pixel (2, 1) shows
    } cases[] = {
        {"left", {{2, 1}}, 1, 1, {1, 1}},
        {"right when the left is foreground", {{2, 1}, {1, 1}}, 1, 1, {3, 1}},
        {"above", {{2, 1}, {1, 1}, {3, 1}}, 1, 1, {2, 0}},
        {"below", {{2, 1}, {1, 1}, {3, 1}, {2, 0}}, 1, 1, {2, 2}},
        {"left at distance 2", {{2, 1}, {1, 1}, {3, 1}, {2, 0}, {2, 2}}, 1, 2, {0, 1}},
        {"none within distance 1", {{2, 1}, {1, 1}, {3, 1}, {2, 0}, {2, 2}}, 1, 1, {2, 1}},
        {"without substitution", {{2, 1}}, 0, 1, {2, 1}},
    };
    for (const auto& c : cases) {
        PlanesMask mask{6, 4, 100, Bytes(24, 255)};
        for (const auto& [x, y] : c.foreground)
            mask.samples[size_t(y * 6 + x)] = 0;
        Planes planes(6, 4);
        // Starting at -1 shows that the call writes count.
        int64_t count = -1;
        Reduction r;
        r.substitute = c.substitute;
        r.searchDistance = c.distance;
        ASSERT_EQ(Reduce(page, mask, planes, &count, r), 1) << c.what;
        // One background sample per pixel here, so count is 24 less the foreground samples.
        EXPECT_EQ(count, int64_t(24 - c.foreground.size())) << c.what;
        const auto pixel = PixelAt(c.from.first, c.from.second);
        const auto lcc = LccOf(pixel);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(planes.Rgb(ch, 2, 1), pixel[size_t(ch)]) << c.what << ", channel " << ch;
            EXPECT_EQ(planes.Lcc(ch, 2, 1), lcc[size_t(ch)]) << c.what << ", channel " << ch;
        }
        // A substituted sample is still labelled foreground.
        EXPECT_EQ(planes.Label(2, 1), 0) << c.what;
        // Every sample is labelled by the mask; the background ones show
        // their own pixel.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const uint8_t m = mask.samples[size_t(y * 6 + x)];
                EXPECT_EQ(planes.Label(x, y), m) << c.what;
                if (m == 255) {
                    EXPECT_EQ(planes.Rgb(0, x, y), PixelAt(x, y)[0]) << c.what;
                }
            }
        // Byte 6 of row 0 is padding (stride 9) and must keep 0x33.
        EXPECT_EQ(planes.Rgb(0, 6, 0), 0x33) << "past the row";
    }
}

// At the page's edge the tables repeat the first column: the left
// neighbour of column 0 is itself.
TEST(BgpScaleToRGBLCC, NeighboursAtTheEdge)
{
    const lftest::TestPage page = DistinctPixels();
    PlanesMask mask{6, 4, 100, Bytes(24, 255)};
    // Sample (0, 0) is foreground; its repeated left neighbour is itself and so also foreground,
    // so the right one, (1, 0), is expected.
    mask.samples[0] = 0;
    Planes planes(6, 4);
    int64_t count = -1;
    Reduction r;
    r.substitute = 1;
    ASSERT_EQ(Reduce(page, mask, planes, &count, r), 1);
    EXPECT_EQ(planes.Rgb(0, 0, 0), PixelAt(1, 0)[0]);
    EXPECT_EQ(planes.Rgb(1, 0, 0), PixelAt(1, 0)[1]);
}

// A 300-dpi grey page and mask at 100 dpi: samples (3x, 3y). RGB planes 1
// and 2 copy plane 0, the L plane is the sample, C1 and C2 are 128.
TEST(BgpScaleToRGBLCC, GreyPageAtAThirdOfItsResolution)
{
    // An 8-bit 12 x 9 page at 300 dpi; 20x + y peaks at 228 and fits a byte.
    lftest::TestPage page(8, 12, 9, 0, 300);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            page.Fill({x, y, x + 1, y + 1}, uint8_t(20 * x + y));
    PlanesMask mask{12, 9, 300, Bytes(108, 255)};
    // Index 3 * 12 + 3 is (3, 3), the 300-dpi pixel taken for output sample (1, 1).
    mask.samples[3 * 12 + 3] = 0;  // (1, 1) at 100 dpi
    // (4, 4) is not taken by any output sample, so it changes neither a label nor the count: 12
    // samples less 1 gives 11.
    mask.samples[4 * 12 + 4] = 0;  // between samples
    Planes planes(4, 3);
    int64_t count = -1;
    Reduction r;
    r.maskRes = 300;
    ASSERT_EQ(Reduce(page, mask, planes, &count, r), 1);
    EXPECT_EQ(count, 11);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Output (x, y) reads the page at (3x, 3y), whose value is 20 * 3x + 3y; for example
            // (1, 1) gives 63.
            const auto v = uint8_t(20 * 3 * x + 3 * y);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(planes.Rgb(c, x, y), v) << x << "," << y << " channel " << c;
            EXPECT_EQ(planes.Lcc(0, x, y), v);
            // On a grey page R, G and B are equal, so R - B and 2G - R - B are 0 and both chroma
            // planes are 128.
            EXPECT_EQ(planes.Lcc(1, x, y), 128);
            EXPECT_EQ(planes.Lcc(2, x, y), 128);
            EXPECT_EQ(planes.Label(x, y), x == 1 && y == 1 ? 0 : 255);
        }
}

// The smoothing runs on each used plane in place, as LFFBlur_8u_C1 gives
// it; a grey page's planes 1 and 2 follow the smoothed plane 0.
TEST(BgpScaleToRGBLCC, SmoothsEachUsedPlane)
{
    for (const uint8_t bits : {8, 24}) {
        // The four left columns are darker than the rest, so there is an edge between columns 3
        // and 4.
        lftest::TestPage page(bits, 10, 8, 220, 100);
        if (bits == 24)
            page.FillColour({0, 0, 4, 8}, 30, 90, 200);
        else
            page.Fill({0, 0, 4, 8}, 30);
        const PlanesMask mask{10, 8, 100, Bytes(80, 255)};
        Planes plain(10, 8), smoothed(10, 8);
        int64_t count = -1;
        ASSERT_EQ(Reduce(page, mask, plain, &count), 1);
        Reduction r;
        r.blurStrength = 80;
        ASSERT_EQ(Reduce(page, mask, smoothed, &count, r), 1);
        EXPECT_EQ(count, 80);
        const int used = bits == 8 ? 1 : 3;
        // Blurs the unsmoothed planes in place; 13 is the plane stride (10 + 3), and 80 matches
        // the smoothing strength of the smoothed run.
        for (int c = 0; c < used; ++c)
            for (Bytes* plane : {&plain.rgb[size_t(c)], &plain.lcc[size_t(c)]})
                ASSERT_EQ(
                    LFFBlur_8u_C1(plane->data(), plane->data(), 0, 8, 1, 10, 8, 13, 13, 2, 1, 80),
                    1);
        if (bits == 8) {
            // On a grey page only plane 0 is smoothed, and planes 1 and 2 copy it.
            plain.rgb[1] = plain.rgb[2] = plain.rgb[0];
            EXPECT_EQ(smoothed.lcc[1], plain.lcc[1]) << "C1 stays 128";
        }
        EXPECT_EQ(smoothed.rgb, plain.rgb) << int{bits} << " bits";
        EXPECT_EQ(smoothed.lcc, plain.lcc) << int{bits} << " bits";
        // Pixel (3, 2) lies beside the edge, so smoothing must move it away from 30.
        EXPECT_NE(smoothed.Rgb(0, 3, 2), 30) << "the edge is smoothed";
    }
}

// The call is made directly so that each case can change one argument; the page's rows are 18
// bytes (6 pixels of 3 bytes).
TEST(BgpScaleToRGBLCC, RefusalsAndTheSmoothingsFailure)
{
    const lftest::TestPage page = DistinctPixels();
    const PlanesMask mask{6, 4, 100, Bytes(24, 255)};
    const struct {
        const char* what;
        int32_t channels, searchDistance, maskRes, outRes, planeStride, blurHalf;
        bool noPlane;
        int32_t expected;
        bool planesWritten;
    } cases[] = {
        {"a plane missing", 3, 1, 100, 100, 9, 1, true, -2, false},
        {"2 channels", 2, 1, 100, 100, 9, 1, false, -2, false},
        {"search past the tables", 3, 9, 100, 100, 9, 1, false, -2, false},
        {"mask at 49 dpi", 3, 1, 49, 100, 9, 1, false, -2, false},
        {"planes at 49 dpi", 3, 1, 100, 49, 9, 1, false, -2, false},
        {"plane rows short", 3, 1, 100, 100, 5, 1, false, -2, false},
        {"smoothing half-size 8", 3, 1, 100, 100, 9, 8, false, -2, true},
    };
    for (const auto& c : cases) {
        Planes planes(6, 4);
        if (c.noPlane)
            planes.lccPlanes[1] = nullptr;
        int64_t count = -1;
        EXPECT_EQ(bgpScaleToRGBLCC(page.data(), mask.samples.data(), planes.rgbPlanes,
                                   planes.lccPlanes, planes.label.data(), &count, 8, c.channels, 6,
                                   4, 18, 100, 100, 6, 4, 6, c.maskRes, 6, 4, c.planeStride, 9,
                                   c.outRes, 1, c.searchDistance, 2, c.blurHalf, 80),
                  c.expected)
            << c.what;
        // Every refusal sets count to 0, even the smoothing failure that comes after the planes
        // are written.
        EXPECT_EQ(count, 0) << c.what;
        // Refusals found before any writing leave the label mask at 0x33.
        if (!c.planesWritten) {
            EXPECT_EQ(planes.label, Bytes(planes.label.size(), 0x33)) << c.what;
        }
    }
}

class BgpPlanesMemory : public FailingAllocator {};

// Four position tables and the smoothing's temporaries: each failing
// gives -3 with count 0 and nothing left behind.
TEST_F(BgpPlanesMemory, EveryAllocationFailing)
{
    const lftest::TestPage page = DistinctPixels();
    const PlanesMask mask{6, 4, 100, Bytes(24, 255)};
    // The baseline taken after the page and mask exist; a failing run must leave exactly these
    // blocks live.
    const size_t pages = LiveBlocks();
    Reduction r;
    r.blurStrength = 80;
    Planes planes(6, 4);
    int64_t count = -1;
    const int before = Allocations();
    ASSERT_EQ(Reduce(page, mask, planes, &count, r), 1);
    // Counts the requests a successful smoothed reduction makes, so the loop can fail each one in
    // turn.
    const int requests = Allocations() - before;
    EXPECT_GT(requests, 4) << "the tables and the smoothing";
    for (int n = 1; n <= requests; ++n) {
        FailAllocation(n);
        count = -1;
        // Failing request n must give -3, set count to 0 and free everything the call had taken.
        EXPECT_EQ(Reduce(page, mask, planes, &count, r), -3) << "request " << n;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(LiveBlocks(), pages);
    }
    // 0 stops the failing, so later code allocates normally.
    FailAllocation(0);
}

}  // namespace
