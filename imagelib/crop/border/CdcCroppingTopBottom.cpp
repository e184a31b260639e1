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
    int64_t profileSum = 0;
    int32_t profileCorrection = 0;  // pc
    int32_t leftRun = 0, rightRun = 0;
    bool leftCorner = false, rightCorner = false;
    Candidate left, right;
};

constexpr int64_t kNoRow = INT64_MIN;

// What a column's rows read so far hold, in rows counted along the scan
// (t = row for the top search, -row for the bottom one): each row of the
// map is read about once a column instead of once a window row.
struct ColumnTrack {
    int64_t behind;  // the nearest edge row at or behind the scan row, or kNoRow
    int64_t ahead;   // the first edge row read ahead of an earlier scan row, or kNoRow
    int64_t reach;   // the last row read ahead: ahead when there is one
};

class RowSearch {
public:
    RowSearch(const RowArguments& a, bool top, int32_t* list, int64_t listCapacity,
              int32_t* columnOffsets, ColumnTrack* tracks)
        : a_(a), info_(*a.info), map_(cdcEdgeMapOf(*a.info)), top_(top), dir_(top ? 1 : -1),
          list_(list), capacity_(listCapacity), offsets_(columnOffsets), tracks_(tracks)
    {
        const int32_t W = info_.SampleWidth;
        const int32_t slope = cdcFixedSlope(a.tangent, a.fractionBits);
        for (int32_t i = 0; i < W; ++i)
            offsets_[i] = cdcFixedOffset(i - W / 2, slope, a.fractionBits);
        const int32_t inch = cdcRound(info_.SampleResolution);
        centreFrom_ = inch > W ? 0 : (W - inch) / 2;
        centreTo_ = inch > W ? W : centreFrom_ + inch;
        centreWeight_ = cdcRound(std::ldexp(kCentreWeight, a.fractionBits));
        lowest_ = top ? 0
                      : static_cast<int32_t>(cdcRefusalDistance(info_.SampleResolution)) +
                            std::max(info_.nDocPos_Top, 0);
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

    // Rows are scanned one after the other (r one step further each call);
    // a call out of that order starts the columns' tracks afresh.
    RowScan Scan(int64_t r)
    {
        RowScan s;
        const int32_t W = info_.SampleWidth;
        const int32_t H = info_.SampleHeight;
        const bool next = tracking_ && r == lastRow_ + dir_;
        tracking_ = true;
        lastRow_ = r;
        for (int32_t i = 0; i < W; ++i) {
            const int64_t rr = r + offsets_[i];
            ColumnTrack& track = tracks_[i];
            const int64_t t = int64_t{dir_} * rr;  // rows counted along the scan
            if (next)
                Follow(i, t, track);
            else
                Start(i, t, track);
            if (rr < lowest_ || rr >= H)
                continue;
            const int32_t k =
                static_cast<int32_t>(std::min<int64_t>(a_.windowRows, top_ ? rr + 1 : H - rr));
            if (track.behind == t) {
                ++s.hits;
                s.centre += top_ && i >= centreFrom_ && i < centreTo_;
            }
            // The window's rows behind lie inside the map, where the
            // nearest edge row behind is the first the window meets.
            const int32_t hitOffset = track.behind != kNoRow && t - track.behind < a_.windowRows
                                          ? static_cast<int32_t>(t - track.behind)
                                          : -1;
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
                const int64_t ahead = Ahead(i, t, track);
                if (ahead != kNoRow && ahead - t < k) {
                    const int64_t row = int64_t{dir_} * ahead;
                    if (row < H && row >= lowest_) {
                        below = true;
                        GrowRuns(s, i, row);
                    }
                }
            }
            const bool nearSide =
                top_ ? rr - k + 1 < a_.profileRange : rr + k - 1 >= H - a_.profileRange;
            if (listed && nearSide && a_.profile[i] > 0) {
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
    bool EdgeAt(int32_t i, int64_t t) const { return map_.Edge(i, int64_t{dir_} * t, a_.edgeMask); }

    void Start(int32_t i, int64_t t, ColumnTrack& track) const
    {
        track.behind = kNoRow;
        for (int64_t u = t - a_.windowRows + 1; u <= t; ++u)
            if (EdgeAt(i, u))
                track.behind = u;
        track.ahead = kNoRow;
        track.reach = t;
    }

    // The scan row moved one row on.
    void Follow(int32_t i, int64_t t, ColumnTrack& track) const
    {
        if (EdgeAt(i, t))
            track.behind = t;
    }

    // The first edge row after t within windowRows - 1 rows, or kNoRow;
    // rows already read ahead are not read again.
    int64_t Ahead(int32_t i, int64_t t, ColumnTrack& track) const
    {
        if (track.ahead != kNoRow && track.ahead > t)
            return track.ahead;
        const int64_t end = t + a_.windowRows - 1;
        int64_t u = std::max(track.reach, t) + 1;
        while (u <= end && !EdgeAt(i, u))
            ++u;
        track.ahead = u <= end ? u : kNoRow;
        track.reach = std::max(track.reach, std::min(u, end));
        return track.ahead;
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
    int32_t* offsets_;
    ColumnTrack* tracks_;
    bool tracking_ = false;
    int64_t lastRow_ = 0;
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
    // One block: the columns' tracks first (8-byte aligned), then the ints.
    const uint64_t trackInts = static_cast<uint64_t>(W) * (sizeof(ColumnTrack) / sizeof(int32_t));
    const uint64_t ints = trackInts + static_cast<uint64_t>(listCapacity) + W + a.windowRows + H;
    CdcScopedBlock<int32_t> block(ints);
    if (!block) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(ints * sizeof(int32_t)));
        return CDC_NO_MEMORY;
    }
    auto* tracks = reinterpret_cast<ColumnTrack*>(block.get());
    int32_t* list = block.get() + trackInts;
    int32_t* columnOffsets = list + listCapacity;
    int32_t* positions = columnOffsets + W;
    int32_t* rowOffsets = positions + a.windowRows;

    RowSearch search(a, top, list, listCapacity, columnOffsets, tracks);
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
        const RowScan s = search.Scan(r);
        history.weights[0] = search.Weight(s);
        history.hits[0] = s.hits;
        if (s.listed > 0)
            lastListed = list[0];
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
