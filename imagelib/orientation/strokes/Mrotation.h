// Mrotation - bilinear rotation in integer fixed point.
//
//   Build1DMultiplier, Build2DMultiplier  tables of multiples and of
//                                 products, so the per-pixel loops never
//                                 multiply by a sine or a cosine
//   DeskewBilinearBW              a rotated window of a gray image cut to
//                                 ink 0, paper 255, outside 128, with the
//                                 caller's tables (7 fraction bits)
//   DeskewBilinear                an 8-bit or 24-bit image rotated into a
//                                 packed destination window, with tables of
//                                 its own (11 fraction bits)
//   CreateDestinationImageBuffer  the destination of such a window
//   MSwitchBackground             the outer runs of each row repainted
//
// Positions are fixed point: the integer part is an arithmetic shift
// right (the floor, also for negative positions) and the fraction the low
// bits. A sample is the bilinear blend of a source pixel, its right and
// lower neighbours, weighted by the fractions and truncated; the last
// source row and column are never the upper-left pixel of a sample, so a
// position there counts as outside. Colour pixels are three bytes blended
// as independent channels in their stored order. Images are row-major with
// packed rows (width, or 3 x width, bytes).
//
// The angle of DeskewBilinear is in degrees: destination point (x, y)
// shows the source point (x cos a - y sin a, x sin a + y cos a), column and
// row, rows counted downward, both turned about the source's origin.
// Windows of DeskewBilinear and CreateDestinationImageBuffer are half open
// (end row and end column excluded), those of DeskewBilinearBW closed.
//
// Multiplier tables are 32-bit entries computed in wrapping two's
// complement and read as signed; weight tables are row-pointer buffers of
// the frame (MULCreate2DimensionBuffer) with entry [f][v] = f x v. Nothing
// here logs or keeps state.
#pragma once

#include "lumenforge.h"

#include <cstdint>

enum : int32_t {
    AO_BW_FRACTION_BITS = 7,           // two-level sampler: positions in 1/128 pixel
    AO_BW_WEIGHT_ROWS = 129,           // weights 0..128
    AO_ROTATION_FRACTION_BITS = 11,    // image rotation: positions in 1/2048 pixel
    AO_ROTATION_WEIGHT_ROWS = 2049,    // weights 0..2048
    AO_WEIGHT_COLUMNS = 256,           // sample values 0..255
    AO_BW_INK = 0,                     // a two-level cell darker than the threshold
    AO_BW_PAPER = 255,                 // at or above it
    AO_BW_OUTSIDE = 128,               // its sample falls outside the image
    AO_ROTATION_BAD_DEPTH = -1,        // a depth other than 8 and 24
    AO_ROTATION_BAD_ARGUMENT = -1,     // a NULL pointer, a stride below the row
    AO_ROTATION_NO_TABLE = -1000,      // DeskewBilinear could not allocate a table
    AO_DESTINATION_NO_MEMORY = -1001,  // CreateDestinationImageBuffer could not allocate
    AO_DESTINATION_EMPTY = -1002       // an empty window
};

extern "C" {

// Fills table[0..lCount - 1] with i x lStep; a count of 0 or less, or a
// NULL table, writes nothing.
LF_API void Build1DMultiplier(uint32_t* pTable, int32_t lCount, int32_t lStep);

// Fills entry [j][i] of a row-pointer buffer with i x j for the lRows rows
// and lColumns columns; a count of 0 or less, a NULL buffer or a NULL row
// among the lRows writes nothing.
LF_API void Build2DMultiplier(uint32_t** ppTable, int32_t lRows, int32_t lColumns);

// Samples the window of rows lFirstRow..lLastRow and columns
// lFirstColumn..lLastColumn (both closed) of a gray image lWidth x lHeight
// (rows lWidth bytes apart) into pDest, cell (i, j) at i x lStride + j.
// Cell (i, j) reads the source at column lX0 + ((sine[i] + cosine[j]) >> 7)
// and row lY0 + ((cosine[i] - sine[j]) >> 7), with the row table giving
// row offsets (entry y = y x lWidth) and the weight table (129 x 256) the
// products; it becomes 0 when the blend is below the low 8 bits of
// lThreshold, else 255, and 128 outside. The sine and cosine tables must
// hold lLastRow - lFirstRow + 1 and lLastColumn - lFirstColumn + 1
// entries, the row table lHeight - 1. An empty range writes nothing.
// Returns 0; AO_ROTATION_BAD_ARGUMENT with nothing written for a NULL
// pointer or an lStride below the window's row of a non-empty range.
LF_API int32_t DeskewBilinearBW(const uint32_t* pSine, const uint32_t* pCosine,
                                const uint32_t* pRows, uint32_t** ppWeights, const uint8_t* pGray,
                                uint8_t* pDest, int32_t lWidth, int32_t lHeight, int32_t lStride,
                                int32_t lY0, int32_t lX0, int32_t lFirstRow, int32_t lLastRow,
                                int32_t lFirstColumn, int32_t lLastColumn, int32_t lThreshold);

// Rotates an lDepth 8 or 24 image lWidth x lHeight by dAngle degrees into
// the window of rows lFirstRow..lEndRow - 1 and columns
// lFirstColumn..lEndColumn - 1, written packed into pDest (the image
// CreateDestinationImageBuffer allocates for the window). Pixels whose
// source lies outside get the low 8 bits of lFill in every byte. Its
// tables are sized for the window's largest coordinate magnitude, so
// windows starting at negative rows or columns are read within them.
// Returns 0; AO_ROTATION_BAD_DEPTH with nothing allocated;
// AO_ROTATION_BAD_ARGUMENT likewise for a NULL source or destination;
// AO_ROTATION_NO_TABLE when a table cannot be allocated (those made are
// released, pDest is untouched).
LF_API int32_t DeskewBilinear(const uint8_t* pSource, uint8_t* pDest, int32_t lDepth,
                              int32_t lWidth, int32_t lHeight, double dAngle, int32_t lFirstRow,
                              int32_t lEndRow, int32_t lFirstColumn, int32_t lEndColumn,
                              int32_t lFill);

// Allocates a zero-filled destination for the window (MUCCreateArray):
// width x height bytes for depth 8, 3 x width x height for any other
// depth, and writes the block, its width and its height. Returns 0;
// AO_DESTINATION_EMPTY when end <= first on either axis;
// AO_DESTINATION_NO_MEMORY when the block cannot be allocated or its size
// does not fit the frame's typed buffers; AO_ROTATION_BAD_ARGUMENT for a
// NULL output. On failure nothing is written.
LF_API int32_t CreateDestinationImageBuffer(uint8_t** ppImage, int32_t* pWidth, int32_t* pHeight,
                                            int32_t lDepth, int32_t lFirstRow, int32_t lEndRow,
                                            int32_t lFirstColumn, int32_t lEndColumn);

// Repaints each row's pixels from either edge up to the first pixel equal
// to the low 8 bits of lValue (a colour pixel compared by its first byte,
// painted in all three). Returns 0, or with the image untouched
// AO_ROTATION_BAD_DEPTH for a depth other than 8 and 24 and
// AO_ROTATION_BAD_ARGUMENT for a NULL image of a non-empty size.
LF_API int32_t MSwitchBackground(uint8_t* pImage, int32_t lDepth, int32_t lWidth, int32_t lHeight,
                                 int32_t lValue);

}  // extern "C"

// The bodies of the exports of the same names, for the engine's own
// callers.
void aoBuild1DMultiplier(uint32_t* pTable, int32_t lCount, int32_t lStep);
void aoBuild2DMultiplier(uint32_t** ppTable, int32_t lRows, int32_t lColumns);
void aoDeskewBilinearBW(const uint32_t* pSine, const uint32_t* pCosine, const uint32_t* pRows,
                        uint32_t** ppWeights, const uint8_t* pGray, uint8_t* pDest, int32_t lWidth,
                        int32_t lHeight, int32_t lStride, int32_t lY0, int32_t lX0,
                        int32_t lFirstRow, int32_t lLastRow, int32_t lFirstColumn,
                        int32_t lLastColumn, int32_t lThreshold);
