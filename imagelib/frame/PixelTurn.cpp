// PixelTurn - the tile walk and the scalar reference of the byte-image
// turns (the method is in PixelTurn.h).
#include "frame/PixelTurn.h"

#include "frame/Angle.h"
#include "frame/PixelTurnTiles.h"
#include "frame/VectorChoice.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared by every turn: LFTurnPixels reads it on each call and LFAllowTurnVectorPaths changes it.
LFVectorChoice g_vectors;

constexpr int32_t kQuarter = kLFQuarterTurn.Units();

// Source column x goes to output row w-1-x on a quarter turn and to output row x otherwise, and
// each output row holds h pixels. Each tile column is walked down its rows, writing forward from
// slot y0 or backward from slot h-1-y0. Example: w=4, h=3, quarter turn; pixel (0,0) lands at
// pixel offset 3*3+0=9.
template <size_t Bytes>
void TileScalar(const LFPixelTurn& t, const LFTurnTile& tile)
{
    const size_t w = t.width, h = t.height, srcRow = w * Bytes;
    for (size_t x = tile.x0; x < tile.x1; ++x) {
        const uint8_t* s = t.src + (tile.y0 * w + x) * Bytes;
        if (t.angle == kQuarter) {
            uint8_t* d = t.dst + ((w - 1 - x) * h + tile.y0) * Bytes;
            for (size_t y = tile.y0; y < tile.y1; ++y, s += srcRow, d += Bytes)
                std::memcpy(d, s, Bytes);
        } else {
            uint8_t* d = t.dst + (x * h + (h - 1 - tile.y0)) * Bytes;
            for (size_t y = tile.y0; y < tile.y1; ++y, s += srcRow, d -= Bytes)
                std::memcpy(d, s, Bytes);
        }
    }
}

// Writes source row y into output row height-1-y from its far end backwards, so pixel x goes to
// w-1-x. The x0..x1 span lets the vector path hand over only its row tail.
template <size_t Bytes>
void RowScalar(const LFPixelTurn& t, size_t y, size_t x0, size_t x1)
{
    const size_t w = t.width;
    const uint8_t* s = t.src + (y * w + x0) * Bytes;
    uint8_t* d = t.dst + ((t.height - 1 - y) * w + (w - 1 - x0)) * Bytes;
    for (size_t x = x0; x < x1; ++x, s += Bytes, d -= Bytes)
        std::memcpy(d, s, Bytes);
}

}  // namespace

// Any bytesPerPixel other than 1 takes the 3-byte path.
void LFTurnTileScalar(const LFPixelTurn& turn, const LFTurnTile& tile)
{
    if (turn.bytesPerPixel == 1)
        TileScalar<1>(turn, tile);
    else
        TileScalar<3>(turn, tile);
}

void LFHalfTurnRowScalar(const LFPixelTurn& turn, size_t y, size_t x0, size_t x1)
{
    if (turn.bytesPerPixel == 1)
        RowScalar<1>(turn, y, x0, x1);
    else
        RowScalar<3>(turn, y, x0, x1);
}

// The last tile of a row or column is clipped with std::min, so every pixel is covered whatever
// the page size.
void LFTurnTiles(const LFPixelTurn& turn, void (*tileTurn)(const LFPixelTurn&, const LFTurnTile&))
{
    const size_t side = turn.bytesPerPixel == 1 ? kLFTurnTileGrey : kLFTurnTileColour;
    for (size_t y0 = 0; y0 < turn.height; y0 += side)
        for (size_t x0 = 0; x0 < turn.width; x0 += side)
            tileTurn(turn,
                     {x0, std::min(x0 + side, turn.width), y0, std::min(y0 + side, turn.height)});
}

void LFTurnPixelsScalar(const LFPixelTurn& turn)
{
    if (turn.angle != kLFHalfTurn.Units()) {
        LFTurnTiles(turn, LFTurnTileScalar);
        return;
    }
    // A half turn reads and writes whole rows in order; it needs no tiles.
    for (size_t y = 0; y < turn.height; ++y)
        LFHalfTurnRowScalar(turn, y, 0, turn.width);
}

// The choice is read on each call, so a change through LFAllowTurnVectorPaths applies to the next
// turn.
void LFTurnPixels(const LFPixelTurn& turn)
{
    if (LFTurnVectorPathsOn())
        LFTurnPixelsAvx2(turn);
    else
        LFTurnPixelsScalar(turn);
}

bool LFTurnVectorPathsOn()
{
    return g_vectors.On();
}

void LFAllowTurnVectorPaths(bool allow)
{
    g_vectors.Allow(allow);
}
