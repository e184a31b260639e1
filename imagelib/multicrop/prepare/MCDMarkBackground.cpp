// MCDMarkBackground - whether the documents lie on a black backing, and
// if so which test-area pixels are document (255) and which backing (0).
// The method is in McdBacking.h.
#include "multicrop/prepare/McdPreparation.h"

#include "multicrop/prepare/McdBacking.h"
#include "multicrop/records/McdLog.h"

#include <cstddef>

namespace {

// One line of a scan in walking order: first pixel, step between pixels
// (negative for a line walked backwards), length.
struct McdLine {
    const uint8_t* first;
    ptrdiff_t step;
    int32_t length;

    int at(int32_t i) const { return first[i * step]; }
    // Sum of the five pixels from..from + 4 in walking order.
    int window(int32_t from) const
    {
        int sum = 0;
        for (int32_t i = from; i < from + 5; ++i)
            sum += at(i);
        return sum;
    }
};

enum McdEdgeState { kMcdNoHitYet = 0, kMcdRisingHit = 1, kMcdFallingHit = 2 };

// Walks one line; false once the scan has its hits.
bool mcdWalkLine(const McdLine& line, McdEdgeState& state, McdScanTally& tally)
{
    for (int32_t p = kMcdLineMargin; p <= line.length - kMcdLineMargin - 2; ++p) {
        const int a = line.at(p);
        const int b = line.at(p + 1);
        int windowSum;
        McdEdgeState kind;
        if (state != kMcdFallingHit && b - a > kMcdEdgeStep) {
            windowSum = line.window(p - 5);
            kind = kMcdRisingHit;
        } else if (a - b > kMcdEdgeStep && state != kMcdRisingHit) {
            windowSum = line.window(p + 1);
            kind = kMcdFallingHit;
        } else {
            continue;
        }
        const double mean = windowSum * 0.2;
        if (!(mean < kMcdWindowDark))
            continue;
        state = kind;
        tally.sum += mean;
        if (++tally.hits >= kMcdHitsNeeded)
            return false;
    }
    return true;
}

McdLine mcdScanLine(const uint8_t* area, int32_t W, int32_t H, int scan, int32_t k)
{
    const ptrdiff_t w = W;
    switch (scan) {
    case 1:  // row k from the top, left to right
        return {area + k * w, 1, W};
    case 2:  // column W - 1 - k, downwards
        return {area + (W - 1 - k), w, H};
    case 3:  // row H - 1 - k, right to left
        return {area + (H - 1 - k) * w + (W - 1), -1, W};
    default:  // column k, upwards
        return {area + (H - 1) * w + k, -w, H};
    }
}

}  // namespace

McdScanTally mcdScanForBacking(const uint8_t* area, int32_t W, int32_t H, int scan)
{
    McdScanTally tally;
    if (W <= 0 || H <= 0)
        return tally;
    // Scans 2 and 3 leave out column 0 and row 0.
    const int32_t lines =
        (scan == 1 || scan == 3) ? H - (scan == 3 ? 1 : 0) : W - (scan == 2 ? 1 : 0);
    McdEdgeState state = kMcdNoHitYet;
    for (int32_t k = 0; k < lines; ++k)
        if (!mcdWalkLine(mcdScanLine(area, W, H, scan, k), state, tally))
            break;
    return tally;
}

double mcdBackingLevel(const uint8_t* area, int32_t W, int32_t H)
{
    long double total = 0.0L;
    int32_t found = 0;
    for (int scan = 1; scan <= 4; ++scan) {
        const McdScanTally tally = mcdScanForBacking(area, W, H, scan);
        if (tally.hits == kMcdHitsNeeded) {
            total += tally.sum;
            ++found;
        }
    }
    if (found == 0)
        return -1.0;
    return static_cast<double>(total / (found * kMcdHitsDivisor));
}

void mcdMarkAgainstBacking(const uint8_t* area, int32_t W, int32_t H, uint8_t* mark, double level)
{
    const double threshold = level + kMcdMarkAbove;
    const ptrdiff_t markWidth = static_cast<ptrdiff_t>(W) + 2;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* row = area + static_cast<ptrdiff_t>(y) * W;
        uint8_t* out = mark + (y + 1) * markWidth + 1;
        for (int32_t x = 0; x < W; ++x)
            out[x] = (row[x] > threshold && row[x] > kMcdMarkFloor) ? kMcdDocument : 0;
    }
}

void mcdCleanMark(uint8_t* mark, int32_t W, int32_t H)
{
    const ptrdiff_t mw = static_cast<ptrdiff_t>(W) + 2;
    for (int32_t y = 2; y <= H - 1; ++y) {
        for (int32_t x = 2; x <= W - 1; ++x) {
            uint8_t* p = mark + y * mw + x;
            if (*p == 0)
                continue;
            const int unmarked = (p[-mw - 1] == 0) + (p[-mw] == 0) + (p[-mw + 1] == 0) +
                                 (p[-1] == 0) + (p[1] == 0) + (p[mw - 1] == 0) + (p[mw] == 0) +
                                 (p[mw + 1] == 0);
            if (unmarked > 4)
                *p = 0;
        }
    }
}

extern "C" int32_t MCDMarkBackground(const uint8_t* testArea, int32_t W, int32_t H, uint8_t* mark,
                                     uint32_t /*debugLevel*/)
{
    McdStepLog log("MCDMarkBackground", "MCDMark", kMcdUnitMark, __LINE__);
    const double level = mcdBackingLevel(testArea, W, H);
    MDBG(kMcdLogStep, "", kMcdStepPrefix, "\n [%s:%d]  \n background_avg: %f \n", kMcdUnitMark,
         __LINE__, level);
    if (level < 0.0) {
        mcdLogStepMessage(kMcdUnitMark, __LINE__, "Didn't find black background!");
        return 1;
    }
    mcdMarkAgainstBacking(testArea, W, H, mark, level);
    mcdCleanMark(mark, W, H);
    log.Finish(__LINE__);
    return 0;
}
