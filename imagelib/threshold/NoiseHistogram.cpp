// NoiseHistogram - small helpers on cliff-mark maps and gray histograms.
//
//   CalcNoiseNumber       noise mode (1, 30, 40) of a mark map
//   GetLevelShadow        level above the darkest hundredth of an image
//   thrLevelAboveCount    the level search shared with the block reduction
//
// Noise mode: 1 when strong marks are at least as many as weak-only ones,
// 30 when fewer than half as many, 40 between.
#include "threshold/Histogram.h"
#include "threshold/Marks.h"

#include "lumenforge.h"

#include <cstddef>
#include <cstdint>

int thrLevelAboveCount(const uint32_t (&hist)[kGrayLevels], int64_t limit)
{
    int64_t running = 0;
    for (int i = 0; i < kGrayLevels; ++i) {
        running += hist[i];
        if (running > limit)
            return i + 1;
    }
    return kGrayLevels + 1;
}

namespace {

// The ratio test in integers.
int NoiseModeFromCounts(uint64_t marked, uint64_t strong)
{
    if (marked == 0 || 3 * strong < marked)
        return kNoiseMode30;
    return 2 * strong >= marked ? kNoiseMode1 : kNoiseMode40;
}

}  // namespace

int thrNoiseModeOfMarks(const uint8_t* marks, size_t width, size_t height)
{
    if (height <= 2)
        return kNoiseMode30;
    uint64_t marked = 0, strong = 0;
    for (size_t r = 2; r < height; ++r) {
        const uint8_t* row = marks + r * width;
        for (size_t c = 1; c < width; ++c) {
            marked += row[c] != 0;
            strong += thrIsStrongMark(row[c]);
        }
    }
    return NoiseModeFromCounts(marked, strong);
}

extern "C" {

void CalcNoiseNumber(const uint8_t* pMarks, int32_t* plNoise, int32_t lWidth, int32_t lHeight)
{
    *plNoise = thrNoiseModeOfMarks(pMarks, lWidth > 0 ? static_cast<size_t>(lWidth) : 0,
                                   lHeight > 0 ? static_cast<size_t>(lHeight) : 0);
}

int32_t GetLevelShadow(const uint8_t* pImage, int32_t lWidth, int32_t lHeight, uint8_t* pbLevel)
{
    uint32_t hist[kGrayLevels] = {};
    const uint64_t count =
        lWidth > 0 && lHeight > 0 ? uint64_t(uint32_t(lWidth)) * uint32_t(lHeight) : 0;
    for (uint64_t i = 0; i < count; ++i)
        ++hist[pImage[i]];
    const int level = thrLevelAboveCount(hist, static_cast<int64_t>(count / 100));
    *pbLevel = static_cast<uint8_t>(level);
    return level;
}

}  // extern "C"
