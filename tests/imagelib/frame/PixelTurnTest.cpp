// The byte-image turns: the scalar reference against a per-pixel model of
// the turn, and the AVX2 path against the scalar one byte for byte, over
// sizes around the vector blocks and the tiles, both depths and the three
// turns. Writes past the output and changes to the source are caught by
// guard bytes.
#include "frame/PixelTurn.h"

#include "frame/VectorChoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kTurn90 = 11520, kTurn180 = 23040, kTurn270 = 34560;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// Bytes that differ from pixel to pixel and from channel to channel.
std::vector<uint8_t> TurnSource(size_t width, size_t height, size_t bytes)
{
    std::vector<uint8_t> src(width * height * bytes);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 151 + i / 251 + 7);
    return src;
}

// Where source pixel (x, y) lands, as an index of output pixels.
size_t TurnedIndex(int32_t angle, size_t w, size_t h, size_t x, size_t y)
{
    if (angle == kTurn90)
        return (w - 1 - x) * h + y;
    if (angle == kTurn180)
        return (h - 1 - y) * w + (w - 1 - x);
    return x * h + (h - 1 - y);
}

// The output with guard bytes after it, from one of the two paths.
std::vector<uint8_t> Turned(void (*path)(const LFPixelTurn&), const std::vector<uint8_t>& src,
                            size_t w, size_t h, size_t bytes, int32_t angle)
{
    std::vector<uint8_t> out(src.size() + kGuard, kGuardByte);
    path({src.data(), out.data(), w, h, bytes, angle});
    return out;
}

struct TurnCase {
    size_t width, height;
};

// Below, at and past a vector block (32 rows x 16 grey pixels, 8 x 8
// colour pixels) and a tile (64 grey, 32 colour pixels), thin and square.
constexpr TurnCase kTurnCases[] = {
    {1, 1},   {1, 37},  {37, 1},  {3, 8},    {4, 8},    {5, 9},     {4, 16},   {7, 9},
    {8, 8},   {12, 40}, {15, 17}, {16, 16},  {17, 15},  {16, 31},   {16, 32},  {17, 33},
    {24, 9},  {31, 33}, {32, 32}, {33, 31},  {40, 47},  {48, 96},   {63, 65},  {64, 64},
    {65, 63}, {96, 8},  {8, 96},  {100, 77}, {129, 67}, {130, 200}, {257, 33}, {33, 257},
};

TEST(PixelTurn, ScalarMatchesThePerPixelModel)
{
    for (size_t bytes : {size_t{1}, size_t{3}})
        for (int32_t angle : {kTurn90, kTurn180, kTurn270})
            for (const TurnCase& c : kTurnCases) {
                SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bytes "
                                                  << bytes << " angle " << angle);
                const std::vector<uint8_t> src = TurnSource(c.width, c.height, bytes);
                const std::vector<uint8_t> copy = src;
                const std::vector<uint8_t> out =
                    Turned(LFTurnPixelsScalar, src, c.width, c.height, bytes, angle);
                std::vector<uint8_t> model(src.size() + kGuard, kGuardByte);
                for (size_t y = 0; y < c.height; ++y)
                    for (size_t x = 0; x < c.width; ++x)
                        for (size_t k = 0; k < bytes; ++k)
                            model[TurnedIndex(angle, c.width, c.height, x, y) * bytes + k] =
                                src[(y * c.width + x) * bytes + k];
                ASSERT_EQ(out, model);
                ASSERT_EQ(src, copy);
            }
}

TEST(PixelTurn, VectorPathMatchesTheScalarReference)
{
    if (!LFProcessorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    for (size_t bytes : {size_t{1}, size_t{3}})
        for (int32_t angle : {kTurn90, kTurn180, kTurn270})
            for (const TurnCase& c : kTurnCases) {
                SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " bytes "
                                                  << bytes << " angle " << angle);
                const std::vector<uint8_t> src = TurnSource(c.width, c.height, bytes);
                const std::vector<uint8_t> copy = src;
                ASSERT_EQ(Turned(LFTurnPixelsAvx2, src, c.width, c.height, bytes, angle),
                          Turned(LFTurnPixelsScalar, src, c.width, c.height, bytes, angle));
                ASSERT_EQ(src, copy);
            }
}

TEST(PixelTurn, ThePathInServiceFollowsTheChoice)
{
    // Switched off, the dispatch runs the scalar reference.
    LFAllowTurnVectorPaths(false);
    EXPECT_FALSE(LFTurnVectorPathsOn());
    LFAllowTurnVectorPaths(true);
    EXPECT_EQ(LFTurnVectorPathsOn(), LFProcessorHasAvx2());
    const std::vector<uint8_t> src = TurnSource(70, 45, 3);
    EXPECT_EQ(Turned(LFTurnPixels, src, 70, 45, 3, kTurn90),
              Turned(LFTurnPixelsScalar, src, 70, 45, 3, kTurn90));
}

}  // namespace
