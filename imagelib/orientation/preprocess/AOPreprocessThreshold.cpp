// AOPreprocessThreshold - which sample values of a block count as ink.
//
//   AOP_BlockThreshold         the block's ink range
//   AOP_HistogramSmooth        20 passes of a (1 2 1) filter
//   AOP_HistogramPeakAnalysis  peaks, valleys, the three highest peaks
//   AOP_PeakDecreasePart       the feet of a peak
//   AOP_FindNearestValley      the listed valleys either side of a bin
//   AOP_PlotHistogram          the histogram as a debug chart
//
// Method: a sparse sample (one pixel in 3 x step each way, about 200 x 200
// for a whole block) is counted into 256 bins and smoothed hard, so that
// print and paper each leave one broad peak. A mean-of-means iteration
// from 128 puts the threshold T between them; when T falls inside the
// dominant peak, the peak's foot on the ink side bounds the range instead.
// More than 90 % of the mass below T marks a dark block, whose ink is the
// light values. Everything works on locals; nothing is allocated but the
// chart.
#include "orientation/preprocess/AOPreprocess.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kLastBin = AOP_HISTOGRAM_BINS - 1;
constexpr int32_t kSampleSpacing = 3;  // one sample in every 3 x step pixels, each way
constexpr int32_t kSmoothPasses = 20;
constexpr int32_t kMeanIterations = 10;
constexpr int32_t kStartThreshold = 128;
constexpr int32_t kChartDpi = 200;
constexpr int32_t kChartBytesPerPixel = 3;

using Histogram = int32_t[AOP_HISTOGRAM_BINS];

// Counts one sample in every kSampleSpacing x step pixels of every such
// row of the block, clipped to the page; nothing for an empty clip.
void CountSamples(const uint8_t* pSrc, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int32_t step, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Histogram& h)
{
    const int64_t left = std::max(x0, 0);
    const int64_t top = std::max(y0, 0);
    const int64_t right = x1 >= width ? int64_t{width} - 1 : x1;
    const int64_t bottom = y1 >= height ? int64_t{height} - 1 : y1;
    const int64_t spacing = int64_t{kSampleSpacing} * step;
    for (int64_t y = top; y <= bottom; y += spacing) {
        for (int64_t x = left; x <= right; x += spacing) {
            const int64_t pixel = y * width + x;
            ++h[bitsPerPixel == 8 ? pSrc[pixel] : aoPixelLuminance(pSrc + pixel * 3)];
        }
    }
}

// The mean-of-means threshold and the class counts of its last split.
struct MeanOfMeans {
    int32_t threshold = kStartThreshold;
    int64_t lowCount = 0;  // bins below the last split
    int64_t highCount = 0;
};

MeanOfMeans IterateMeans(const Histogram& h)
{
    MeanOfMeans m;
    for (int32_t iteration = 0; iteration < kMeanIterations; ++iteration) {
        int64_t count[2] = {0, 0};
        int64_t sum[2] = {0, 0};
        for (int32_t i = 0; i < AOP_HISTOGRAM_BINS; ++i) {
            const int side = i < m.threshold ? 0 : 1;
            count[side] += h[i];
            sum[side] += int64_t{i} * h[i];
        }
        const int64_t lowMean = count[0] != 0 ? sum[0] / count[0] : 0;
        const int64_t highMean = count[1] != 0 ? sum[1] / count[1] : 0;
        m.threshold = static_cast<int32_t>((lowMean + highMean) >> 1);
        m.lowCount = count[0];
        m.highCount = count[1];
    }
    return m;
}

// Walks from the peak down its slope, one bin at a time in direction
// dir (-1 left, +1 right), to the bin where the slope ends.
int32_t SlopeFoot(const int32_t* h, int32_t peak, int32_t dir)
{
    const int32_t end = dir < 0 ? 0 : kLastBin;
    if (peak == end || peak == end - dir)
        return end;
    const int32_t half = h[peak] >> 1;
    for (int32_t a = peak;; a += dir) {
        const int32_t cur = h[a];
        const int32_t next = h[a + dir];
        if (next == 0)
            return a + dir;
        if (next > cur)
            return a;  // the histogram rises again
        if (cur < half && next == cur && next <= h[a + 2 * dir])
            return a;  // a flat step low on the slope
        const int32_t further = a + 3 * dir;
        if (further < 0 || further > kLastBin)
            return end;
    }
}

bool IsBin(int32_t i)
{
    return i >= 0 && i <= kLastBin;
}

// Paints rows from the bottom (height - 1) up to row top, never above 0.
void PaintColumn(uint8_t* chart, int32_t height, int32_t column, int64_t top,
                 const uint8_t (&rgb)[kChartBytesPerPixel])
{
    for (int64_t row = int64_t{height} - 1; row >= std::max<int64_t>(top, 0); --row)
        std::memcpy(chart + (row * AOP_HISTOGRAM_BINS + column) * kChartBytesPerPixel, rgb,
                    kChartBytesPerPixel);
}

constexpr uint8_t kBarColour[kChartBytesPerPixel] = {255, 255, 255};
constexpr uint8_t kPeakColour[kChartBytesPerPixel] = {255, 0, 0};
constexpr uint8_t kValleyColour[kChartBytesPerPixel] = {0, 255, 0};

}  // namespace

void aoHistogramSmooth(int32_t* pHistogram)
{
    int32_t* h = pHistogram;
    for (int32_t pass = 0; pass < kSmoothPasses; ++pass) {
        Histogram old;
        std::memcpy(old, h, sizeof old);
        for (int32_t i = 1; i < kLastBin; ++i)
            h[i] =
                static_cast<int32_t>((int64_t{old[i - 1]} + 2 * int64_t{old[i]} + old[i + 1]) >> 2);
        h[0] = static_cast<int32_t>((2 * int64_t{old[0]} + old[1]) / 3);
        h[kLastBin] = static_cast<int32_t>((2 * int64_t{old[kLastBin]} + old[kLastBin - 1]) / 3);
    }
}

void aoHistogramPeakAnalysis(const int32_t* pHistogram, int32_t* pPeaks, int32_t* pPeakCount,
                             int32_t* pValleys, int32_t* pValleyCount, int32_t* pHighestPeak,
                             int32_t* pSecondPeak, int32_t* pThirdPeak)
{
    const int32_t* h = pHistogram;
    int32_t peaks = 0;
    int32_t valleys = 0;
    int32_t direction = 0;  // 1 rising, -1 falling
    int32_t start = 0;      // first bin of the current plateau
    int32_t highestValue = 0;
    const auto addPeak = [&](int32_t p) {
        pPeaks[peaks++] = p;
        if (h[p] > highestValue) {
            *pHighestPeak = p;
            highestValue = h[p];
        }
    };
    for (int32_t i = 0; i < kLastBin - 1; ++i) {
        if (h[i] < h[i + 1]) {
            if (direction != 1) {
                pValleys[valleys++] = (start + i) >> 1;
                direction = 1;
            }
            start = i + 1;
        } else if (h[i] > h[i + 1]) {
            if (direction != -1) {
                addPeak((start + i) >> 1);
                direction = -1;
            }
            start = i + 1;
        }
    }
    // The last pair closes the open plateau, as peak, valley or both.
    if (h[kLastBin - 1] <= h[kLastBin] && direction != -1)
        addPeak((start + kLastBin) >> 1);
    if (h[kLastBin - 1] >= h[kLastBin] && direction != 1)
        pValleys[valleys++] = (start + kLastBin) >> 1;
    *pPeakCount = peaks;
    *pValleyCount = valleys;

    // The next highest peaks at other places: the earliest wins a tie and
    // a peak of value 0 never counts.
    const auto nextHighest = [&](int32_t* pOut, int32_t notA, int32_t notB) {
        int32_t best = 0;
        for (int32_t k = 0; k < peaks; ++k) {
            const int32_t p = pPeaks[k];
            if (p != notA && p != notB && h[p] > best) {
                *pOut = p;
                best = h[p];
            }
        }
    };
    if (*pHighestPeak == AOP_NO_PEAK)
        return;
    nextHighest(pSecondPeak, *pHighestPeak, *pHighestPeak);
    if (*pSecondPeak != AOP_NO_PEAK)
        nextHighest(pThirdPeak, *pHighestPeak, *pSecondPeak);
}

void aoFindNearestValley(const int32_t* pValleys, int32_t nValleyCount, int32_t nPosition,
                         int32_t* pBelow, int32_t* pAbove)
{
    for (int32_t k = 0; k < nValleyCount; ++k) {
        if (pValleys[k] < nPosition)
            *pBelow = pValleys[k];
    }
    for (int32_t k = 0; k < nValleyCount; ++k) {
        if (pValleys[k] > nPosition) {
            *pAbove = pValleys[k];
            return;
        }
    }
}

void aoPeakDecreasePart(const int32_t* pHistogram, const int32_t* pValleys, int32_t nValleyCount,
                        int32_t nPeak, int32_t* pLeftFoot, int32_t* pRightFoot,
                        int32_t* pLeftValley, int32_t* pRightValley)
{
    if (!IsBin(nPeak)) {
        *pLeftFoot = 0;
        *pRightFoot = 0;
        return;
    }
    int32_t left = SlopeFoot(pHistogram, nPeak, -1);
    int32_t right = SlopeFoot(pHistogram, nPeak, +1);
    int32_t leftValley = 0;
    int32_t rightValley = kLastBin;
    aoFindNearestValley(pValleys, nValleyCount, nPeak, &leftValley, &rightValley);
    // A foot still on the peak's mass moves halfway to the valley beyond.
    if (pHistogram[left] != 0)
        left = (left + leftValley) >> 1;
    if (pHistogram[right] != 0)
        right = (right + rightValley) >> 1;
    *pLeftFoot = left;
    *pRightFoot = right;
    *pLeftValley = leftValley;
    *pRightValley = rightValley;
}

int32_t aoBlockThreshold(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                         int32_t nBitsPerPixel, int32_t nStep, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, int32_t* pInkLow, int32_t* pInkHigh)
{
    if (nBitsPerPixel == 1)
        return 0;
    if (nBitsPerPixel != 8 && nBitsPerPixel != 24)
        return -1;
    Histogram h = {};
    CountSamples(pSrc, nWidth, nHeight, nBitsPerPixel, nStep, x0, y0, x1, y1, h);
    aoHistogramSmooth(h);

    int32_t peaks[AOP_HISTOGRAM_BINS] = {};
    int32_t valleys[AOP_HISTOGRAM_BINS] = {};
    int32_t peakCount = 0;
    int32_t valleyCount = 0;
    int32_t highest = AOP_NO_PEAK;
    int32_t second = AOP_NO_PEAK;
    int32_t third = AOP_NO_PEAK;
    aoHistogramPeakAnalysis(h, peaks, &peakCount, valleys, &valleyCount, &highest, &second, &third);

    const MeanOfMeans m = IterateMeans(h);
    const int32_t t = m.threshold;
    int32_t leftFoot = 0;
    int32_t rightFoot = 0;
    int32_t leftValley = 0;
    int32_t rightValley = 0;
    aoPeakDecreasePart(h, valleys, valleyCount, highest, &leftFoot, &rightFoot, &leftValley,
                       &rightValley);

    const bool dark = 10 * m.lowCount > 9 * (m.lowCount + m.highCount);
    const bool insidePeak = leftFoot < t && t < rightFoot;
    if (dark) {
        *pInkLow = insidePeak ? rightFoot : t;
        *pInkHigh = AOP_INK_ABOVE;
    } else {
        *pInkLow = AOP_INK_BELOW;
        *pInkHigh = insidePeak ? leftFoot : t;
    }
    return 0;
}

extern "C" {

int32_t AOP_BlockThreshold(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight, int32_t,
                           int32_t nBitsPerPixel, int32_t, int32_t nStep, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1, int32_t* pInkLow, int32_t* pInkHigh)
{
    if (nBitsPerPixel != 1 &&
        (pSrc == nullptr || pInkLow == nullptr || pInkHigh == nullptr || nStep < 1))
        return -1;
    return aoBlockThreshold(pSrc, nWidth, nHeight, nBitsPerPixel, nStep, x0, y0, x1, y1, pInkLow,
                            pInkHigh);
}

int32_t AOP_HistogramSmooth(int32_t* pHistogram)
{
    if (pHistogram == nullptr)
        return -1;
    aoHistogramSmooth(pHistogram);
    return 0;
}

int32_t AOP_HistogramPeakAnalysis(const int32_t* pHistogram, int32_t* pPeaks, int32_t* pPeakCount,
                                  int32_t* pValleys, int32_t* pValleyCount, int32_t* pHighestPeak,
                                  int32_t* pSecondPeak, int32_t* pThirdPeak)
{
    if (pHistogram == nullptr || pPeaks == nullptr || pPeakCount == nullptr ||
        pValleys == nullptr || pValleyCount == nullptr || pHighestPeak == nullptr ||
        pSecondPeak == nullptr || pThirdPeak == nullptr)
        return -1;
    aoHistogramPeakAnalysis(pHistogram, pPeaks, pPeakCount, pValleys, pValleyCount, pHighestPeak,
                            pSecondPeak, pThirdPeak);
    return 0;
}

int32_t AOP_PeakDecreasePart(const int32_t* pHistogram, const int32_t* pValleys,
                             int32_t nValleyCount, int32_t nPeak, int32_t* pLeftFoot,
                             int32_t* pRightFoot, int32_t* pLeftValley, int32_t* pRightValley)
{
    if (pHistogram == nullptr || (pValleys == nullptr && nValleyCount > 0) ||
        pLeftFoot == nullptr || pRightFoot == nullptr || pLeftValley == nullptr ||
        pRightValley == nullptr)
        return -1;
    aoPeakDecreasePart(pHistogram, pValleys, nValleyCount, nPeak, pLeftFoot, pRightFoot,
                       pLeftValley, pRightValley);
    return 0;
}

int32_t AOP_FindNearestValley(const int32_t*, const int32_t* pValleys, int32_t nValleyCount,
                              int32_t nPosition, int32_t* pBelow, int32_t* pAbove)
{
    if ((pValleys == nullptr && nValleyCount > 0) || pBelow == nullptr || pAbove == nullptr)
        return -1;
    aoFindNearestValley(pValleys, nValleyCount, nPosition, pBelow, pAbove);
    return 0;
}

int32_t AOP_PlotHistogram(const int32_t* pHistogram, const int32_t* pPeaks, int32_t nPeakCount,
                          const int32_t* pValleys, int32_t nValleyCount, int32_t nHighestPeak,
                          const char* pFileName)
{
    if (pHistogram == nullptr || (pPeaks == nullptr && nPeakCount > 0) ||
        (pValleys == nullptr && nValleyCount > 0))
        return -1;
    if (!IsBin(nHighestPeak) || pHistogram[nHighestPeak] <= 0)
        return 0;
    const int32_t height = pHistogram[nHighestPeak];
    auto* chart = static_cast<uint8_t*>(LFAllocateSize(
        nullptr, uint64_t{AOP_HISTOGRAM_BINS} * kChartBytesPerPixel * static_cast<uint64_t>(height),
        LF_ALLOC_ZEROFILL));
    if (chart == nullptr)
        return -1;
    for (int32_t i = 0; i < AOP_HISTOGRAM_BINS; ++i)
        PaintColumn(chart, height, i, int64_t{height} - pHistogram[i], kBarColour);
    for (int32_t k = 0; k < nPeakCount; ++k) {
        const int32_t p = pPeaks[k];
        if (IsBin(p))
            PaintColumn(chart, height, p, int64_t{height} - pHistogram[p], kPeakColour);
    }
    // A valley's column is one row taller than its bar, so an empty valley
    // still shows.
    for (int32_t k = 0; k < nValleyCount; ++k) {
        const int32_t v = pValleys[k];
        if (IsBin(v))
            PaintColumn(chart, height, v, int64_t{height} - 1 - pHistogram[v], kValleyColour);
    }
    MDBG_IMG(chart, AOP_HISTOGRAM_BINS, height, LF_DUMP_COLOR, kChartDpi, pFileName);
    FreeMemory(chart);
    return 0;
}

}  // extern "C"
