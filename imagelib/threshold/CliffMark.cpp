// CliffMark - local thresholds at edges: the cliff kernels and members.
//
//   CalcCliff2x2, CalcCliff          the kernels (36- and 25-pixel windows)
//   Normal/Noise12/Noise16CalcCliff{,2x2,3x3,4x4,NxN}[Special]   members
//   FastCalcCliff2x2, QualityCalcCliff2x2
//
// A member looks at the 7 x 7 cliff marks around a block. A strong own
// mark thresholds the cross at the plus mean (the block's reduced value
// averaged with its four side neighbours). Otherwise a strong neighbour,
// or enough weak ones, sends the block to the kernel, which splits its
// pixel window into a dark and a bright class by iterating the midpoint of
// the class means (at most three times, settled within 4); the member then
// clears every pixel of its area at or below that midpoint. Members write
// only 0 into the result image and never read it.
#include "threshold/Cliff.h"
#include "threshold/Fill.h"
#include "threshold/Marks.h"

#include "lumenforge.h"

#include <array>
#include <cstdlib>

// Fields follow CliffRule's order: weak minimum, skip vertical ends, skip near rows, strong
// centre, every block strong, returns threshold, clear area, window. Normal sends a block to the
// kernel on any strong neighbour or on 2 weak ones, and clears the 3 x 3 block square.
const CliffRule kNormalRule{
    2, false, false, true, false, false, ClearArea::Square, KernelWindow::Pixels6x6};
// Noise12 needs 5 weak marks and does not read the two cells three rows straight above and below.
const CliffRule kNoise12Rule{
    5, true, false, true, false, false, ClearArea::Cross, KernelWindow::Pixels6x6};
// A weak minimum of 0 means weak marks never suffice, so only a strong neighbour reaches the
// kernel.
const CliffRule kNoise16Rule{
    0, false, false, true, false, false, ClearArea::Cross, KernelWindow::Pixels6x6};
const CliffRule kNormalPixelRule{
    2, false, false, true, false, false, ClearArea::Square, KernelWindow::Pixels5x5};
// Unlike kNoise12Rule, the 1 x 1 form clears the square rather than the cross.
const CliffRule kNoise12PixelRule{
    5, true, false, true, false, false, ClearArea::Square, KernelWindow::Pixels5x5};
const CliffRule kNoise16PixelRule{
    0, false, false, true, false, false, ClearArea::Cross, KernelWindow::Pixels5x5};

namespace {

// Every block takes the plus-mean cross: no scan, no kernel.
const CliffRule kFastRule{
    0, false, false, true, true, false, ClearArea::Cross, KernelWindow::Pixels6x6};
// No strong-centre path, so a strong own mark alone does nothing; the scan skips the near rows,
// one weak mark suffices, and the member returns the threshold it applied (0 when the kernel finds
// no edge).
const CliffRule kQualityRule{
    1, false, true, false, false, true, ClearArea::Cross, KernelWindow::Pixels6x6};

constexpr int kScanReach = 3;         // the scan window is 7 x 7 marks
constexpr int kMinClassDistance = 6;  // class means closer than this: no edge
constexpr int kSettled = 4;           // a midpoint moving this little is final
// Upper bound on midpoint updates; after the last one the kernel keeps whatever midpoint it
// reached, settled or not.
constexpr int kMaxIterations = 3;

// Reads the four side neighbours in the reduced plane, so the block must not lie on that plane's
// outer rows or columns. Example: 100, 120, 80, 90 and 110 sum to 500, giving 100; a sum of 503
// truncates to 100 as well.
uint8_t PlusMean(const CliffBlock& b)
{
    const uint8_t* r = b.reduced;
    const ptrdiff_t k = b.reducedStride;
    return static_cast<uint8_t>((r[0] + r[-1] + r[1] + r[k] + r[-k]) / 5);
}

// The square covers 9 n^2 pixels and the cross 5 n^2; the kernel's threshold is applied to every
// pixel of the chosen area.
void Clear(const CliffBlock& b, ClearArea area, uint8_t level)
{
    if (area == ClearArea::Square)
        thrClearSquare(b.gray, b.result, b.stride, b.blockSize, level);
    else
        thrClearCross(b.gray, b.result, b.stride, b.blockSize, level);
}

// The 48 cells of the scan window with the rules that leave them out.
enum : uint8_t {
    kSkipVerticalEnds = 1,  // (-3,0), (+3,0)
    kSkipNearRows = 2,      // (+-1,+-2), (+-1,+-3)
    kSkipLeftCorner = 4,    // (-3,-3), (-3,-2), (-3,-1)
    kSkipRightCorner = 8,   // (+3,+1), (+3,+2), (+3,+3)
};

// Row and column offsets in the mark plane, plus the skip bits that remove the cell.
struct ScanCell {
    int8_t dr, dc;
    uint8_t skippedBy;
};

// 7 x 7 = 49 cells minus the block's own mark gives 48.
constexpr int kScanCells = (2 * kScanReach + 1) * (2 * kScanReach + 1) - 1;

// Built at compile time in row-major order from (-3,-3). ScanForStrong stops at the first strong
// cell in this order, so the weak count is complete only when no strong cell turns up.
constexpr std::array<ScanCell, kScanCells> kScanWindow = [] {
    std::array<ScanCell, kScanCells> cells{};
    int n = 0;
    for (int dr = -kScanReach; dr <= kScanReach; ++dr)
        for (int dc = -kScanReach; dc <= kScanReach; ++dc) {
            if (dr == 0 && dc == 0)
                continue;
            uint8_t skip = 0;
            if (dc == 0 && (dr == kScanReach || dr == -kScanReach))
                skip |= kSkipVerticalEnds;
            // Eight cells: columns +-2 and +-3 in the rows directly above and below.
            if ((dr == 1 || dr == -1) && (dc >= 2 || dc <= -2))
                skip |= kSkipNearRows;
            if (dr == -kScanReach && dc < 0)
                skip |= kSkipLeftCorner;
            if (dr == kScanReach && dc > 0)
                skip |= kSkipRightCorner;
            cells[n++] = ScanCell{static_cast<int8_t>(dr), static_cast<int8_t>(dc), skip};
        }
    return cells;
}();

// Edge values other than kEdgeLeft and kEdgeRight add no corner bits, so kNoEdge reads both
// corners.
uint8_t SkipMask(const CliffRule& rule, int edge)
{
    uint8_t mask = 0;
    if (rule.skipVerticalEnds)
        mask |= kSkipVerticalEnds;
    if (rule.skipNearRows)
        mask |= kSkipNearRows;
    if (edge == kEdgeLeft)
        mask |= kSkipLeftCorner;
    if (edge == kEdgeRight)
        mask |= kSkipRightCorner;
    return mask;
}

// Scans the window: true at the first strong cell, else counts weak ones.
bool ScanForStrong(const MarkReader& marks, ptrdiff_t stride, uint8_t skip, int& weak)
{
    // The farthest cell lies reach marks away in either direction. When the reader's bounds hold
    // both extremes, every cell is in range, so the loop reads directly instead of testing each
    // offset. With the default bounds used by the exported members this is always true.
    const ptrdiff_t reach = kScanReach * stride + kScanReach;
    const bool inside = marks.lo <= -reach && reach < marks.hi;
    weak = 0;
    for (const ScanCell& cell : kScanWindow) {
        if ((cell.skippedBy & skip) != 0)
            continue;
        const ptrdiff_t offset = cell.dr * stride + cell.dc;
        const uint8_t mark = inside ? marks.at[offset] : marks(offset);
        if (thrIsStrongMark(mark))
            return true;
        // Only nonzero marks that are not strong get here, because a strong one has already
        // returned.
        weak += mark != 0;
    }
    return false;
}

}  // namespace

// The window spans rows and columns -2..2 (25 pixels) or -2..3 (36 pixels) around the block's
// top-left pixel; the block size is not used. Example: 18 pixels at 50 and 18 at 200 with a plus
// mean of 120 give class means 50 and 200 and midpoint 125. That moved by 5, so t becomes 125; the
// next pass gives 125 again, which settles, and all five cells get 125.
int thrCliffKernel(const CliffBlock& b, KernelWindow window)
{
    const int first = -2;
    const int last = window == KernelWindow::Pixels6x6 ? 3 : 2;
    uint8_t pixels[36];
    int count = 0;
    int total = 0;
    for (int r = first; r <= last; ++r)
        for (int c = first; c <= last; ++c) {
            pixels[count] = b.gray[r * b.stride + c];
            total += pixels[count++];
        }
    // Pixels at or below t, and their sum.
    auto split = [&](int t, int& n, int& sum) {
        n = 0;
        sum = 0;
        for (int i = 0; i < count; ++i)
            if (pixels[i] <= t) {
                ++n;
                sum += pixels[i];
            }
    };

    const uint8_t u = PlusMean(b);
    *b.cells.centre = u;
    int t = u;
    int n, sum;
    split(t, n, sum);
    // A plus mean that puts every pixel in one class gives no split to iterate from.
    if (n == 0 || n == count)
        return 0;
    int next = t;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        if (iteration > 0)
            split(t, n, sum);  // 0 < n < count: t lies between two class means
        const int lo = sum / n;
        const int hi = (total - sum) / (count - n);
        *b.cells.left = static_cast<uint8_t>(lo);
        *b.cells.right = static_cast<uint8_t>(hi);
        // Class means under 6 apart, or a dark class of pure 0, count as no edge. The left, right
        // and up cells keep the values already written, even when 0 is returned.
        if (hi - lo < kMinClassDistance || lo == 0)
            return 0;
        next = (lo + hi) / 2;
        *b.cells.up = static_cast<uint8_t>(next);
        if (std::abs(t - next) <= kSettled)
            break;
        t = next;
        *b.cells.centre = static_cast<uint8_t>(t);
    }
    b.cells.SetAll(static_cast<uint8_t>(next));
    return 1;
}

// Order of checks: the strong own mark (or every block), then the 7 x 7 scan, then the kernel,
// then the clear. The strong path always clears the cross, whatever rule.clear says, and returns
// 1.
int thrCliffMember(const CliffRule& rule, const CliffBlock& b, int edge)
{
    if (rule.everyBlockStrong || (rule.strongCentre && thrIsStrongMark(b.marks(0)))) {
        const uint8_t u = PlusMean(b);
        b.cells.SetAll(u);
        thrClearCross(b.gray, b.result, b.stride, b.blockSize, u);
        return 1;
    }
    int weak = 0;
    const bool strong = ScanForStrong(b.marks, b.reducedStride, SkipMask(rule, edge), weak);
    // Example: under kNormalRule, two weak marks and no strong one go on to the kernel, while one
    // weak mark returns 0.
    if (!strong && (rule.weakMinimum == 0 || weak < rule.weakMinimum))
        return 0;
    // No edge found: the other members still report the block as handled (1) without clearing
    // anything.
    if (thrCliffKernel(b, rule.window) == 0)
        return rule.returnsThreshold ? 0 : 1;
    // The kernel's SetAll left the final midpoint in every cell, the centre included.
    const uint8_t t = *b.cells.centre;
    Clear(b, rule.clear, t);
    return rule.returnsThreshold ? t : 1;
}

// ---- Exported kernels and members -----------------------------------------

namespace {

// The MarkReader keeps its default bounds, so the exported members read marks without any range
// check.
CliffBlock MakeBlock(const uint8_t* gray, uint8_t* result, const uint8_t* reduced,
                     const uint8_t* marks, int32_t reducedStride, int32_t stride, int blockSize,
                     uint8_t* left, uint8_t* right, uint8_t* up, uint8_t* down, uint8_t* centre)
{
    return CliffBlock{gray,          result, reduced,   MarkReader{marks},
                      reducedStride, stride, blockSize, LevelCells{left, right, up, down, centre}};
}

}  // namespace

// The unnamed int32_t argument is accepted and ignored.
#define CLIFF_PARAMS                                                                               \
    const uint8_t *pGray, uint8_t *pResult, const uint8_t *pReduced, const uint8_t *pMarks,        \
        int32_t lReducedStride, int32_t lStride, int32_t, uint8_t *pLeft, uint8_t *pRight,         \
        uint8_t *pUp, uint8_t *pDown, uint8_t *pCentre
#define CLIFF_BLOCK(size)                                                                          \
    MakeBlock(pGray, pResult, pReduced, pMarks, lReducedStride, lStride, size, pLeft, pRight, pUp, \
              pDown, pCentre)

#define CLIFF_MEMBER(name, rule, size)                                                             \
    int32_t name(CLIFF_PARAMS)                                                                     \
    {                                                                                              \
        return thrCliffMember(rule, CLIFF_BLOCK(size), kNoEdge);                                   \
    }
#define CLIFF_EDGE_MEMBER(name, rule, size)                                                        \
    int32_t name(CLIFF_PARAMS, int32_t lEdge)                                                      \
    {                                                                                              \
        return thrCliffMember(rule, CLIFF_BLOCK(size), lEdge);                                     \
    }

extern "C" {

// Runs the kernel alone: it fills the five level cells and returns 1 or 0, but neither scans marks
// nor clears pixels.
int32_t CalcCliff2x2(CLIFF_PARAMS)
{
    return thrCliffKernel(CLIFF_BLOCK(2), KernelWindow::Pixels6x6);
}
int32_t CalcCliff(CLIFF_PARAMS)
{
    return thrCliffKernel(CLIFF_BLOCK(1), KernelWindow::Pixels5x5);
}

// The 1 x 1 members use the pixel rules, with their 25-pixel kernel window.
CLIFF_MEMBER(NormalCalcCliff, kNormalPixelRule, 1)
CLIFF_EDGE_MEMBER(NormalCalcCliffSpecial, kNormalPixelRule, 1)
CLIFF_MEMBER(Noise12CalcCliff, kNoise12PixelRule, 1)
CLIFF_MEMBER(Noise16CalcCliff, kNoise16PixelRule, 1)

CLIFF_MEMBER(NormalCalcCliff2x2, kNormalRule, 2)
CLIFF_EDGE_MEMBER(NormalCalcCliff2x2Special, kNormalRule, 2)
CLIFF_MEMBER(Noise12CalcCliff2x2, kNoise12Rule, 2)
CLIFF_EDGE_MEMBER(Noise12CalcCliff2x2Special, kNoise12Rule, 2)
CLIFF_MEMBER(Noise16CalcCliff2x2, kNoise16Rule, 2)
CLIFF_EDGE_MEMBER(Noise16CalcCliff2x2Special, kNoise16Rule, 2)
CLIFF_MEMBER(FastCalcCliff2x2, kFastRule, 2)
CLIFF_MEMBER(QualityCalcCliff2x2, kQualityRule, 2)

CLIFF_MEMBER(NormalCalcCliff3x3, kNormalRule, 3)
CLIFF_EDGE_MEMBER(NormalCalcCliff3x3Special, kNormalRule, 3)
CLIFF_MEMBER(Noise12CalcCliff3x3, kNoise12Rule, 3)
CLIFF_EDGE_MEMBER(Noise12CalcCliff3x3Special, kNoise12Rule, 3)
CLIFF_MEMBER(Noise16CalcCliff3x3, kNoise16Rule, 3)
CLIFF_EDGE_MEMBER(Noise16CalcCliff3x3Special, kNoise16Rule, 3)

CLIFF_MEMBER(NormalCalcCliff4x4, kNormalRule, 4)
CLIFF_EDGE_MEMBER(NormalCalcCliff4x4Special, kNormalRule, 4)
CLIFF_MEMBER(Noise12CalcCliff4x4, kNoise12Rule, 4)
CLIFF_EDGE_MEMBER(Noise12CalcCliff4x4Special, kNoise12Rule, 4)
CLIFF_MEMBER(Noise16CalcCliff4x4, kNoise16Rule, 4)
CLIFF_EDGE_MEMBER(Noise16CalcCliff4x4Special, kNoise16Rule, 4)

int32_t NormalCalcCliffNxN(CLIFF_PARAMS, int32_t lBlock)
{
    // lBlock becomes the block size. At 0 or less the clear ranges come out empty, but the scan
    // and kernel still run and still write the level cells.
    return thrCliffMember(kNormalRule, CLIFF_BLOCK(lBlock), kNoEdge);
}
int32_t NormalCalcCliffNxNSpecial(CLIFF_PARAMS, int32_t lBlock, int32_t lEdge)
{
    return thrCliffMember(kNormalRule, CLIFF_BLOCK(lBlock), lEdge);
}
int32_t Noise12CalcCliffNxN(CLIFF_PARAMS, int32_t lBlock)
{
    return thrCliffMember(kNoise12Rule, CLIFF_BLOCK(lBlock), kNoEdge);
}
int32_t Noise12CalcCliffNxNSpecial(CLIFF_PARAMS, int32_t lBlock, int32_t lEdge)
{
    // lEdge takes kEdgeLeft or kEdgeRight to drop that corner of the scan; any other value reads
    // every cell.
    return thrCliffMember(kNoise12Rule, CLIFF_BLOCK(lBlock), lEdge);
}
int32_t Noise16CalcCliffNxN(CLIFF_PARAMS, int32_t lBlock)
{
    return thrCliffMember(kNoise16Rule, CLIFF_BLOCK(lBlock), kNoEdge);
}
int32_t Noise16CalcCliffNxNSpecial(CLIFF_PARAMS, int32_t lBlock, int32_t lEdge)
{
    // Noise16 needs a strong neighbour here too, since weak marks never suffice.
    return thrCliffMember(kNoise16Rule, CLIFF_BLOCK(lBlock), lEdge);
}

}  // extern "C"
