// Method: the top search runs r downward from rowsAbove rows above the
// sample, the bottom search upward from the end-of-page gap below it; a
// column takes part where its turned row rr = r + offset lies in the map.
// A column is listed when its window of rows from rr away from the
// document holds an edge pixel; runs of such columns (and of columns with
// an edge pixel just toward the document, for the corners only) give the
// corner candidates at their two ends. Two histories of 2 x shadowRows
// rows hold the weights and the edge-pixel counts.
#include "crop/border/CdcCroppingTopBottom.h"

#include "crop/border/CdcBorderCorner.h"
#include "crop/border/CdcBorderSearch.h"
#include "crop/border/CdcEdgeRows.h"
#include "crop/border/CdcShadowWidth.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <initializer_list>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
// Share of the central inch's edge pixels added to a top row's weight.
constexpr double kCentreWeight = 0.4;

struct RowArguments {
    uint32_t edgeMask;
    CDCInfo* info;
    int32_t* found;
    int32_t* shadows;
    int lookAbove, rowsAbove;  // top only
    double gap, extension;     // bottom only
    int keepShadow, detectCorner, detectHorizontal;
    double cosine, tangent;
    const int32_t* profile;
    int fractionBits, listSize, profileRange, avgRows, windowRows, rowStep, windowHits, cornerRun,
        rowHits, shadowRows, totalHits, cornerLimit, shadowEnd, lrBack, tbBack, rows4,
        cornerTolerance, span5, edge15, shadowRun, runMax, shadowSteps, sumLow, sumHigh, step, drop,
        prevLimit;
};

struct Candidate {
    int32_t x = 0;
    int32_t y = 0;
};

// The newest entry is [0]; entry a was stored a rows earlier.
struct RowHistory {
    int32_t weights[kCdcRowHistory] = {};
    int32_t hits[kCdcRowHistory] = {};
    int32_t size;

    explicit RowHistory(int32_t size_) : size(size_) {}
    void Shift()
    {
        std::copy_backward(weights, weights + size - 1, weights + size);
        std::copy_backward(hits, hits + size - 1, hits + size);
        weights[0] = hits[0] = 0;
    }
    void Clear()
    {
        std::fill(weights, weights + size, 0);
        std::fill(hits, hits + size, 0);
    }
    int64_t WindowSum(int32_t rows) const
    {
        int64_t sum = 0;
        for (int32_t a = 0; a < rows; ++a)
            sum += weights[a];
        return sum;
    }
    int64_t Total() const
    {
        int64_t sum = 0;
        for (int32_t a = 0; a < size; ++a)
            sum += hits[a];
        return sum;
    }
    // How many rows back a border found by the running total moves.
    int32_t RowOffset(int32_t hitCount, int32_t rowHits, int32_t shadowRows) const
    {
        for (int32_t a = size - 1; a >= 1; --a)
            if (weights[a] > rowHits)
                return a + 1;
        if (hitCount > rowHits)
            return 1;
        int32_t most = 0, oldest = 0;
        for (int32_t a = 1; a < shadowRows; ++a)
            if (weights[a] >= most) {
                most = weights[a];
                oldest = a;
            }
        if (most < hitCount)
            return 1;
        return most == 0 ? 0 : oldest + 1;
    }
};

// What one row of the scan found.
struct RowScan {
    int32_t hits = 0;    // j: edge pixels on the turned row
    int32_t centre = 0;  // c: of those in the central inch
    int32_t listed = 0;  // n
    int32_t firstListed = -1;
    int64_t profileSum = 0;
    int32_t profileCorrection = 0;  // pc
    int32_t leftRun = 0, rightRun = 0;
    bool leftCorner = false, rightCorner = false;
    Candidate left, right;
};

constexpr int64_t kNoRow = INT64_MIN;

// Each row's counts come from the rows passed as bits (CdcEdgeRows): edge
// pixels and listed columns are popcounts of the newest row and of the
// ring's union over the columns whose turned row lies in the searched
// rows. Only the border row, met once, is walked column by column for its
// list and its corner candidates.
class RowSearch {
public:
    RowSearch(const RowArguments& a, bool top, int32_t* list, int64_t listCapacity,
              int32_t* columnOffsets, uint64_t* words)
        : a_(a), info_(*a.info), map_(cdcEdgeMapOf(*a.info)), top_(top), dir_(top ? 1 : -1),
          list_(list), capacity_(listCapacity), offsets_(PrepareOffsets(a, columnOffsets)),
          rows_(map_, a.edgeMask, offsets_, dir_, a.windowRows, words), words_(rows_.WordCount())
    {
        const int32_t W = info_.SampleWidth;
        const int32_t inch = cdcRound(info_.SampleResolution);
        centreFrom_ = inch > W ? 0 : (W - inch) / 2;
        centreTo_ = inch > W ? W : centreFrom_ + inch;
        centreWeight_ = cdcRound(std::ldexp(kCentreWeight, a.fractionBits));
        lowest_ = top ? 0
                      : static_cast<int32_t>(cdcRefusalDistance(info_.SampleResolution)) +
                            std::max(info_.nDocPos_Top, 0);
        uint64_t* masks = words + CdcEdgeRows::BlockWords(W, a.windowRows);
        centre_ = masks;
        profiled_ = centre_ + words_;
        counted_ = profiled_ + words_;
        near_ = counted_ + words_;
        std::fill(centre_, centre_ + 4 * static_cast<uint64_t>(words_), uint64_t{0});
        if (top)
            SetColumns(centre_, centreFrom_, centreTo_);
        for (int32_t i = 0; i < W; ++i)
            if (a.profile[i] > 0)
                profiled_[i >> 6] |= uint64_t{1} << (i & 63);
    }

    // The words a search needs: the edge rows', then the central inch, the
    // columns with a profile, and a row's searched and near-side columns.
    static uint64_t BlockWords(int32_t width, int32_t windowRows)
    {
        return CdcEdgeRows::BlockWords(width, windowRows) + 4 * CdcEdgeRows::Words(width);
    }

    int32_t LowestRow() const { return lowest_; }

    // Edge pixels of the turned rows above the sample (look-above).
    int32_t CountAbove(int64_t r) const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < info_.SampleWidth; ++i) {
            const int64_t rr = r + offsets_[i];
            if (rr >= a_.windowRows && rr < info_.SampleHeight)
                count += map_.Edge(i, rr, a_.edgeMask);
        }
        return count;
    }

    // Row r's counts, its first listed column and its profile; rows are
    // met one after the other (r one step further each call). The list and
    // the corner candidates are left to Scan.
    RowScan Tally(int64_t r)
    {
        RowScan s;
        rows_.Push(r);
        std::fill(counted_, counted_ + 2 * static_cast<uint64_t>(words_), uint64_t{0});
        for (int32_t k = 0; k < rows_.RunCount(); ++k) {
            const int64_t rr = r + rows_.RunOffset(k);
            if (!Searched(rr))
                continue;
            SetColumns(counted_, rows_.RunStart(k), rows_.RunStart(k + 1));
            if (NearSide(rr))
                SetColumns(near_, rows_.RunStart(k), rows_.RunStart(k + 1));
        }
        const uint64_t* newest = rows_.Newest();
        const uint64_t* listed = rows_.Union();
        int64_t listedCount = 0;
        for (int32_t w = 0; w < words_; ++w) {
            const uint64_t hits = newest[w] & counted_[w];
            s.hits += __builtin_popcountll(hits);
            s.centre += __builtin_popcountll(hits & centre_[w]);
            const uint64_t on = listed[w] & counted_[w];
            if (on == 0)
                continue;
            if (listedCount == 0)
                s.firstListed = w * 64 + __builtin_ctzll(on);
            listedCount += __builtin_popcountll(on);
            for (uint64_t p = on & near_[w] & profiled_[w]; p != 0; p &= p - 1) {
                const int32_t i = w * 64 + __builtin_ctzll(p);
                s.profileSum += a_.profile[i];
                s.profileCorrection = Reach(r + offsets_[i]) - 1;
            }
        }
        s.listed = static_cast<int32_t>(std::min(listedCount, capacity_));
        return s;
    }

    // Row r, the row last tallied, walked column by column: its counts,
    // its list and its corner candidates.
    RowScan Scan(int64_t r) const
    {
        RowScan s;
        for (int32_t i = 0; i < info_.SampleWidth; ++i) {
            const int64_t rr = r + offsets_[i];
            if (!Searched(rr))
                continue;
            const int64_t t = int64_t{dir_} * rr;  // rows counted along the scan
            const int32_t k = Reach(rr);
            const int32_t hitOffset = rows_.Age(i);
            if (hitOffset == 0) {
                ++s.hits;
                s.centre += top_ && i >= centreFrom_ && i < centreTo_;
            }
            const bool listed = hitOffset >= 0;
            bool below = false;
            if (listed) {
                if (s.listed < capacity_)
                    list_[s.listed++] = i;
                if (a_.detectCorner)
                    GrowRuns(s, i, rr - int64_t{dir_} * hitOffset);
            } else if (a_.detectCorner) {
                // The first edge row ahead counts when it lies within the
                // window's k - 1 rows and not beyond the searched rows.
                const int64_t ahead = Ahead(i, t);
                if (ahead != kNoRow && ahead - t < k) {
                    const int64_t row = int64_t{dir_} * ahead;
                    if (Searched(row)) {
                        below = true;
                        GrowRuns(s, i, row);
                    }
                }
            }
            if (listed && NearSide(rr) && a_.profile[i] > 0) {
                s.profileSum += a_.profile[i];
                s.profileCorrection = k - 1;
            }
            if (listed && s.rightRun > a_.cornerRun) {
                s.rightCorner = true;
                s.right = Candidate{i, static_cast<int32_t>(rr - int64_t{dir_} * hitOffset)};
            } else if (!listed && !below) {
                if (s.rightRun > a_.cornerRun) {
                    s.rightCorner = true;
                    s.right = Candidate{i, static_cast<int32_t>(rr)};
                }
                s.leftRun = s.rightRun = 0;
            }
        }
        if (s.listed > 0)
            s.firstListed = list_[0];
        return s;
    }

    int32_t Weight(const RowScan& s) const
    {
        const int64_t half = int64_t{1} << (a_.fractionBits - 1);
        return top_ ? s.hits + static_cast<int32_t>((int64_t{s.centre} * centreWeight_ + half) >>
                                                    a_.fractionBits)
                    : s.hits;
    }

    // T_X: the listed column closest to the middle, the middle entry
    // unless another is strictly closer. B_X: the middle entry.
    int32_t BorderColumn(const RowScan& s) const
    {
        const int32_t middle = list_[s.listed / 2];
        if (!top_)
            return middle;
        const int32_t centre = info_.SampleWidth / 2;
        int32_t best = std::abs(middle - centre);
        for (int32_t e = 0; e < s.listed; ++e)
            best = std::min(best, std::abs(list_[e] - centre));
        if (std::abs(middle - centre) == best)
            return middle;
        for (int32_t e = 0; e < s.listed; ++e)
            if (std::abs(list_[e] - centre) == best)
                return list_[e];
        return middle;
    }

private:
    static const int32_t* PrepareOffsets(const RowArguments& a, int32_t* offsets)
    {
        const int32_t W = a.info->SampleWidth;
        const int32_t slope = cdcFixedSlope(a.tangent, a.fractionBits);
        for (int32_t i = 0; i < W; ++i)
            offsets[i] = cdcFixedOffset(i - W / 2, slope, a.fractionBits);
        return offsets;
    }

    static void SetColumns(uint64_t* bits, int32_t from, int32_t to)
    {
        for (int32_t i = from; i < to;) {
            const int32_t w = i >> 6;
            const int32_t end = std::min(to, (w + 1) * 64);
            const int32_t n = end - i;
            const uint64_t ones = n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1);
            bits[w] |= ones << (i & 63);
            i = end;
        }
    }

    bool Searched(int64_t rr) const { return rr >= lowest_ && rr < info_.SampleHeight; }

    // k: the rows of a column's window that lie in the map.
    int32_t Reach(int64_t rr) const
    {
        return static_cast<int32_t>(
            std::min<int64_t>(a_.windowRows, top_ ? rr + 1 : info_.SampleHeight - rr));
    }

    // Whether a column's window reaches the profile's rows by the image side.
    bool NearSide(int64_t rr) const
    {
        const int32_t k = Reach(rr);
        return top_ ? rr - k + 1 < a_.profileRange
                    : rr + k - 1 >= info_.SampleHeight - a_.profileRange;
    }

    bool EdgeAt(int32_t i, int64_t t) const { return map_.Edge(i, int64_t{dir_} * t, a_.edgeMask); }

    // The first edge row after t within windowRows - 1 rows, or kNoRow.
    int64_t Ahead(int32_t i, int64_t t) const
    {
        for (int64_t u = t + 1; u <= t + a_.windowRows - 1; ++u)
            if (EdgeAt(i, u))
                return u;
        return kNoRow;
    }

    void GrowRuns(RowScan& s, int32_t i, int64_t row) const
    {
        if (!s.leftCorner) {
            ++s.leftRun;
            if (s.leftRun == 1)
                s.left = Candidate{i, static_cast<int32_t>(row)};
            if (s.leftRun > a_.cornerRun)
                s.leftCorner = true;
        }
        ++s.rightRun;
    }

    const RowArguments& a_;
    const CDCInfo& info_;
    CdcEdgeMapView map_;
    bool top_;
    int dir_;
    int32_t* list_;
    int64_t capacity_;
    const int32_t* offsets_;
    CdcEdgeRows rows_;
    int32_t words_;
    uint64_t* centre_ = nullptr;
    uint64_t* profiled_ = nullptr;
    uint64_t* counted_ = nullptr;
    uint64_t* near_ = nullptr;
    int32_t centreFrom_ = 0, centreTo_ = 0;
    int32_t centreWeight_ = 0;
    int32_t lowest_ = 0;
};

// Look-above: true when the turned rows above the sample hold enough edge
// pixels to start the scan disarmed.
bool EdgesAbove(const RowArguments& a, const RowSearch& search, RowHistory& history)
{
    const int64_t above = cdcRefusalDistance(a.info->SampleResolution);
    bool disarm = false;
    for (int64_t r = -above; r < 0 && !disarm; ++r) {
        history.Shift();
        history.weights[0] = search.CountAbove(r);
        disarm = history.WindowSum(a.windowRows) > a.rowHits;
    }
    history.Clear();
    return disarm;
}

int32_t FindBorder(const CdcLogSite& site, const RowArguments& a, bool top)
{
    CDCInfo& info = *a.info;
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const int index = top ? kCdcBorderTop : kCdcBorderBottom;
    int32_t& borderX = top ? info.nBorderPos_T_X : info.nBorderPos_B_X;
    int32_t& borderY = top ? info.nBorderPos_T_Y : info.nBorderPos_B_Y;
    a.found[index] = 0;
    a.shadows[index] = 0;

    const int64_t listCapacity = std::max(a.listSize, 0);
    // One block: the search's bit words first, then the ints.
    const uint64_t words = RowSearch::BlockWords(W, a.windowRows);
    const uint64_t ints = static_cast<uint64_t>(listCapacity) + W + a.windowRows + H;
    const uint64_t size = words + (ints + 1) / 2;
    CdcScopedBlock<uint64_t> block(size);
    if (!block) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(size * sizeof(uint64_t)));
        return CDC_NO_MEMORY;
    }
    auto* list = reinterpret_cast<int32_t*>(block.get() + words);
    int32_t* columnOffsets = list + listCapacity;
    int32_t* positions = columnOffsets + W;
    int32_t* rowOffsets = positions + a.windowRows;

    RowSearch search(a, top, list, listCapacity, columnOffsets, block.get());
    RowHistory history(2 * a.shadowRows);
    bool armed = !(top && a.lookAbove && EdgesAbove(a, search, history));

    const int64_t first =
        top ? -int64_t{a.rowsAbove}
            : H + static_cast<int64_t>((a.gap + a.extension) * info.SampleResolution);
    const int64_t limit =
        top ? std::min(info.nDocPos_Bottom, H) - cdcRefusalDistance(info.SampleResolution)
            : search.LowestRow();
    int32_t lastListed = -1;  // first column of the latest row that listed any
    for (int64_t r = first; top ? r < limit : r > limit; r += top ? 1 : -1) {
        history.Shift();
        RowScan s = search.Tally(r);
        history.weights[0] = search.Weight(s);
        history.hits[0] = s.hits;
        if (s.listed > 0)
            lastListed = s.firstListed;
        const int64_t windowSum = s.profileSum + history.WindowSum(a.windowRows);
        if (!armed) {
            if (windowSum <= a.rowHits) {
                history.Clear();
                armed = true;
            }
            continue;
        }
        const bool byWindow = windowSum > a.windowHits;
        const bool byTotal = !byWindow && history.Total() > a.totalHits;
        if (!byWindow && !byTotal)
            continue;
        s = search.Scan(r);

        int32_t result = CDC_SUCCESS;
        if (byWindow && !a.keepShadow) {
            result = cdcDetectShadowTB(top ? 1 : -1, &a.shadows[index], info.pSmpImage, W, H,
                                       info.nSmpWidthStep, s.listed, static_cast<int32_t>(r), list,
                                       columnOffsets, a.avgRows, a.windowRows, a.shadowEnd,
                                       a.tbBack, a.shadowSteps, a.shadowRun, a.runMax, a.sumLow,
                                       a.sumHigh, a.step, a.drop, a.prevLimit);
            if (result < 1)
                return result;
        }
        const int32_t x = s.listed > 0      ? search.BorderColumn(s)
                          : lastListed >= 0 ? lastListed
                                            : (info.nDocPos_Left + info.nDocPos_Right) / 2;
        const int32_t rowOffset = byTotal ? history.RowOffset(s.hits, a.rowHits, a.shadowRows) : 0;
        const int64_t skew = cdcSkewStep(-(W / 2 - x), a.tangent);
        borderX = x;
        if (top) {
            borderY = static_cast<int32_t>(
                std::max<int64_t>(r - a.rowStep + 1 + skew - s.profileCorrection - rowOffset, 0));
        } else {
            borderY = static_cast<int32_t>(
                std::min<int64_t>(r + a.rowStep + skew + s.profileCorrection + rowOffset, H - 1));
            if (cdcTooClose(info.nBorderPos_T_X, info.nBorderPos_T_Y, borderX, borderY,
                            info.SampleResolution)) {
                borderX = (info.nDocPos_Left + info.nDocPos_Right) / 2;
                borderY = info.nDocPos_Bottom;
                a.shadows[index] = 0;
                return result;
            }
        }
        a.found[index] = 1;
        if (!a.detectCorner)
            return result;
        const CdcCornerSearch corners{a.info,
                                      cdcEdgeMapOf(info),
                                      a.edgeMask,
                                      top,
                                      a.tangent,
                                      columnOffsets,
                                      positions,
                                      rowOffsets,
                                      a.found,
                                      a.shadows,
                                      a.keepShadow != 0,
                                      a.detectHorizontal != 0,
                                      a.detectHorizontal ? cdcRound(a.cornerTolerance * a.cosine)
                                                         : 0,
                                      a.rows4,
                                      a.shadowRows,
                                      a.cornerLimit,
                                      a.span5,
                                      a.edge15,
                                      a.shadowEnd,
                                      a.lrBack,
                                      a.tbBack,
                                      a.avgRows,
                                      a.windowRows,
                                      a.shadowRun,
                                      a.shadowSteps,
                                      a.sumHigh,
                                      a.step,
                                      a.drop};
        for (const bool right : {false, true}) {
            if (!(right ? s.rightCorner : s.leftCorner))
                continue;
            const Candidate c = right ? s.right : s.left;
            const int32_t corner = cdcSettleCorner(corners, right, c.x, c.y);
            if (corner < 1)
                return corner;
            if (corner != CDC_SUCCESS)
                result = corner;
        }
        return result;
    }
    borderX = (info.nDocPos_Left + info.nDocPos_Right) / 2;
    borderY = top ? info.nDocPos_Top : info.nDocPos_Bottom;
    if (top && info.nIsContinued && info.nDocPos_Top < info.nSmpOriginLine)
        borderY = info.nSmpOriginLine;
    return CDC_SUCCESS;
}

int32_t Run(const CdcLogSite& site, const RowArguments& a, bool top)
{
    cdcLogLine(site, kLogLevel, "In\n");
    if (a.windowRows < 1 || a.avgRows < 1 || a.shadowRows < 1 ||
        2 * a.shadowRows > kCdcRowHistory || a.windowRows > 2 * a.shadowRows ||
        !cdcFractionBitsValid(a.fractionBits) || !cdcSampleReady(a.info) || a.found == nullptr ||
        a.shadows == nullptr || a.profile == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! - Wrong parameters.\n");
        return cdcLogResult(site, CDC_BAD_PARAMETER);
    }
    return cdcLogResult(site, FindBorder(site, a, top));
}

}  // namespace

// What both entries hand on alike, after their own arguments.
#define ROW_ARGUMENTS                                                                              \
    keepShadow, detectCorner, detectHorizontal, cosine, tangent, profile, fractionBits, listSize,  \
        profileRange, avgRows, windowRows, rowStep, windowHits, cornerRun, rowHits, shadowRows,    \
        totalHits, cornerLimit, shadowEnd, lrBack, tbBack, rows4, cornerTolerance, span5, edge15,  \
        shadowRun, runMax, shadowSteps, sumLow, sumHigh, step, drop, prevLimit

int cdcCroppingTop(uint32_t edgeMask, CDCInfo* info, int32_t* found, int32_t* shadows,
                   int lookAbove, int keepShadow, int detectCorner, int detectHorizontal,
                   double cosine, double tangent, const int32_t* profile, int fractionBits,
                   int listSize, int profileRange, int rowsAbove, int avgRows, int windowRows,
                   int rowStep, int windowHits, int cornerRun, int rowHits, int shadowRows,
                   int totalHits, int cornerLimit, int shadowEnd, int lrBack, int tbBack, int rows4,
                   int cornerTolerance, int span5, int edge15, int shadowRun, int runMax,
                   int shadowSteps, int sumLow, int sumHigh, int step, int drop, int prevLimit)
{
    const RowArguments a{edgeMask,  info, found, shadows,      lookAbove,
                         rowsAbove, 0.0,  0.0,   ROW_ARGUMENTS};
    return Run(CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out"), a, true);
}

int cdcCroppingBottom(uint32_t edgeMask, CDCInfo* info, int32_t* found, int32_t* shadows,
                      int keepShadow, int detectCorner, int detectHorizontal, double cosine,
                      double tangent, const int32_t* profile, int fractionBits, double gap,
                      double extension, int listSize, int profileRange, int avgRows, int windowRows,
                      int rowStep, int windowHits, int cornerRun, int rowHits, int shadowRows,
                      int totalHits, int cornerLimit, int shadowEnd, int lrBack, int tbBack,
                      int rows4, int cornerTolerance, int span5, int edge15, int shadowRun,
                      int runMax, int shadowSteps, int sumLow, int sumHigh, int step, int drop,
                      int prevLimit)
{
    const RowArguments a{edgeMask, info, found, shadows, 0, 0, gap, extension, ROW_ARGUMENTS};
    return Run(CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out"), a, false);
}

#undef ROW_ARGUMENTS
