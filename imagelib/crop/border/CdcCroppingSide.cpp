// Method: for a positive angle (negative for the right border) the rows
// run from the document's top to its bottom plus the end-of-page gap and
// the turn is taken from that lower reference row; otherwise from the top
// row down to the rows above the gap. Each column's total is the number of
// turned rows with an edge pixel on that column; the hit list holds the
// rows whose window met one, which the shadow measurement averages.
#include "crop/border/CdcCroppingSide.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/border/CdcShadowWidth.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;

struct SideArguments {
    uint32_t edgeMask, auxMask;
    CDCInfo* info;
    int32_t* found;
    int32_t* shadow;
    int keepShadow;
    double angle, tangent;
    const int32_t* sideProfile;
    int fractionBits;
    float angleLimit;
    double gap, extension;
    int listSize;
    double probeRatio;
    int probeWidth, minProbeHits, profileRange, window, shadowRows, inset, threshold;
    int shadowEnd, shadowBack, shadowRun, shadowSteps, shadowSum, shadowStep, shadowDrop;
};

// The left search and its mirror differ only in these choices.
struct Mirror {
    bool right;
    int direction;  // +1 the document lies to the right of the border, -1 to the left
};

// Columns are weighed a batch at a time.
constexpr int32_t kColumnBatch = 32;

// The figures of a batch of columns over the search's rows: rows with an
// edge pixel on the column, the aux entries of the rows' windows, and the
// side profile of the rows whose window met an edge near the image side.
struct ColumnFigures {
    int32_t total[kColumnBatch];
    int32_t aux[kColumnBatch];
    int64_t profileSum[kColumnBatch];
};

// The column walk of a side search. A row's window at column i holds the
// entries at d - s x direction for s below the window, where d is i moved
// by the row's turn; a row counts only where d lies between the image side
// and the document's far edge.
struct ColumnSearch {
    CdcEdgeMapView map;
    int32_t W;
    uint32_t edgeMask, auxMask;
    int32_t window;
    Mirror m;
    int64_t firstRow, lastRow;
    const int32_t* offsets;
    const int32_t* sideProfile;
    int32_t profileRange;
    int32_t near;  // left search: columns below
    int32_t far;   // right search: columns from

    // Columns left to walk from column i on.
    int32_t Remaining(int32_t i) const { return m.right ? i - far + 1 : near - i; }

    // The columns a row counts for, as batch indices [from, to) of the
    // batch whose first column's position on the row is d0.
    void Counted(int64_t d0, int32_t count, int64_t& from, int64_t& to) const
    {
        if (m.right) {
            from = std::max<int64_t>(0, d0 - W + 1);
            to = std::min<int64_t>(count, d0 - far + 1);
        } else {
            from = std::max<int64_t>(0, 1 - d0);
            to = std::min<int64_t>(count, near - d0);
        }
    }

    bool NearSide(int64_t d) const
    {
        return m.right ? d + window - 1 >= W - profileRange : d - window + 1 < profileRange;
    }

    // An entry of the map, or none outside the columns a window reads (the
    // left search's windows end at column 1, the right search's at W - 1).
    uint8_t Entry(const uint8_t* line, int64_t x) const
    {
        const int64_t lowest = m.right ? 0 : 1;
        return x >= lowest && x < W ? line[x] : 0;
    }

    // Adds a row's entries to counts kept in the order of their positions:
    // count c is entry c of the left search, entry entries - 1 - c of the
    // right one, so both read the line forward. Outside the map an entry
    // is none.
    void CountEntries(const uint8_t* line, int64_t d0, int32_t entries, int32_t* edges,
                      int32_t* auxes) const
    {
        const int64_t lowest = m.right ? 0 : 1;
        const int64_t shift = window - 1;
        const int64_t base = m.right ? d0 + shift - entries + 1 : d0 - shift;
        const int32_t c0 = static_cast<int32_t>(std::max<int64_t>(lowest - base, 0));
        const int32_t c1 = static_cast<int32_t>(std::min<int64_t>(W - base, entries));
        for (int32_t c = c0; c < c1; ++c) {
            const uint8_t v = line[base + c];
            edges[c] += (v & edgeMask) != 0;
            auxes[c] += (v & auxMask) != 0;
        }
    }

    // The figures of `count` columns from column i on, gathered a row at a
    // time. A row that counts for every column of the batch and adds no
    // profile only adds its entries to counts by entry, from which each
    // column's figures follow at the end; any other row's entries are
    // summed as running counts, so each window is a difference.
    void Gather(int32_t i, int32_t count, ColumnFigures& f) const
    {
        std::fill(f.total, f.total + count, 0);
        std::fill(f.aux, f.aux + count, 0);
        std::fill(f.profileSum, f.profileSum + count, 0);
        const int32_t entries = count + window - 1;
        int32_t entryEdges[kColumnBatch + kCdcColumnHistory] = {};
        int32_t entryAuxes[kColumnBatch + kCdcColumnHistory] = {};
        // Entry k lies at d0 + (k - window + 1) x direction; column j's
        // window is entries j to j + window - 1, its own position the last.
        int32_t edges[kColumnBatch + kCdcColumnHistory];
        int32_t auxes[kColumnBatch + kCdcColumnHistory];
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            const int64_t d0 = int64_t{i} - offsets[row];
            int64_t from = 0, to = 0;
            Counted(d0, count, from, to);
            if (from >= to)
                continue;
            const uint8_t* line = map.origin + row * map.step;
            const int32_t profile = sideProfile[row];
            if (from == 0 && to == count && profile <= 0) {
                CountEntries(line, d0, entries, entryEdges, entryAuxes);
                continue;
            }
            edges[from] = 0;
            auxes[from] = 0;
            for (int64_t k = from; k < to + window - 1; ++k) {
                const uint8_t v = Entry(line, d0 + (k - window + 1) * m.direction);
                edges[k + 1] = edges[k] + ((v & edgeMask) != 0);
                auxes[k + 1] = auxes[k] + ((v & auxMask) != 0);
            }
            for (int64_t j = from; j < to; ++j) {
                f.total[j] += edges[j + window] - edges[j + window - 1];
                f.aux[j] += auxes[j + window] - auxes[j];
            }
            if (profile <= 0)
                continue;
            for (int64_t j = from; j < to; ++j)
                if (edges[j + window] != edges[j] && NearSide(d0 + j * m.direction))
                    f.profileSum[j] += profile;
        }
        if (m.right) {
            std::reverse(entryEdges, entryEdges + entries);
            std::reverse(entryAuxes, entryAuxes + entries);
        }
        for (int32_t j = 0; j < count; ++j) {
            f.total[j] += entryEdges[j + window - 1];
            for (int32_t s = 0; s < window; ++s)
                f.aux[j] += entryAuxes[j + s];
        }
    }

    // Column i's hit list (the rows whose window met an edge, at most
    // `capacity`) and the window's reach on the last row that added to the
    // side profile, less one.
    void Hits(int32_t i, int32_t* list, int64_t capacity, int32_t& n, int32_t& w) const
    {
        n = 0;
        w = 0;
        for (int64_t row = firstRow; row <= lastRow; ++row) {
            const int64_t d = int64_t{i} - offsets[row];
            int64_t from = 0, to = 0;
            Counted(d, 1, from, to);
            if (from >= to)
                continue;
            const uint8_t* line = map.origin + row * map.step;
            bool listed = false;
            for (int32_t s = 0; s < window && !listed; ++s)
                listed = (Entry(line, d - int64_t{s} * m.direction) & edgeMask) != 0;
            if (!listed)
                continue;
            if (n < capacity)
                list[n++] = static_cast<int32_t>(row);
            if (NearSide(d) && sideProfile[row] > 0)
                w = static_cast<int32_t>(std::min<int64_t>(window, m.right ? W - d : d)) - 1;
        }
    }
};

int32_t SideSearch(const CdcLogSite& site, const SideArguments& a, const Mirror& m)
{
    CDCInfo& info = *a.info;
    const CdcEdgeMapView map = cdcEdgeMapOf(info);
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const int32_t R = info.SampleResolution;
    int32_t& borderX = m.right ? info.nBorderPos_R_X : info.nBorderPos_L_X;
    int32_t& borderY = m.right ? info.nBorderPos_R_Y : info.nBorderPos_L_Y;
    const int32_t middleY = (info.nDocPos_Top + info.nDocPos_Bottom) / 2;

    *a.found = 0;
    *a.shadow = 0;
    const int64_t listCapacity = std::max(a.listSize, 0);
    const uint64_t ints = static_cast<uint64_t>(listCapacity) + static_cast<uint64_t>(H);
    CdcScopedBlock<int32_t> block(ints);
    if (!block) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(ints * sizeof(int32_t)));
        return CDC_NO_MEMORY;
    }
    int32_t* list = block.get();
    int32_t* offsets = list + listCapacity;

    // Rows of the search and the reference row of the turn.
    const int64_t ext = static_cast<int64_t>((a.gap + a.extension) * R);
    const bool extended = m.right ? a.angle < 0 : a.angle > 0;
    int64_t ref, first, last;
    if (extended) {
        ref = std::min<int64_t>(int64_t{info.nDocPos_Bottom} + ext, H - 1);
        first = info.nDocPos_Top;
        last = std::min<int64_t>(ref, H - ext - 1);
    } else {
        ref = std::min(info.nDocPos_Top, H - 1);
        first = std::max<int64_t>(ref, 0);
        last = std::max<int64_t>(H - ext, 0) - 1;
    }
    const int64_t rangeRows = std::max<int64_t>(last - first + 1, 0);
    const int64_t firstRow = std::max<int64_t>(first, 0);
    const int64_t lastRow = std::min<int64_t>(last, H - 1);

    // Edge-touch probe over the outer columns.
    int64_t pixels = 0;
    int32_t n = 0;
    const int32_t probeFrom = m.right ? std::max(W - a.probeWidth, 0) : 0;
    const int32_t probeTo = m.right ? W : std::min(a.probeWidth, W);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        int32_t inRow = 0;
        for (int32_t x = probeFrom; x < probeTo; ++x)
            inRow += map.Edge(x, row, a.edgeMask);
        pixels += inRow;
        if (inRow > 0 && n < listCapacity)
            list[n++] = static_cast<int32_t>(row);
    }
    const int64_t touchHits = std::max<int64_t>(
        static_cast<int64_t>(a.probeWidth * rangeRows * a.probeRatio), a.minProbeHits);
    int32_t result = CDC_SUCCESS;
    if (pixels > touchHits && n > 0) {
        // The border point on the image side: where a long edge run touched
        // it, else a listed row toward the corner the skew points to.
        const float angle = static_cast<float>(a.angle);
        const bool down = m.right ? angle <= -a.angleLimit : angle >= a.angleLimit;
        const bool up = m.right ? angle >= a.angleLimit : angle <= -a.angleLimit;
        int32_t y = list[n / 2];
        if (down || up) {
            int32_t touched = -1;
            for (int32_t row = 0; row < H; ++row)
                if (a.sideProfile[row] >= 1 && (touched < 0 || down))
                    touched = row;
            y = touched >= 0 ? touched : list[down ? 3 * n / 4 : n / 4];
        }
        borderX = m.right ? W - 1 : 0;
        borderY = y;
        *a.found = 1;
    } else {
        const int32_t slope = cdcFixedSlope(a.tangent, a.fractionBits);
        for (int64_t row = firstRow; row <= lastRow; ++row)
            offsets[row] = cdcFixedOffset(row - ref, slope, a.fractionBits);
        const ColumnSearch search{map,
                                  W,
                                  a.edgeMask,
                                  a.auxMask,
                                  a.window,
                                  m,
                                  firstRow,
                                  lastRow,
                                  offsets,
                                  a.sideProfile,
                                  a.profileRange,
                                  std::min(W, info.nDocPos_Right),
                                  std::max(info.nDocPos_Left, 0)};
        int32_t history[kCdcColumnHistory] = {};
        bool foundColumn = false;
        int32_t i = m.right ? W - 1 : 0;
        ColumnFigures figures;
        while (!foundColumn && search.Remaining(i) > 0) {
            const int32_t count = std::min(search.Remaining(i), kColumnBatch);
            search.Gather(i, count, figures);
            for (int32_t j = 0; j < count; ++j) {
                std::copy_backward(history, history + a.window - 1, history + a.window);
                history[0] = figures.total[j];
                int64_t evidence = figures.profileSum[j] + ((3 * int64_t{figures.aux[j]}) >> 2);
                for (int32_t c = 0; c < a.window; ++c)
                    evidence += history[c];
                if (evidence > a.threshold) {
                    foundColumn = true;
                    i += j * m.direction;
                    break;
                }
            }
            if (!foundColumn)
                i += count * m.direction;
        }
        int32_t w = 0;
        if (foundColumn)
            search.Hits(i, list, listCapacity, n, w);
        if (!foundColumn) {
            borderX = m.right ? info.nDocPos_Right : info.nDocPos_Left;
            borderY = middleY;
            return CDC_SUCCESS;
        }
        if (!a.keepShadow) {
            result = cdcDetectShadowLR(m.direction, 0, a.shadow, info.pSmpImage, W, H,
                                       info.nSmpWidthStep, n, i, list, offsets, a.window,
                                       a.shadowRows, a.shadowEnd, a.shadowBack, a.shadowRun,
                                       a.shadowSteps, a.shadowSum, a.shadowStep, a.shadowDrop);
            if (result < 1)
                return result;
        }
        const int32_t y = n > 0 ? list[n / 2] : middleY;
        // The turn from the reference row to the point's row, rounded half
        // up on both sides: the right search meets negative values here,
        // which truncation toward zero would pull one column into the paper.
        const int32_t t =
            static_cast<int32_t>(std::floor(-static_cast<double>(ref - y) * a.tangent + 0.5));
        const int64_t x = m.right ? int64_t{i} + a.inset + w - t : int64_t{i} - a.inset - w - t + 1;
        borderX =
            static_cast<int32_t>(m.right ? std::min<int64_t>(x, W - 1) : std::max<int64_t>(x, 0));
        borderY = y;
        *a.found = 1;
    }
    if (m.right && cdcTooClose(info.nBorderPos_L_X, info.nBorderPos_L_Y, borderX, borderY, R)) {
        *a.found = 0;
        *a.shadow = 0;
        borderX = info.nDocPos_Right;
        borderY = middleY;
    }
    return result;
}

int32_t Run(const CdcLogSite& site, const SideArguments& a, const Mirror& m)
{
    cdcLogLine(site, kLogLevel, "In\n");
    if (a.window < 1 || a.window > kCdcColumnHistory || a.shadowRows < 1 ||
        !cdcFractionBitsValid(a.fractionBits) || !cdcSampleReady(a.info) || a.found == nullptr ||
        a.shadow == nullptr || a.sideProfile == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! - Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    return cdcLogResult(site, SideSearch(site, a, m));
}

}  // namespace

// Both entries hand their arguments on alike.
#define SIDE_ARGUMENTS                                                                             \
    edgeMask, auxMask, info, found, shadow, keepShadow, angle, tangent, sideProfile, fractionBits, \
        angleLimit, gap, extension, listSize, probeRatio, probeWidth, minProbeHits, profileRange,  \
        window, shadowRows, inset, threshold, shadowEnd, shadowBack, shadowRun, shadowSteps,       \
        shadowSum, shadowStep, shadowDrop

int cdcCroppingLeft(uint32_t edgeMask, uint32_t auxMask, CDCInfo* info, int32_t* found,
                    int32_t* shadow, int keepShadow, double angle, double tangent,
                    const int32_t* sideProfile, int fractionBits, float angleLimit, double gap,
                    double extension, int listSize, double probeRatio, int probeWidth,
                    int minProbeHits, int profileRange, int window, int shadowRows, int inset,
                    int threshold, int shadowEnd, int shadowBack, int shadowRun, int shadowSteps,
                    int shadowSum, int shadowStep, int shadowDrop)
{
    return Run(CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out"), SideArguments{SIDE_ARGUMENTS},
               Mirror{false, 1});
}

int cdcCroppingRight(uint32_t edgeMask, uint32_t auxMask, CDCInfo* info, int32_t* found,
                     int32_t* shadow, int keepShadow, double angle, double tangent,
                     const int32_t* sideProfile, int fractionBits, float angleLimit, double gap,
                     double extension, int listSize, double probeRatio, int probeWidth,
                     int minProbeHits, int profileRange, int window, int shadowRows, int inset,
                     int threshold, int shadowEnd, int shadowBack, int shadowRun, int shadowSteps,
                     int shadowSum, int shadowStep, int shadowDrop)
{
    return Run(CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out"), SideArguments{SIDE_ARGUMENTS},
               Mirror{true, -1});
}

#undef SIDE_ARGUMENTS
