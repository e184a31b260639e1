// BplTransition - the transition analysis of the legacy detector (contracts
// in BplMeasures.h): edge strips near the top and bottom of the page, then
// quadrant searches that move from the centre towards each corner.
//
// A transition is a fall in brightness by more than the step from a pixel
// to the one `jump` further along the line. Grey and colour run the same
// code; a colour pixel's brightness is the sum of its channels, and it
// exceeds (or lies below) a level when any one channel does.
//
// Every position is worked out in signed 64-bit arithmetic and every read
// stays inside the page: a strip that does not lie wholly on the page is
// empty, a quadrant without usable extent finds nothing, and a block pixel
// whose compared pixel is off the page is not counted.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "frame/CreateBuffer.h"

#include <algorithm>
#include <cstdint>

namespace {

// Ground levels above 204 get a window clipped at 255.
constexpr int32_t kTopGround = 204;   // above it the window reaches 255
constexpr int32_t kGroundReach = 50;  // half the background window
// Densities are fixed point, with 65536 standing for 1.0.
constexpr double kDensityScale = 65536.0;

// Policy for one-byte grey pixels. The analysis and the quadrant search are templates over this
// type and BplColour.
struct BplGrey {
    static constexpr int64_t kBytes = 1;
    static constexpr int16_t kMode = 8;
    static constexpr const char* kAnalysisUnit = "BPgray";
    static constexpr const char* kCountUnit = "BPCountTransitionNumber";
    static constexpr const char* kCountName = "GrayCountTransitionNumber";
    static int32_t Brightness(const unsigned char* p) { return p[0]; }
    static bool Exceeds(const unsigned char* p, int32_t level) { return p[0] > level; }
    static bool Below(const unsigned char* p, int32_t level) { return p[0] < level; }
    static bool Outside(const unsigned char* p, int32_t lo, int32_t hi)
    {
        return p[0] < lo || p[0] > hi;
    }
};

// Policy for three-byte pixels. Brightness is the channel sum (0..765), so a step is compared
// against that sum. Exceeds, Below and Outside each hold when any single channel qualifies.
struct BplColour {
    static constexpr int64_t kBytes = 3;
    static constexpr int16_t kMode = 24;
    static constexpr const char* kAnalysisUnit = "BPcolor";
    static constexpr const char* kCountUnit = "BPColorCountTransitionNumber";
    static constexpr const char* kCountName = "ColorCountTransitionNumber";
    static int32_t Brightness(const unsigned char* p) { return p[0] + p[1] + p[2]; }
    static bool Exceeds(const unsigned char* p, int32_t level)
    {
        return p[0] > level || p[1] > level || p[2] > level;
    }
    static bool Below(const unsigned char* p, int32_t level)
    {
        return p[0] < level || p[1] < level || p[2] < level;
    }
    static bool Outside(const unsigned char* p, int32_t lo, int32_t hi)
    {
        return BplGrey::Outside(p, lo, hi) || BplGrey::Outside(p + 1, lo, hi) ||
               BplGrey::Outside(p + 2, lo, hi);
    }
};

// The page as rows, with reads bounded by its size.
struct BplPage {
    // One pointer per line. At does no checking, so callers test Inside first. width and high are
    // in pixels, and bytes is the size of one pixel.
    unsigned char** rows;
    int64_t width, high, bytes;
    const unsigned char* At(int64_t y, int64_t x) const { return rows[y] + x * bytes; }
    bool Inside(int64_t y, int64_t x) const { return y >= 0 && y < high && x >= 0 && x < width; }
};

struct BplWindow {
    int32_t lo, hi;
};

// Examples: g = 220 gives [170, 255], g = 120 gives [70, 170], and g = 30 gives [0, 80]. A failed
// find_ground result of -1 gives [0, 49].
BplWindow bplGroundWindow(int32_t g)
{
    if (g > kTopGround)
        return {g - kGroundReach, 255};
    if (g > kGroundReach)
        return {g - kGroundReach, g + kGroundReach};
    return {0, g + kGroundReach};
}

// ---------------------------------------------------------------- strips

struct BplStripTest {
    // Copied from the chosen parameters. jstr and jend are the working area's column bounds from
    // the detector's globals.
    int32_t limit_point, anchor_point, step, jump;
    int64_t w_ref, area;
    int32_t Intline2;
    int64_t jstr, jend;
};

// One edge-strip test over the strip's lines; true when a line's density
// reaches Intline2.
template <typename Px>
bool bplStripFinds(const BplPage& strip, const BplStripTest& t, bool fromLeft, const char* name)
{
    // For each strip line, the edge is found first: the first pixel brighter than limit_point
    // scanning from jstr towards the middle, or from jend back towards it. Then, stepping w_ref +
    // 1 columns at a time towards the middle, every anchor darker than anchor_point adds the
    // transitions of a w_ref-wide window taken over all the strip's lines. count restarts for each
    // line but accumulates across that line's anchors.
    const int64_t middle = strip.width / 2;
    int64_t edge = -1;
    int64_t count = 0;
    int64_t density = 0;
    for (int64_t line = 0; line < strip.high; ++line) {
        // The page's own edge on this line, else the last one found.
        if (fromLeft) {
            for (int64_t x = std::max<int64_t>(t.jstr, 0); x < middle; ++x)
                if (Px::Exceeds(strip.At(line, x), t.limit_point)) {
                    edge = x;
                    break;
                }
        } else {
            for (int64_t x = std::min(t.jend, strip.width - 1); x >= middle && x >= 0; --x)
                if (Px::Exceeds(strip.At(line, x), t.limit_point)) {
                    edge = x;
                    break;
                }
        }
        // edge keeps the previous line's value when this line has none. Lines are skipped only
        // until some edge has been found.
        if (edge < 0)
            continue;
        count = 0;
        if (fromLeft) {
            for (int64_t start = edge; start < middle; start += t.w_ref + 1) {
                // Only the anchor pixel is tested on the current line; the count then covers every
                // line of the strip.
                if (!Px::Below(strip.At(line, start), t.anchor_point))
                    continue;
                for (int64_t y = 0; y < strip.high; ++y)
                    for (int64_t x = start; x < start + t.w_ref; ++x)
                        if (strip.Inside(y, x + t.jump) &&
                            Px::Brightness(strip.At(y, x)) -
                                    Px::Brightness(strip.At(y, x + t.jump)) >
                                t.step)
                            ++count;
            }
        } else {
            // The right side walks leftwards from edge - 1. It needs anchor > w_ref, and counts a
            // rise from each pixel to the one jump to its right, that is, a fall when read
            // leftwards. Its window is w_ref - 1 columns wide.
            for (int64_t anchor = edge - 1; anchor > middle && anchor > t.w_ref;
                 anchor -= t.w_ref + 1) {
                if (!Px::Below(strip.At(line, anchor), t.anchor_point))
                    continue;
                for (int64_t y = 0; y < strip.high; ++y)
                    for (int64_t x = anchor; x > anchor - (t.w_ref - 1); --x)
                        if (strip.Inside(y, x + t.jump) && Px::Brightness(strip.At(y, x + t.jump)) -
                                                                   Px::Brightness(strip.At(y, x)) >
                                                               t.step)
                            ++count;
            }
        }
        // Example: count 50 with area 1000 gives 50 * 65536 / 1000 = 3276. A line2 of 0.05 makes
        // Intline2 3276, so this density is reached.
        density = count * 65536 / t.area;
        if (density >= t.Intline2) {
            BPL_LOG(kBplDecisionLevel, Px::kAnalysisUnit,
                    Px::kBytes == 1 ? "[%s:%d] %s(R): j_str=%d tr_var=%d Intline2=%d\n"
                                    : "[%s:%d] %s(R): j_str_byte=%d tr_var=%d Intline2=%d\n",
                    name, static_cast<int32_t>(edge), static_cast<int32_t>(density), t.Intline2);
            return true;
        }
    }
    BPL_LOG(kBplDecisionLevel, Px::kAnalysisUnit,
            Px::kBytes == 1 ? "[%s:%d] %s: j_str=%d tr_var=%d Intline2=%d\n"
                            : "[%s:%d] %s: j_str_byte=%d tr_var=%d Intline2=%d\n",
            name, static_cast<int32_t>(edge), static_cast<int32_t>(density), t.Intline2);
    return false;
}

// -------------------------------------------------------------- quadrants

template <typename Px>
struct BplQuadrantView {
    // One row view per pixel type, shared by the four quadrant calls. It is rebuilt on cordMode 1
    // or when null, so each new page must start with cordMode 1. It is released by a release call
    // or when quadrant 4 finds nothing.
    static unsigned char** pvec;
};
template <typename Px>
unsigned char** BplQuadrantView<Px>::pvec = nullptr;

template <typename Px>
void bplReleaseView()
{
    // Resetting to null makes the next search rebuild the view.
    MUCDelete2DimensionBuffer(&BplQuadrantView<Px>::pvec);
    BplQuadrantView<Px>::pvec = nullptr;
}

// State of one quadrant search. Hq and Wq bound the searched extent. Intline is the fixed-point
// content threshold. bottom and right pick the quadrant's direction. trCount2 counts pixels darker
// than back; it is reset per column and only logged.
struct BplSearch {
    BplPage page;
    const BplQuadrantArgs* a;
    BplWindow window;
    int64_t Hq, Wq;
    int32_t Intline;
    bool bottom, right;
    int64_t trCount2;
};

// Transitions in the block of lines y0..y0 + rows - 1 and columns
// x0..x0 + cols - 1, compared with the pixel `dir` x jump along the line;
// only pixels inside the allowed area count.
template <typename Px>
int64_t bplBlockCount(BplSearch& s, int64_t y0, int64_t rows, int64_t x0, int64_t cols, int64_t dir,
                      int64_t colLo, int64_t colHi)
{
    const BplQuadrantArgs& a = *s.a;
    // The block is clipped to the no_check1 margin on every side, to the working area istr..iend
    // and jstr..jend (both ends inclusive, hence + 1), to colLo..colHi, and to the page.
    const int64_t yLo = std::max<int64_t>({y0, a.no_check1, a.istr, 0});
    const int64_t yHi = std::min<int64_t>(
        {y0 + rows, s.page.high - a.no_check1, static_cast<int64_t>(a.iend) + 1, s.page.high});
    const int64_t xLo = std::max<int64_t>({x0, a.no_check1, a.jstr, colLo, 0});
    const int64_t xHi =
        std::min<int64_t>({x0 + cols, s.page.width - a.no_check1, static_cast<int64_t>(a.jend) + 1,
                           colHi + 1, s.page.width});
    int64_t count = 0;
    for (int64_t y = yLo; y < yHi; ++y) {
        for (int64_t x = xLo; x < xHi; ++x) {
            const unsigned char* p = s.page.At(y, x);
            // Every visited pixel darker than back is tallied, whether or not its compared pixel
            // exists.
            if (Px::Below(p, a.back))
                ++s.trCount2;
            const int64_t cx = x + dir * a.jump;
            if (!s.page.Inside(y, cx))
                continue;
            const unsigned char* q = s.page.At(y, cx);
            // A transition needs the compared pixel outside the background window and p brighter
            // than it by more than step. dir 1 compares to the right and -1 to the left.
            if (Px::Outside(q, s.window.lo, s.window.hi) &&
                Px::Brightness(p) - Px::Brightness(q) > a.step)
                ++count;
        }
    }
    return count;
}

template <typename Px>
bool bplDense(BplSearch& s, int64_t count, const char* which, bool withCount2)
{
    // Example: count 10 with area 1000 gives 655. A line of 0.01 makes Intline 655, so this counts
    // as content. withCount2 only changes the log line.
    const int64_t density = count * 65536 / s.a->area;
    if (density < s.Intline)
        return false;
    if (withCount2)
        BPL_LOG(kBplDecisionLevel, Px::kCountUnit,
                "[%s:%d] %s: tr_count=%d,tr_count2=%d,tr_var=%d,Intline=%d\n", which,
                static_cast<int32_t>(count), static_cast<int32_t>(s.trCount2),
                static_cast<int32_t>(density), s.Intline);
    else
        BPL_LOG(kBplDecisionLevel, Px::kCountUnit, "[%s:%d] %s: tr_count=%d,tr_var=%d,Intline=%d\n",
                which, static_cast<int32_t>(count), static_cast<int32_t>(density), s.Intline);
    return true;
}

// First line of first, first + dir, ... (count lines) whose pixel at x
// exceeds the edge level; -1 when none.
template <typename Px>
int64_t bplFindLine(const BplSearch& s, int64_t first, int64_t dir, int64_t count, int64_t x)
{
    // A line off the page is skipped rather than ending the search.
    for (int64_t k = 0; k < count; ++k) {
        const int64_t y = first + dir * k;
        if (s.page.Inside(y, x) && Px::Exceeds(s.page.At(y, x), s.a->limit_point))
            return y;
    }
    return -1;
}

template <typename Px>
int64_t bplFindColumn(const BplSearch& s, int64_t y, int64_t first, int64_t dir, int64_t count)
{
    for (int64_t k = 0; k < count; ++k) {
        const int64_t x = first + dir * k;
        if (s.page.Inside(y, x) && Px::Exceeds(s.page.At(y, x), s.a->limit_point))
            return x;
    }
    return -1;
}

// Column scan at x between the previous level's row and the quadrant's
// outer end; true on content.
template <typename Px>
bool bplColumnScan(BplSearch& s, int64_t x, int64_t prevRow, bool firstLevel, bool quadrant1)
{
    // Bottom quadrants (1 and 2) scan downwards from prevRow; on quadrant 1's first level they
    // start at the first bright pixel within the top h_ref lines, or at h. The scan ends at the
    // first bright pixel within h_ref lines above Hq, or at Hq - h. Each pixel outside the ground
    // window is a candidate: it starts a block h lines tall at column x - h. After a candidate the
    // scan skips h lines, even when the block did not fit and counted 0.
    const int64_t h = s.a->h_ref;
    const char* which = s.bottom ? "1&2" : "3&4";
    if (s.bottom) {
        int64_t upper = prevRow;
        if (firstLevel && quadrant1) {
            upper = bplFindLine<Px>(s, 0, 1, h, x);
            if (upper < 0)
                upper = h;
        }
        int64_t lower = bplFindLine<Px>(s, s.Hq, -1, h, x);
        if (lower < 0)
            lower = s.Hq - h;
        for (int64_t y = upper; y <= lower; ++y) {
            if (!s.page.Inside(y, x) || !Px::Outside(s.page.At(y, x), s.window.lo, s.window.hi))
                continue;
            int64_t count = 0;
            const bool edgeOk = s.right ? x + h <= s.Wq : x >= h;
            if (y + h <= s.Hq && edgeOk)
                count = bplBlockCount<Px>(s, y, h, x - h, s.a->w_ref, 1, INT64_MIN, INT64_MAX - 1);
            if (bplDense<Px>(s, count, which, true))
                return true;
            y += h - 1;
        }
    } else {
        // Top quadrants (3 and 4) scan upwards from prevRow to the first bright line near the top,
        // and each candidate's block ends on the candidate line.
        int64_t upper = bplFindLine<Px>(s, 0, 1, h, x);
        if (upper < 0)
            upper = h;
        const int64_t lower = prevRow;
        for (int64_t y = lower; y >= upper; --y) {
            if (!s.page.Inside(y, x) || !Px::Outside(s.page.At(y, x), s.window.lo, s.window.hi))
                continue;
            int64_t count = 0;
            const bool edgeOk = s.right ? x + h <= s.Wq : x >= h;
            if (y - h + 1 >= 0 && edgeOk)
                count = bplBlockCount<Px>(s, y - h + 1, h, x - h, s.a->w_ref, 1, INT64_MIN,
                                          INT64_MAX - 1);
            if (bplDense<Px>(s, count, which, true))
                return true;
            y -= h - 1;
        }
    }
    return false;
}

// Row scan at y between the previous level's column and the searched end.
template <typename Px>
bool bplRowScan(BplSearch& s, int64_t y, int64_t prevCol, bool firstLevel, bool quadrant1)
{
    // Right quadrants (1 and 4) scan rightwards from prevCol, or on quadrant 1's first level from
    // the first bright pixel within the first w_ref columns, up to the last bright pixel within
    // w_ref columns of Wq - 1. Left quadrants scan leftwards from prevCol down to the first bright
    // pixel near column 0. With no bright end found, the row holds nothing.
    const int64_t w = s.a->w_ref;
    const int64_t h = s.a->h_ref;
    const char* which = s.right ? "1&4" : "2&3";
    int64_t left = 0;
    int64_t right = 0;
    if (s.right) {
        left = prevCol;
        if (firstLevel && quadrant1) {
            left = bplFindColumn<Px>(s, y, 0, 1, w);
            if (left < 0)
                left = 0;
        }
        right = bplFindColumn<Px>(s, y, s.Wq - 1, -1, w);
        if (right < 0)
            return false;
    } else {
        right = prevCol;
        left = bplFindColumn<Px>(s, y, 0, 1, w);
        if (left < 0)
            return false;
    }
    if (right <= left)
        return false;
    // The block covers lines y - h/2 .. y - h/2 + h - 1, so it must stay within 0..Hq.
    const bool linesOk = s.bottom ? y + h / 2 <= s.Hq : y >= h / 2;
    if (s.right) {
        for (int64_t x = left; x <= right; ++x) {
            if (!s.page.Inside(y, x) || !Px::Outside(s.page.At(y, x), s.window.lo, s.window.hi))
                continue;
            int64_t count = 0;
            if (linesOk && x + w <= s.Wq)
                count = bplBlockCount<Px>(s, y - h / 2, h, x, w, 1, left, right);
            if (bplDense<Px>(s, count, which, false))
                return true;
            x += w - 1;
        }
    } else {
        for (int64_t x = right; x >= left; --x) {
            if (!s.page.Inside(y, x) || !Px::Outside(s.page.At(y, x), s.window.lo, s.window.hi))
                continue;
            int64_t count = 0;
            // The block ends at the candidate and compares leftwards (dir -1).
            if (linesOk && x >= w + 1)
                count = bplBlockCount<Px>(s, y - h / 2, h, x - w + 1, w, -1, left, right);
            if (bplDense<Px>(s, count, which, false))
                return true;
            x -= w - 1;
        }
    }
    return false;
}

template <typename Px>
int32_t bplQuadrant(const unsigned char* vec, uint32_t width, uint32_t high, int32_t cordMode,
                    const BplQuadrantArgs& a, int32_t release)
{
    unsigned char**& pvec = BplQuadrantView<Px>::pvec;
    // A release call only frees the shared view and reports 1. bplAnalyse makes it after content
    // is found.
    if (release == 1) {
        bplReleaseView<Px>();
        if (Px::kBytes == 1)
            BPL_LOG(kBplExitLevel, Px::kCountUnit,
                    "<--[%s:%d] %s out(Not to do GrayCountTransitionNumber)\n", Px::kCountName);
        return 1;
    }
    // Copies the whole page into the row view. Sizes beyond int, an empty page or a failed copy
    // return 2 and leave the view null.
    if (cordMode == 1 || pvec == nullptr) {
        bplReleaseView<Px>();
        const int64_t line = Px::kBytes * width;
        if (high == 0 || line > INT32_MAX || high > INT32_MAX ||
            !MUCCopy1DTo2DBuffer(const_cast<unsigned char*>(vec), static_cast<int>(high),
                                 static_cast<int>(line), &pvec, static_cast<int>(high),
                                 static_cast<int>(line), 0, 0, 0)) {
            pvec = nullptr;
            BPL_LOG(kBplExitLevel, Px::kCountUnit,
                    Px::kBytes == 1 ? "<--[%s:%d] %s out(out of memory)\n"
                                    : "<--[%s:%d] %s out(OutofMemory)\n",
                    Px::kCountName);
            return 2;
        }
    }
    BplSearch s{};
    s.page = {pvec, width, high, Px::kBytes};
    s.a = &a;
    s.window = bplGroundWindow(a.ground);
    // Example: width 2000, high 3000 and w_ref 100 give Hq = 2900 and Wq = 1800.
    s.Hq = static_cast<int64_t>(high) - a.w_ref;
    s.Wq = static_cast<int64_t>(width) - 2 * static_cast<int64_t>(a.w_ref);
    // Example: a line of 0.01 gives Intline 655.
    s.Intline = static_cast<int32_t>(a.line * kDensityScale);
    s.bottom = cordMode == 1 || cordMode == 2;
    s.right = cordMode == 1 || cordMode == 4;
    const bool quadrant1 = cordMode == 1;
    // Level k places the row and column J / 2^k of the way back from the outer end. At k = 3 that
    // is half for quadrant 1 and a quarter for the others, and each further level halves the
    // distance.
    const int64_t J = quadrant1 ? 4 : 2;
    const int64_t Hq = s.Hq;
    const int64_t Wq = s.Wq;
    // A content result keeps the view for the caller's release call. A blank result from quadrant
    // 4, the last one searched, frees it here.
    auto finish = [&](int32_t result) {
        if (result == 1) {
            if (cordMode == 4)
                bplReleaseView<Px>();
            BPL_LOG(kBplExitLevel, Px::kCountUnit,
                    Px::kBytes == 1 ? "<--[%s:%d] %s out(Blank page)\n" : "<--[%s:%d] %s out\n",
                    Px::kCountName);
        } else {
            BPL_LOG(kBplExitLevel, Px::kCountUnit,
                    Px::kBytes == 1 ? "<--[%s:%d] %s out(Not blank page)\n"
                                    : "<--[%s:%d] %s out(false)\n",
                    Px::kCountName);
        }
        return result;
    };
    // A page no larger than the reference windows has no extent to search and counts as blank.
    if (Hq <= 0 || Wq <= 0)
        return finish(1);
    // The last row and column placed: the quadrant's start, then each
    // level's, half the remaining way towards the outer corner.
    int64_t row = 0;
    int64_t col = 0;
    // These starting points only feed the done-test of the first level, which then recomputes row
    // and col from J.
    switch (cordMode) {
    case 1:
        row = Hq / 2, col = Wq / 2;
        break;
    case 2:
        row = 3 * Hq / 4, col = Wq / 4;
        break;
    case 3:
        row = Hq / 4, col = Wq / 4;
        break;
    default:
        row = Hq / 4, col = 3 * Wq / 4;
        break;
    }
    const int64_t h = a.h_ref;
    const int64_t w = a.w_ref;
    // k stays below 62 so the shift never overflows. The search ends as blank once the row comes
    // within h_ref lines, or the column within w_ref columns, of the outer end. A step that
    // shrinks to 0 puts the row on that end.
    for (int k = 3; k < 62; ++k) {
        const bool rowDone = s.bottom ? Hq - row <= h : row <= h;
        const bool colDone = s.right ? Wq - col <= w : col <= w;
        if (rowDone || colDone)
            return finish(1);
        const int64_t rowStep = J * Hq / (int64_t{1} << k);
        const int64_t colStep = J * Wq / (int64_t{1} << k);
        // prevRow and prevCol are the previous level's position. Example for quadrant 1 with Hq =
        // 2900: k = 4 gives rowStep 725, row 2175 and prevRow 1450.
        const int64_t prevRow = s.bottom ? Hq - 2 * rowStep : 2 * rowStep;
        const int64_t prevCol = s.right ? Wq - 2 * colStep : 2 * colStep;
        row = s.bottom ? Hq - rowStep : rowStep;
        col = s.right ? Wq - colStep : colStep;
        const bool firstLevel = k == 3;
        // Columns of this level: one, or user_define of them where J / 2^(k-2) = 1.
        const bool spread = J == (int64_t{1} << (k - 2));
        const int64_t columns = spread ? a.user_define : 1;
        for (int64_t c = 1; c <= columns; ++c) {
            int64_t x = col;
            if (spread)
                x = s.right ? (Wq + (c * Wq) / (a.user_define + 1)) / 2
                            : ((c * Wq) / (a.user_define + 1)) / 2;
            if (x >= Wq)
                break;
            s.trCount2 = 0;
            if (bplColumnScan<Px>(s, x, prevRow, firstLevel, quadrant1))
                return finish(0);
        }
        // Each level scans its columns first and its row second. The first dense block ends the
        // search as content (0).
        if (bplRowScan<Px>(s, row, prevCol, firstLevel, quadrant1))
            return finish(0);
    }
    return finish(1);
}

// ------------------------------------------------------------- analysis

template <typename Px>
int32_t bplAnalyse(const unsigned char* vec, uint32_t width, uint32_t high, int32_t resolution,
                   double user, double gamma, int32_t no_check, uint32_t h_ref, uint32_t w_ref,
                   uint32_t area, double threshold,
                   int32_t (*count)(const unsigned char*, uint32_t, uint32_t, int32_t,
                                    const BplQuadrantArgs&, int32_t))
{
    // The steps run in order: the ground level and page bottom, then the parameters, then the base
    // and top edge strips, then the quadrant searches 1 to 4. Returns 0 on content, 2 when a view
    // cannot be built, 1 when nothing is found.
    const char* unit = Px::kAnalysisUnit;
    BPL_LOG(kBplParameterLevel, unit,
            "=>[%s:%d] %s in width=%lu high=%lu resolution=%d user=%f gamma=%f no_check=%d "
            "h_ref=%lu w_ref=%lu area=%lu threshold=%f\n",
            Px::kBytes == 1 ? "gray" : "color", static_cast<unsigned long>(width),
            static_cast<unsigned long>(high), resolution, user, gamma, no_check,
            static_cast<unsigned long>(h_ref), static_cast<unsigned long>(w_ref),
            static_cast<unsigned long>(area), threshold);
    int32_t doc_high = static_cast<int32_t>(high);
    int32_t peak_width = 58;
    // Sets the global docground, which also serves as the quadrant searches' ground window and as
    // the deviation choice in bplStatBinarise.
    docground = find_ground(vec, width, high, Px::kMode, &doc_high, &peak_width);
    const BplParameters p = bplChooseParameters(Px::kBytes == 3, gamma == 1.0, resolution,
                                                docground, peak_width, threshold);
    BPL_LOG(kBplParameterLevel, unit, "[%s:%d] line=%f  line2=%f\n", p.line, p.line2);
    const int32_t jump = resolution < 300 ? 1 : 2;
    const int64_t line = Px::kBytes * static_cast<int64_t>(width);
    const int64_t hr = h_ref;
    // An area of 0 is used as 1, so every density division has a non-zero divisor.
    const int64_t areaSafe = area == 0 ? 1 : area;

    // Edge strips: the base strip ends no_check lines above the bottom.
    const int64_t bottom = background != 0 ? doc_high : iend;
    const int64_t baseStart = bottom - no_check - hr;
    const int64_t topStart = background != 0 ? hr : static_cast<int64_t>(istr) + hr;
    const BplStripTest test{p.limit_point, p.anchor_point, p.step, jump, w_ref,
                            areaSafe,      p.Intline2,     jstr,   jend};
    struct StripRun {
        int64_t start;
        const char* left;
        const char* right;
    };
    const StripRun strips[] = {{baseStart, "base_left", "base_right"},
                               {topStart, "top_left", "top_right"}};
    for (const StripRun& strip : strips) {
        // A strip that would not lie wholly on the page, or has no lines, is skipped rather than
        // failing.
        if (hr == 0 || strip.start < 0 || strip.start + hr > static_cast<int64_t>(high))
            continue;  // not wholly on the page: nothing to find
        unsigned char** view = nullptr;
        // Copies the h_ref lines from strip.start into a separate view. Both sides are tested on
        // it before it is freed.
        if (line > INT32_MAX ||
            !MUCCopy1DTo2DBuffer(const_cast<unsigned char*>(vec), static_cast<int>(high),
                                 static_cast<int>(line), &view, static_cast<int>(hr),
                                 static_cast<int>(line), 0, static_cast<int>(strip.start), 0)) {
            BPL_LOG(kBplExitLevel, unit, "<-[%s:%d] %s out(OutofMemory)\n",
                    Px::kBytes == 1 ? "gray" : "color");
            return 2;
        }
        const BplPage page{view, width, hr, Px::kBytes};
        const bool found = bplStripFinds<Px>(page, test, true, strip.left) ||
                           bplStripFinds<Px>(page, test, false, strip.right);
        MUCDelete2DimensionBuffer(&view);
        if (found)
            return 0;
    }

    const int32_t user_define = bplUserDefine(user, width);
    BPL_LOG(kBplParameterLevel, unit, "[%s:%d] user_define=%f\n", static_cast<double>(user_define));
    // The order follows BplQuadrantArgs: ground, limit_point, step, user_define, no_check1, back,
    // line, h_ref, w_ref, area, jump, then the working area's istr, iend, jstr and jend.
    const BplQuadrantArgs q{
        docground, p.limit_point, p.step, user_define, no_check,
        p.back,    p.line,        h_ref,  w_ref,       static_cast<uint32_t>(areaSafe),
        jump,      istr,          iend,   jstr,        jend};
    static const char* const kNames[] = {"4Q", "3Q", "2Q", "1Q"};
    // Mode 1 must come first because it builds the shared view. Mode 4 frees the view when it
    // finds nothing. The log name for mode m is kNames[m - 1].
    for (int32_t mode = 1; mode <= 4; ++mode) {
        const int32_t r = count(vec, width, high, mode, q, 0);
        BPL_LOG(kBplDecisionLevel, unit, "[%s:%d] %s : iTransitionReturn=%d\n", kNames[mode - 1],
                r);
        if (r == 2) {
            BPL_LOG(kBplExitLevel, unit, "<-[%s:%d] %s out(OutofMemory)\n",
                    Px::kBytes == 1 ? "gray" : "color");
            return 2;
        }
        if (r == 0) {
            // Content leaves the shared view in place, so it is freed here with a release call.
            count(vec, width, high, mode, q, 1);
            BPL_LOG(kBplExitLevel, unit, "<-[%s:%d] %s out(false)\n",
                    Px::kBytes == 1 ? "gray" : "color");
            return 0;
        }
    }
    BPL_LOG(kBplExitLevel, unit, "<-[%s:%d] %s out(true)\n", Px::kBytes == 1 ? "gray" : "color");
    BPL_LOG(kBplDecisionLevel, unit,
            Px::kBytes == 1 ? "[%s:%d] Gray result is blank page.\n"
                            : "[%s:%d] Color result is blank page.\n");
    return 1;
}

}  // namespace

int32_t ColorCountTransitionNumber(const unsigned char* vec, uint32_t width, uint32_t high,
                                   int32_t cordMode, const BplQuadrantArgs& args, int32_t release)
{
    return bplQuadrant<BplColour>(vec, width, high, cordMode, args, release);
}

int32_t GrayCountTransitionNumber(const unsigned char* vec, uint32_t width, uint32_t high,
                                  int32_t cordMode, const BplQuadrantArgs& args, int32_t release)
{
    return bplQuadrant<BplGrey>(vec, width, high, cordMode, args, release);
}

// mode is not used; the pixel layout comes from the policy type.
int32_t color(const unsigned char* vec, uint32_t width, uint32_t high, int32_t resolution,
              int16_t mode, double user, double gamma, int32_t no_check, uint32_t h_ref,
              uint32_t w_ref, uint32_t area, double threshold)
{
    (void)mode;
    return bplAnalyse<BplColour>(vec, width, high, resolution, user, gamma, no_check, h_ref, w_ref,
                                 area, threshold, ColorCountTransitionNumber);
}

int32_t gray(const unsigned char* vec, uint32_t width, uint32_t high, int32_t resolution,
             int16_t mode, double user, double gamma, int32_t no_check, uint32_t h_ref,
             uint32_t w_ref, uint32_t area, double threshold)
{
    (void)mode;
    return bplAnalyse<BplGrey>(vec, width, high, resolution, user, gamma, no_check, h_ref, w_ref,
                               area, threshold, GrayCountTransitionNumber);
}

// Example: user 0.25 gives (1 - 0.25) / 0.25 = 3, so 3 columns. User 0, or any value at or above
// width / 2, gives width / 2. A user above 1 gives a negative value, which is raised to 0.
int32_t bplUserDefine(double user, uint32_t width)
{
    const int32_t half = static_cast<int32_t>(width / 2);
    if (user == 0)
        return half;
    const double v = (1 - user) / user;
    if (!(v < static_cast<double>(half)))
        return half;
    return std::max(NINT(v), 0);
}

BplParameters bplChooseParameters(bool colour, bool userSet, int32_t resolution, int32_t ground,
                                  int32_t peak_width, double t)
{
    // The resolution class is 0 up to 350 dpi, 1 below 600, and 2 from 600.
    const int range = resolution <= 350 ? 0 : resolution < 600 ? 1 : 2;
    BplParameters p{};
    if (colour) {
        p.limit_point = 137;
        p.anchor_point = userSet ? 140 : 180;
        p.step = userSet ? 70 : 65;
        p.back = userSet ? 135 : 165;
        const double line2Fixed[] = {0.05, 0.02, 0.05};
        const double line2User[] = {5, 2, 5};
        const double lineFixed[] = {0.01, 0.007, 0.01};
        const double lineUser[] = {1, 0.7, 1};
        p.line2 = userSet ? line2User[range] * t : line2Fixed[range];
        p.line = userSet ? lineUser[range] * t : lineFixed[range];
    } else {
        p.limit_point = userSet ? 190 : 127;
        p.anchor_point = userSet ? 180 : 205;
        // With gamma exactly 1 the step depends on the ground alone. Otherwise the smaller step 15
        // needs both a ground of 206 or more and a peak_width of 30 or less.
        if (userSet)
            p.step = ground < 160 ? 40 : 57;
        else
            p.step = ground >= 206 && peak_width <= 30 ? 15 : 25;
        p.back = userSet ? 135 : 165;
        const double line2Fixed[] = {0.04, 0.008, 0.007};
        const double line2User[] = {4, 0.8, 0.7};
        const double lineFixed[] = {0.01, 0.005, 0.004};
        const double lineUser[] = {1, 0.5, 0.4};
        p.line2 = userSet ? line2User[range] * t : line2Fixed[range];
        p.line = userSet ? lineUser[range] * t : lineFixed[range];
    }
    p.Intline2 = static_cast<int32_t>(p.line2 * kDensityScale);
    return p;
}
