// The image rotation, its destination and the background repaint on small
// gray and colour pictures: quarter and zero turns, a worked 45 degree
// sample, windows at negative coordinates, turned windows against an
// exact 64-bit computation of the blend, the failure paths with the
// allocator hooks, and the outer runs of a row repainted.
#include "orientation/strokes/Mrotation.h"

#include "AllocatorHooks.h"
#include "frame/Public.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kRotationUnwritten = 0x5A;
constexpr int32_t kFill = 0x1C7;  // counts with its low byte
constexpr uint8_t kFillByte = 0xC7;

// A picture of width x height pixels of channels bytes, rows packed.
struct Picture {
    int32_t width, height, channels;
    std::vector<uint8_t> bytes;
    uint8_t at(int64_t x, int64_t y, int k) const
    {
        return bytes[size_t((y * width + x) * channels + k)];
    }
};

// Every byte distinct enough to show a wrong pixel or channel.
Picture Numbered(int32_t width, int32_t height, int32_t depth)
{
    const int32_t channels = depth == 24 ? 3 : 1;
    Picture p{width, height, channels, std::vector<uint8_t>(size_t(width * height * channels))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k)
                p.bytes[size_t((y * width + x) * channels + k)] =
                    static_cast<uint8_t>(1 + x + 10 * y + 70 * k);
    return p;
}

int32_t Depth(const Picture& p)
{
    return p.channels == 3 ? 24 : 8;
}

struct Window {
    int32_t firstRow, endRow, firstColumn, endColumn;
    size_t Pixels() const { return size_t(endRow - firstRow) * size_t(endColumn - firstColumn); }
};

std::vector<uint8_t> Rotate(const Picture& p, double angle, const Window& w)
{
    std::vector<uint8_t> dest(w.Pixels() * size_t(p.channels), kRotationUnwritten);
    EXPECT_EQ(DeskewBilinear(p.bytes.data(), dest.data(), Depth(p), p.width, p.height, angle,
                             w.firstRow, w.endRow, w.firstColumn, w.endColumn, kFill),
              0);
    return dest;
}

// The destination pixel (x, y) computed alone in 64 bits: the source
// position (x C + y S, y C - x S) / 2048 with C and S the truncated
// 2048 cos and sin of -angle, floored, and the blend of its four pixels
// truncated; the fill value where the upper left pixel is the last row
// or column or lies outside.
std::vector<uint8_t> Expected(const Picture& p, double angle, const Window& w, int* inside)
{
    const double theta = -angle * 0.017453292519943295;
    const auto s = int64_t(std::trunc(2048 * std::sin(theta)));
    const auto c = int64_t(std::trunc(2048 * std::cos(theta)));
    auto floorDiv = [](int64_t a) { return a >= 0 ? a / 2048 : -((-a + 2047) / 2048); };
    std::vector<uint8_t> out;
    *inside = 0;
    for (int64_t y = w.firstRow; y < w.endRow; ++y)
        for (int64_t x = w.firstColumn; x < w.endColumn; ++x) {
            const int64_t px = x * c + y * s, py = y * c - x * s;
            const int64_t col = floorDiv(px), row = floorDiv(py);
            const int64_t fx = px - 2048 * col, fy = py - 2048 * row;
            const bool outside = col < 0 || row < 0 || col > p.width - 2 || row > p.height - 2;
            *inside += outside ? 0 : 1;
            for (int k = 0; k < p.channels; ++k) {
                if (outside) {
                    out.push_back(kFillByte);
                    continue;
                }
                const int64_t top = (2048 - fx) * p.at(col, row, k) + fx * p.at(col + 1, row, k);
                const int64_t bottom =
                    (2048 - fx) * p.at(col, row + 1, k) + fx * p.at(col + 1, row + 1, k);
                out.push_back(static_cast<uint8_t>(((2048 - fy) * top + fy * bottom) >> 22));
            }
        }
    return out;
}

TEST(RotationImage, FortyFiveDegreesBlendsFourPixels)
{
    // C = 1448, S = -1448: destination (1, 0) lies at (1448, 1448) / 2048,
    // so only the lower right pixel (255) contributes, by 1448 x 1448.
    // (1448 x 1448 x 255) >> 22 = 127.
    const Picture p{2, 2, 1, {0, 0, 0, 255}};
    EXPECT_EQ(Rotate(p, 45.0, {0, 1, 1, 2}), std::vector<uint8_t>{127});
}

// At angle 0 the destination copies the source where a sample fits and
// is the fill value on the last column and row and left of or above the
// source.
TEST(RotationImage, ZeroTurnCopiesAndFillsEdges)
{
    const Window windows[] = {{0, 4, 0, 5}, {0, 3, -1, 4}, {-1, 4, -1, 5}};
    for (int32_t depth : {8, 24})
        for (const Window& w : windows) {
            SCOPED_TRACE(testing::Message()
                         << "depth " << depth << " rows " << w.firstRow << ".." << w.endRow
                         << " columns " << w.firstColumn << ".." << w.endColumn);
            const Picture p = Numbered(5, 4, depth);
            std::vector<uint8_t> expected;
            for (int32_t y = w.firstRow; y < w.endRow; ++y)
                for (int32_t x = w.firstColumn; x < w.endColumn; ++x)
                    for (int k = 0; k < p.channels; ++k)
                        expected.push_back(x < 0 || y < 0 || x > 3 || y > 2 ? kFillByte
                                                                            : p.at(x, y, k));
            EXPECT_EQ(Rotate(p, 0.0, w), expected);
        }
}

// A quarter turn: destination (x, y) shows source column -y, row x. Of
// the 3 x 2 picture a b c / d e f only row 0 and columns 0 and 1 can be
// sampled. Rows from -5 reach past the largest end coordinate; the
// tables are sized for them (exact blocks under the hooks, read by ASan).
class RotationImageHooks : public FailingAllocator {};

TEST_F(RotationImageHooks, QuarterTurnOnNegativeRows)
{
    const uint8_t a = 'a', b = 'b', F = kFillByte;
    const Picture p{3, 2, 1, {'a', 'b', 'c', 'd', 'e', 'f'}};
    EXPECT_EQ(Rotate(p, 90.0, {-2, 1, 0, 2}), (std::vector<uint8_t>{F, F, b, F, a, F}));
    EXPECT_EQ(Rotate(p, 90.0, {-5, 1, 0, 2}),
              (std::vector<uint8_t>{F, F, F, F, F, F, F, F, b, F, a, F}));
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST(RotationImage, TurnedWindowsMatchExactBlend)
{
    struct Case {
        int32_t depth;
        double angle;
        Window window;
    };
    const Case cases[] = {
        {8, 2.5, {-3, 12, -4, 14}},    {24, 2.5, {-3, 12, -4, 14}},  {8, -30.0, {-2, 10, -1, 15}},
        {24, -30.0, {-2, 10, -1, 15}}, {8, 137.0, {-14, 1, -14, 1}}, {24, 200.0, {-12, 2, -15, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " angle " << c.angle);
        const Picture p = Numbered(12, 9, c.depth);
        int inside = 0;
        const std::vector<uint8_t> expected = Expected(p, c.angle, c.window, &inside);
        ASSERT_GT(inside, 20);
        ASSERT_LT(size_t(inside), c.window.Pixels());
        EXPECT_EQ(Rotate(p, c.angle, c.window), expected);
    }
}

TEST(RotationImage, EmptyWindowWritesNothing)
{
    const Picture p = Numbered(5, 4, 8);
    for (const Window& w :
         {Window{0, 3, 2, 2}, Window{0, 3, 3, 1}, Window{2, 2, 0, 3}, Window{3, 0, 0, 3}}) {
        std::vector<uint8_t> dest(16, kRotationUnwritten);
        EXPECT_EQ(DeskewBilinear(p.bytes.data(), dest.data(), 8, p.width, p.height, 10.0,
                                 w.firstRow, w.endRow, w.firstColumn, w.endColumn, kFill),
                  0);
        EXPECT_EQ(dest, std::vector<uint8_t>(16, kRotationUnwritten));
    }
}

TEST_F(RotationImageHooks, OtherDepthAllocatesNothing)
{
    const Picture p = Numbered(5, 4, 24);
    for (int32_t depth : {16, 0, 32, 1}) {
        std::vector<uint8_t> dest(60, kRotationUnwritten);
        EXPECT_EQ(DeskewBilinear(p.bytes.data(), dest.data(), depth, 5, 4, 0.0, 0, 4, 0, 5, kFill),
                  AO_ROTATION_BAD_DEPTH)
            << "depth " << depth;
        EXPECT_EQ(dest, std::vector<uint8_t>(60, kRotationUnwritten));
    }
    // No source or no destination: refused the same way.
    std::vector<uint8_t> dest(60, kRotationUnwritten);
    EXPECT_EQ(DeskewBilinear(nullptr, dest.data(), 24, 5, 4, 0.0, 0, 4, 0, 5, kFill),
              AO_ROTATION_BAD_ARGUMENT);
    EXPECT_EQ(DeskewBilinear(p.bytes.data(), nullptr, 24, 5, 4, 0.0, 0, 4, 0, 5, kFill),
              AO_ROTATION_BAD_ARGUMENT);
    EXPECT_EQ(dest, std::vector<uint8_t>(60, kRotationUnwritten));
    EXPECT_EQ(Allocations(), 0);
}

// The sine, cosine, row and weight tables, and for colour the column
// table: each failing in turn releases the ones made before.
TEST_F(RotationImageHooks, EachTableFailingReleasesTheOthers)
{
    for (int32_t depth : {8, 24}) {
        const Picture p = Numbered(5, 4, depth);
        const int tables = depth == 24 ? 5 : 4;
        const std::vector<uint8_t> untouched(size_t(20 * p.channels), kRotationUnwritten);

        const int before = Allocations();
        std::vector<uint8_t> dest = untouched;
        ASSERT_EQ(DeskewBilinear(p.bytes.data(), dest.data(), depth, 5, 4, 3.0, 0, 4, 0, 5, kFill),
                  0);
        EXPECT_EQ(Allocations() - before, tables) << "depth " << depth;

        for (int n = 1; n <= tables; ++n) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " failing table " << n);
            dest = untouched;
            FailAllocation(n);
            EXPECT_EQ(
                DeskewBilinear(p.bytes.data(), dest.data(), depth, 5, 4, 3.0, 0, 4, 0, 5, kFill),
                AO_ROTATION_NO_TABLE);
            FailAllocation(0);
            EXPECT_EQ(dest, untouched);
            EXPECT_EQ(LiveBlocks(), 0u);
        }
    }
}

// Tables the typed buffers cannot hold: a coordinate of magnitude 2^31,
// or row offsets of a colour picture beyond 32 bits.
TEST_F(RotationImageHooks, TablesBeyondThirtyTwoBitsFail)
{
    struct Case {
        int32_t width, height;
        Window window;
    };
    const Case cases[] = {
        {5, 4, {0, 2, INT32_MIN, 2}},
        {5, 4, {0, INT32_MAX, 0, 2}},
        {70000, 70000, {0, 2, 0, 2}},
    };
    const uint8_t source[12] = {};  // never read
    for (const Case& c : cases) {
        std::vector<uint8_t> dest(12, kRotationUnwritten);
        EXPECT_EQ(DeskewBilinear(source, dest.data(), 24, c.width, c.height, 1.0, c.window.firstRow,
                                 c.window.endRow, c.window.firstColumn, c.window.endColumn, kFill),
                  AO_ROTATION_NO_TABLE)
            << c.width << " x " << c.height;
        EXPECT_EQ(dest, std::vector<uint8_t>(12, kRotationUnwritten));
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

class DestinationImage : public FailingAllocator {
protected:
    uint8_t unset_byte = 0;
    uint8_t* image = &unset_byte;
    int32_t width = -7, height = -7;

    int32_t Create(int32_t depth, const Window& w)
    {
        return CreateDestinationImageBuffer(&image, &width, &height, depth, w.firstRow, w.endRow,
                                            w.firstColumn, w.endColumn);
    }
    void ExpectOutputsUntouched()
    {
        EXPECT_EQ(image, &unset_byte);
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
};

TEST_F(DestinationImage, ZeroFilledBlockOfTheWindow)
{
    // Depth 8 takes a byte a pixel, every other depth three.
    for (const auto& [depth, bytes] :
         {std::pair<int32_t, size_t>{8, 40}, {24, 120}, {16, 120}, {1, 120}}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        image = &unset_byte;
        ASSERT_EQ(Create(depth, {10, 20, 5, 9}), 0);
        ASSERT_NE(image, &unset_byte);
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 10);
        EXPECT_EQ(std::vector<uint8_t>(image, image + bytes), std::vector<uint8_t>(bytes, 0));
        FreeMemory(image);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(DestinationImage, EmptyWindowIsRefused)
{
    for (const Window& w :
         {Window{10, 20, 5, 5}, Window{10, 20, 9, 5}, Window{20, 20, 5, 9}, Window{20, 10, 5, 9}}) {
        EXPECT_EQ(Create(8, w), AO_DESTINATION_EMPTY);
        ExpectOutputsUntouched();
    }
    // A missing output is refused before anything is allocated.
    EXPECT_EQ(CreateDestinationImageBuffer(nullptr, &width, &height, 8, 10, 20, 5, 9),
              AO_ROTATION_BAD_ARGUMENT);
    EXPECT_EQ(CreateDestinationImageBuffer(&image, nullptr, &height, 8, 10, 20, 5, 9),
              AO_ROTATION_BAD_ARGUMENT);
    EXPECT_EQ(CreateDestinationImageBuffer(&image, &width, nullptr, 8, 10, 20, 5, 9),
              AO_ROTATION_BAD_ARGUMENT);
    ExpectOutputsUntouched();
    EXPECT_EQ(Allocations(), 0);
}

TEST_F(DestinationImage, NoMemory)
{
    FailAllocation(1);
    EXPECT_EQ(Create(24, {10, 20, 5, 9}), AO_DESTINATION_NO_MEMORY);
    ExpectOutputsUntouched();
}

// Sizes beyond the typed buffers' int count, formed in 64 bits: refused
// without a request.
TEST_F(DestinationImage, SizeBeyondTypedBuffersIsNoMemory)
{
    struct Case {
        int32_t depth;
        Window window;
    };
    const Case cases[] = {
        {24, {0, 70000, 0, 70000}},        {8, {0, 70000, 0, 70000}},
        {8, {0, 1, INT32_MIN, INT32_MAX}}, {8, {INT32_MIN, INT32_MAX, 0, 1}},
        {24, {0, 1 << 15, 0, 1 << 15}},  // 2^30 pixels fit, 3 x 2^30 bytes do not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Create(c.depth, c.window), AO_DESTINATION_NO_MEMORY) << "depth " << c.depth;
        ExpectOutputsUntouched();
    }
    EXPECT_EQ(Allocations(), 0);
}

TEST(SwitchBackground, OuterRunsTakeTheValue)
{
    struct Case {
        int32_t depth, width, height, value;
        std::vector<uint8_t> before, after;
    };
    const Case cases[] = {
        {8, 6, 1, 0, {5, 5, 0, 7, 0, 5}, {0, 0, 0, 7, 0, 0}},
        {8, 3, 1, 0, {3, 4, 5}, {0, 0, 0}},
        {8, 3, 1, 0, {0, 5, 0}, {0, 5, 0}},
        {8, 6, 1, 256, {5, 5, 0, 7, 0, 5}, {0, 0, 0, 7, 0, 0}},
        // Rows apart: the middle of the first survives, the second is one run.
        {8, 5, 2, 0, {7, 0, 7, 0, 7, 7, 7, 0, 7, 7}, {0, 0, 7, 0, 0, 0, 0, 0, 0, 0}},
        // A colour pixel equals the value by its first byte.
        {24, 3, 1, 0, {5, 1, 1, 0, 9, 9, 5, 2, 2}, {0, 0, 0, 0, 9, 9, 0, 0, 0}},
        {24, 3, 1, 0, {5, 0, 0, 0, 9, 9, 6, 0, 0}, {0, 0, 0, 0, 9, 9, 0, 0, 0}},
        {24, 2, 2, 9, {9, 1, 1, 3, 3, 3, 4, 4, 4, 5, 5, 5}, {9, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = c.before;
        EXPECT_EQ(MSwitchBackground(image.data(), c.depth, c.width, c.height, c.value), 0);
        EXPECT_EQ(image, c.after) << "depth " << c.depth << " value " << c.value;
    }
}

TEST(SwitchBackground, OtherDepthLeavesImage)
{
    const std::vector<uint8_t> before{5, 5, 0, 7, 0, 5};
    for (int32_t depth : {16, 1, 32}) {
        std::vector<uint8_t> image = before;
        EXPECT_EQ(MSwitchBackground(image.data(), depth, 6, 1, 0), AO_ROTATION_BAD_DEPTH);
        EXPECT_EQ(image, before) << "depth " << depth;
    }
    EXPECT_EQ(MSwitchBackground(nullptr, 8, 6, 1, 0), AO_ROTATION_BAD_ARGUMENT);
}

}  // namespace
