// Quarter turns of 1-, 8- and 24-bit images against a per-pixel model of
// the turn, out of place and in place.
#include "frame/RotateImage.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t k90 = 11520, k180 = 23040, k270 = 34560;

struct Image {
    int32_t bits, width, height, bpl;
    Bytes data;

    // A 1-bit pixel is read most significant bit first. Wider pixels join their bytes with the
    // first byte highest, so a 24-bit pixel compares all three channels at once.
    uint32_t Pixel(int x, int y) const
    {
        if (bits == 1)
            return (data[y * bpl + x / 8] >> (7 - x % 8)) & 1;
        const int n = bits / 8;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | data[y * bpl + x * n + i];
        return v;
    }
};

// A patterned image in which every pixel differs from its neighbours.
Image Pattern(int32_t bits, int32_t width, int32_t height)
{
    Image im{bits, width, height, 0, {}};
    // Rows carry no padding: a 1-bit row takes whole bytes, and other depths take width * bits /
    // 8, so 4 pixels at 24 bits make 12 bytes.
    im.bpl = bits == 1 ? (width + 7) / 8 : width * bits / 8;
    im.data.resize(size_t(im.bpl) * height);
    for (size_t i = 0; i < im.data.size(); ++i)
        im.data[i] = static_cast<uint8_t>(i * 37 + 11);
    if (bits == 1)
        im.width = im.bpl * 8;  // a 1-bit row counts all its bits
    return im;
}

// Where the pixel at (x, y) lands: counter-clockwise turns.
void Turn(int32_t angle, const Image& im, int x, int y, int& tx, int& ty)
{
    // At 90, (x, y) goes to (y, width - 1 - x). In a 3 x 2 image, pixel (0, 0) lands at (0, 2),
    // the bottom-left, which is why the small gray test expects a and d on the last row.
    if (angle == k90)
        tx = y, ty = im.width - 1 - x;
    else if (angle == k180)
        tx = im.width - 1 - x, ty = im.height - 1 - y;
    else
        tx = im.height - 1 - y, ty = x;
}

struct Turned {
    int32_t rc, bpl, width, height;
    Bytes data;
};

// A null des asks RotateImage for a new block. The result is copied out and released with
// FreeMemory, and the source copy is compared afterwards to check that it was only read.
Turned RotateOutOfPlace(const Image& im, int32_t angle)
{
    Turned out{};
    void* des = nullptr;
    Bytes src = im.data;
    out.rc = RotateImage(src.data(), &des, im.bits, im.width, im.height, im.bpl, &out.bpl,
                         &out.width, &out.height, angle);
    if (des != nullptr) {
        out.data.assign(static_cast<uint8_t*>(des),
                        static_cast<uint8_t*>(des) + size_t(out.bpl) * out.height);
        FreeMemory(des);
    }
    EXPECT_EQ(src, im.data) << "the source is read only";
    return out;
}

// Passing the source block itself as des turns in place. The pointer must come back unchanged, and
// the first bpl * height bytes then hold the result.
Turned RotateInPlace(const Image& im, int32_t angle)
{
    Turned out{};
    Bytes block = im.data;
    void* des = block.data();
    out.rc = RotateImage(block.data(), &des, im.bits, im.width, im.height, im.bpl, &out.bpl,
                         &out.width, &out.height, angle);
    EXPECT_EQ(des, block.data());
    out.data.assign(block.begin(), block.begin() + size_t(out.bpl) * out.height);
    return out;
}

struct RotateCase {
    int32_t bits, width, height;
};

class RotateImageTurns : public ::testing::TestWithParam<RotateCase> {};

TEST_P(RotateImageTurns, MovePixelsCounterClockwiseInAndOutOfPlace)
{
    const RotateCase& c = GetParam();
    const Image im = Pattern(c.bits, c.width, c.height);
    for (int32_t angle : {k90, k180, k270}) {
        SCOPED_TRACE(angle);
        const Turned out = RotateOutOfPlace(im, angle);
        ASSERT_EQ(out.rc, 0);
        const bool quarter = angle != k180;
        // A 1-bit quarter turn keeps only whole output bytes. Each output row comes from one
        // source bit column of height bits and is cut to height / 8 bytes, and there are 8 * bpl
        // output rows. For 16 x 10: bpl 1, width 8 and height 16, with two source rows dropped.
        if (im.bits == 1 && quarter) {
            EXPECT_EQ(out.bpl, im.height / 8);
            EXPECT_EQ(out.width, 8 * (im.height / 8));
            EXPECT_EQ(out.height, 8 * im.bpl);
        } else {
            EXPECT_EQ(out.width, quarter ? im.height : im.width);
            EXPECT_EQ(out.height, quarter ? im.width : im.height);
            EXPECT_EQ(out.bpl, im.bits == 1 ? im.bpl : out.width * im.bits / 8);
        }
        // The turned bytes are read back through Pixel using the output's geometry and compared
        // pixel by pixel with the model.
        const Image turned{im.bits, out.width, out.height, out.bpl, out.data};
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                int tx, ty;
                // At 90 a dropped pixel has y at or past 8 * (height / 8). At 270, tx = height - 1
                // - y, so the first rows drop instead.
                Turn(angle, im, x, y, tx, ty);
                if (tx >= out.width)
                    continue;  // 1-bit rows that do not fill a byte are dropped
                ASSERT_EQ(turned.Pixel(tx, ty), im.Pixel(x, y)) << x << "," << y;
            }
        // The in-place turn must match the out-of-place result in geometry and in every byte.
        const Turned inPlace = RotateInPlace(im, angle);
        EXPECT_EQ(inPlace.rc, 0);
        EXPECT_EQ(inPlace.bpl, out.bpl);
        EXPECT_EQ(inPlace.width, out.width);
        EXPECT_EQ(inPlace.height, out.height);
        EXPECT_EQ(inPlace.data, out.data);
    }
}

// Sizes that are odd, single or not multiples of 8. The 1-bit images with 10 and 13 rows drop two
// and five rows on quarter turns, while 9 x 16 drops none.
INSTANTIATE_TEST_SUITE_P(Depths, RotateImageTurns,
                         ::testing::Values(RotateCase{8, 5, 3}, RotateCase{8, 1, 7},
                                           RotateCase{24, 4, 6}, RotateCase{24, 3, 1},
                                           RotateCase{1, 16, 10}, RotateCase{1, 9, 16},
                                           RotateCase{1, 24, 13}));

TEST(RotateImage, QuarterTurnOfSmallGrayImage)
{
    const Image im{8, 3, 2, 3, {'a', 'b', 'c', 'd', 'e', 'f'}};
    const Turned out = RotateOutOfPlace(im, k90);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 3);
    EXPECT_EQ(out.data, (Bytes{'c', 'f', 'b', 'e', 'a', 'd'}));
}

TEST(RotateImage, ViewTurnGivesTheTurnedView)
{
    Bytes page{'a', 'b', 'c', 'd', 'e', 'f'};
    // The view fields run data, width, height, stride and bits per pixel. The turned view points
    // at the new block, with stride 2 for two 8-bit pixels.
    const LFImageView src{page.data(), 3, 2, 3, 8};
    void* des = nullptr;
    LFImageView turned;
    ASSERT_EQ(RotateImage(src, &des, kLFQuarterTurn, &turned), 0);
    EXPECT_EQ(turned.data, des);
    EXPECT_EQ(turned.width, 2u);
    EXPECT_EQ(turned.height, 3u);
    EXPECT_EQ(turned.stride, 2u);
    EXPECT_EQ(turned.bitsPerPixel, 8u);
    EXPECT_EQ(Bytes(turned.data, turned.data + turned.Bytes()),
              (Bytes{'c', 'f', 'b', 'e', 'a', 'd'}));
    FreeMemory(des);
}

TEST(RotateImage, ViewTurnRefusesWhatItCannotTurn)
{
    Bytes page(32, 7);
    // Each view is refused with SS_ILLEGALDATA, and des and the output view stay as they were. The
    // cases are: a stride beyond the pixels (4 for 3 gray pixels, 8 for 6 colour bytes), a 1-bit
    // row of 17 pixels that needs 3 bytes but has 2, 16 bits per pixel, and a 45-degree angle.
    const struct {
        const char* what;
        LFImageView view;
        LFAngle angle;
    } cases[] = {
        {"padded gray rows", {page.data(), 3, 2, 4, 8}, kLFQuarterTurn},
        {"padded colour rows", {page.data(), 2, 2, 8, 24}, kLFHalfTurn},
        {"one-bit rows shorter than their pixels", {page.data(), 17, 2, 2, 1}, kLFQuarterTurn},
        {"16 bits", {page.data(), 2, 2, 4, 16}, kLFQuarterTurn},
        {"not a quarter turn", {page.data(), 3, 2, 3, 8}, LFAngle::FromDegrees(45)},
    };
    for (const auto& c : cases) {
        void* des = nullptr;
        // Preset to 99, so any write to the output view would show.
        LFImageView turned{nullptr, 99, 99, 99, 99};
        EXPECT_EQ(RotateImage(c.view, &des, c.angle, &turned), SS_ILLEGALDATA) << c.what;
        EXPECT_EQ(des, nullptr) << c.what;
        EXPECT_EQ(turned.width, 99u) << c.what;
    }
    EXPECT_EQ(page, Bytes(32, 7));
}

TEST(RotateImage, OneBitQuarterTurnDropsRowsPastTheLastByte)
{
    // 8 pixels by 10 rows, one byte a row. A quarter turn keeps 10 / 8 = 1 byte of each column, so
    // rows 8 and 9, bytes 8 and 9, are left out.
    Image im = Pattern(1, 8, 10);
    const Turned out = RotateOutOfPlace(im, k90);
    EXPECT_EQ(out.bpl, 1);
    EXPECT_EQ(out.width, 8);
    EXPECT_EQ(out.height, 8);
    // Changing the last two source rows changes nothing.
    im.data[8] ^= 0xFF;
    im.data[9] ^= 0xFF;
    EXPECT_EQ(RotateOutOfPlace(im, k90).data, out.data);
    // At 270 degrees the first two rows drop instead.
    Image other = Pattern(1, 8, 10);
    const Bytes before = RotateOutOfPlace(other, k270).data;
    other.data[0] ^= 0xFF;
    other.data[1] ^= 0xFF;
    EXPECT_EQ(RotateOutOfPlace(other, k270).data, before);
}

TEST(RotateImage, NoTurnCopiesOrLeavesThePage)
{
    const Image im = Pattern(24, 3, 2);
    // Angle 0 out of place yields a new block holding a copy with the same row length.
    const Turned copy = RotateOutOfPlace(im, 0);
    EXPECT_EQ(copy.data, im.data);
    EXPECT_EQ(copy.bpl, im.bpl);
    const Turned same = RotateInPlace(im, 0);
    EXPECT_EQ(same.data, im.data);
}

TEST(RotateImage, UnknownAngleOrDepthChangesNothing)
{
    const Image im = Pattern(8, 4, 4);
    // An angle of 5, a depth of 16 bits and an angle of -90 are neither turned nor reported: the
    // call returns 0, and the block and the three out values stay as they were.
    for (const auto& [bits, angle] : {std::pair{8, 5}, std::pair{16, k90}, std::pair{8, -k90}}) {
        Bytes block = im.data;
        void* des = block.data();
        int32_t bpl = -1, width = -1, height = -1;
        EXPECT_EQ(RotateImage(block.data(), &des, bits, 4, 4, 4, &bpl, &width, &height, angle), 0);
        EXPECT_EQ(block, im.data);
        EXPECT_EQ(bpl, -1);
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
}

TEST(RotateImage, RowsLongerThanTheirStrideAreRefused)
{
    Bytes block(8, 1);
    void* des = nullptr;
    int32_t bpl = -1, width = -1, height = -1;
    // Four 24-bit pixels need 12 bytes, but bpl is 4. The call returns 0 without allocating or
    // writing bpl.
    EXPECT_EQ(RotateImage(block.data(), &des, 24, 4, 2, 4, &bpl, &width, &height, k90), 0);
    EXPECT_EQ(des, nullptr);
    EXPECT_EQ(bpl, -1);
}

// Allocation hooks that refuse every block.
void* NoBlock(uint32_t) { return nullptr; }
void* NoGrowth(void*, uint32_t) { return nullptr; }
void Release(void* p) { std::free(p); }
uint32_t NoSize(void*) { return 0; }

TEST(RotateImage, AllocationFailureKeepsTheCallersBlock)
{
    // SetAllocFunctions returns 1 once the hooks are in place. From here on, every block request
    // returns null.
    ASSERT_EQ(SetAllocFunctions(NoBlock, Release, NoGrowth, NoSize), 1);
    const Image im = Pattern(8, 4, 4);
    Bytes block = im.data;
    void* des = nullptr;
    int32_t bpl = -1, width = -1, height = -1;
    EXPECT_EQ(RotateImage(block.data(), &des, 8, 4, 4, 4, &bpl, &width, &height, k90),
              SS_LOWMEMORY);
    EXPECT_EQ(des, nullptr);
    // Turning in place also asks for a block, so it fails the same way. It must still leave des at
    // the caller's block and leave that block's bytes unchanged.
    des = block.data();
    EXPECT_EQ(RotateImage(block.data(), &des, 8, 4, 4, 4, &bpl, &width, &height, k90),
              SS_LOWMEMORY);
    EXPECT_EQ(des, block.data());
    EXPECT_EQ(block, im.data);
    EXPECT_EQ(bpl, -1);
    SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
