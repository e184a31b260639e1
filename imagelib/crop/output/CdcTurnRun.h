// CdcTurnRun - the output renderer's inner run: points of one output row
// that all lie inside the source, each the bilinear blend of its four
// neighbours with 7-bit weights.
//
//   cdcTurnRunAvx2   the AVX2 path over a leading part of the run, eight
//                    points a step; the renderer's scalar loop, the
//                    reference, draws the rest
#pragma once

#include <cstdint>

// Entries of the line table past its last line, each that line again: the
// run reads lines below a point's without clamping their numbers.
constexpr int32_t kCdcTurnGuardLines = 8;

struct CdcTurnRun {
    const uint8_t* const* lines;  // source lines by line number, guards after the last
    const uint16_t* map;          // source column of each column
    bool identityMap;             // map[c] is c over the source's columns: not read
    int32_t bpp;                  // 1 or 3
    int32_t safeColumn;           // largest column a 4-byte read may start at
    int32_t safePairColumn;       // largest column an 8-byte read may start at
    int32_t safeBlockColumn;      // largest column a 16-byte read may start at
    int64_t X, Y;                 // first point, 1/2048 pixel, inside the source
    int64_t C, S;                 // steps per point
    int64_t count;                // points in the run
    uint8_t* pixel;               // first output pixel
    int64_t du;                   // bytes from one output pixel to the next
};

// Points drawn from the start of the run, a multiple of eight; stops before
// eight points whose source reads would pass safeColumn. 0 without AVX2.
int64_t cdcTurnRunAvx2(const CdcTurnRun& run);
