// BpContentScan - content points and the symmetry override (contract in
// BpContentScan.h).
#include "blankpage/verdict/BpContentScan.h"

#include "blankpage/entry/BpLog.h"
#include "frame/HistogramPeaks.h"
#include "frame/Public.h"

#include "lumenforge.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kWhite = 255;
constexpr int32_t kSymmetryLeastPoints = 3000;  // fewer points need no second look
constexpr double kSymmetryLastThr = 60.0;       // above it the override is off
constexpr int32_t kLightPaper = 128;            // paper above this: ink lies below it
constexpr int32_t kValleyGap = 10;              // levels between the valley and the ink counted
constexpr int64_t kMostStrayPixels = 9;         // Temp at most this: no ink beside the peak

// Reads the 3 x 3 block centred on (x, y), centre included, so there must be a pixel on each side
// of it; any 255 in the block is enough to return true.
bool WhiteAround(const uint8_t* G, int32_t w, int32_t x, int32_t y)
{
    for (int32_t dy = -1; dy <= 1; ++dy) {
        const uint8_t* row = G + int64_t{y + dy} * w + x;
        if (row[-1] == kWhite || row[0] == kWhite || row[1] == kWhite)
            return true;
    }
    return false;
}

// Both ends are inclusive; when first > last the loop does not run and the sum is 0.
int64_t SumLevels(const int32_t* H, int32_t first, int32_t last)
{
    int64_t sum = 0;
    for (int32_t l = first; l <= last; ++l)
        sum += H[l];
    return sum;
}

// The pixels beyond the peak's valley on the ink side.
int64_t StrayPixels(const int32_t* H2, int32_t mode, int32_t PaperLevel, int32_t rw, int32_t lw)
{
    // On light paper the ink lies below the peak, and s = mode - lw is the valley on the dark
    // side. For example, mode 200 and lw 30 give s = 170, and the levels 0 to 159 are counted.
    // When s is below 10, the levels 0 to s - 1 are counted instead.
    if (PaperLevel > kLightPaper) {
        const int32_t s = mode - lw;
        if (s <= 0 || s == kValleyGap)
            return 0;
        if (s < kValleyGap)
            return SumLevels(H2, 0, s - 1);
        return SumLevels(H2, 0, s - kValleyGap - 1);
    }
    // On dark paper the valley is above the peak. For example, mode 60 and rw 20 give s = 80, and
    // the levels from 90 up to the top are counted.
    const int32_t s = mode + rw;
    if (s <= kBpLevels - 1 - kValleyGap)
        return SumLevels(H2, s + kValleyGap, kBpLevels - 1);
    if (s <= kBpLevels - 1)
        return SumLevels(H2, s, kBpLevels - 1);
    return 0;
}

}  // namespace

bool bpScanContent(BpCall* pCall)
{
    BpCall& call = *pCall;
    const int32_t w = call.w, h = call.h, m = call.EdgeMargin;
    const int64_t size = int64_t{w} * h;
    // K may still hold the buffer from an earlier run, so it is released before a page-sized one
    // is taken again.
    FreeMemory(call.K);
    call.K = static_cast<uint8_t*>(LFAllocateSize(nullptr, static_cast<uint64_t>(size), 0));
    if (call.K == nullptr)
        return false;
    // A value of 255 means "no point", and each recorded point becomes 0. bpGroupPoints later sums
    // neighbours against these exact values.
    std::memset(call.K, kWhite, static_cast<size_t>(size));

    BpVerdictValues& V = call.verdict;
    std::memset(V.H2, 0, sizeof V.H2);
    V.H2Mode = 0;
    V.NumInfo = 0;
    int32_t best = 0;
    const int32_t LevelTH = call.thresholds.LevelTH;
    const uint8_t* G = call.G;
    // Every point raises NumInfo, but only points found while NumInfo <= kBpMostRecordedPoints are
    // stored. NumInfo can therefore exceed the number of stored records.
    const auto record = [&](int32_t x, int32_t y, int64_t i) {
        if (V.NumInfo <= kBpMostRecordedPoints) {
            BpInfoRecord& point = call.BPInfoData[V.NumInfo];
            point.lWord[kBpPointX] = x;
            point.lWord[kBpPointY] = y;
            call.K[i] = 0;
        }
        ++V.NumInfo;
    };
    // The interior never reaches the last pixel, which the scan leaves out.
    for (int32_t y = m; y < h - m; ++y) {
        for (int32_t x = m; x < w - m; ++x) {
            const int64_t i = int64_t{y} * w + x;
            const int32_t v = G[i], r = G[i + 1], b = G[i + w];
            // The histogram is updated before any test, so skipped pixels are counted too. The
            // strict > means that, on a tie, the first level to reach the top count stays as the
            // mode.
            if (++V.H2[v] > best) {
                best = V.H2[v];
                V.H2Mode = v;
            }
            // Both tests run here, so a pixel that passes both counts twice and is recorded twice
            // at the same (x, y).
            if (call.bExtreme) {
                if (std::abs(v - r) > LevelTH)
                    record(x, y, i);
                if (std::abs(v - b) > LevelTH)
                    record(x, y, i);
                continue;
            }
            if (v == 0 || WhiteAround(G, w, x, y))
                continue;
            // The else means a pixel on a page that is not extreme counts at most once.
            if (r != 0 && std::abs(v - r) > LevelTH)
                record(x, y, i);
            else if (b != 0 && std::abs(v - b) > LevelTH)
                record(x, y, i);
        }
    }
    BP_LOG_VALUE("NumInfo", V.NumInfo);
    return true;
}

void bpSymmetryOverride(BpCall* pCall)
{
    BpCall& call = *pCall;
    BpVerdictValues& V = call.verdict;
    // The flag is cleared first so that an early return reads as "not tested".
    V.bSymmetryTested = false;
    if (V.NumInfo < kSymmetryLeastPoints || call.bExtreme || call.source.thr > kSymmetryLastThr)
        return;
    int32_t rw = 0, lw = 0;
    V.IsSymmetry = 0;
    CheckHistorgramIsSymmetry(V.H2, V.NumInfo, &V.IsSymmetry, &rw, &lw);
    V.Temp = StrayPixels(V.H2, V.H2Mode, call.levels.PaperLevel, rw, lw);
    V.bSymmetryTested = true;
    // Both conditions are needed. A symmetric peak with stray ink beside it keeps its points.
    if (V.Temp <= kMostStrayPixels && V.IsSymmetry == 1)
        V.NumInfo = 0;
    BP_LOG_VALUE("IsSymmetry", V.IsSymmetry);
    BP_LOG_VALUE("Temp", V.Temp);
    BP_LOG_VALUE("NumInfo", V.NumInfo);
}
