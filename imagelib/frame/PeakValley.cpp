// PeakValley - GetPeakValley, the next peak of a gray histogram and the
// valley after it. DetectInfoRegion walks its histogram with it; the
// library exports it for callers outside.
//
// A peak is tested against the two levels after it, so the histogram is
// read up to index 257: a caller's array has 258 entries.
#include "lumenforge.h"

#include <algorithm>
#include <cstdint>

namespace {

// Histogram read with every level past the array counting 0.
struct Counts {
    const uint32_t* h;
    uint32_t operator()(int64_t k) const { return k >= 0 && k <= kLastHistogramIndex ? h[k] : 0; }
    static constexpr int64_t kLastHistogramIndex = 257;
};

}  // namespace

extern "C" {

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
