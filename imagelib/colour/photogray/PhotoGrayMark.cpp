// PhotoGrayMark - looking for a marked peak or valley in the upper half of
// the highlights.
//
//   MarkOnIt(nr, &MarkLow, &MarkTop, &WhiteMark, top_highlight, top)
//
// Classes every level by its slope (levels below a sixteenth of the
// highlight peak get none), cleans the class sequence of one- and
// two-level wiggles, measures how far each peak and valley reaches to
// either side, and returns the first peak (MarkTop) or valley (MarkLow)
// from 255 down to halfway above top_highlight that reaches far enough.
// A histogram with neither and exactly two peaks sets WhiteMark.
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

namespace photogray {

namespace {

constexpr uint32_t kClassShare = 16;  // counts below nr[t] / 16 get no class
constexpr int kFirstCleaned = 3;      // the cleaning pass runs over 3..252
constexpr int kLastCleaned = 252;
constexpr int kMinSide = 2;         // both spans above this
constexpr int kPeakReach = 19;      // a peak's spans sum above this
constexpr int kValleyReach = 7;     // a valley's spans sum above this
constexpr int kTopPeakLevel = 251;  // a peak above this level always counts
constexpr int kWhitePeaks = 2;

void Classify(const uint32_t nr[kLevels], uint32_t threshold, int8_t c[kLevels])
{
    for (int k = 0; k < kLevels; ++k) {
        const uint32_t n = nr[k];
        if (n < threshold) {
            c[k] = kFlat;
            continue;
        }
        const uint32_t l = k > 0 ? nr[k - 1] : n;
        const uint32_t r = k < kLevels - 1 ? nr[k + 1] : n;
        if (n < r)
            c[k] = n < l ? kValley : kRising;
        else
            c[k] = (n > l && n > r) ? kPeak : kFalling;
    }
}

void Set(int8_t c[kLevels], int from, int to, int8_t value)
{
    for (int i = from; i <= to; ++i)
        c[i] = value;
}

// Rewrites one- and two-level wiggles in place; later levels see the
// rewrites of earlier ones.
void Clean(int8_t c[kLevels])
{
    for (int k = kFirstCleaned; k <= kLastCleaned; ++k) {
        if (c[k] != kPeak && c[k] != kValley)
            continue;
        const bool keep = (c[k] == kPeak && c[k - 1] == kRising && c[k + 1] == kFalling) ||
                          (c[k] == kValley && c[k - 1] == kFalling && c[k - 2] == kRising);
        if (keep)
            continue;
        if (c[k - 1] == kRising && c[k + 2] == kRising) {
            Set(c, k, k + 1, kRising);
            continue;
        }
        if (c[k + 1] == kFalling && c[k - 2] == kFalling) {
            Set(c, k - 1, k, kFalling);
            continue;
        }
        const int8_t a = c[k - 2];
        if (a == kRising || a == kFalling) {
            const int8_t other = a == kRising ? kFalling : kRising;
            if (c[k + 2] == a)
                Set(c, k - 1, k + 1, a);
            else if (c[k + 3] == a)
                Set(c, k - 1, k + 2, a);
            else if (c[k + 2] == other && c[k - 3] == other)
                Set(c, k - 2, k + 1, other);
        } else if (c[k + 2] == kRising && c[k - 3] == kRising) {
            Set(c, k - 2, k + 1, kRising);
        } else if (c[k + 2] == kFalling && c[k - 3] == kFalling) {
            Set(c, k - 2, k + 1, kFalling);
        }
    }
}

struct Spans {
    int left = 0;
    int right = 0;
};

// How far level i's peak or valley reaches to either side (p = top).
Spans SpansOf(const uint32_t nr[kLevels], const int8_t c[kLevels], int i, int p)
{
    Spans s;
    const uint32_t n = nr[i];
    if (c[i] == kPeak) {
        if (i == p) {
            for (int j = i - 1; j >= 0 && (c[j] == kRising || nr[j] < nr[p]); --j)
                ++s.left;
        } else if (i > p) {
            for (int j = i - 1; j >= p && (c[j] == kRising || nr[j] < n); --j)
                ++s.left;
        }
        for (int j = i + 1; j < kLevels && (c[j] == kFalling || nr[j] > n); ++j)
            ++s.right;
    } else if (c[i] == kValley) {
        for (int j = i - 1; j >= 0 && (c[j] == kFalling || nr[j] > n); --j)
            ++s.left;
        for (int j = i + 1; j < kLevels && (c[j] == kRising || nr[j] < n); ++j)
            ++s.right;
    }
    return s;
}

}  // namespace

int32_t MarkOnIt(const uint32_t nr[kLevels], int32_t* MarkLow, int32_t* MarkTop, int32_t* WhiteMark,
                 uint8_t top_highlight, uint8_t top)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitMarkOnIt, __LINE__, __func__);
    *MarkLow = 0;
    *MarkTop = 0;
    int8_t c[kLevels];
    Classify(nr, nr[top_highlight] / kClassShare, c);
    Clean(c);

    Spans spans[kLevels];
    int rising = 0;
    int falling = 0;
    int peaks = 0;
    for (int i = 0; i < kLevels; ++i) {
        spans[i] = SpansOf(nr, c, i, top);
        rising += c[i] == kRising ? 1 : 0;
        falling += c[i] == kFalling ? 1 : 0;
        peaks += c[i] == kPeak ? 1 : 0;
    }
    MDBG(kLvValues, "", kLogPrefix, "[%s:%d] CountUp=%d,CountDown=%d,CountTops=%d\n", kUnitMarkOnIt,
         __LINE__, rising, falling, peaks);

    int32_t mark = 0;
    for (int i = kLevels - 1; i >= (top_highlight + 255) / 2; --i) {
        const Spans& s = spans[i];
        const bool sides = s.left > kMinSide && s.right > kMinSide;
        if (c[i] == kPeak && ((sides && s.left + s.right > kPeakReach) || i > kTopPeakLevel)) {
            *MarkTop = 1;
            mark = i;
            break;
        }
        if (c[i] == kValley && sides && s.left + s.right > kValleyReach) {
            *MarkLow = 1;
            mark = i;
            break;
        }
    }
    if (mark == 0 && peaks == kWhitePeaks)
        *WhiteMark = 1;
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitMarkOnIt, __LINE__, __func__);
    return mark;
}

}  // namespace photogray
