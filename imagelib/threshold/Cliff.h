// Cliff - the shared core of the cliff-marking kernels and members, for
// the exported members and the result stage alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// Reads cliff marks around one block. Positions outside lo..hi-1 (offsets
// from the block's own mark) count as unmarked; the exported members read
// without bounds, the result stage passes the plane's.
struct MarkReader {
    const uint8_t* at;
    ptrdiff_t lo = std::numeric_limits<ptrdiff_t>::min();
    ptrdiff_t hi = std::numeric_limits<ptrdiff_t>::max();
    uint8_t operator()(ptrdiff_t offset) const
    {
        return offset >= lo && offset < hi ? at[offset] : 0;
    }
};

// The five level cells, in the fill routines' order.
struct LevelCells {
    uint8_t* left;
    uint8_t* right;
    uint8_t* up;
    uint8_t* down;
    uint8_t* centre;
    void SetAll(uint8_t v) const { *left = *right = *up = *down = *centre = v; }
};

// One block as the members see it.
struct CliffBlock {
    const uint8_t* gray;     // block's top-left pixel
    uint8_t* result;         // same pixel in the result image
    const uint8_t* reduced;  // block's reduced sample
    MarkReader marks;        // block's cliff mark
    ptrdiff_t reducedStride;
    ptrdiff_t stride;  // pixels a row
    int blockSize;     // clear areas are built from it; <= 0 clears nothing
    LevelCells cells;
};

enum class ClearArea { Cross, Square };
enum class KernelWindow { Pixels5x5, Pixels6x6 };  // CalcCliff, CalcCliff2x2

struct CliffRule {
    int weakMinimum;        // weak cells needed without a strong one; 0: none suffices
    bool skipVerticalEnds;  // Noise12: cells (-3,0) and (+3,0) not read
    bool skipNearRows;      // Quality: cells (+-1,+-2) and (+-1,+-3) not read
    bool strongCentre;      // a strong own mark thresholds at the plus mean
    bool everyBlockStrong;  // the plus-mean path for every block, no scan
    bool returnsThreshold;  // the applied threshold (or 0) instead of 1
    ClearArea clear;
    KernelWindow window;
};

// Edge flags of the edge forms; any other value reads every cell.
constexpr int kEdgeLeft = 0;   // leaves out (-3,-3), (-3,-2), (-3,-1)
constexpr int kEdgeRight = 1;  // leaves out (+3,+1), (+3,+2), (+3,+3)
constexpr int kNoEdge = -1;

// Local threshold of the block's neighbourhood: 1 with it in all five
// cells, 0 when the window has no two classes at least 6 apart.
int thrCliffKernel(const CliffBlock& block, KernelWindow window);

// One member: decides from the marks around the block, thresholds and
// clears (see CliffRule); 1 handled, 0 too few marks.
int thrCliffMember(const CliffRule& rule, const CliffBlock& block, int edge);

// The families.
extern const CliffRule kNormalRule;
extern const CliffRule kNoise12Rule;
extern const CliffRule kNoise16Rule;
extern const CliffRule kNormalPixelRule;  // 1x1: CalcCliff window
extern const CliffRule kNoise12PixelRule;
extern const CliffRule kNoise16PixelRule;
