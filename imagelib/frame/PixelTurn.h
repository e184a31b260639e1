// PixelTurn - quarter and half turns of packed 8- and 24-bit rows, the
// work of RotateImage on byte images.
//
//   LFTurnPixels               the turn, on the path chosen at start-up
//   LFTurnPixelsScalar         the scalar reference
//   LFTurnPixelsAvx2           the AVX2 path (the processor must have AVX2)
//   LFTurnVectorPathsOn / LFAllowTurnVectorPaths   the choice (tests)
//
// Method: a quarter turn reads along source rows and writes down output
// columns, a whole output row apart. Done pixel by pixel over the page, each
// write touches another cache line and, on a large page, another page of
// the address cache. The turn therefore goes tile by tile, a tile's source
// and output rows together fitting the first-level cache: every line read
// or written is used whole before it leaves. The AVX2 path turns 32 x 16
// grey or 8 x 8 colour pixels at a time in registers; a half turn reverses
// rows, 32 grey bytes at a time. Tile and block edges run the scalar steps.
//
// Angles are in 1/128 degree, counter-clockwise: a quarter turn moves the
// pixel at column x, row y to column y, row width-1-x. src holds height
// rows of width pixels without padding; dst receives the turned image,
// rows without padding, every byte written. src and dst must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

struct LFPixelTurn {
    const uint8_t* src;
    uint8_t* dst;
    size_t width;          // source pixels a row
    size_t height;         // source rows
    size_t bytesPerPixel;  // 1 or 3
    int32_t angle;         // a quarter, half or three-quarter turn
};

void LFTurnPixels(const LFPixelTurn& turn);
void LFTurnPixelsScalar(const LFPixelTurn& turn);
void LFTurnPixelsAvx2(const LFPixelTurn& turn);

bool LFTurnVectorPathsOn();
void LFAllowTurnVectorPaths(bool allow);
