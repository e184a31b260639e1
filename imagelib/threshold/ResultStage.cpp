// ResultStage - the per-pixel black-and-white decision of the binarisation,
// one member per resolution band.
//
//   Process100dpiResult, Process200dpiResult, Process300dpiResult,
//   Process600dpiResult, ProcessNdpiResult
//
// The result image arrives white (255); the stage only writes 0. Three
// passes, in this order:
//  1. Block pass over block rows 3 .. H-4: an unmarked block darker than
//     the page level q turns its pixels below q black; a marked block goes
//     to a cliff member by noise mode (1: Normal, 30: Noise12, 40: the plus
//     mean for strong blocks, the kernel for weak ones near a strong mark)
//     and column group (edge forms in the first and last three block
//     columns). Leftover columns take q alone.
//  2. Lower band: the rows below the block pass, column block by column
//     block, below a threshold sampled from the result row just above.
//  3. Upper band: the rows above, sampled from row 3s.
// Marks outside the cliff-mark plane count as unmarked, so pages only a
// few blocks wide never read past it.
#include "threshold/Cliff.h"
#include "threshold/Fill.h"
#include "threshold/Marks.h"

#include "lumenforge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t kEdgeBlocks = 3;      // block rows and columns at the page edges
constexpr size_t kMinBlockRows = 7;    // fewer: no block pass
constexpr int kNoBlockPassFrom = 128;  // DyThreshold from here on: no block pass
constexpr int kSampleReach = 2;        // band samples reach 2 pixels either side
constexpr int kBlackMargin = 15;       // band threshold above the darkest black sample
constexpr int kWhiteMargin = 20;       // band threshold below the lightest white sample

enum class BandKind {
    Pixel,  // 1 x 1 blocks: no column groups, its own unmarked rule
    Fixed,  // 2, 3 and 4
    Blocks  // N x N: mode 40 uses the edge form in the first group
};

struct Stage {
    const uint8_t* reduced;
    const uint8_t* marks;
    uint8_t* result;
    const uint8_t* gray;
    size_t W, H;  // blocks
    size_t pixel, line;
    size_t s;  // block size
    int q;     // page level
    int noise;
    int dyThreshold;
    BandKind kind;
};

enum class Group { First, Middle, Last };

Group GroupOf(size_t x, size_t W)
{
    if (x < kEdgeBlocks)
        return Group::First;
    return x + kEdgeBlocks + 1 <= W ? Group::Middle : Group::Last;
}

void MarkedBlock(const Stage& st, size_t x, size_t y, const LevelCells& cells)
{
    const size_t at = y * st.W + x;
    const size_t px = y * st.s * st.pixel + x * st.s;
    const auto plane = static_cast<ptrdiff_t>(st.W * (st.H + 1));
    const auto offset = static_cast<ptrdiff_t>(at);
    const CliffBlock block{st.gray + px,
                           st.result + px,
                           st.reduced + at,
                           MarkReader{st.marks + at, -offset, plane - offset},
                           static_cast<ptrdiff_t>(st.W),
                           static_cast<ptrdiff_t>(st.pixel),
                           static_cast<int>(st.s),
                           cells};
    const bool pixelBand = st.kind == BandKind::Pixel;
    const Group group = pixelBand ? Group::Middle : GroupOf(x, st.W);
    const int edge = group == Group::First  ? kEdgeLeft
                     : group == Group::Last ? kEdgeRight
                                            : kNoEdge;
    if (st.noise <= kNoiseMode1Limit) {
        thrCliffMember(pixelBand ? kNormalPixelRule : kNormalRule, block, edge);
    } else if (st.noise <= kNoiseMode30Limit) {
        thrCliffMember(pixelBand ? kNoise12PixelRule : kNoise12Rule, block, edge);
    } else {
        // Mode 40 treats every column alike; the Noise16 rule is exactly
        // its plus-mean cross for strong blocks and its window test and
        // kernel for weak ones.
        const bool edgeForm = st.kind == BandKind::Blocks && group == Group::First;
        thrCliffMember(pixelBand ? kNoise16PixelRule : kNoise16Rule, block,
                       edgeForm ? kEdgeLeft : kNoEdge);
    }
}

// Unmarked block: its pixels below q turn black when the block is darker
// than q. The 1 x 1 band tests the pixel and the one below it in modes 1
// and 40, and every pixel without the reduced test in mode 30.
void UnmarkedBlock(const Stage& st, size_t x, size_t y)
{
    const size_t at = y * st.W + x;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(st.pixel);
    const size_t px = y * st.s * st.pixel + x * st.s;
    const int s = static_cast<int>(st.s);
    if (st.kind == BandKind::Pixel) {
        const bool mode30 = st.noise > kNoiseMode1Limit && st.noise <= kNoiseMode30Limit;
        if (mode30) {
            thrClearBelow(st.gray + px, st.result + px, stride, 0, 1, 0, 1, st.q);
        } else if (st.reduced[at] < st.q) {
            thrClearBelow(st.gray + px, st.result + px, stride, 0, 2, 0, 1, st.q);
        }
        return;
    }
    if (st.reduced[at] < st.q)
        thrClearBelow(st.gray + px, st.result + px, stride, 0, s, 0, s, st.q);
}

void BlockPass(const Stage& st)
{
    uint8_t left = 0, right = 0, up = 0, down = 0, centre = 0;
    const LevelCells cells{&left, &right, &up, &down, &centre};
    const ptrdiff_t stride = static_cast<ptrdiff_t>(st.pixel);
    const size_t leftoverFrom = st.W * st.s;
    for (size_t y = kEdgeBlocks; y + kEdgeBlocks + 1 <= st.H; ++y) {
        for (size_t x = 0; x < st.W; ++x) {
            if (st.marks[y * st.W + x] == 0)
                UnmarkedBlock(st, x, y);
            else
                MarkedBlock(st, x, y, cells);
        }
        if (leftoverFrom < st.pixel) {
            const size_t px = y * st.s * st.pixel + leftoverFrom;
            thrClearBelow(st.gray + px, st.result + px, stride, 0, static_cast<int>(st.s), 0,
                          static_cast<int>(st.pixel - leftoverFrom), st.q);
        }
    }
}

// Threshold of one column block from the sample row as the result image
// holds it now: above the darkest black sample, or below the lightest
// white one when that leaves a clear gap.
int BandThreshold(const Stage& st, size_t sampleRow, size_t x)
{
    const size_t centre = x * st.s;
    const size_t from = centre >= static_cast<size_t>(kSampleReach) ? centre - kSampleReach : 0;
    const size_t to = std::min(centre + kSampleReach, st.pixel - 1);
    int maxBlack = 0, minWhite = 255;
    for (size_t c = from; c <= to; ++c) {
        const size_t at = sampleRow * st.pixel + c;
        if (st.result[at] == 0)
            maxBlack = std::max<int>(maxBlack, st.gray[at]);
        else
            minWhite = std::min<int>(minWhite, st.gray[at]);
    }
    if (minWhite != 255 && maxBlack + kBlackMargin - 1 < minWhite - kWhiteMargin)
        return minWhite - kWhiteMargin;
    return (maxBlack + kBlackMargin) & 0xFF;  // wraps for maxBlack >= 241
}

void BandPass(const Stage& st, size_t firstRow, size_t rows, size_t sampleRow)
{
    if (sampleRow >= st.line || st.W == 0)
        return;
    const size_t endRow = std::min(firstRow + rows, st.line);
    if (firstRow >= endRow)
        return;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(st.pixel);
    const int bandRows = static_cast<int>(endRow - firstRow);
    int t = 0;
    for (size_t x = 0; x < st.W; ++x) {
        t = BandThreshold(st, sampleRow, x);
        const size_t px = firstRow * st.pixel + x * st.s;
        thrClearBelow(st.gray + px, st.result + px, stride, 0, bandRows, 0, static_cast<int>(st.s),
                      t);
    }
    const size_t leftoverFrom = st.W * st.s;
    if (leftoverFrom < st.pixel) {
        const size_t px = firstRow * st.pixel + leftoverFrom;
        thrClearBelow(st.gray + px, st.result + px, stride, 0, bandRows, 0,
                      static_cast<int>(st.pixel - leftoverFrom), t);
    }
}

void RunStage(const Stage& st)
{
    if (st.pixel == 0 || st.line == 0 || st.s == 0)
        return;
    // The 1 x 1 kernel window reaches two pixels left and right, which
    // leaves the image on a page one pixel wide.
    const bool windowFits = st.kind != BandKind::Pixel || st.pixel >= 2;
    const bool blockPass = st.dyThreshold < kNoBlockPassFrom && st.H >= kMinBlockRows && windowFits;
    if (blockPass)
        BlockPass(st);

    // n = Line - s (H - 3): three block rows plus the leftover rows.
    const size_t edgeRows = kEdgeBlocks * st.s;
    const size_t n = st.line + edgeRows - std::min(st.H * st.s, st.line + edgeRows);
    const size_t lowerFirst = blockPass ? st.s * (st.H - kEdgeBlocks) : edgeRows;
    BandPass(st, lowerFirst, n, lowerFirst - 1);
    BandPass(st, 0, n, edgeRows);
}

Stage MakeStage(const uint8_t* pReduced, const uint8_t* pMarks, uint8_t* pResult,
                const uint8_t* pGray, int32_t lWidth, int32_t lHeight, const NIDATA* pNi,
                int32_t lPageLevel, int32_t lNoise, size_t s, BandKind kind)
{
    return Stage{pReduced,
                 pMarks,
                 pResult,
                 pGray,
                 lWidth > 0 ? static_cast<size_t>(lWidth) : 0,
                 lHeight > 0 ? static_cast<size_t>(lHeight) : 0,
                 pNi->InImage.Pixel,
                 pNi->InImage.Line,
                 s,
                 lPageLevel,
                 lNoise,
                 pNi->OutImage.BW.DyThreshold,
                 kind};
}

}  // namespace

extern "C" {

#define RESULT_MEMBER(name, blockSize, kind)                                                       \
    void name(const uint8_t* pReduced, const uint8_t* pMarks, uint8_t* pResult,                    \
              const uint8_t* pGray, int32_t lWidth, int32_t lHeight, const NIDATA* pNi,            \
              int32_t lPageLevel, int32_t lNoise, int32_t)                                         \
    {                                                                                              \
        RunStage(MakeStage(pReduced, pMarks, pResult, pGray, lWidth, lHeight, pNi, lPageLevel,     \
                           lNoise, blockSize, kind));                                              \
    }

RESULT_MEMBER(Process100dpiResult, 1, BandKind::Pixel)
RESULT_MEMBER(Process200dpiResult, 2, BandKind::Fixed)
RESULT_MEMBER(Process300dpiResult, 3, BandKind::Fixed)
RESULT_MEMBER(Process600dpiResult, 4, BandKind::Fixed)

void ProcessNdpiResult(const uint8_t* pReduced, const uint8_t* pMarks, uint8_t* pResult,
                       const uint8_t* pGray, int32_t lWidth, int32_t lHeight, const NIDATA* pNi,
                       int32_t lPageLevel, int32_t lNoise, int32_t, int32_t lBlock)
{
    if (lBlock < 1)
        return;  // no block to walk; the bands would sample above the page
    RunStage(MakeStage(pReduced, pMarks, pResult, pGray, lWidth, lHeight, pNi, lPageLevel, lNoise,
                       static_cast<size_t>(lBlock), BandKind::Blocks));
}

}  // extern "C"
