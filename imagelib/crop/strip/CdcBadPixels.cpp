// Method: the column means come from the first 32 lines; every w-th line
// from the top and from the bottom (weighted three times inside a band near
// each end) adds evidence to a byte position that lies near its mean or
// near a neighbour d pixels away, until the position has enough. Reads
// beyond the first or last column count as bad columns, so no search
// leaves the caller's arrays.
#include "crop/strip/CdcBadPixels.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
constexpr int32_t kMeanLines = 32;
constexpr int32_t kMeanShift = 5;
// A byte further than this from its column mean shows the paper changing.
constexpr int32_t kMeanDistance = 47;
constexpr int32_t kNearWeight = 3;  // lines inside the band near each end
constexpr int32_t kFarWeight = 1;

struct Strip {
    const uint8_t* pixels;
    int32_t bytesPerPixel;
    int32_t width;
    int32_t lines;
    int32_t bytesPerLine;

    const uint8_t* Line(int32_t y) const { return pixels + static_cast<size_t>(y) * bytesPerLine; }
};

struct Evidence {
    int32_t rowStep;    // w
    int32_t band;       // a
    int32_t needed;     // I
    int32_t edgeLines;  // K
    int32_t distance;   // d
    int32_t gradient;   // g
};

// True when, in one channel, at least K of the sampled lines show a step of
// g or more between `column` and `other`.
bool ShowsEdge(const Strip& s, const Evidence& e, int32_t column, int32_t other)
{
    for (int32_t c = 0; c < s.bytesPerPixel; ++c) {
        int32_t count = 0;
        for (int32_t y = 0; y < s.lines; y += e.rowStep) {
            const uint8_t* line = s.Line(y);
            if (std::abs(line[column * s.bytesPerPixel + c] - line[other * s.bytesPerPixel + c]) >=
                e.gradient)
                ++count;
            if (count >= e.edgeLines)
                return true;
        }
    }
    return false;
}

void ColumnMeans(const Strip& s, int32_t* mean)
{
    const int32_t bytes = s.width * s.bytesPerPixel;
    std::fill(mean, mean + bytes, 0);
    for (int32_t y = 0; y < kMeanLines; ++y) {
        const uint8_t* line = s.Line(y);
        for (int32_t k = 0; k < bytes; ++k)
            mean[k] += line[k];
    }
    for (int32_t k = 0; k < bytes; ++k)
        mean[k] = (mean[k] + kMeanLines / 2) >> kMeanShift;
}

bool IsNormal(const Strip& s, const Evidence& e, const uint8_t* line, int32_t k, int32_t mean)
{
    const int32_t v = line[k];
    if (std::abs(mean - v) > kMeanDistance)
        return true;
    const int32_t x = k / s.bytesPerPixel;
    const int32_t offset = e.distance * s.bytesPerPixel;
    const bool right = x < s.width - e.distance && std::abs(v - line[k + offset]) < e.gradient;
    const bool left = x >= e.distance && std::abs(v - line[k - offset]) < e.gradient;
    return right || left;
}

// A position with enough evidence keeps it, so each line pair visits only
// the positions still short of it (`pending`, in order), and the count
// ends once none is.
void CountEvidence(const Strip& s, const Evidence& e, const int32_t* mean, int32_t* count,
                   int32_t* pending, int32_t yResolution)
{
    const int32_t bytes = s.width * s.bytesPerPixel;
    std::fill(count, count + bytes, 0);
    int32_t remaining = bytes;
    for (int32_t k = 0; k < bytes; ++k)
        pending[k] = k;
    const int32_t half = (s.lines - cdcRound(1.2 * yResolution)) >> 1;
    const int32_t limit = 2 * cdcRound(1.5 * yResolution) <= half ? half : s.lines >> 1;
    for (int32_t t = 0; t < limit && remaining > 0; t += e.rowStep) {
        const int32_t weight = t < e.band ? kNearWeight : kFarWeight;
        const uint8_t* top = s.Line(t);
        const uint8_t* bottom = s.Line(s.lines - 1 - t);
        int32_t kept = 0;
        for (int32_t p = 0; p < remaining; ++p) {
            const int32_t k = pending[p];
            if (IsNormal(s, e, top, k, mean[k]))
                count[k] += weight;
            if (IsNormal(s, e, bottom, k, mean[k]))
                count[k] += weight;
            if (count[k] < e.needed)
                pending[kept++] = k;
        }
        remaining = kept;
    }
}

void FlagColumns(const Strip& s, const Evidence& e, const int32_t* count, uint8_t* flags)
{
    const int32_t d = e.distance;
    for (int32_t m = 0; m < s.width; ++m) {
        const uint8_t prev = m > 0 ? flags[m - 1] : kCdcColumnBad;
        bool bad = false;
        for (int32_t c = 0; c < s.bytesPerPixel; ++c)
            bad = bad || count[m * s.bytesPerPixel + c] < e.needed;
        if (bad) {
            flags[m] = kCdcColumnBad;
            // A good column edging the streak belongs to it.
            if (m - 1 >= d && prev == kCdcColumnGood && ShowsEdge(s, e, m - 1, m - 1 - d))
                flags[m - 1] = kCdcColumnBad;
        } else if (d <= m && m < s.width - 2 * d && prev == kCdcColumnBad) {
            if (ShowsEdge(s, e, m, m + d))
                flags[m] = kCdcColumnMarked;
        }
        if (m > 0 && flags[m - 1] == kCdcColumnMarked)
            flags[m - 1] = kCdcColumnBad;
    }
}

// The nearest good column within radius - 1 inside [0, width), the right
// side first at each distance; -1 when there is none.
int32_t NearestGood(const uint8_t* flags, int32_t width, int32_t m, int32_t radius)
{
    for (int32_t k = 1; k < radius; ++k) {
        if (m + k < width && flags[m + k] == kCdcColumnGood)
            return m + k;
        if (m - k >= 0 && flags[m - k] == kCdcColumnGood)
            return m - k;
    }
    return -1;
}

void MapBadColumns(const uint8_t* flags, uint16_t* map, int32_t width, int32_t radius)
{
    const auto handle = [&](int32_t m, uint16_t fallback) {
        if (flags[m] == kCdcColumnGood)
            return;
        const int32_t good = NearestGood(flags, width, m, radius);
        map[m] = good >= 0 ? static_cast<uint16_t>(good) : fallback;
    };
    const auto lastColumn = static_cast<uint16_t>(width - 1);
    if (width < radius) {
        for (int32_t m = width - 1; m >= 0; --m)
            handle(m, m + 1 < width ? map[m + 1] : lastColumn);
        return;
    }
    for (int32_t m = radius - 1; m >= 0; --m)
        handle(m, m + 1 < width ? map[m + 1] : lastColumn);
    for (int32_t m = radius; m < width - radius; ++m)
        handle(m, map[m - 1]);
    if (radius < width && flags[radius - 1] != kCdcColumnGood && flags[radius] != kCdcColumnGood)
        map[radius - 1] = map[radius];
    for (int32_t m = width - radius; m < width; ++m)
        handle(m, m > 0 ? map[m - 1] : 0);
}

void MarkGood(uint8_t* flags, uint16_t* map, int32_t from, int32_t to)
{
    for (int32_t j = from; j < to; ++j) {
        flags[j] = kCdcColumnGood;
        map[j] = static_cast<uint16_t>(j);
    }
}

}  // namespace

void cdcGetBadPixels_8u(int IsPageMode, int padSides, int padWidth, const uint8_t* pSrc,
                        uint8_t* pFlags, uint16_t* pColumnMap, int lBytesPerPixel,
                        int lBitsPerSample, int lWidth, int lLines, int lBytesPerLine,
                        int XResolution, int YResolution, int gradientThreshold, int searchRadius)
{
    CDC_LOG(kLogLevel, kCdcUnitResize, "In\n");
    if (pSrc == nullptr || pFlags == nullptr || pColumnMap == nullptr || lWidth < 1 ||
        lBytesPerLine < 1 || lLines < 1 || gradientThreshold < 1 ||
        (lBytesPerPixel == 1 && lBitsPerSample == 1) || lBytesPerPixel < 1 ||
        lBytesPerLine < static_cast<int64_t>(lWidth) * lBytesPerPixel) {
        CDC_LOG(kLogLevel, kCdcUnitResize, "Out\n");
        return;
    }
    MarkGood(pFlags, pColumnMap, 0, lWidth);

    Evidence e{};
    e.rowStep = cdcRound(YResolution * (YResolution < 300 ? 0.04 : 0.06));
    e.band = cdcRound(YResolution * (IsPageMode != 0 ? 0.15 : 0.2));
    e.distance = std::min(searchRadius, cdcRound(0.1 * XResolution));
    e.gradient = gradientThreshold;
    // Resolutions too low for a row step or a neighbour distance give no
    // evidence at all.
    if (e.rowStep < 1 || e.distance < 1) {
        CDC_LOG(kLogLevel, kCdcUnitResize, "Out\n");
        return;
    }
    e.needed = cdcRound(static_cast<double>(e.band) / e.rowStep);
    e.edgeLines = cdcRound(0.8 * YResolution / e.rowStep);

    const Strip s{pSrc, lBytesPerPixel, lWidth, lLines, lBytesPerLine};
    const uint64_t entries = (static_cast<uint64_t>(lWidth) + 2) * lBytesPerPixel;
    const bool tooSmall = lWidth <= 2 * e.distance || lLines < kMeanLines ||
                          lWidth < cdcRound(0.8 * XResolution) ||
                          lLines < cdcRound(0.8 * YResolution);
    if (tooSmall) {
        CDC_LOG(kLogLevel, kCdcUnitResize, "Out\n");
        return;
    }
    CdcScopedBlock<int32_t> work(3 * entries);
    if (!work) {
        CDC_LOG(kLogLevel, kCdcUnitResize, "Out\n");
        return;
    }
    int32_t* mean = work.get();
    int32_t* count = mean + entries;
    int32_t* pending = count + entries;

    CDC_LOG(kCdcLogStage, kCdcUnitResize, "Get background value.\n");
    ColumnMeans(s, mean);
    CDC_LOG(kCdcLogStage, kCdcUnitResize, "Count uniform pixels.\n");
    CountEvidence(s, e, mean, count, pending, YResolution);
    CDC_LOG(kCdcLogStage, kCdcUnitResize, "Get bad pixels.\n");
    FlagColumns(s, e, count, pFlags);
    CDC_LOG(kCdcLogStage, kCdcUnitResize, "Check POIPos.\n");
    MapBadColumns(pFlags, pColumnMap, lWidth, searchRadius);
    CDC_LOG(kCdcLogStage, kCdcUnitResize, "Pad the side of document.\n");
    if (padSides == 0) {
        const int32_t pad = std::clamp(padWidth, 0, lWidth);
        MarkGood(pFlags, pColumnMap, 0, pad);
        MarkGood(pFlags, pColumnMap, lWidth - pad, lWidth);
    }
    CDC_LOG(kLogLevel, kCdcUnitResize, "Out\n");
}
