// NoiseHistogram - small helpers on cliff-mark maps and gray histograms.
//
//   CalcNoiseNumber       noise mode (1, 30, 40) of a mark map
//   GetLevelShadow        level above the darkest hundredth of an image
//   GetPeakValley         next peak and the valley after it in a histogram
//   thrLevelAboveCount    the level search shared with the block reduction
//
// Noise mode: 1 when strong marks are at least as many as weak-only ones,
// 30 when fewer than half as many, 40 between.
#include "threshold/Histogram.h"
#include "threshold/Marks.h"

#include "lumenforge.h"

#include <algorithm>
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

namespace {

// Histogram read with every level past the array counting 0.
struct Counts {
    const uint32_t* h;
    uint32_t operator()(int64_t k) const { return k >= 0 && k <= kLastHistogramIndex ? h[k] : 0; }
    static constexpr int64_t kLastHistogramIndex = 257;
};

}  // namespace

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

void GetPeakValley(const uint32_t* pHist, int32_t* plPeak, int32_t* plValley, uint8_t* pbMinLevel,
                   int32_t lStart, uint32_t ulPeakFloor, uint32_t ulMargin)
{
    const Counts h{pHist};
    const uint32_t b = ulMargin;
    uint32_t a = ulPeakFloor;
    int64_t start = lStart;
    int64_t m = *pbMinLevel;
    if (m > start)
        start = m + 1;
    if (start > 255) {
        *plPeak = *plValley = 256;
        return;
    }

    int64_t i = start;  // where the (next) peak search begins
    for (;;) {
        // Peak search. The floor starts from the current minimum's count.
        const int64_t floorStart = int64_t{h(m)} - 2 * int64_t{b};
        uint32_t floor = floorStart > 0 ? static_cast<uint32_t>(floorStart) : 0;
        int64_t p = 256;
        for (; i <= 255; ++i) {
            const uint32_t hi = h(i);
            if (hi < a) {
                if (hi < floor) {
                    m = i;
                    *pbMinLevel = static_cast<uint8_t>(i);
                    a = hi + 2 * b;
                    floor = hi - 2 * b;  // wraps when hi < 2b, as intended
                }
                continue;
            }
            if (hi > h(i + 1) && hi > h(i + 2) && h(i + 1) != 0) {
                p = i;
                break;
            }
        }
        *plPeak = static_cast<int32_t>(p);
        const uint32_t hp = h(p);
        const uint32_t v = hp < 4 * b ? hp / 2 : hp - b;
        if (p == 256 && h(start) < h(start + 1)) {
            start += 2;
            p = start;
        }

        // Valley search after the peak.
        int64_t valley = -1;
        int64_t resumeAt = -1;
        int n = 0;
        for (int64_t j = p + 1; j <= 255; ++j) {
            const uint32_t hj = h(j);
            const bool candidate = hj < b || (hj <= v && hj < h(j + 1) && hj < h(j + 2));
            if (!candidate) {
                if (hj > h(p)) {
                    resumeAt = j;
                    break;
                }
                ++n;
                continue;
            }
            if (h(p) < b + hj || h(p) < hj) {
                resumeAt = j;
                break;
            }
            if (n > 2 || h(p) > 2 * hj) {
                valley = j;
                break;
            }
        }
        if (resumeAt >= 0) {
            i = resumeAt;
            continue;
        }
        if (valley < 0)
            valley = std::max<int64_t>(p + 1, 256);
        *plValley = static_cast<int32_t>(valley);
        if (p > 254 || p != start)
            return;

        // The peak sat at the start level: look on beyond the valley.
        start = valley + 1;
        const uint32_t w = h(valley);
        a = b < w ? w / 2 : std::max(b, std::min(2 * w, (w + h(valley + 1)) / 2));
        i = start;
    }
}

}  // extern "C"
