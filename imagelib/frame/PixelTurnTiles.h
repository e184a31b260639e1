// PixelTurnTiles - the tiles of the byte-image turns and the scalar steps
// the AVX2 path runs at tile and block edges (PixelTurn.h).
#pragma once

#include "frame/PixelTurn.h"

#include <cstddef>

// Tile sides in pixels: a tile's source and output rows (64 x 64 grey
// bytes twice, 32 x 32 colour pixels twice) sit in the first-level cache
// together. Multiples of the AVX2 blocks' sides (32 x 16 grey,
// 8 x 8 colour pixels).
constexpr size_t kLFTurnTileGrey = 64;
constexpr size_t kLFTurnTileColour = 32;

// Source columns x0..x1 and rows y0..y1, the ends exclusive.
struct LFTurnTile {
    size_t x0, x1, y0, y1;
};

// Calls tileTurn on every tile of a quarter turn, row of tiles by row.
void LFTurnTiles(const LFPixelTurn& turn, void (*tileTurn)(const LFPixelTurn&, const LFTurnTile&));
// A quarter turn of one tile.
void LFTurnTileScalar(const LFPixelTurn& turn, const LFTurnTile& tile);
// A half turn of source row y's pixels x0..x1 (exclusive).
void LFHalfTurnRowScalar(const LFPixelTurn& turn, size_t y, size_t x0, size_t x1);
