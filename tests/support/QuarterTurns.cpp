// Each output pixel (u, v) is fetched from the source pixel that lands on
// it; one mapping serves every depth.
#include "QuarterTurns.h"

#include <algorithm>
#include <stdexcept>

namespace qtxtest {
namespace {

// QuarterTurn holds the angle and the source size. OutWidth and OutHeight swap the two sizes for
// 90 and 270 degrees, and Source maps an output pixel back to the source pixel it is copied from.
struct QuarterTurn {
    int degrees;
    int width, height;  // the source's
    int OutWidth() const { return degrees % 180 == 0 ? width : height; }
    int OutHeight() const { return degrees % 180 == 0 ? height : width; }
    // The source column and row of output pixel (u, v).
    void Source(int u, int v, int& x, int& y) const
    {
        switch (degrees) {
        case 0:
            x = u, y = v;
            break;
        case 90:
            // For the 3 x 2 picture abcdef, output (0, 0) reads x = 0, y = 1, which is 'd', the
            // first byte of the expected "daebfc".
            x = v, y = height - 1 - u;
            break;
        case 180:
            x = width - 1 - u, y = height - 1 - v;
            break;
        // Only 270 reaches this branch, since CheckedTurn has rejected every other angle. Output
        // (0, 0) reads x = 2, y = 0, which is 'c'.
        default:
            x = width - 1 - v, y = u;
            break;
        }
    }
};

// Angles are not normalised: 360 and -90 throw just like 45 does. Checking happens before any
// index is computed.
QuarterTurn CheckedTurn(int degrees, int width, int height)
{
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
        throw std::invalid_argument("a quarter turn is 0, 90, 180 or 270 degrees");
    if (width < 0 || height < 0)
        throw std::invalid_argument("negative picture size");
    return {degrees, width, height};
}

}  // namespace

RawImage TurnClockwise(const RawImage& image, int degrees)
{
    const QuarterTurn turn = CheckedTurn(degrees, image.width, image.height);
    const size_t pixel = static_cast<size_t>(std::max(image.components, 0));
    // Zero or negative components are refused. The buffer must hold at least width × height ×
    // components bytes; any extra bytes are never read.
    if (pixel == 0 || image.pixels.size() < static_cast<size_t>(image.width) * image.height * pixel)
        throw std::invalid_argument("picture smaller than its size");

    RawImage out;
    out.width = turn.OutWidth();
    out.height = turn.OutHeight();
    out.components = image.components;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * pixel);
    uint8_t* to = out.pixels.data();
    // Output pixels are visited in raster order while the write pointer advances one pixel per
    // step, so the buffer fills row-major.
    for (int v = 0; v < out.height; ++v)
        for (int u = 0; u < out.width; ++u, to += pixel) {
            int x, y;
            turn.Source(u, v, x, y);
            std::copy_n(image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * pixel,
                        pixel, to);
        }
    return out;
}

Bitmap TurnClockwise(const Bitmap& bitmap, int degrees)
{
    const QuarterTurn turn = CheckedTurn(degrees, bitmap.width, bitmap.height);
    // Input rows may be wider than (width + 7) / 8 bytes, but not narrower, and the buffer must
    // hold every row.
    if (bitmap.bytesPerLine < (bitmap.width + 7) / 8 ||
        bitmap.bits.size() < static_cast<size_t>(bitmap.bytesPerLine) * bitmap.height)
        throw std::invalid_argument("1-bit picture smaller than its size");

    Bitmap out;
    out.width = turn.OutWidth();
    out.height = turn.OutHeight();
    out.bytesPerLine = (out.width + 7) / 8;
    // The buffer starts all zero, so only set bits need to be OR-ed in.
    out.bits.assign(static_cast<size_t>(out.bytesPerLine) * out.height, 0);
    for (int v = 0; v < out.height; ++v) {
        uint8_t* row = out.bits.data() + static_cast<size_t>(v) * out.bytesPerLine;
        // The loop also runs over the padding bits past the width, so they come out set.
        for (int u = 0; u < out.bytesPerLine * 8; ++u) {
            bool set = true;  // padding is paper
            if (u < out.width) {
                int x, y;
                turn.Source(u, v, x, y);
                // Bits are read most significant first: x = 10 is byte 1 under mask 0x80 >> 2 =
                // 0x20.
                set = bitmap.bits[static_cast<size_t>(y) * bitmap.bytesPerLine + x / 8] &
                      (0x80 >> (x % 8));
            }
            if (set)
                row[u / 8] |= static_cast<uint8_t>(0x80 >> (u % 8));
        }
    }
    return out;
}

}  // namespace qtxtest
