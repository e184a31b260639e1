// Method: each operator is one pass over the sample in integer arithmetic.
// cdcGetDocEdges keeps the horizontal differences of three rows in a ring
// so that each row's differences are computed once, and likewise the
// background test's off-background flags. Its gradient and level-background
// passes are compiled twice, for the baseline processor and for AVX2 (the
// same source, so byte for byte the same marks), and run on AVX2 when the
// crop engine's vector paths are on.
#include "crop/strip/CdcEdges.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcVectorChoice.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
// The side bands are at least this wide.
constexpr int32_t kMinimumSideBand = 2;
// Bright pixels of cdcGetDocEdgesV lie above the larger of these.
constexpr int32_t kBrightFloor = 70;
constexpr int32_t kBrightOverBackground = 34;
// A middle pixel off the background needs this many such neighbours.
constexpr int32_t kOffBackgroundNeighbours = 4;

// The passes' loops are inlined into both builds of each pass, so that the
// AVX2 build vectorises them with AVX2.
#define CDC_PASS_INLINE inline __attribute__((always_inline))
#if defined(__x86_64__)
#define CDC_AVX2_PASS __attribute__((target("avx2")))
#else
#define CDC_AVX2_PASS
#endif

struct Plane {
    const uint8_t* p;
    int32_t step;
    int32_t At(int32_t x, int32_t y) const { return p[static_cast<size_t>(y) * step + x]; }
};

struct EdgeMap {
    uint8_t* p;
    int32_t step;
    uint8_t& At(int32_t x, int32_t y) const { return p[static_cast<size_t>(y) * step + x]; }
};

CDC_PASS_INLINE int32_t V3(const Plane& s, int32_t x, int32_t y)
{
    int32_t sum = 0;
    for (int32_t d = -1; d <= 1; ++d)
        sum += s.At(x + d, y - 1) - s.At(x + d, y + 1);
    return sum;
}

int32_t V5(const Plane& s, int32_t x, int32_t y)
{
    return (s.At(x - 2, y - 1) + s.At(x, y - 1) + s.At(x + 2, y - 1)) -
           (s.At(x - 2, y + 1) + s.At(x, y + 1) + s.At(x + 2, y + 1));
}

int32_t H(const Plane& s, int32_t x, int32_t y, int32_t reach)
{
    int32_t sum = 0;
    for (int32_t row = y - 1; row <= y + 1; ++row)
        sum += s.At(x + reach, row) - s.At(x - reach, row);
    return sum;
}

// Sum of the sample over columns [x0, x1] and rows [y0, y1].
CDC_PASS_INLINE int32_t BoxSum(const Plane& s, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    int32_t sum = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            sum += s.At(x, y);
    return sum;
}

int32_t Scaled(int32_t diff, double factor)
{
    return cdcRound(diff * factor);
}

// Strong, medium and low thresholds of a brightness step.
struct StepThresholds {
    int32_t strong, medium, low;
    StepThresholds(int32_t diff, double factor)
        : strong(Scaled(diff + 6, factor)), medium(Scaled(diff + 1, factor)),
          low(diff > 4 ? Scaled(diff - 4, factor) : 0)
    {}
};

bool PlanesValid(const uint8_t* sample, int32_t width, int32_t height, int32_t sampleStep,
                 const uint8_t* edge, int32_t edgeWidth, int32_t edgeHeight, int32_t edgeStep)
{
    return sample != nullptr && edge != nullptr && width >= 1 && height >= 1 &&
           sampleStep >= width && edgeWidth >= width && edgeHeight >= height &&
           edgeStep >= edgeWidth;
}

int WrongParameters(const CdcLogSite& site)
{
    cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
    return cdcLogResult(site, CDC_BAD_PARAMETER);
}

// The chrominance rule: up-left, up-or-down, up-right, left and right
// above t count for, down-left and down-right at or below t against; the
// row above or below is the pixel's own at the first or last row, and
// neighbours beyond the first or last column are left out.
bool ChromaStandsOut(const Plane& c, int32_t x, int32_t y, int32_t width, int32_t height, int32_t t)
{
    const int32_t up = y > 0 ? y - 1 : y;
    const int32_t down = y + 1 < height ? y + 1 : y;
    const bool hasLeft = x > 0;
    const bool hasRight = x + 1 < width;
    int32_t n = (c.At(x, up) > t || c.At(x, down) > t) ? 1 : 0;
    if (hasLeft)
        n += (c.At(x - 1, up) > t) + (c.At(x - 1, y) > t) - (c.At(x - 1, down) <= t);
    if (hasRight)
        n += (c.At(x + 1, up) > t) + (c.At(x + 1, y) > t) - (c.At(x + 1, down) <= t);
    return n > 0;
}

// Marks the pixels at least `inset` rows and columns from the sample's
// border.
int MarkChroma(const CdcLogSite& site, const uint8_t* chroma, int32_t width, int32_t height,
               int32_t chromaStep, uint8_t* edge, int32_t edgeWidth, int32_t edgeHeight,
               int32_t edgeStep, int32_t t, int32_t inset)
{
    if (!PlanesValid(chroma, width, height, chromaStep, edge, edgeWidth, edgeHeight, edgeStep))
        return WrongParameters(site);
    const Plane c{chroma, chromaStep};
    const EdgeMap e{edge, edgeStep};
    for (int32_t y = inset; y < height - inset; ++y)
        for (int32_t x = inset; x < width - inset; ++x)
            if (c.At(x, y) > t && e.At(x, y) < kCdcEdgePoint &&
                ChromaStandsOut(c, x, y, width, height, t))
                e.At(x, y) |= kCdcEdgeChroma;
    return cdcLogResult(site, CDC_SUCCESS);
}

// Horizontal differences of one row: H3 terms at [x], H5 terms at
// [width + x]. They lie in [-255, 255], as do the vertical ones, and sums
// of three in [-765, 765]: the gradient pass works in 16-bit lanes.
CDC_PASS_INLINE void RowDifferences(const Plane& s, int32_t y, int32_t width, int16_t* out)
{
    // Read through a row pointer, so that the loops vectorise.
    const uint8_t* row = s.p + static_cast<size_t>(y) * s.step;
    for (int32_t x = 1; x + 1 < width; ++x)
        out[x] = static_cast<int16_t>(int16_t{row[x + 1]} - int16_t{row[x - 1]});
    for (int32_t x = 2; x + 2 < width; ++x)
        out[width + x] = static_cast<int16_t>(int16_t{row[x + 2]} - int16_t{row[x - 2]});
}

struct DocEdgeSettings {
    StepThresholds vertical;
    StepThresholds horizontal;
    int32_t sideBand;
    bool horizontalSteps;
};

// A threshold as a 16-bit lane compares it: steps lie in [0, 765], so
// clamping keeps every comparison's answer.
inline int16_t LaneThreshold(int32_t t)
{
    return static_cast<int16_t>(std::clamp<int32_t>(t, INT16_MIN, INT16_MAX));
}

struct LaneThresholds {
    int16_t strong, medium, low;
    explicit LaneThresholds(const StepThresholds& k)
        : strong(LaneThreshold(k.strong)), medium(LaneThreshold(k.medium)),
          low(LaneThreshold(k.low))
    {}
};

// Mark of a step g (with its wider twin g5) against the strong, medium and
// low thresholds; written as selects so that the row loops vectorise.
CDC_PASS_INLINE uint8_t StepMark(int16_t g, int16_t g5, const LaneThresholds& k)
{
    const uint8_t medium = ((g > k.medium) | (g5 > k.medium)) ? kCdcEdgeMedium : 0;
    const uint8_t mark = g > k.strong ? kCdcEdgeStrong : medium;
    return g > k.low ? mark : 0;
}

CDC_PASS_INLINE int16_t Difference(const uint8_t* up, const uint8_t* down, int32_t x)
{
    return static_cast<int16_t>(int16_t{up[x]} - int16_t{down[x]});
}

CDC_PASS_INLINE int16_t Magnitude(int16_t a, int16_t b, int16_t c)
{
    const int16_t sum = static_cast<int16_t>(a + b + c);
    return static_cast<int16_t>(sum < 0 ? -sum : sum);
}

// Columns [x0, x1) of the row between up and down; with Horizontal the
// horizontal steps of the three rows' differences mark what the vertical
// ones leave unmarked.
template <bool Horizontal>
CDC_PASS_INLINE void
MarkGradientRun(const uint8_t* up, const uint8_t* down, const int16_t* const* rows, int32_t width,
                const LaneThresholds& vertical, const LaneThresholds& horizontal, int32_t x0,
                int32_t x1, uint8_t* edgeRow)
{
    const int16_t* r0 = rows[0];
    const int16_t* r1 = rows[1];
    const int16_t* r2 = rows[2];
    for (int32_t x = x0; x < x1; ++x) {
        const int16_t centre = Difference(up, down, x);
        const int16_t g =
            Magnitude(Difference(up, down, x - 1), centre, Difference(up, down, x + 1));
        const int16_t g5 =
            Magnitude(Difference(up, down, x - 2), centre, Difference(up, down, x + 2));
        uint8_t mark = StepMark(g, g5, vertical);
        if constexpr (Horizontal) {
            const int16_t h = Magnitude(r0[x], r1[x], r2[x]);
            const int16_t h5 = Magnitude(r0[width + x], r1[width + x], r2[width + x]);
            const uint8_t markH = StepMark(h, h5, horizontal);
            mark = mark != 0 ? mark : markH;
        }
        edgeRow[x] |= mark;
    }
}

CDC_PASS_INLINE void MarkDocGradients(const Plane& s, const EdgeMap& e, int32_t width,
                                      int32_t height, const DocEdgeSettings& k, int16_t* ring)
{
    const int32_t m = k.vertical.strong;
    const LaneThresholds vertical(k.vertical), horizontal(k.horizontal);
    int16_t* rows[3] = {ring, ring + 2 * width, ring + 4 * width};
    RowDifferences(s, 0, width, rows[0]);
    if (height > 1)
        RowDifferences(s, 1, width, rows[1]);
    // Columns [2, width - 3] fall in three runs; the middle one,
    // [band, width - band), also weighs horizontal steps.
    const int32_t end = std::max(width - 2, 2);
    const int32_t middleBegin = std::clamp(k.sideBand, 2, end);
    const int32_t middleEnd = std::clamp(width - k.sideBand, middleBegin, end);
    for (int32_t y = 1; y + 1 < height; ++y) {
        // rows[0..2] hold rows y - 1, y, y + 1.
        RowDifferences(s, y + 1, width, rows[2]);
        if (width >= 2) {
            const int32_t first =
                std::abs(s.At(1, y - 1) + 2 * (s.At(0, y - 1) - s.At(0, y + 1)) - s.At(1, y + 1));
            if (first > m)
                e.At(0, y) |= kCdcEdgeStrong;
            const int32_t last = std::abs((s.At(width - 2, y - 1) - s.At(width - 2, y + 1)) +
                                          2 * (s.At(width - 1, y - 1) - s.At(width - 1, y + 1)));
            if (last > m)
                e.At(width - 1, y) |= kCdcEdgeStrong;
        }
        if (width >= 3) {
            for (int32_t x : {1, width - 2})
                if (std::abs(V3(s, x, y)) > m)
                    e.At(x, y) |= kCdcEdgeStrong;
        }
        // V3 and V5 from the rows above and below, read through row pointers.
        const uint8_t* up = s.p + static_cast<size_t>(y - 1) * s.step;
        const uint8_t* down = s.p + static_cast<size_t>(y + 1) * s.step;
        uint8_t* edgeRow = &e.At(0, y);
        MarkGradientRun<false>(up, down, rows, width, vertical, horizontal, 2, middleBegin,
                               edgeRow);
        if (k.horizontalSteps)
            MarkGradientRun<true>(up, down, rows, width, vertical, horizontal, middleBegin,
                                  middleEnd, edgeRow);
        else
            MarkGradientRun<false>(up, down, rows, width, vertical, horizontal, middleBegin,
                                   middleEnd, edgeRow);
        MarkGradientRun<false>(up, down, rows, width, vertical, horizontal, middleEnd, end,
                               edgeRow);
        std::rotate(rows, rows + 1, rows + 3);
    }
}

struct Background {
    int32_t level, left, right, diff;
};

void MarkLinePairBackground(const Plane& s, const EdgeMap& e, int32_t width, int32_t height,
                            int32_t diff, const int32_t* line, const int32_t* compensated)
{
    const int32_t limit = 2 * diff + 8;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t other = y > 0 ? y - 1 : std::min(1, height - 1);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t pair = s.At(x, y) + s.At(x, other);
            if (std::abs(pair - 2 * line[x]) > limit && std::abs(pair - 2 * compensated[x]) > limit)
                e.At(x, y) |= kCdcEdgeBackground;
        }
    }
}

// 1 where row y's pixel of columns [x0, x1) is off the background level,
// else 0. A pixel v is off where |level - v| > limit, that is below
// level - limit or above level + limit (always, for a limit below 0); the
// bounds clamped to [-1, 256] keep every answer and fit 16-bit lanes.
CDC_PASS_INLINE void OffBackgroundRow(const Plane& s, int32_t y, int32_t x0, int32_t x1,
                                      const Background& b, uint8_t* flags)
{
    const uint8_t* row = s.p + static_cast<size_t>(y) * s.step;
    const int32_t limit = b.diff + 8;
    const int16_t below =
        limit < 0 ? int16_t{256} : static_cast<int16_t>(std::clamp(b.level - limit, -1, 256));
    const int16_t above = static_cast<int16_t>(std::clamp(b.level + limit, -1, 256));
    for (int32_t x = x0; x < x1; ++x) {
        const int16_t v = row[x];
        flags[x] = ((v < below) | (v > above)) ? 1 : 0;
    }
}

// Middle-zone pixels [x0, x1) of a row that are not yet edge points, off
// the background and have enough off-background neighbours among the flags
// of the rows above, own and below; written as selects in bytes (at most
// eight neighbours) so that the loop vectorises.
CDC_PASS_INLINE void MarkOffBackgroundRun(const uint8_t* above, const uint8_t* own,
                                          const uint8_t* below, int32_t x0, int32_t x1,
                                          uint8_t* edgeRow)
{
    for (int32_t x = x0; x < x1; ++x) {
        const uint8_t n = static_cast<uint8_t>(above[x - 1] + above[x] + above[x + 1] + own[x - 1] +
                                               own[x + 1] + below[x - 1] + below[x] + below[x + 1]);
        const bool mark =
            own[x] != 0 && n >= kOffBackgroundNeighbours && edgeRow[x] < kCdcEdgePoint;
        edgeRow[x] |= mark ? kCdcEdgeBackground : 0;
    }
}

// scratch: 3 x width bytes for the off-background flags of three rows.
CDC_PASS_INLINE void MarkLevelBackground(const CdcLogSite& site, const Plane& s, const EdgeMap& e,
                                         int32_t width, int32_t height, int32_t band,
                                         const Background& b, uint8_t* scratch)
{
    const int32_t t6 = 6 * b.diff + 60;
    const auto mark = [&](int32_t x, int32_t y, int32_t level, int32_t sum) {
        if (std::abs(6 * level - sum) > t6)
            e.At(x, y) |= kCdcEdgeBackground;
    };
    const int32_t middleEnd = width - band;  // the middle zone is [band, middleEnd)
    if (height < 2)
        return;
    cdcLogLine(site, kCdcLogStage, "Top side\n");
    for (int32_t x = band; x < middleEnd; ++x)
        mark(x, 0, b.level, BoxSum(s, x - 1, x + 1, 0, 1));
    cdcLogLine(site, kCdcLogStage, "Main side\n");
    // Flags of rows y - 1, y and y + 1 over the middle zone and the column
    // beside it each side, each row's found once.
    uint8_t* flags[3] = {scratch, scratch + width, scratch + 2 * width};
    const bool middle = band < middleEnd;
    if (middle) {
        OffBackgroundRow(s, 0, band - 1, middleEnd + 1, b, flags[0]);
        OffBackgroundRow(s, 1, band - 1, middleEnd + 1, b, flags[1]);
    }
    for (int32_t y = 1; y + 1 < height; ++y) {
        for (int32_t x = 0; x < std::min(band, width - 1); ++x)
            mark(x, y, b.left, BoxSum(s, x, x + 1, y - 1, y + 1));
        if (middle) {
            OffBackgroundRow(s, y + 1, band - 1, middleEnd + 1, b, flags[2]);
            MarkOffBackgroundRun(flags[0], flags[1], flags[2], band, middleEnd, &e.At(0, y));
            std::rotate(flags, flags + 1, flags + 3);
        }
        for (int32_t x = std::max(width - band, 1); x < width; ++x)
            mark(x, y, b.right, BoxSum(s, x - 1, x, y - 1, y + 1));
    }
    cdcLogLine(site, kCdcLogStage, "Bottom side\n");
    for (int32_t x = band; x < middleEnd; ++x)
        mark(x, height - 1, b.level, BoxSum(s, x - 1, x + 1, height - 2, height - 1));
}

void MarkDocGradientsBaseline(const Plane& s, const EdgeMap& e, int32_t width, int32_t height,
                              const DocEdgeSettings& k, int16_t* ring)
{
    MarkDocGradients(s, e, width, height, k, ring);
}

void MarkLevelBackgroundBaseline(const CdcLogSite& site, const Plane& s, const EdgeMap& e,
                                 int32_t width, int32_t height, int32_t band, const Background& b,
                                 uint8_t* scratch)
{
    MarkLevelBackground(site, s, e, width, height, band, b, scratch);
}

CDC_AVX2_PASS void MarkDocGradientsAvx2(const Plane& s, const EdgeMap& e, int32_t width,
                                        int32_t height, const DocEdgeSettings& k, int16_t* ring)
{
    MarkDocGradients(s, e, width, height, k, ring);
}

CDC_AVX2_PASS void MarkLevelBackgroundAvx2(const CdcLogSite& site, const Plane& s, const EdgeMap& e,
                                           int32_t width, int32_t height, int32_t band,
                                           const Background& b, uint8_t* scratch)
{
    MarkLevelBackground(site, s, e, width, height, band, b, scratch);
}

}  // namespace

int cdcGetDocEdges(int DoUseBackgroundLum, int DoDetectHorizontal, int nIsSideBgEven, int sideRange,
                   const uint8_t* pSample, int width, int height, int sampleStep, uint8_t* pEdge,
                   int edgeWidth, int edgeHeight, int edgeStep, int nIsBgReady, int backgroundVal,
                   int BackgroundLumDiff, int BackgroundLumVDiff, int backgroundValL,
                   int backgroundValR, int IsLinePair, const int32_t* pnSmpLineBg,
                   const int32_t* pnSmpLineComBg)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitEdges, "");
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    const bool backgroundTest = nIsBgReady != 0 && DoUseBackgroundLum != 0;
    if (!PlanesValid(pSample, width, height, sampleStep, pEdge, edgeWidth, edgeHeight, edgeStep) ||
        (backgroundTest && IsLinePair != 0 &&
         (pnSmpLineBg == nullptr || pnSmpLineComBg == nullptr)))
        return WrongParameters(site);
    const uint64_t ringBytes = 3 * 2 * static_cast<uint64_t>(width) * sizeof(int16_t);
    CdcScopedBlock<int16_t> ring(3 * 2 * static_cast<uint64_t>(width));
    if (!ring) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(ringBytes));
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    std::fill(ring.get(), ring.get() + 6 * static_cast<size_t>(width), int16_t{0});

    const Plane s{pSample, sampleStep};
    const EdgeMap e{pEdge, edgeStep};
    const int32_t band =
        nIsSideBgEven != 0 || sideRange < kMinimumSideBand ? kMinimumSideBand : sideRange;
    const DocEdgeSettings settings{StepThresholds(BackgroundLumDiff, 1.8),
                                   StepThresholds(BackgroundLumVDiff, 2.6), band,
                                   DoDetectHorizontal != 0};
    CDC_LOG(kCdcLogStage, kCdcUnitEdges, "Edge detection.\n");
    const bool avx2 = cdcVectorPathsOn();
    (avx2 ? MarkDocGradientsAvx2 : MarkDocGradientsBaseline)(s, e, width, height, settings,
                                                             ring.get());
    // The gradients' ring (12 x width bytes) is free from here on and
    // serves the background test as its flag rows.

    if (backgroundTest) {
        CDC_LOG(kCdcLogStage, kCdcUnitEdges, "Find the edge points of the borders of the image.\n");
        if (IsLinePair != 0)
            MarkLinePairBackground(s, e, width, height, BackgroundLumDiff, pnSmpLineBg,
                                   pnSmpLineComBg);
        else
            (avx2 ? MarkLevelBackgroundAvx2 : MarkLevelBackgroundBaseline)(
                site, s, e, width, height, band,
                {backgroundVal, backgroundValL, backgroundValR, BackgroundLumDiff},
                reinterpret_cast<uint8_t*>(ring.get()));
    }
    return cdcLogResult(site, CDC_SUCCESS);
}

int cdcGetDocEdgesV(const uint8_t* pSample, int width, int height, int sampleStep, uint8_t* pEdge,
                    int edgeWidth, int edgeHeight, int edgeStep, int nIsBgReady, int backgroundVal,
                    int BackgroundLumDiff, int IsLinePair)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitEdges, "");
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    if (!PlanesValid(pSample, width, height, sampleStep, pEdge, edgeWidth, edgeHeight, edgeStep))
        return WrongParameters(site);
    CDC_LOG(kCdcLogStage, kCdcUnitEdges, "Get the edge points of the image.\n");
    const Plane s{pSample, sampleStep};
    const EdgeMap e{pEdge, edgeStep};
    const StepThresholds k(BackgroundLumDiff, 0.9);
    const bool bright = nIsBgReady != 0 && IsLinePair == 0;
    const int32_t brightLevel =
        std::max(kBrightFloor, backgroundVal + BackgroundLumDiff + kBrightOverBackground);
    CDC_LOG(kCdcLogStage, kCdcUnitEdges, "Edge detection on V direction.\n");
    for (int32_t y = 1; y + 1 < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int32_t g = std::abs(s.At(x, y - 1) - s.At(x, y + 1));
            if (g > k.low) {
                if (g > k.strong)
                    e.At(x, y) |= kCdcEdgeStrong;
                else if (g > k.medium)
                    e.At(x, y) |= kCdcEdgeMedium;
            }
            if (bright && s.At(x, y) > brightLevel)
                e.At(x, y) |= kCdcEdgeBackground;
        }
    return cdcLogResult(site, CDC_SUCCESS);
}

int cdcGetDocEdgesChrominance(const uint8_t* pChroma, int width, int height, int chromaStep,
                              uint8_t* pEdge, int edgeWidth, int edgeHeight, int edgeStep,
                              int threshold)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitEdges, "");
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    return MarkChroma(site, pChroma, width, height, chromaStep, pEdge, edgeWidth, edgeHeight,
                      edgeStep, threshold, 0);
}

int cdcGetEdges(int DoUseBackgroundLum, int DoDetectHorizontal, const uint8_t* pSample,
                uint8_t* pEdge, int width, int height, int sampleStep, int edgeStep, int threshold,
                int sideL, int sideR)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitEdges, "");
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    if (!PlanesValid(pSample, width, height, sampleStep, pEdge, width, height, edgeStep))
        return WrongParameters(site);
    const Plane s{pSample, sampleStep};
    const EdgeMap e{pEdge, edgeStep};
    const int32_t u = 2 * threshold + 2;
    const int32_t v = 2 * threshold - 8;
    const int32_t w = 6 * threshold + 48;
    const bool horizontal = DoDetectHorizontal != 0;
    const auto step3 = [&](int32_t x, int32_t y) {
        const int32_t g = std::abs(V3(s, x, y));
        return horizontal ? std::max(g, std::abs(H(s, x, y, 1))) : g;
    };
    for (int32_t y = 1; y + 1 < height; ++y) {
        if (width >= 3)
            for (int32_t x : {1, width - 2})
                if (step3(x, y) > u)
                    e.At(x, y) |= kCdcEdgeMedium;
        for (int32_t x = 2; x <= width - 3; ++x) {
            const int32_t g = step3(x, y);
            if (g <= v)
                continue;
            if (g > u || std::abs(V5(s, x, y)) > u || (horizontal && std::abs(H(s, x, y, 2)) > u))
                e.At(x, y) |= kCdcEdgeMedium;
        }
        if (DoUseBackgroundLum != 0 && width >= 2) {
            if (std::abs(6 * sideL - BoxSum(s, 0, 1, y - 1, y + 1)) > w)
                e.At(0, y) |= kCdcEdgeBackground;
            if (std::abs(6 * sideR - BoxSum(s, width - 2, width - 1, y - 1, y + 1)) > w)
                e.At(width - 1, y) |= kCdcEdgeBackground;
        }
    }
    return cdcLogResult(site, CDC_SUCCESS);
}

int cdcGetEdgesChrominance(const uint8_t* pChroma, uint8_t* pEdge, int width, int height,
                           int chromaStep, int edgeStep, int threshold)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitEdges, "");
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    return MarkChroma(site, pChroma, width, height, chromaStep, pEdge, width, height, edgeStep,
                      threshold, 1);
}
