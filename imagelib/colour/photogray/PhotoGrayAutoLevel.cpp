// PhotoGrayAutoLevel - the levels stretch of the photo grey conversion.
//
//   auto_level(size, table, nr, OriTop, OriTopHigh, top, top_highlight,
//              option, displacement)
//
// Finds the occupied range of the histogram, chooses margins from its
// tails by option (0 and 2: margins with a mass test for 0; 1: a shadow
// stretch unless both tails are heavy; -c: clipping with c dark pixels
// counted in advance), clips lo and hi where half a percent of the pixels
// lies beyond them and stretches the table: fully (lo..hi to 0..255) or
// only the shadows (lo..hi to 0..hi). The histogram follows the table.
// S, the tail mass scale, is the pixel count divided by 4 per step of
// displacement (a wide picture's work image stands for more pixels).
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace photogray {

namespace {

constexpr int kWindow = 30;            // margin windows span 31 levels
constexpr uint8_t kTopTooDark = 10;    // top at or below: nothing to stretch
constexpr uint32_t kBegSparse = 51;    // Beg window bins below this are sparse
constexpr uint32_t kEndSparse = 11;    // End window bins below this are sparse
constexpr int kSparseBins = 19;        // more sparse bins: search inwards
constexpr uint32_t kSolidBin = 100;    // the inward search stops above this
constexpr double kTailShare = 0.0001;  // a window lighter than this share of S
constexpr double kHeavyTail = 0.8;     // option 1: top tail share of size
constexpr double kTailSearch = 0.005;  // option 1: tail mass share of S

// The last level of a window of 31 levels from b up, within the histogram.
int WindowTop(int b)
{
    return std::min(b + kWindow, kLevels - 1);
}

struct Range {
    int OriBeg;
    int OriEnd;
    uint32_t tail;  // nr[250..255]
};

Range OccupiedRange(const uint32_t nr[kLevels])
{
    int low_start = 0;
    for (int i = 0; i < kLevels - 1; ++i) {
        if (nr[i] == 0 && nr[i + 1] > 0) {
            low_start = i + 1;
            break;
        }
    }
    // Kept in a byte: a fall at level 255 gives 0.
    uint8_t high_end = 255;
    for (int i = 1; i < kLevels; ++i) {
        if (nr[i - 1] > 0 && nr[i] == 0) {
            high_end = static_cast<uint8_t>(i + 1);
            break;
        }
    }
    Range r{};
    for (int i = 250; i < kLevels; ++i)
        r.tail += nr[i];
    r.OriBeg = (low_start > 128 && nr[0] > 0) ? 0 : low_start;
    if (high_end == 255 || nr[255] > 0) {
        r.OriEnd = 255;
    } else {
        r.OriEnd = high_end;
        for (int i = 255; i >= high_end + 1; --i) {
            if (nr[i] == 0 && nr[i - 1] > 0) {
                r.OriEnd = i - 1;
                break;
            }
        }
    }
    return r;
}

// Beg: OriBeg, or further in when the window above it is sparse or light.
int MarginBeg(const uint32_t nr[kLevels], int OriBeg, uint64_t S)
{
    uint64_t sum = 0;
    int sparse = 0;
    for (int b = OriBeg; b <= WindowTop(OriBeg); ++b) {
        sum += nr[b];
        sparse += nr[b] < kBegSparse ? 1 : 0;
    }
    if (sparse > kSparseBins || sum < kTailShare * S) {
        for (int b = OriBeg + 1; b < kLevels; ++b) {
            if (nr[b] > kSolidBin)
                return b;
        }
    }
    return OriBeg;
}

// End: OriEnd, or further in when the window below it is sparse or light.
int MarginEnd(const uint32_t nr[kLevels], int OriEnd, uint64_t S)
{
    uint64_t sum = 0;
    int sparse = 0;
    if (OriEnd >= kWindow) {
        for (int b = OriEnd; b >= OriEnd - kWindow; --b) {
            sum += nr[b];
            sparse += nr[b] < kEndSparse ? 1 : 0;
        }
    }
    if (sparse > kSparseBins || sum < kTailShare * S) {
        for (int b = OriEnd - 1; b >= 0; --b) {
            if (nr[b] > kSolidBin)
                return b;
        }
    }
    return OriEnd;
}

// Option 0: enough mass in both margins' windows (or a wide range and
// enough in one) to be worth a stretch.
bool MassTest(const uint32_t nr[kLevels], int Beg, int End, uint8_t top, uint64_t S)
{
    const int range = End - Beg;
    uint64_t low = 0;
    uint64_t high = 0;
    for (int b = Beg, hb = End; b <= WindowTop(Beg); ++b, --hb) {
        low += nr[b];
        if (b <= End) {
            const bool spike = hb == 255 && 3ull * nr[255] >= 2ull * nr[top];
            high += spike ? nr[254] : nr[hb];
        }
        if ((range > 99 && 200 * low >= S && 200 * high >= S) ||
            (range > 169 && (10 * low >= S || 10 * high >= S)))
            return true;
    }
    return false;
}

struct Clip {
    int lo;
    int hi;
};

// lo and hi where half a percent of the size lies beyond; the low sum
// starts at `start`.
Clip ClipMargins(const uint32_t nr[kLevels], int Beg, int End, uint32_t size, uint64_t start)
{
    Clip c{Beg, End};
    uint64_t s = start;
    bool found = false;
    for (int b = Beg; b <= WindowTop(Beg); ++b) {
        s += nr[b];
        if (200 * s >= size) {
            c.lo = b;
            found = true;
            break;
        }
    }
    if (!found)
        c.lo = s > 0 ? WindowTop(Beg) : Beg;
    if (End >= kWindow) {
        uint64_t t = 0;
        for (int b = End; b >= End - kWindow; --b) {
            t += nr[b];
            if (200 * t >= size && b > c.lo) {
                c.hi = b;
                break;
            }
        }
    }
    return c;
}

void FullStretch(uint8_t table[kLevels], Clip c)
{
    for (int i = 0; i < kLevels; ++i) {
        const int v = table[i];
        if (v <= c.lo)
            table[i] = 0;
        else if (v >= c.hi)
            table[i] = 255;
        else
            table[i] = static_cast<uint8_t>((v - c.lo) * 255 / (c.hi - c.lo));
    }
}

void ShadowStretch(uint8_t table[kLevels], Clip c)
{
    for (int i = 0; i < kLevels; ++i) {
        const int v = table[i];
        if (v >= c.hi)
            continue;
        if (v <= c.lo)
            table[i] = 0;
        else
            table[i] = static_cast<uint8_t>((v - c.lo) * c.hi / (c.hi - c.lo));
    }
}

// From the first entry of 1..255 that is 255 on, every entry is 255; a
// table without one is left as it is.
void Saturate(uint8_t table[kLevels])
{
    uint8_t* first = std::find(table + 1, table + kLevels, uint8_t{255});
    std::fill(first, table + kLevels, uint8_t{255});
}

// The histogram follows the table: levels up to lo gather in table[lo],
// levels from hi on in table[hi].
void MoveHistogram(uint32_t nr[kLevels], const uint8_t table[kLevels], Clip c)
{
    uint32_t copy[kLevels];
    std::memcpy(copy, nr, sizeof copy);
    std::memset(nr, 0, sizeof copy);
    for (int b = c.lo; b <= c.hi; ++b) {
        if (b == c.lo) {
            uint32_t sum = 0;
            for (int i = 0; i <= c.lo; ++i)
                sum += copy[i];
            nr[table[b]] = sum;
        } else if (b == c.hi) {
            uint32_t sum = 0;
            for (int i = c.hi; i < kLevels; ++i)
                sum += copy[i];
            nr[table[b]] = sum;
        } else {
            nr[table[b]] = copy[b];
        }
    }
}

}  // namespace

void auto_level(uint32_t size, uint8_t table[kLevels], uint32_t nr[kLevels], uint8_t OriTop,
                uint8_t OriTopHigh, uint8_t top, uint8_t top_highlight, int32_t option,
                int32_t displacement)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitAutoLevel, __LINE__, __func__);
    if (top <= kTopTooDark) {
        MDBG(kLvValues, "", kLogPrefix, "[%s:%d] top <= 10\n", kUnitAutoLevel, __LINE__);
        return;
    }
    // A shift past the width of the count leaves no scale.
    const int shift = 2 * std::max(displacement, 0);
    const uint64_t S = shift < 64 ? uint64_t{size} >> shift : 0;

    const Range range = OccupiedRange(nr);
    MDBG(kLvValues, "", kLogPrefix, "[%s:%d] OriBeg= %d\n%26sOriEnd= %d\n", kUnitAutoLevel,
         __LINE__, range.OriBeg, "", range.OriEnd);

    Clip clip{};
    bool full = true;
    if (option == 0 || option == 2) {
        const int Beg = MarginBeg(nr, range.OriBeg, S);
        const int End = MarginEnd(nr, range.OriEnd, S);
        if (option == 0 && !MassTest(nr, Beg, End, top, S)) {
            MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitAutoLevel, __LINE__,
                 __func__);
            return;
        }
        clip = ClipMargins(nr, Beg, End, size, 0);
    } else if (option == 1) {
        const uint64_t X = uint64_t{range.tail} + nr[255];
        const int d = range.OriEnd - range.OriBeg;
        const bool heavy = X >= kHeavyTail * size;
        if ((heavy && d <= 83) || (!heavy && d <= 62)) {
            MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitAutoLevel, __LINE__,
                 __func__);
            return;
        }
        int End = range.OriEnd;
        if (top_highlight == top && OriTop != OriTopHigh) {
            for (int b = 254; b >= 0; --b) {
                if (nr[b] <= nr[254] / 8) {
                    End = b;
                    break;
                }
            }
        }
        const int Beg = range.OriBeg;
        full = false;
        clip = {Beg, End};
        if (End - Beg > 169) {
            const double target = kTailSearch * S;
            uint64_t low = 0;
            uint64_t high = 0;
            clip = {range.OriBeg, range.OriEnd};
            for (int b = range.OriBeg, hb = range.OriEnd; b <= WindowTop(range.OriBeg) && hb >= 0;
                 ++b, --hb) {
                low += nr[b];
                high += nr[hb];
                if (low >= target && high >= target) {
                    clip = ClipMargins(nr, range.OriBeg, range.OriEnd, size, 0);
                    full = true;
                    break;
                }
            }
        }
    } else if (option < 0) {
        clip = ClipMargins(nr, range.OriBeg, range.OriEnd, size,
                           static_cast<uint64_t>(-static_cast<int64_t>(option)));
        full = false;
    } else {
        MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitAutoLevel, __LINE__, __func__);
        return;
    }
    MDBG(kLvValues, "", kLogPrefix, "[%s:%d] lo=%d,hi=%d,full=%d\n", kUnitAutoLevel, __LINE__,
         clip.lo, clip.hi, full ? 1 : 0);

    if (full)
        FullStretch(table, clip);
    else
        ShadowStretch(table, clip);
    Saturate(table);
    MoveHistogram(nr, table, clip);
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitAutoLevel, __LINE__, __func__);
}

}  // namespace photogray
