// Noise mode, shadow level and the peak-and-valley walk.
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A mark map of width 10 whose counted area (rows 2.., columns 1..) holds
// `strong` strong and `weak` weak marks, plus marks where nothing counts.
std::vector<uint8_t> MarkMap(int strong, int weak, int& height)
{
    const int width = 10;
    height = 2 + (strong + weak + 8) / 9 + 1;
    std::vector<uint8_t> map(size_t(width) * height, 0);
    for (int i = 0; i < width; ++i)
        map[i] = map[width + i] = 0xE0;  // rows 0 and 1: not counted
    int placed = 0;
    for (int r = 2; r < height; ++r) {
        map[size_t(r) * width] = 0x0E;   // column 0: not counted
        for (int c = 1; c < width && placed < strong + weak; ++c, ++placed)
            map[size_t(r) * width + c] = placed < strong ? (placed % 2 ? 0x0C : 0x44) : 0xA0;
    }
    return map;
}

TEST(CalcNoiseNumber, ModeFollowsTheStrongShare)
{
    const struct {
        int strong, weak, mode;
    } cases[] = {{0, 0, 30}, {5, 0, 1}, {27, 23, 1}, {15, 25, 40}, {10, 30, 30},
                 {1, 2, 40}, {1, 3, 30}, {1, 1, 1}};
    for (const auto& c : cases) {
        int height = 0;
        const auto map = MarkMap(c.strong, c.weak, height);
        int32_t mode = -1;
        CalcNoiseNumber(map.data(), &mode, 10, height);
        EXPECT_EQ(mode, c.mode) << c.strong << " strong, " << c.weak << " weak";
    }
}

TEST(CalcNoiseNumber, ShortMapsAreMode30)
{
    const std::vector<uint8_t> map(20, 0xE0);
    int32_t mode = -1;
    CalcNoiseNumber(map.data(), &mode, 10, 2);
    EXPECT_EQ(mode, 30);
}

TEST(GetLevelShadow, LevelAboveTheDarkestHundredth)
{
    const struct {
        int darkPixels;
        uint8_t darkValue, restValue;
        int level;
    } cases[] = {{1, 10, 200, 201}, {2, 10, 200, 11}, {0, 0, 255, 256}, {100, 0, 0, 1}};
    for (const auto& c : cases) {
        std::vector<uint8_t> image(100, c.restValue);
        for (int i = 0; i < c.darkPixels; ++i)
            image[i * 7 % 100] = c.darkValue;
        uint8_t low = 0xAA;
        EXPECT_EQ(GetLevelShadow(image.data(), 10, 10, &low), c.level);
        EXPECT_EQ(low, static_cast<uint8_t>(c.level));
    }
}

std::vector<uint32_t> TwoHumps()
{
    std::vector<uint32_t> h(258, 0);
    for (int k = 0; k < 256; ++k) {
        const double a = (k - 60) / 12.0, b = (k - 190) / 15.0;
        h[k] = static_cast<uint32_t>(std::floor(1000 * std::exp(-a * a) + 800 * std::exp(-b * b)));
    }
    return h;
}

TEST(GetPeakValley, FindsThePeakAndTheValleyAfterIt)
{
    const auto h = TwoHumps();
    int32_t peak = -1, valley = -1;
    uint8_t minimum = 0;
    GetPeakValley(h.data(), &peak, &valley, &minimum, 0, 100, 10);
    EXPECT_EQ(peak, 60);
    EXPECT_EQ(valley, 86);
    // From beyond the first valley the second hump follows.
    GetPeakValley(h.data(), &peak, &valley, &minimum, valley + 1, 100, 10);
    EXPECT_EQ(peak, 190);
    EXPECT_GT(valley, 190);
}

TEST(GetPeakValley, StartsPastTheTop)
{
    const std::vector<uint32_t> h(258, 0);
    const struct {
        int32_t start;
        uint8_t minimum;
        int32_t peak, valley;
    } cases[] = {{256, 0, 256, 256}, {10, 255, 256, 256}, {255, 255, 256, 257}};
    for (const auto& c : cases) {
        int32_t peak = -1, valley = -1;
        uint8_t minimum = c.minimum;
        GetPeakValley(h.data(), &peak, &valley, &minimum, c.start, 5, 1);
        EXPECT_EQ(peak, c.peak) << c.start;
        EXPECT_EQ(valley, c.valley) << c.start;
    }
}

TEST(GetPeakValley, ReadsNothingPastTheHistogram)
{
    // A peak at the start level whose valley is only found past level 255
    // sends the walk on from level 257; every level past the array counts
    // as empty (an exact-size array lets ASan see any read beyond it).
    std::vector<uint32_t> h(258, 0);
    for (int k = 0; k < 256; ++k)
        h[k] = k < 3 ? 1000 - 100 * k : 700;
    int32_t peak = -1, valley = -1;
    uint8_t minimum = 0;
    GetPeakValley(h.data(), &peak, &valley, &minimum, 0, 1, 1);
    EXPECT_EQ(peak, 256);
    EXPECT_EQ(valley, 257);
}

}  // namespace
