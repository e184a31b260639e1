// ImageConvertThreshold - the automatic black/white threshold of the
// converters.
//
//   FindThreshold        grey values
//   FindThresholdColor   channel means (R + G + B) / 3
//   AutoThreshold        both, with the converters' full-width steps
//
// Method: a histogram of the start-aligned samples is split into four
// classes; the most populated one (ties to the darker class, except that
// the fourth must beat the third outright) is taken as the page's main
// tone. From that class's mean the histogram is walked away from the tone
// (upward for the darkest class, downward for the others) to the first
// value that holds under kRareShare of the samples: the edge of the tone.
#include "frame/ImageConvert.h"

#include <array>
#include <cstdint>

namespace {

constexpr int kClasses = 4;
constexpr int kLevels = 256;

// First value of each class and the end; colour puts 128 in the second.
constexpr std::array<int, kClasses + 1> kGreyClassStarts = {0, 64, 128, 192, kLevels};
constexpr std::array<int, kClasses + 1> kColorClassStarts = {0, 64, 129, 192, kLevels};

// A value holding less than this share of the samples ends the tone.
constexpr double kRareShare = 0.0016;
// The answer by dominant class when no value is rare enough.
constexpr std::array<int, kClasses> kNoRareValue = {64, 63, 127, 191};

int DominantClass(const std::array<uint64_t, kClasses>& counts)
{
    if (counts[0] >= counts[1] && counts[0] >= counts[2] && counts[0] >= counts[3])
        return 0;
    if (counts[1] >= counts[2] && counts[1] >= counts[3])
        return 1;
    return counts[3] > counts[2] ? 3 : 2;
}

}  // namespace

int32_t AutoThreshold(const unsigned char* pImage, int32_t nWidth, int32_t nHeight,
                      uint32_t ulYStep, uint32_t ulXStep, ThresholdSample sample)
{
    // No samples, no threshold; a step of 0 would never end the walk.
    if (nWidth <= 0 || nHeight <= 0 || ulYStep == 0 || ulXStep == 0)
        return 0;

    std::array<uint64_t, kLevels> histogram{};
    uint64_t nSamples = 0;
    const int64_t nPixelBytes = SampleBytes(sample);
    const int64_t nLineBytes = nPixelBytes * nWidth;
    for (int64_t y = 0; y < nHeight; y += ulYStep) {
        const unsigned char* pLine = pImage + y * nLineBytes;
        for (int64_t x = 0; x < nWidth; x += ulXStep, ++nSamples)
            ++histogram[SampleValue(pLine + nPixelBytes * x, sample)];
    }

    const auto& starts =
        sample == ThresholdSample::ChannelMean ? kColorClassStarts : kGreyClassStarts;
    std::array<uint64_t, kClasses> counts{};
    std::array<uint64_t, kClasses> sums{};
    for (int k = 0; k < kClasses; ++k)
        for (int v = starts[k]; v < starts[k + 1]; ++v) {
            counts[k] += histogram[v];
            sums[k] += histogram[v] * static_cast<uint64_t>(v);
        }

    const int dominant = DominantClass(counts);
    const int mean = static_cast<int>(sums[dominant] / counts[dominant]);
    const auto rare = [&](int v) {
        return static_cast<double>(histogram[v]) / static_cast<double>(nSamples) < kRareShare;
    };
    if (dominant == 0) {
        for (int v = mean; v < kLevels; ++v)
            if (rare(v))
                return v;
    } else {
        for (int v = mean; v >= 0; --v)
            if (rare(v))
                return v;
    }
    return kNoRareValue[dominant];
}

int32_t FindThreshold(const unsigned char* pGray, int32_t nWidth, int32_t nHeight, uint16_t wYStep,
                      uint16_t wXStep)
{
    return AutoThreshold(pGray, nWidth, nHeight, wYStep, wXStep, ThresholdSample::Grey);
}

int32_t FindThresholdColor(const unsigned char* pColor, int32_t nWidth, int32_t nHeight,
                           uint16_t wYStep, uint16_t wXStep)
{
    return AutoThreshold(pColor, nWidth, nHeight, wYStep, wXStep, ThresholdSample::ChannelMean);
}
