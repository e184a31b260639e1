// The decomposition's planes: five edge maps that start and carry the
// traces, and four run planes that say how far the ink runs through each
// pixel horizontally, vertically and along the two diagonals.
//
// A run value counts the further ink pixels met walking from the pixel in
// both senses of its direction (each sense at most stride steps), capped
// at 255; a lone pixel has 0. A pixel takes over the value of the
// neighbour on the same line already visited in raster order when that is
// not 0, so each run is walked once, from its first pixel.
#include "orientation/strokes/AOstrokeDecompose.h"

#include <cstring>

namespace {

constexpr int32_t kRunCap = 255;

struct AoRunDirection {
    AoPlane plane;
    int32_t dx, dy;  // one sense; the earlier neighbour on the line is (-dx, -dy) away
};

// Horizontal from the left neighbour, vertical from the upper one, rising
// from the upper-right one, falling from the upper-left one.
constexpr AoRunDirection kRunDirections[] = {
    {AO_PLANE_HORIZONTAL_RUNS, 0, 1},
    {AO_PLANE_VERTICAL_RUNS, 1, 0},
    {AO_PLANE_RISING_RUNS, 1, -1},
    {AO_PLANE_FALLING_RUNS, 1, 1},
};

int32_t aoWalkInk(const AoDecomposition& d, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    int32_t met = 0;
    for (int32_t step = 1; step <= d.stride; ++step) {
        if (!d.Ink(x + step * dx, y + step * dy))
            break;
        ++met;
    }
    return met;
}

uint8_t aoRunValue(const AoDecomposition& d, const AoRunDirection& dir, int32_t x, int32_t y)
{
    const uint8_t earlier = d.At(dir.plane, x - dir.dx, y - dir.dy);
    if (earlier != 0)
        return earlier;
    const int32_t met = aoWalkInk(d, x, y, dir.dx, dir.dy) + aoWalkInk(d, x, y, -dir.dx, -dir.dy);
    return static_cast<uint8_t>(met > kRunCap ? kRunCap : met);
}

uint8_t aoEdge(bool edge)
{
    return edge ? AO_EDGE : 0;
}

}  // namespace

void aoBuildStrokePlanes(AoDecomposition& d)
{
    const size_t planeBytes = size_t(d.height) * size_t(d.stride);
    for (const AoRunDirection& dir : kRunDirections)
        std::memset(d.Plane(dir.plane), 0, planeBytes);

    for (int32_t x = 0; x < d.height; ++x) {
        for (int32_t y = 0; y < d.width; ++y) {
            const bool ink = d.Ink(x, y);
            // Column 0 has no left neighbour: the left-edge map is 0 there
            // and the diagonal maps look straight down or up instead. Row
            // 0 has nothing above: the top-edge map is 0 and the upper-left
            // map looks left instead (0 at the first pixel).
            const int32_t diagonalColumn = y > 0 ? y - 1 : y;
            const bool upperLeftOpen =
                x > 0 ? !d.Ink(x - 1, diagonalColumn) : (y > 0 && !d.Ink(x, y - 1));
            d.Cell(AO_PLANE_LEFT_EDGE, x, y) = aoEdge(ink && y > 0 && !d.Ink(x, y - 1));
            d.Cell(AO_PLANE_TOP_EDGE, x, y) = aoEdge(ink && x > 0 && !d.Ink(x - 1, y));
            d.Cell(AO_PLANE_BOTTOM_EDGE, x, y) = aoEdge(ink && !d.Ink(x + 1, y));
            d.Cell(AO_PLANE_LOWER_LEFT, x, y) = aoEdge(ink && !d.Ink(x + 1, diagonalColumn));
            d.Cell(AO_PLANE_UPPER_LEFT, x, y) = aoEdge(ink && upperLeftOpen);
            if (!ink)
                continue;
            for (const AoRunDirection& dir : kRunDirections)
                d.Cell(dir.plane, x, y) = aoRunValue(d, dir, x, y);
        }
    }
}
