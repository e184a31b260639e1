// FLRAnalysis - candidate lines, the two measuring passes and the segment
// analysis that whitens the thin parts of long lines.
#include "background/formlines/FLRFormLines.h"

#include "frame/CreateBuffer.h"
#include "frame/ZTresources.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <endian.h>

namespace {

// The block of a mode-taking function: allocated or grown under the key in
// mode 1 (the pointer left as it was on failure), the caller's of at least
// `needed` bytes in modes 2 and 4.
int32_t FlrObtainBlock(void* pArgument, int32_t* pLength, int64_t needed, int32_t mode,
                       const void* pKey, uint8_t** ppBlock)
{
    if (mode == FLR_ALLOCATE) {
        if (needed > INT_MAX)
            return FLR_NO_MEMORY;
        uint8_t** ppHeld = static_cast<uint8_t**>(pArgument);
        const int size = std::max(1, static_cast<int>(needed));
        char* pBlock = ZTAllocateMemoryWithFunctionInfo(*ppHeld, size, LF_ALLOC_ZEROFILL, pKey,
                                                        __LINE__, __FILE__);
        if (pBlock == nullptr)
            return FLR_NO_MEMORY;
        *ppHeld = reinterpret_cast<uint8_t*>(pBlock);
        *pLength = static_cast<int32_t>(needed);
        *ppBlock = *ppHeld;
        return FLR_OK;
    }
    if (mode != FLR_CALLER_BUFFER && mode != FLR_CALLER_BUFFER_ALT)
        return FLR_BAD_ARGUMENT;
    if (*pLength < needed)
        return FLR_BUFFER_TOO_SMALL;
    *ppBlock = static_cast<uint8_t*>(pArgument);
    return FLR_OK;
}

// One candidate line in the map: position i along it is first[i * along];
// the pixels across it are k * across away, for the line's own column (row)
// `at` within the `count` columns (rows) of the page.
struct FlrLine {
    uint8_t* pFirst;
    ptrdiff_t along;
    ptrdiff_t across;
    int32_t at;
    int32_t count;

    uint8_t* Pixel(int32_t i) const { return pFirst + i * along; }
    int32_t Nearest(int32_t mm2) const { return std::min(mm2, at); }
    int32_t Farthest(int32_t mm2) const { return std::min(mm2, count - 1 - at); }
};

// Whitens one position and, outward on both sides within mm2, the
// consecutive pixels carrying the pass's neighbour bit.
void FlrRemoveAcross(const FlrLine& line, int32_t i, int32_t mm2, uint8_t removal,
                     uint8_t neighbour)
{
    uint8_t* p = line.Pixel(i);
    *p = removal;
    for (int32_t k = 1, end = line.Nearest(mm2); k <= end && (p[-k * line.across] & neighbour); ++k)
        p[-k * line.across] = removal;
    for (int32_t k = 1, end = line.Farthest(mm2); k <= end && (p[k * line.across] & neighbour); ++k)
        p[k * line.across] = removal;
}

// The most frequent width in bins 1..widest; a tie goes to the width
// closer to the rounded mean, then to the smaller width.
int32_t FlrTypicalWidth(const uint16_t* bins, int32_t widest)
{
    int64_t count = 0, sum = 0;
    for (int32_t w = 1; w <= widest; ++w) {
        count += bins[w];
        sum += static_cast<int64_t>(w) * bins[w];
    }
    if (count == 0)
        return 0;
    const int64_t mean = (sum + count / 2) / count;
    int32_t mode = 0;
    for (int32_t w = 1; w <= widest; ++w) {
        if (bins[w] == 0)
            continue;
        const bool more = mode == 0 || bins[w] > bins[mode];
        const bool closer = bins[w] == bins[mode] &&
                            std::llabs(w - mean) < std::llabs(static_cast<int64_t>(mode) - mean);
        if (more || closer)
            mode = w;
    }
    return mode;
}

// pRemoved, when given, is set at every position whose pixels were whitened.
void FlrAnalyseLine(const FlrLine& line, const uint8_t* labels, const uint8_t* widths, int32_t n,
                    int32_t mm2, int32_t mm12, int32_t mm4, int32_t mm3, uint8_t removal,
                    uint8_t neighbour, uint8_t* pRemoved = nullptr)
{
    uint16_t bins[kFlrWidthBins] = {};
    int32_t widest = 0;
    auto count = [&](int32_t i) {
        const int32_t w = widths[i];
        if (w >= kFlrWidthBins)
            return;  // only a record filled by hand holds such a thin width
        ++bins[w];
        widest = std::max(widest, w);
    };
    int32_t i = 0;
    while (i < n) {
        if (labels[i] != kFlrLineThin) {
            ++i;
            continue;
        }
        const int32_t first = i;
        int32_t last = first - 1, start = first, resume;
        int64_t total = 0;
        count(first);
        for (;;) {
            int32_t e = start + 1;
            for (; e < n && labels[e] == kFlrLineThin; ++e)
                count(e);
            if (e - start < mm3) {  // a short piece ends the segment without joining it
                resume = e + 1;
                break;
            }
            total += e - start;
            last = e - 1;
            if (e >= n || labels[e] != kFlrLineThick) {
                resume = e + 1;
                break;
            }
            int32_t g = e;
            while (g < n && labels[g] == kFlrLineThick)
                ++g;
            if (g - e > mm4 || g >= n || labels[g] != kFlrLineThin) {
                resume = g + 1;
                break;
            }
            start = g;  // bridged: the piece after the gap continues the segment
            count(g);
        }
        if (total > mm12) {
            const int32_t limit = FlrTypicalWidth(bins, widest) + 2;
            for (int32_t k = first; k <= last; ++k)
                if (labels[k] == kFlrLineThin && widths[k] <= limit) {
                    FlrRemoveAcross(line, k, mm2, removal, neighbour);
                    if (pRemoved != nullptr)
                        pRemoved[k] = 1;
                }
        }
        std::fill(bins, bins + widest + 1, uint16_t{0});
        widest = 0;
        i = resume;
    }
}

// Marks the horizontal black run through the candidate pixel *p (within
// mm2 on each side, `left` and `right` pixels available) and labels it
// thick or thin; returns the run width, and in *pMarkedRight how many
// pixels right of p it marked.
int32_t FlrMeasureAcrossColumn(uint8_t* p, int32_t left, int32_t right, int32_t mm2,
                               uint8_t* pLabel, int32_t* pMarkedRight)
{
    *p = kFlrVerRun;
    int32_t width = 1;
    auto walk = [&](int32_t step, int32_t reach) {
        int32_t k = 1;
        for (; k <= reach; ++k) {
            uint8_t& v = p[k * step];
            if (v == kFlrBlack) {
                v = kFlrVerRun;
                ++width;
                continue;
            }
            if (v & kFlrVerThick)
                width = mm2 + 1;
            break;
        }
        return k - 1;
    };
    const int32_t reachLeft = std::min(mm2, left), reachRight = std::min(mm2, right);
    walk(-1, reachLeft);
    *pMarkedRight = walk(1, reachRight);
    const bool thick = width > mm2;
    const uint8_t drop = thick ? kFlrVerThin : kFlrVerThick;
    *p &= static_cast<uint8_t>(~drop);
    for (int32_t k = 1; k <= reachLeft && (p[-k] & kFlrVerRun) == kFlrVerRun; ++k)
        p[-k] &= static_cast<uint8_t>(~drop);
    for (int32_t k = 1; k <= reachRight && (p[k] & kFlrVerRun) == kFlrVerRun; ++k)
        p[k] &= static_cast<uint8_t>(~drop);
    *pLabel = thick ? kFlrLineThick : kFlrLineThin;
    return width;
}

// What a measurement across a row found beside its width: how far the run
// reached up and down, whether both of its ends were found (a pixel that
// stops it, or the page's edge) and whether it met black pixels.
struct FlrRowRun {
    int32_t up = 0, down = 0;
    bool closed = true;
    bool metBlack = false;
};

// The same for the vertical run through a candidate row's pixel, rows
// `stride` bytes apart; black pixels labelled by the vertical pass count
// and take the run's bits as well.
int32_t FlrMeasureAcrossRow(uint8_t* p, ptrdiff_t stride, int32_t above, int32_t below, int32_t mm2,
                            uint8_t* pLabel, FlrRowRun* pRun)
{
    constexpr uint8_t kVertical = kFlrVerThick | kFlrVerThin;
    int32_t width = 1;
    auto walk = [&](ptrdiff_t step, int32_t reach, int32_t edge) {
        int32_t k = 1;
        for (; k <= reach; ++k) {
            uint8_t& v = p[k * step];
            if (v == kFlrBlack) {
                v = kFlrHorRun;
                pRun->metBlack = true;
            } else if (v & kFlrHorThick) {
                width = mm2 + 1;
                break;
            } else if (v & kVertical) {
                v |= kFlrHorRun;
            } else {
                break;
            }
            ++width;
        }
        if (k > reach && reach < edge)
            pRun->closed = false;  // ended by the reach, not by its end
        return k - 1;
    };
    const int32_t reachUp = std::min(mm2, above), reachDown = std::min(mm2, below);
    pRun->up = walk(-stride, reachUp, above);
    pRun->down = walk(stride, reachDown, below);
    const bool thick = width > mm2;
    // A thick run clears its thin bit while both run bits are set; a thin
    // one clears its thick bit while the thin bit is set.
    const uint8_t drop = thick ? kFlrHorThin : kFlrHorThick;
    const uint8_t keepWhile = thick ? kFlrHorRun : kFlrHorThin;
    *p &= static_cast<uint8_t>(~drop);
    for (int32_t k = 1; k <= reachUp && (p[-k * stride] & keepWhile) == keepWhile; ++k)
        p[-k * stride] &= static_cast<uint8_t>(~drop);
    for (int32_t k = 1; k <= reachDown && (p[k * stride] & keepWhile) == keepWhile; ++k)
        p[k * stride] &= static_cast<uint8_t>(~drop);
    *pLabel = thick ? kFlrLineThick : kFlrLineThin;
    return width;
}

// The vertical pass walks a candidate column down the page, a whole row
// apart: on a large page every pixel it reads is another cache line and
// another page. White pixels stay white through that pass, and it makes no
// other pixel white (it writes run labels and its removal value only), so
// the white rows of 32 columns are read once into a word a row, bit i for
// column x0 + i, and the walk reads the map only where a column is not white.
constexpr int32_t kFlrWhiteRowColumns = 32;
// Up to this many bytes of cache lines a column walk touches (one a row),
// the second-level cache still holds them when the next column walks.
constexpr uint64_t kFlrCacheLine = 64;
constexpr uint64_t kFlrColumnLinesCached = uint64_t{256} << 10;

// Bit i set where p[i] is white, for eight bytes at once.
uint32_t FlrWhiteBits8(const uint8_t* p)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kWhites = 0x0101010101010101ull * kFlrWhite;
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    // Byte i of the row in bits 8i .. 8i + 7; a zero byte where it is white.
    const uint64_t t = le64toh(v) ^ kWhites;
    // 1 in each zero byte and nothing elsewhere: no carry crosses a byte.
    const uint64_t zero = ~(((t & kLow7) + kLow7) | t | kLow7) >> 7;
    // Gathers the eight bytes' ones into the top byte, byte i at bit 56 + i.
    return static_cast<uint32_t>((zero * 0x0102040810204080ull) >> 56);
}

void FlrWhiteRows(const uint8_t* pMap, int32_t width, int32_t height, int32_t x0,
                  uint32_t* pWhiteRows)
{
    const int32_t n = std::min(kFlrWhiteRowColumns, width - x0);
    const int32_t whole = n / 8 * 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = pMap + static_cast<ptrdiff_t>(y) * width + x0;
        uint32_t bits = 0;
        for (int32_t i = 0; i < whole; i += 8)
            bits |= FlrWhiteBits8(p + i) << i;
        for (int32_t i = whole; i < n; ++i)
            bits |= static_cast<uint32_t>(p[i] == kFlrWhite) << i;
        pWhiteRows[y] = bits;
    }
}

// A pass's checks and its work record for lines of n positions, zeroed.
int32_t FlrPassRecord(const uint8_t* pMap, int32_t width, int32_t height, int32_t mm2,
                      const uint8_t* pFlags, void* pWork, int32_t* pWorkLen, int32_t mode,
                      int32_t n, const void* pKey, uint8_t** ppRecord)
{
    if (pMap == nullptr || pFlags == nullptr || pWork == nullptr || pWorkLen == nullptr ||
        width < 1 || height < 1 || mm2 > kFlrMaxTwoMillimetres)
        return FLR_BAD_ARGUMENT;
    const int32_t result = FlrObtainBlock(pWork, pWorkLen, 2 * int64_t{n}, mode, pKey, ppRecord);
    if (result == FLR_OK)
        std::memset(*ppRecord, 0, 2 * static_cast<size_t>(n));
    return result;
}

}  // namespace

int32_t FLRGetCandidateLineViaThresholdOfNumber(const int32_t* pCounts, int32_t n, void* pFlags,
                                                int32_t* pFlagsLen, int32_t mode, int32_t threshold,
                                                const void* pKey)
{
    if (pCounts == nullptr || pFlags == nullptr || pFlagsLen == nullptr || n < 0)
        return FLR_BAD_ARGUMENT;
    uint8_t* pOut = nullptr;
    const int32_t result = FlrObtainBlock(pFlags, pFlagsLen, n, mode, pKey, &pOut);
    if (result != FLR_OK)
        return result;
    std::memset(pOut, 0, static_cast<size_t>(mode == FLR_ALLOCATE ? n : *pFlagsLen));
    for (int32_t i = 0; i < n; ++i)
        pOut[i] = pCounts[i] > threshold ? 1 : 0;
    return FLR_OK;
}

int32_t FLRremoveVerLineAccordingGrayMap(uint8_t* pMap, int32_t width, int32_t height, int32_t mm2,
                                         int32_t column, const uint8_t* pWork, int32_t n,
                                         int32_t mm12, int32_t mm4, int32_t mm3)
{
    if (pMap == nullptr || pWork == nullptr)
        return FLR_BAD_ARGUMENT;
    if (column < 0 || column >= width || n < 0 || n > height)
        return FLR_BAD_ARGUMENT;
    const FlrLine line{pMap + column, width, 1, column, width};
    FlrAnalyseLine(line, pWork, pWork + n, n, mm2, mm12, mm4, mm3, kFlrRemovedVer, kFlrVerThin);
    return FLR_OK;
}

int32_t FLRremoveHorLineAccordingGrayMap(uint8_t* pMap, int32_t width, int32_t height, int32_t mm2,
                                         int32_t row, const uint8_t* pWork, int32_t n, int32_t mm12,
                                         int32_t mm4, int32_t mm3)
{
    if (pMap == nullptr || pWork == nullptr)
        return FLR_BAD_ARGUMENT;
    if (row < 0 || row >= height || n < 0 || n > width)
        return FLR_BAD_ARGUMENT;
    const FlrLine line{pMap + static_cast<ptrdiff_t>(row) * width, 1, width, row, height};
    FlrAnalyseLine(line, pWork, pWork + n, n, mm2, mm12, mm4, mm3, kFlrRemovedHor, kFlrHorThin);
    return FLR_OK;
}

int32_t FLRremoveVerLinesMain(uint8_t* pMap, int32_t width, int32_t height, int32_t dpi,
                              int32_t mm2, const uint8_t* pFlags, int32_t flagCount, void* pWork,
                              int32_t* pWorkLen, int32_t mode, int32_t mm12, const void* pKey)
{
    uint8_t* pRecord = nullptr;
    const int32_t result = FlrPassRecord(pMap, width, height, mm2, pFlags, pWork, pWorkLen, mode,
                                         height, pKey, &pRecord);
    if (result != FLR_OK)
        return result;
    uint8_t* labels = pRecord;
    uint8_t* widths = pRecord + height;
    const FLRDistances d = FLRGetDistances(dpi);
    // Which rows of the candidate columns are white, read once for a group
    // of columns: see FlrWhiteRows.
    uint32_t* whiteRows = nullptr;
    if (MULCreateArray(height, &whiteRows) == 0)
        return FLR_NO_MEMORY;
    // Per row the last column a measurement marked: a pixel marked once is
    // neither black nor white for the rest of the pass, so the columns up
    // to it need not read it. Its run can be as wide as the rule, and on a
    // large page each such read is a cache miss.
    int32_t* markedThrough = nullptr;
    if (MICreateArray(height, &markedThrough) == 0) {
        MULDeleteArray(&whiteRows);
        return FLR_NO_MEMORY;
    }
    std::fill(markedThrough, markedThrough + height, -1);
    const bool linesStayCached = uint64_t(height) * kFlrCacheLine <= kFlrColumnLinesCached;
    int32_t group = -1;
    bool shared = false;  // the group's white rows are read for all its candidates
    for (int32_t x = 0, columns = std::min(width, flagCount); x < columns; ++x) {
        if (pFlags[x] == 0)
            continue;
        if (x / kFlrWhiteRowColumns != group) {
            group = x / kFlrWhiteRowColumns;
            const int32_t first = group * kFlrWhiteRowColumns;
            const int32_t end = std::min(columns, first + kFlrWhiteRowColumns);
            // A lone candidate reads its own column: the group's read would
            // cost as much again. So does every candidate of a page short
            // enough that the lines of a column stay cached for the next.
            shared = !linesStayCached && std::count_if(pFlags + first, pFlags + end,
                                                       [](uint8_t f) { return f != 0; }) > 1;
            if (shared)
                FlrWhiteRows(pMap, width, height, first, whiteRows);
        }
        const uint32_t column = uint32_t{1} << (x % kFlrWhiteRowColumns);
        for (int32_t y = 0; y < height; ++y) {
            if (shared && (whiteRows[y] & column) != 0) {
                labels[y] = kFlrLineWhite;
                widths[y] = 0;
                continue;
            }
            if (markedThrough[y] >= x)
                continue;  // labelled by an earlier column: its values stay
            uint8_t* p = pMap + static_cast<ptrdiff_t>(y) * width + x;
            if (!shared && *p == kFlrWhite) {
                labels[y] = kFlrLineWhite;
                widths[y] = 0;
                continue;
            }
            if (*p == kFlrBlack) {
                int32_t right = 0;
                widths[y] = static_cast<uint8_t>(
                    FlrMeasureAcrossColumn(p, x, width - 1 - x, mm2, &labels[y], &right));
                markedThrough[y] = x + right;
            }
            // Anything else was labelled by an earlier column: its values stay.
        }
        FLRremoveVerLineAccordingGrayMap(pMap, width, height, mm2, x, pRecord, height, mm12, d.mm4,
                                         mm12 / 4);
    }
    MULDeleteArray(&whiteRows);
    MIDeleteArray(&markedThrough);
    return FLR_OK;
}

int32_t FLRremoveHorLinesMain(uint8_t* pMap, int32_t width, int32_t height, int32_t dpi,
                              int32_t mm2, const uint8_t* pFlags, int32_t flagCount, void* pWork,
                              int32_t* pWorkLen, int32_t mode, int32_t mm12, const void* pKey)
{
    uint8_t* pRecord = nullptr;
    const int32_t result = FlrPassRecord(pMap, width, height, mm2, pFlags, pWork, pWorkLen, mode,
                                         width, pKey, &pRecord);
    if (result != FLR_OK)
        return result;
    uint8_t* labels = pRecord;
    uint8_t* widths = pRecord + width;
    const FLRDistances d = FLRGetDistances(dpi);
    constexpr uint8_t kVertical = kFlrVerThick | kFlrVerThin;

    // A thin run of pixels labelled by the vertical pass, both ends found,
    // measured again from another of its pixels within mm2 of both ends,
    // finds the same width and leaves the map and the record as they are:
    // each column remembers its last such run [top, bottom] until its
    // pixels are whitened, and the run is not walked again. Without this
    // a run is walked once for each of its rows.
    // Per column the rows top, bottom of that run (none while bottom <
    // top), and a mark set where the analysis whitened the column's pixels.
    int* known = nullptr;
    unsigned char* removed = nullptr;
    if (MICreateArray(2 * width, &known) == 0)
        return FLR_NO_MEMORY;
    if (MUCCreateArray(width, &removed) == 0) {
        MIDeleteArray(&known);
        return FLR_NO_MEMORY;
    }
    for (int32_t x = 0; x < width; ++x)
        known[2 * x + 1] = -1;
    for (int32_t y = 0, rows = std::min(height, flagCount); y < rows; ++y) {
        if (pFlags[y] == 0)
            continue;
        uint8_t* pRow = pMap + static_cast<ptrdiff_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t& v = pRow[x];
            if (v == kFlrWhite) {
                labels[x] = kFlrLineWhite;
                widths[x] = 0;
                continue;
            }
            int& top = known[2 * x];
            int& bottom = known[2 * x + 1];
            if (removed[x] != 0) {
                bottom = top - 1;
                removed[x] = 0;
            }
            if (v == kFlrBlack) {
                v = kFlrHorRun;
            } else if (v & kVertical) {
                if (y >= top && y <= bottom && y - top <= mm2 && bottom - y <= mm2)
                    continue;  // the record holds this run's label and width
                v |= kFlrHorRun;
            } else {
                continue;  // removed, or labelled by an earlier row: its values stay
            }
            const bool wasBlack = (v & kVertical) == 0;
            FlrRowRun walked;
            widths[x] = static_cast<uint8_t>(
                FlrMeasureAcrossRow(&v, width, y, height - 1 - y, mm2, &labels[x], &walked));
            const bool keep =
                !wasBlack && !walked.metBlack && walked.closed && labels[x] == kFlrLineThin;
            top = keep ? y - walked.up : 0;
            bottom = keep ? y + walked.down : -1;
        }
        const FlrLine line{pRow, 1, width, y, height};
        FlrAnalyseLine(line, labels, widths, width, mm2, mm12, d.mm4, mm12 / 4, kFlrRemovedHor,
                       kFlrHorThin, removed);
    }
    MIDeleteArray(&known);
    MUCDeleteArray(&removed);
    return FLR_OK;
}
