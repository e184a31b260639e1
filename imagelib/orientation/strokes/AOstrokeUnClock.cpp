// The anticlockwise stroke connection: one path of a stroke image traced
// from a start pixel, then cut where it bends into a second stroke.
//
//   strokeConnectByUnClock  trace, judge the path by how its points fall
//                           into rows and columns, cut and store it
//   strokePointCheck        1 when a path runs on regularly through a point
//
// The path's rows and columns are tallied in arrays of 50 entries, so a
// pixel in row or column 50 or beyond is never taken, and a trace ends
// when it holds the 200 points of a record. Pixels beyond either limit
// keep their value, so a later call can trace them.
//
// A path is judged by its box and its tallies. A path that starts in one
// corner of its box and does not end in the opposite one bends; so does a
// path that is far from filling its box whose fullest row and fullest
// column meet at an end. A bending path is cut along rows, any other wider
// than tall along columns: by a scan for an unbalanced pair of tallies
// when two rows and two columns hold several points, else at the peak of
// the tallies. The pixels after the cut are given back.
#include "orientation/strokes/AOstrokeSteps.h"
#include "orientation/strokes/AOstrokeTrace.h"

#include <cstdlib>

namespace {

constexpr int32_t kConnectIn = 898;
constexpr int32_t kConnectOut = 1791;
constexpr int32_t kCheckIn = 605;
constexpr int32_t kCheckOut = 825;
constexpr uint32_t kLogLevel = 1;

constexpr int32_t kTally = 50;  // rows and columns a path may reach
constexpr int32_t kNone = -1;   // no target line, no cut
constexpr int32_t kRecordBoxStart = 200;
constexpr int32_t kMaxSteps = AO_STROKE_MAX_POINTS - 1;
// A path fills its box too thinly to be one stroke when its box is at
// least this many times the product of its fullest row and column.
constexpr int32_t kThinFill = 5;

enum : int32_t { kClassThin = 1, kClassFull = 2 };

// The column rule of the direction test on coordinate c (y), or the row
// rule on x.
template <typename Coord>
int32_t aoLineRule(Coord c, int32_t index, int32_t p, int32_t a, int32_t a2, int32_t b, int32_t b2,
                   int32_t l0, int32_t l1)
{
    if (index <= 3 || (c(l0) == c(l1) && c(0) == c(1)))
        return 1;
    if (c(p) == c(b))
        return c(p) == c(a) || c(a) == c(a2) || c(0) == c(1) ? 1 : 0;
    if (c(p) != c(a))
        return 0;
    return c(b) == c(b2) || c(l0) == c(l1) ? 1 : 0;
}

int32_t aoPointCheck(const AOStroke& s, int32_t index)
{
    const auto x = [&s](int32_t i) { return int32_t(s.list_x[i]); };
    const auto y = [&s](int32_t i) { return int32_t(s.list_y[i]); };
    const int32_t count = s.pointCount;
    // Only points well inside a stroke running down and to the right are
    // examined (the lists end at AO_STROKE_MAX_POINTS points).
    if (count > AO_STROKE_MAX_POINTS || index < 2 || index > count - 3)
        return 1;
    const int32_t p = index, a = index - 1, a2 = index - 2, b = index + 1, b2 = index + 2;
    const int32_t l0 = count - 1, l1 = count - 2;
    if (x(l0) - x(0) < 2 || y(l0) - y(0) < 2)
        return 1;

    // A corner between its neighbours must be one the path's shape allows.
    if (x(a) != x(b) && y(a) != y(b)) {
        const int32_t dA = std::abs(y(p) - y(a)) + std::abs(x(p) - x(a));
        const int32_t dB = std::abs(y(p) - y(b)) + std::abs(x(p) - x(b));
        bool pass = false;
        if (dA >= dB) {
            if (x(p) == x(b))
                pass = x(a2) == x(a) || (x(1) == x(0) && x(l1) == x(l0));
            else if (y(p) == y(b))
                pass = y(a2) == y(a) || (y(1) == y(0) && y(l1) == y(l0));
        } else if (x(p) == x(a)) {
            pass =
                x(b2) == x(b) ? y(p) - y(0) <= 2 * (y(l0) - y(p)) : x(1) == x(0) && x(l1) == x(l0);
        } else if (y(p) == y(a)) {
            pass =
                y(b2) == y(b) ? x(p) - x(0) <= 2 * (x(l0) - x(p)) : y(1) == y(0) && y(l1) == y(l0);
        }
        if (!pass)
            return 0;
    }

    // Directions from the point towards the start (t, m) and the end (o, u).
    const int32_t t = x(1) - x(p), m = y(1) - y(p);
    const int32_t o = x(l1) - x(p), u = y(l1) - y(p);
    if ((u == 0 && t == 0) || (m == 0 && o == 0))
        return 0;
    const int64_t towardsStart = int64_t(t) * m, towardsEnd = int64_t(o) * u;
    if (towardsStart != 0 && towardsEnd != 0) {
        if ((towardsStart > 0) == (towardsEnd > 0))
            return 1;
        if (std::abs(t) <= 1 && std::abs(o) <= 1)
            return 1;
        if (std::abs(m) > 1)
            return 0;
        return std::abs(u) <= 1 ? 1 : 0;
    }
    if (towardsStart == 0 && towardsEnd == 0)
        return 1;
    if (o != 0 && t != 0)
        return aoLineRule(y, index, p, a, a2, b, b2, l0, l1);
    return aoLineRule(x, index, p, a, a2, b, b2, l0, l1);
}

int32_t aoStrokePointCheck(const AOStroke& s, int32_t index)
{
    aoStrokeLog(kLogLevel, kCheckIn, "strokePointCheck", AoStrokeLogMark::In);
    const int32_t result = aoPointCheck(s, index);
    aoStrokeLog(kLogLevel, kCheckOut, "strokePointCheck", AoStrokeLogMark::Out);
    return result;
}

struct AoBox {
    int32_t minRow = INT32_MAX, maxRow = -1, minCol = INT32_MAX, maxCol = -1;
    void Add(int32_t row, int32_t col)
    {
        minRow = row < minRow ? row : minRow;
        maxRow = row > maxRow ? row : maxRow;
        minCol = col < minCol ? col : minCol;
        maxCol = col > maxCol ? col : maxCol;
    }
};

// One traced path with its tallies.
class AoConnection {
public:
    AoConnection(AOStroke& s, const AoTraceImage& image) : s_(s), image_(image) {}

    int32_t steps() const { return n_; }
    int32_t Row(int32_t i) const { return s_.list_x[i]; }
    int32_t Col(int32_t i) const { return s_.list_y[i]; }

    void Take(int32_t row, int32_t col)
    {
        const int32_t i = n_ < 0 ? 0 : n_ + 1;
        s_.list_x[i] = uint8_t(row);
        s_.list_y[i] = uint8_t(col);
        box_.Add(row, col);
        n_ = i;
        if (++rowCount_[row] == 2)
            ++multiRows_;
        if (++colCount_[col] == 2)
            ++multiCols_;
        if (i == 0)
            return;
        if (rowCount_[row] > rMax_) {
            rMax_ = rowCount_[row];
            hr_ = row;
            hc_ = col;
        }
        if (colCount_[col] > cMax_) {
            cMax_ = colCount_[col];
            vr_ = row;
            vc_ = col;
        }
    }

    // The shape class; sets the bend flag.
    int32_t Classify();
    // Cuts the path where it bends; returns the box of the kept points.
    AoBox Cut();

private:
    int32_t TargetScan(bool byColumn, AoBox& kept);
    int32_t ColumnPeakPoint(const int32_t* sortedCols);
    int32_t RowPeakPoint(const int32_t* sortedRows);
    void PeakCutScan(int32_t cut, AoBox& kept);
    void GiveBack(int32_t from);
    int32_t Check(int32_t index) { return aoStrokePointCheck(s_, index); }

    AOStroke& s_;
    const AoTraceImage& image_;
    int32_t n_ = -1;
    int32_t rowCount_[kTally] = {};
    int32_t colCount_[kTally] = {};
    int32_t multiRows_ = 0, multiCols_ = 0;
    int32_t rMax_ = 0, hr_ = 0, hc_ = 0;
    int32_t cMax_ = 0, vr_ = 0, vc_ = 0;
    AoBox box_;
    bool bend_ = false;
};

void aoSortedDescending(const int32_t* counts, int32_t* sorted)
{
    for (int32_t i = 0; i < kTally; ++i)
        sorted[i] = counts[i];
    std::qsort(sorted, kTally, sizeof(int32_t), aoCompareDescending);
}

int32_t AoConnection::Classify()
{
    const bool startsTopLeft = Row(0) == box_.minRow && Col(0) == box_.minCol;
    const bool startsBottomRight = Row(0) == box_.maxRow && Col(0) == box_.maxCol;
    const bool endsTopLeft = Row(n_) == box_.minRow && Col(n_) == box_.minCol;
    const bool endsBottomRight = Row(n_) == box_.maxRow && Col(n_) == box_.maxCol;
    if ((startsTopLeft && !endsBottomRight) || (startsBottomRight && !endsTopLeft)) {
        bend_ = true;
        return kClassThin;
    }
    int32_t sortedRows[kTally], sortedCols[kTally];
    aoSortedDescending(rowCount_, sortedRows);
    aoSortedDescending(colCount_, sortedCols);
    const int32_t rowSpan = box_.maxRow - box_.minRow, colSpan = box_.maxCol - box_.minCol;
    if (rowSpan * colSpan >= kThinFill * sortedRows[0] * sortedCols[0]) {
        bend_ = false;
        return kClassThin;
    }
    // Does the fullest row meet an end of the fullest column's run, and
    // the fullest column an end of the fullest row's run?
    const int32_t hs = hc_ + 1 - rMax_;
    const int32_t vs = vr_ + 1 - cMax_;
    bend_ = (std::abs(hr_ - vs) <= 1 || std::abs(hr_ - vr_) <= 1) &&
            (std::abs(hs - vc_) <= 1 || std::abs(hc_ - vc_) <= 1);
    return kClassFull;
}

int32_t AoConnection::TargetScan(bool byColumn, AoBox& kept)
{
    const auto line = [&](int32_t i) { return byColumn ? Col(i) : Row(i); };
    const int32_t* lineCount = byColumn ? colCount_ : rowCount_;
    int32_t target = kNone;
    for (int32_t k = 0; k <= n_; ++k) {
        kept.Add(Row(k), Col(k));
        if (k == n_)
            break;
        const int32_t a = colCount_[Col(k)], b = rowCount_[Row(k + 1)];
        const int32_t d = rowCount_[Row(k)], e = colCount_[Col(k + 1)];
        const bool nextSame = line(k + 1) == line(k);
        int32_t p = 0, q = 0;
        if (a > 1 && b > 1) {
            p = a;
            q = b;
        } else if (d > 1 && e > 1) {
            p = d;
            q = e;
        }
        if (p > 0) {
            if (p <= 2 * q && q <= 2 * p)
                continue;
            if (Check(k) == 1 && nextSame)
                target = line(k);
            else
                return k;
        } else if (line(k) == target) {
            const bool previousSame = k >= 1 && line(k - 1) == line(k);
            if (previousSame || nextSame) {
                if (!(Check(k) == 1 && nextSame))
                    return k;
            } else {
                target = kNone;
                for (int32_t l = line(k); l < kTally; ++l)
                    if (lineCount[l] > 1) {
                        target = l;
                        break;
                    }
            }
        }
    }
    return kNone;
}

// The last peak of the counts (2 or more above m) that has a neighbouring
// line holding one point; a peak more than 2 above m with such a neighbour
// ends the search at once. kNone when the last peak has no such neighbour.
int32_t aoPeakLine(const int32_t* counts, int32_t m)
{
    int32_t candidate = kNone;
    bool marked = false;
    for (int32_t l = 0; l < kTally; ++l) {
        if (counts[l] == 0 || counts[l] < m + 2)
            continue;
        candidate = l;
        marked = (l >= 1 && counts[l - 1] == 1) || (l <= kTally - 2 && counts[l + 1] == 1);
        if (marked && counts[l] > m + 2)
            return l;
    }
    return marked ? candidate : kNone;
}

// The line to cut at, from the tallies, the same sorted largest first and
// the span of the box: none when no line holds more than two points and
// the fullest is at most one above the emptiest occupied one; else the
// peak line against the middle count of the occupied lines.
int32_t aoCutLine(const int32_t* counts, const int32_t* sorted, int32_t span)
{
    const int32_t fullest = sorted[0], emptiest = sorted[span];
    if (fullest - emptiest <= 1 && emptiest <= 1)
        return kNone;
    return aoPeakLine(counts, sorted[(span + 1) >> 1]);
}

int32_t AoConnection::ColumnPeakPoint(const int32_t* sortedCols)
{
    const int32_t cutCol = aoCutLine(colCount_, sortedCols, box_.maxCol - box_.minCol);
    if (cutCol == kNone)
        return kNone;
    int32_t first = kNone, last = kNone;
    for (int32_t i = 0; i <= n_; ++i)
        if (Col(i) == cutCol) {
            first = first == kNone ? i : first;
            last = i;
        }
    const int32_t middleRow = Row((n_ + 1) >> 1);
    return std::abs(Row(first) - middleRow) < std::abs(Row(last) - middleRow) ? first : last;
}

int32_t AoConnection::RowPeakPoint(const int32_t* sortedRows)
{
    const int32_t cutRow = aoCutLine(rowCount_, sortedRows, box_.maxRow - box_.minRow);
    if (cutRow == kNone)
        return kNone;
    // Rows never fall along a path, so the cut row's points form one run:
    // cut after it when it lies in the upper part of the box, else before.
    const bool upper = cutRow - box_.minRow < box_.maxRow - cutRow;
    for (int32_t k = 0; k < n_; ++k) {
        if (upper && Row(k) == cutRow && Row(k + 1) != cutRow)
            return k;
        if (!upper && Row(k) != cutRow && Row(k + 1) == cutRow)
            return k;
    }
    return kNone;
}

void AoConnection::GiveBack(int32_t from)
{
    for (int32_t i = from; i <= n_; ++i)
        image_.At(Row(i), Col(i)) = AO_TRACE_FREE;
}

// The cut stands unless the path runs on regularly through the point
// after it; the box is that of the points up to the cut either way.
void AoConnection::PeakCutScan(int32_t cut, AoBox& kept)
{
    for (int32_t k = 0; k <= cut; ++k)
        kept.Add(Row(k), Col(k));
    if (cut < n_ && Check(cut + 1) != 1) {
        s_.pointCount = cut + 1;
        GiveBack(cut + 1);
    }
}

AoBox AoConnection::Cut()
{
    const int32_t rowSpan = box_.maxRow - box_.minRow, colSpan = box_.maxCol - box_.minCol;
    const bool scan = multiRows_ >= 2 && multiCols_ >= 2;
    const bool byColumn = !bend_ && colSpan > rowSpan;
    AoBox kept;
    if (scan) {
        const int32_t cut = TargetScan(byColumn, kept);
        if (cut != kNone) {
            s_.pointCount = cut + 1;
            GiveBack(cut + 1);
        }
        return kept;
    }
    int32_t sorted[kTally];
    aoSortedDescending(byColumn ? colCount_ : rowCount_, sorted);
    const int32_t cut = byColumn ? ColumnPeakPoint(sorted) : RowPeakPoint(sorted);
    if (cut == kNone)
        return box_;
    PeakCutScan(cut, kept);
    return kept;
}

int32_t aoConnectByUnClock(uint8_t* pImage, int32_t lRow, int32_t lColumn, int32_t lWidth,
                           int32_t lHeight, int32_t lStride, AOStroke& s)
{
    InitialStroke(&s, kRecordBoxStart);
    // A start beyond the tallies is a start without a step.
    if (lRow < 0 || lColumn < 0 || lRow >= kTally || lColumn >= kTally) {
        *pImage = AO_TRACE_DEAD_START;
        return 0;
    }
    const AoTraceImage image(pImage, lRow, lColumn, lWidth, lHeight, lStride, kTally);
    const int32_t row = lRow;
    const int32_t col = image.MovedStartColumn(lRow, lColumn);
    AoConnection path(s, image);
    path.Take(row, col);
    image.At(row, col) = AO_TRACE_START;

    int32_t r = row, c = col;
    while (path.steps() < kMaxSteps && 0 < c && c < lWidth && 0 < r && r < lHeight) {
        const AoTraceStep step = image.FirstFree(r, c);
        if (step == AoTraceStep::None)
            break;
        const AoTraceOffset d = aoTraceOffset(step);
        r += d.dRow;
        c += d.dColumn;
        image.At(r, c) = AO_TRACE_TAKEN;
        path.Take(r, c);
    }

    if (path.steps() == 0) {
        image.At(row, col) = AO_TRACE_DEAD_START;
        return 0;
    }
    if (path.steps() == 1) {
        image.At(path.Row(1), path.Col(1)) = AO_TRACE_FREE;
        image.At(lRow, lColumn) = AO_TRACE_DEAD_START;
        return 0;
    }

    const int32_t shapeClass = path.Classify();
    s.pointCount = path.steps() + 1;
    const AoBox kept = path.Cut();
    aoAssignStroke(&s, kept.maxRow, kept.maxCol, kept.minRow, kept.minCol, s.pointCount, 0);
    aoStrokeLog(kLogLevel, kConnectOut, "strokeConnectByUnClock", AoStrokeLogMark::Out);
    return shapeClass;
}

}  // namespace

extern "C" {

int32_t strokeConnectByUnClock(uint8_t* pImage, int32_t lRow, int32_t lColumn, int32_t lWidth,
                               int32_t lHeight, int32_t lStride, AOStroke* pStroke)
{
    aoStrokeLog(kLogLevel, kConnectIn, "strokeConnectByUnClock", AoStrokeLogMark::In);
    if (pImage == nullptr || pStroke == nullptr)
        return 0;
    return aoConnectByUnClock(pImage, lRow, lColumn, lWidth, lHeight, lStride, *pStroke);
}

int32_t strokePointCheck(const AOStroke* pStroke, int32_t lIndex)
{
    if (pStroke == nullptr) {
        aoStrokeLog(kLogLevel, kCheckIn, "strokePointCheck", AoStrokeLogMark::In);
        aoStrokeLog(kLogLevel, kCheckOut, "strokePointCheck", AoStrokeLogMark::Out);
        return 1;
    }
    return aoStrokePointCheck(*pStroke, lIndex);
}

}  // extern "C"
