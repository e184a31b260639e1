// FLRFormLines - the pieces of form-line removal: the distances taken from
// the resolution, the candidate lines, the vertical and horizontal passes
// with their segment analysis, and a debug bar chart.
//
// The passes work on a label map of one byte a pixel (0 black, 128 white)
// and add bit values to it as they measure and remove; values 0..31 stay
// black in the output, 32 and above are white.
#pragma once

#include <cstdint>

// Results (those of the utility module's allocations).
enum : int32_t {
    FLR_OK = 0,
    FLR_NO_MEMORY = -2,
    FLR_BAD_ARGUMENT = -4,
    FLR_BUFFER_TOO_SMALL = -13
};

// Output modes of the functions that take a block: 1 allocates (the
// argument points to the block pointer, grown or allocated under the key),
// 2 and 4 take the caller's block with its capacity.
enum : int32_t { FLR_ALLOCATE = 1, FLR_CALLER_BUFFER = 2, FLR_CALLER_BUFFER_ALT = 4 };

// Label-map values.
enum : uint8_t {
    kFlrBlack = 0,
    kFlrWhite = 128,
    kFlrVerRun = 0x06,    // on the horizontal run measured through a candidate column
    kFlrVerThick = 0x02,  // that run was wider than 2 mm
    kFlrVerThin = 0x04,
    kFlrHorRun = 0x18,  // on the vertical run measured through a candidate row
    kFlrHorThick = 0x08,
    kFlrHorThin = 0x10,
    kFlrRemovedVer = 32,  // whitened by the vertical pass
    kFlrRemovedHor = 64,  // whitened by the horizontal pass
    kFlrLastBlack = 31,   // highest value written black
    kFlrLastCounted = 64  // highest value the profiles count as black
};

// Line labels of a candidate line's work record.
enum : uint8_t { kFlrLineWhite = 0, kFlrLineThick = 16, kFlrLineThin = 32 };

// Bins of a segment's run-width histogram.
constexpr int32_t kFlrWidthBins = 236;
// The widest 2 mm a run width (up to 2 x 2 mm + 1) can be stored for in a
// byte; higher resolutions are refused.
constexpr int32_t kFlrMaxTwoMillimetres = 127;

struct FLRDistances {
    int32_t mm20;  // rounded
    int32_t mm12;  // the rest truncated
    int32_t mm4;
    int32_t mm3;  // mm12 / 4
    int32_t mm2;
};
FLRDistances FLRGetDistances(int32_t dpi);

// flag[i] = 1 where counts[i] > threshold, else 0. Mode 1: pFlags points to
// the flag-array pointer, (re)allocated to n bytes under the key (3: not
// recorded), and *pFlagsLen = n; on failure the pointer is left as it was.
// Modes 2 and 4: pFlags is the caller's array of *pFlagsLen bytes, cleared
// first (FLR_BUFFER_TOO_SMALL when it holds fewer than n).
int32_t FLRGetCandidateLineViaThresholdOfNumber(const int32_t* pCounts, int32_t n, void* pFlags,
                                                int32_t* pFlagsLen, int32_t mode, int32_t threshold,
                                                const void* pKey);

// One pass over the flagged columns (rows), left to right (top to bottom):
// each candidate line's pixels are measured across within mm2 and its
// segments analysed. The work record (line labels, then run widths; 2 x
// height bytes for columns, 2 x width for rows) is taken by the mode as
// above, *pWorkLen its size, and zeroed once per pass.
int32_t FLRremoveVerLinesMain(uint8_t* pMap, int32_t width, int32_t height, int32_t dpi,
                              int32_t mm2, const uint8_t* pFlags, int32_t flagCount, void* pWork,
                              int32_t* pWorkLen, int32_t mode, int32_t mm12, const void* pKey);
int32_t FLRremoveHorLinesMain(uint8_t* pMap, int32_t width, int32_t height, int32_t dpi,
                              int32_t mm2, const uint8_t* pFlags, int32_t flagCount, void* pWork,
                              int32_t* pWorkLen, int32_t mode, int32_t mm12, const void* pKey);

// The segments of one candidate column (row) from its work record of n
// labels and n run widths: thin pieces of at least mm3, bridged over thick
// gaps of at most mm4; a segment longer than mm12 is whitened where its run
// width is at most the segment's typical width + 2.
int32_t FLRremoveVerLineAccordingGrayMap(uint8_t* pMap, int32_t width, int32_t height, int32_t mm2,
                                         int32_t column, const uint8_t* pWork, int32_t n,
                                         int32_t mm12, int32_t mm4, int32_t mm3);
int32_t FLRremoveHorLineAccordingGrayMap(uint8_t* pMap, int32_t width, int32_t height, int32_t mm2,
                                         int32_t row, const uint8_t* pWork, int32_t n, int32_t mm12,
                                         int32_t mm4, int32_t mm3);

// A bar chart of values as an 8-bit width x height image, written through
// the image dump as pName: type 1, column j black in its last values[j]
// rows; type 2, row i black in its first values[i] columns. FLR_NO_MEMORY,
// or FLR_BAD_ARGUMENT for another type, no values or an empty size.
int32_t FLRGetHistoGraphIntAD(const int32_t* pValues, int32_t width, int32_t height, int32_t dpi,
                              int32_t type, const char* pName);
