// The photo grey resamplers: the work image (ReduceEnlarge, ShrinkingOri)
// and the exported row-pointer pair (Shrinking, Zooming).
#include "colour/photogray/PhotoGray.h"

#include "frame/CreateBuffer.h"

#include "AllocatorHooks.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace photogray;

// A deterministic picture with neither rows nor columns alike.
uint8_t Pattern(uint32_t y, uint32_t x)
{
    // The (x * y) >> 3 term keeps the value from being a plain sum of a row part and a column
    // part, so a block taken from the wrong row or column shows up as a mismatch.
    return static_cast<uint8_t>((x * 7u + y * 13u + ((x * y) >> 3)) & 0xFF);
}

std::vector<uint8_t> PatternPicture(uint32_t w, uint32_t h)
{
    // The size is widened to 64 bits before the multiply, so a large width times height cannot
    // wrap in 32 bits.
    std::vector<uint8_t> p(uint64_t{w} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p[uint64_t{y} * w + x] = Pattern(y, x);
    return p;
}

TEST(PhotoGrayResample, EnlargeByThreeRepeatsEveryPixelAsABlock)
{
    const std::vector<uint8_t> src = PatternPicture(700, 500);
    std::vector<uint8_t> out(2100u * 1500u, 0);
    // A factor of -3 with an output three times each side enlarges: output pixel (j, i) must equal
    // source pixel (j / 3, i / 3), so each source pixel fills a 3 x 3 block.
    ReduceEnlarge({src.data(), out.data(), 700, 500, 2100, 1500, -3});
    for (uint32_t j = 0; j < 1500; ++j)
        for (uint32_t i = 0; i < 2100; ++i)
            ASSERT_EQ(out[uint64_t{j} * 2100 + i], Pattern(j / 3, i / 3)) << j << "," << i;
}

TEST(PhotoGrayResample, ReduceByTwoSamplesEvenRowsAndColumnsAndSmoothsTheInterior)
{
    const uint32_t w = 3000;
    const uint32_t h = 2000;
    const std::vector<uint8_t> src = PatternPicture(w, h);
    std::vector<uint8_t> out(1500u * 1000u, 0);
    // A factor of 2 halves each side and keeps the pixel at (2j, 2i), smoothed when it has a full
    // ring of neighbours.
    ReduceEnlarge({src.data(), out.data(), w, h, 1500, 1000, 2});
    auto at = [&](uint32_t y, uint32_t x) { return int{src[uint64_t{y} * w + x]}; };
    for (uint32_t j = 0; j < 1000; ++j) {
        for (uint32_t i = 0; i < 1500; ++i) {
            const uint32_t r = 2 * j;
            const uint32_t c = 2 * i;
            int expected = at(r, c);
            // The largest sampled row is 1998 and the largest sampled column is 2998, both inside
            // the picture. Only row 0 and column 0 keep their raw value.
            if (r != 0 && c != 0) {  // 2j and 2i never reach the last row or column
                int ring = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        ring += (dy != 0 || dx != 0) ? at(r + dy, c + dx) : 0;
                // Both divisions truncate. For example, a centre of 100 with a ring sum of 803
                // gives (100 + 100) / 2 = 100.
                expected = (expected + ring / 8) / 2;
            }
            ASSERT_EQ(out[uint64_t{j} * 1500 + i], expected) << j << "," << i;
        }
    }
}

TEST(PhotoGrayResample, ShrinkingOriWorkedExampleAndColourChannels)
{
    // 5 x 5 of 10 with 100 at (2, 2) and 50 at (1, 1): the point (2, 2)
    // becomes (100 + (50 + 7 x 10) / 8) / 2 = 57; the border points stay.
    std::vector<uint8_t> grey(25, 10);
    grey[2 * 5 + 2] = 100;
    grey[1 * 5 + 1] = 50;
    uint8_t out[4];
    std::memset(out, 0xEE, sizeof out);
    uint32_t rows = 0;
    uint32_t cols = 0;
    // The 2 x 2 output samples (0,0), (0,2), (2,0) and (2,2). Only (2,2) has all eight neighbours,
    // so only out[3] is smoothed. Its ring is 50 + 7 x 10 = 120, and 120 / 8 = 15.
    ShrinkingOri(grey.data(), out, 8, 5, 5, &rows, &cols, 2, 2, 0);
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(cols, 2u);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(out[2], 10);
    EXPECT_EQ(out[3], 57);

    // The same picture in the green channel only; red and blue flat.
    std::vector<uint8_t> colour(25 * 3);
    for (int i = 0; i < 25; ++i) {
        colour[3 * i] = 30;
        colour[3 * i + 1] = grey[i];
        colour[3 * i + 2] = 200;
    }
    uint8_t outColour[12];
    // At 24 bits each channel is smoothed on its own. The fourth output pixel starts at byte 9:
    // the flat red and blue stay 30 and 200, and green gets the same 57.
    ShrinkingOri(colour.data(), outColour, 24, 5, 5, &rows, &cols, 2, 2, 0);
    EXPECT_EQ(outColour[9], 30);
    EXPECT_EQ(outColour[10], 57);
    EXPECT_EQ(outColour[11], 200);

    // Another depth writes nothing.
    uint8_t untouched[4];
    std::memset(untouched, 0xEE, sizeof untouched);
    // Only 8 and 24 bits are handled, so at 16 bits the 0xEE bytes must survive.
    ShrinkingOri(grey.data(), untouched, 16, 5, 5, &rows, &cols, 2, 2, 0);
    for (uint8_t v : untouched)
        EXPECT_EQ(v, 0xEE);
}

// A row-pointer image on the library's allocator, freed with it.
struct RowImage {
    RowImage(uint16_t bits, uint32_t width, uint32_t height)
    {
        record.bits = bits;
        record.width = width;
        record.height = height;
        // Each row holds width x bpp bytes. The create call reports success as 1.
        const uint32_t bpp = bits == 24 ? 3 : 1;
        EXPECT_EQ(MUCCreate2DimensionBuffer(static_cast<int>(height), static_cast<int>(width * bpp),
                                            &record.Data2),
                  1);
    }
    ~RowImage() { FreeMemory(record.Data2); }
    PGImageData record{};
};

struct Output {
    // Output owns whatever rows the resampler allocates into record.Data2 and frees them on the
    // library's allocator.
    ~Output() { FreeMemory(record.Data2); }
    PGImageData record{};
};

TEST(PhotoGrayResample, ShrinkingByThreeTakesTheNineNeighbourMean)
{
    // A checkerboard of 0 and 90 in every channel: an interior sampled
    // point of value 0 has four neighbours of 90, so its mean is 40.
    for (uint16_t bits : {uint16_t{8}, uint16_t{24}}) {
        SCOPED_TRACE(bits);
        const uint32_t bpp = bits / 8;
        RowImage in(bits, 10, 10);
        for (uint32_t r = 0; r < 10; ++r)
            for (uint32_t c = 0; c < 10 * bpp; ++c)
                in.record.Data2[r][c] = static_cast<uint8_t>(((r + c / bpp) % 2) * 90);
        Output out;
        // Stepping by 3 over 10 rows samples rows 0, 3, 6 and 9, which gives 4. A centre of 0 has
        // four orthogonal 90s, giving 360 / 9 = 40. A centre of 90 has four diagonal 90s, giving
        // 450 / 9 = 50.
        Shrinking(&in.record, &out.record, 3, 3, 0);
        ASSERT_NE(out.record.Data2, nullptr);
        EXPECT_EQ(out.record.width, 4u);
        EXPECT_EQ(out.record.height, 4u);
        EXPECT_EQ(out.record.bits, bits);
        for (uint32_t j = 0; j < 4; ++j) {
            for (uint32_t i = 0; i < 4; ++i) {
                const uint32_t r = 3 * j;
                const uint32_t c = 3 * i;
                // Row and column 9 are the last ones, so points there are copied unsmoothed.
                const bool border = r == 0 || c == 0 || r == 9 || c == 9;
                const int source = ((r + c) % 2) * 90;
                const int expected = border ? source : (source == 0 ? 40 : 50);
                for (uint32_t ch = 0; ch < bpp; ++ch)
                    EXPECT_EQ(out.record.Data2[j][i * bpp + ch], expected) << j << "," << i;
            }
        }
    }
}

TEST(PhotoGrayResample, ZoomingRepeatsPixelsAndRows)
{
    RowImage in(24, 3, 2);
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 9; ++c)
            in.record.Data2[r][c] = static_cast<uint8_t>(r * 100 + c);
    Output out;
    // The first factor repeats rows (2 → 4) and the second repeats pixels (3 → 9). So output (k,
    // i) copies input (k / 2, i / 3) in every channel.
    Zooming(&in.record, &out.record, 2, 3, 0);
    ASSERT_NE(out.record.Data2, nullptr);
    EXPECT_EQ(out.record.width, 9u);
    EXPECT_EQ(out.record.height, 4u);
    EXPECT_EQ(out.record.bits, 24);
    for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < 9; ++i)
            for (uint32_t ch = 0; ch < 3; ++ch)
                EXPECT_EQ(out.record.Data2[k][i * 3 + ch], in.record.Data2[k / 2][(i / 3) * 3 + ch])
                    << k << "," << i;
}

TEST(PhotoGrayResample, UnreadableInputLeavesTheOutputUntouched)
{
    RowImage in(8, 10, 10);
    PGImageData sentinel;
    std::memset(&sentinel, 0x5A, sizeof sentinel);
    struct Call {
        const char* what;
        uint16_t bits;
        int32_t x;
        int32_t y;
        bool noRows;
    };
    const Call calls[] = {{"16 bits", 16, 2, 2, false},
                          {"1 bit", 1, 2, 2, false},
                          {"row step 0", 8, 0, 2, false},
                          {"column step -1", 8, 2, -1, false},
                          {"no rows", 8, 2, 2, true}};
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        // Only a copy is altered, so the destructor of in still frees its real rows.
        PGImageData input = in.record;
        input.bits = call.bits;
        if (call.noRows)
            input.Data2 = nullptr;
        for (auto resample : {&Shrinking, &Zooming}) {
            PGImageData out = sentinel;
            // Each bad depth, zero or negative step, or missing row pointers must leave every byte
            // of the 0x5A sentinel, so no field may be written.
            resample(&input, &out, call.x, call.y, 0);
            EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);
        }
    }
}

class PhotoGrayResampleMemory : public FailingAllocator {};

TEST_F(PhotoGrayResampleMemory, NoRowsLeavesNullDataAndAnEmptySize)
{
    RowImage in(8, 10, 10);
    for (auto resample : {&Shrinking, &Zooming}) {
        PGImageData out;
        std::memset(&out, 0x5A, sizeof out);
        FailAllocation(1);
        resample(&in.record, &out, 3, 3, 0);
        // Unlike the unreadable-input calls, a failed allocation does write the output: null rows
        // and a 0 x 0 size replace the 0x5A bytes.
        EXPECT_EQ(out.Data2, nullptr);
        EXPECT_EQ(out.width, 0u);
        EXPECT_EQ(out.height, 0u);
    }
}

}  // namespace
