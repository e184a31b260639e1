// The automatic black/white threshold. Each picture is a list of runs of
// (value, count); the expected thresholds follow from the class counts
// and the 0.0016 share worked out by hand beside each case.
#include "frame/ImageConvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<int, int>>;  // value, number of pixels

// One line of grey pixels, the runs one after another.
std::vector<unsigned char> GreyLine(const Runs& runs)
{
    std::vector<unsigned char> line;
    for (const auto& run : runs)
        line.insert(line.end(), run.second, static_cast<unsigned char>(run.first));
    return line;
}

// The same line in colour with channel mean = value but unequal channels:
// (v - 1, v, v + 1) where that fits, so a plain channel would differ.
std::vector<unsigned char> ColorLine(const Runs& runs)
{
    std::vector<unsigned char> line;
    for (unsigned char v : GreyLine(runs)) {
        const int spread = (v == 0 || v == 255) ? 0 : 1;
        line.push_back(static_cast<unsigned char>(v - spread));
        line.push_back(v);
        line.push_back(static_cast<unsigned char>(v + spread));
    }
    return line;
}

Runs Uniform()
{
    Runs runs;
    for (int v = 0; v < 256; ++v)
        runs.emplace_back(v, 1);
    return runs;
}

struct Case {
    const char* what;
    Runs runs;
    int grey;   // FindThreshold
    int color;  // FindThresholdColor on the same means
};

TEST(FindThreshold, ClassAndScan)
{
    const Case cases[] = {
        // First class, mean 0; bin 1 is empty.
        {"all 0", {{0, 50}}, 1, 1},
        // Fourth class, mean 200; the downward scan stops at 199.
        {"all 200", {{200, 50}}, 199, 199},
        // Equal first and second classes: the first wins, mean 10, up to 11.
        {"half 10, half 100", {{10, 50}, {100, 50}}, 11, 11},
        // Second class, mean 100, down to 99.
        {"40% 10, 60% 100", {{10, 40}, {100, 60}}, 99, 99},
        // Equal third and fourth: the third, mean 150, down to 149.
        {"half 150, half 220", {{150, 50}, {220, 50}}, 149, 149},
        // Fourth beats third outright: mean 220, down to 219.
        {"150 and more 220", {{150, 50}, {220, 51}}, 219, 219},
        // 128 is third class for grey (mean 128, down to 127) but second for
        // colour: 70 samples, mean (30 x 100 + 40 x 128) / 70 = 116, an
        // empty bin.
        {"the class of 128", {{10, 30}, {100, 30}, {128, 40}}, 127, 116},
        // Every bin holds 1/256 of the samples, so none is rare. Grey: the
        // classes tie, the first wins, no rare bin above: 64. Colour: the
        // second class holds 65 values and wins: 63.
        {"uniform", Uniform(), 64, 63},
        // 1 in 625 is exactly 0.0016, not below it: the scan goes on to 12.
        {"share at the limit", {{10, 624}, {11, 1}}, 12, 12},
        // 1 in 626 is below: 11.
        {"share below the limit", {{10, 625}, {11, 1}}, 11, 11},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> grey = GreyLine(c.runs);
        const std::vector<unsigned char> color = ColorLine(c.runs);
        const int32_t width = static_cast<int32_t>(grey.size());
        EXPECT_EQ(FindThreshold(grey.data(), width, 1, 1, 1), c.grey) << c.what;
        EXPECT_EQ(FindThresholdColor(color.data(), width, 1, 1, 1), c.color) << c.what;
        // The same pixels stacked as a column.
        EXPECT_EQ(FindThreshold(grey.data(), 1, width, 1, 1), c.grey) << c.what;
    }
}

// Only lines 0, 2, 4 and pixels 0, 3, 6 of a 7 x 5 picture are sampled:
// they hold 200, every other pixel 0. Counting all pixels would make the
// first class dominate and answer 1.
TEST(FindThreshold, SamplesTheStartAlignedGrid)
{
    const int width = 7, height = 5;
    std::vector<unsigned char> grey(width * height, 0);
    std::vector<unsigned char> color(width * height * 3, 0);
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 3) {
            grey[y * width + x] = 200;
            for (int k = 0; k < 3; ++k)
                color[(y * width + x) * 3 + k] = 200;
        }
    EXPECT_EQ(FindThreshold(grey.data(), width, height, 2, 3), 199);
    EXPECT_EQ(FindThresholdColor(color.data(), width, height, 2, 3), 199);
    EXPECT_EQ(FindThreshold(grey.data(), width, height, 1, 1), 1);
}

TEST(FindThreshold, NoSamplesOrNoStepGiveZero)
{
    const unsigned char grey[4] = {200, 200, 200, 200};
    EXPECT_EQ(FindThreshold(grey, 0, 4, 1, 1), 0);
    EXPECT_EQ(FindThreshold(grey, 4, 0, 1, 1), 0);
    EXPECT_EQ(FindThreshold(grey, -4, 1, 1, 1), 0);
    EXPECT_EQ(FindThreshold(grey, 4, 1, 0, 1), 0);
    EXPECT_EQ(FindThreshold(grey, 4, 1, 1, 0), 0);
    EXPECT_EQ(FindThresholdColor(grey, 0, 1, 1, 1), 0);
    EXPECT_EQ(FindThresholdColor(grey, 1, 1, 0, 1), 0);
    EXPECT_EQ(FindThreshold(grey, 4, 1, 1, 1), 199);  // the same image with samples
}

}  // namespace
