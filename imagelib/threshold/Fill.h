// Fill - the pixel clears every local decision of the binarisation ends in.
//
// Coordinates are relative to a block's top-left pixel; both images share
// one row stride and are addressed without clipping, so a column left of 0
// is the end of the row above (the caller keeps every row inside).
#pragma once

#include <cstddef>
#include <cstdint>

// Sets result pixels to 0 where gray < limit, in rows r0..r1-1 and columns
// c0..c1-1. limit runs 0..256; "at or below L" is limit L + 1.
inline void thrClearBelow(const uint8_t* gray, uint8_t* result, ptrdiff_t stride, int r0, int r1,
                          int c0, int c1, int limit)
{
    if (limit <= 0)
        return;
    for (int r = r0; r < r1; ++r) {
        const ptrdiff_t at = r * stride + c0;
        const uint8_t* g = gray + at;
        uint8_t* out = result + at;
        for (int c = 0; c < c1 - c0; ++c)
            if (g[c] < limit)
                out[c] = 0;
    }
}

inline int thrAtOrBelow(uint8_t level)
{
    return int{level} + 1;
}

// The block and its four side blocks (5 n^2 pixels), one level throughout.
inline void thrClearCross(const uint8_t* gray, uint8_t* result, ptrdiff_t stride, int n,
                          uint8_t level)
{
    thrClearBelow(gray, result, stride, -n, 0, 0, n, thrAtOrBelow(level));
    thrClearBelow(gray, result, stride, 0, n, -n, 2 * n, thrAtOrBelow(level));
    thrClearBelow(gray, result, stride, n, 2 * n, 0, n, thrAtOrBelow(level));
}

// The block and its eight neighbours (9 n^2 pixels), one level throughout.
inline void thrClearSquare(const uint8_t* gray, uint8_t* result, ptrdiff_t stride, int n,
                           uint8_t level)
{
    thrClearBelow(gray, result, stride, -n, 2 * n, -n, 2 * n, thrAtOrBelow(level));
}
