/*
 * Degrades test pictures in the ways capture and handling can: seeded per-byte noise, a 3 x 3 box
 * blur, a JPEG encode and decode, a small turn about the centre with bilinear sampling, a half
 * turn, and conversion to and from a one-bit bitmap. Every function reads its input by const
 * reference and builds a separate result, so the degradations can be chained in any order.
 */
#include "PictureDegraders.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "FixtureGeometry.h"
#include "FixtureRandom.h"
#include "QuarterTurns.h"
#include "RunLengths.h"

namespace qtxtest {
namespace {

// Byte offset of the first component of pixel (x, y) in an interleaved image.
size_t At(const RawImage& img, int x, int y)
{
    return (static_cast<size_t>(y) * img.width + x) * img.components;
}

}  // namespace

RawImage AddNoise(const RawImage& image, int amplitude, uint64_t seed)
{
    RawImage out = image;
    FixtureRandom rng(seed);
    // Every byte, each colour channel included, gets its own draw; a sum below 0 or above 255 is
    // clamped rather than wrapped.
    for (uint8_t& p : out.pixels)
        p = static_cast<uint8_t>(std::clamp(p + rng.Noise(amplitude), 0, 255));
    return out;
}

RawImage Blur3x3(const RawImage& image)
{
    RawImage out = image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < image.components; ++c) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Neighbours past the edge repeat the edge pixel, so border pixels still
                        // average nine values.
                        const int sx = std::clamp(x + dx, 0, image.width - 1);
                        const int sy = std::clamp(y + dy, 0, image.height - 1);
                        sum += image.pixels[At(image, sx, sy) + c];
                    }
                }
                // Adding 4 before dividing by 9 rounds to the nearest level: a sum of 1000 gives
                // 111.
                out.pixels[At(out, x, y) + c] = static_cast<uint8_t>((sum + 4) / 9);
            }
        }
    }
    return out;
}

RawImage JpegRoundTrip(const RawImage& image, const JpegEncodeOptions& options)
{
    const JpegDecodeResult r = DecodeJpeg(EncodeJpeg(image, options));
    // A failed decode throws std::runtime_error carrying the decoder's message.
    if (!r.ok)
        throw std::runtime_error("JPEG round trip: " + r.error);
    return r.image;
}

RawImage TurnBySmallAngle(const RawImage& image, double angleDeg, uint8_t fill)
{
    RawImage out = image;
    // The centre in pixel-edge units, which is the middle of the image for odd and even sizes
    // alike.
    const Point centre{image.width / 2.0, image.height / 2.0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Where the output pixel's centre came from, in pixel-centre units.
            const Point src = TurnPoint(Point{x + 0.5, y + 0.5}, centre, -angleDeg);
            // Subtracting half a pixel moves into index space, where sample (i, j) sits at whole
            // coordinates. Example: a source point (10.75, 3.5) gives x0 10, ax 0.25, y0 3, ay 0.
            const double fx = src.x - 0.5, fy = src.y - 0.5;
            const int x0 = static_cast<int>(std::floor(fx));
            const int y0 = static_cast<int>(std::floor(fy));
            const double ax = fx - x0, ay = fy - y0;
            for (int c = 0; c < image.components; ++c) {
                const auto px = [&](int sx, int sy) -> double {
                    if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height)
                        return fill;
                    return image.pixels[At(image, sx, sy) + c];
                };
                const double v = (px(x0, y0) * (1 - ax) + px(x0 + 1, y0) * ax) * (1 - ay) +
                                 (px(x0, y0 + 1) * (1 - ax) + px(x0 + 1, y0 + 1) * ax) * ay;
                out.pixels[At(out, x, y) + c] = static_cast<uint8_t>(std::lround(v));
            }
        }
    }
    return out;
}

RawImage TurnBy180(const RawImage& image)
{
    return TurnClockwise(image, 180);
}

Bitmap Binarise(const RawImage& image, int threshold)
{
    Bitmap b;
    b.width = image.width;
    b.height = image.height;
    // Rows hold one bit per pixel, most significant bit first, padded to whole bytes: a width of
    // 10 takes 2 bytes a line, and pixel 9 is bit 0x40 of byte 1.
    b.bytesPerLine = (image.width + 7) / 8;
    b.bits.assign(static_cast<size_t>(b.bytesPerLine) * b.height, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Pixels at or above the threshold set their bit; all others stay clear.
            if (PixelLevel(image, x, y) >= threshold)
                b.bits[static_cast<size_t>(y) * b.bytesPerLine + x / 8] |=
                    static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    return b;
}

RawImage BitmapToGrey(const Bitmap& bitmap)
{
    RawImage out{bitmap.width, bitmap.height, 1, {}};
    out.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            out.pixels[static_cast<size_t>(y) * bitmap.width + x] =
                (bitmap.bits[static_cast<size_t>(y) * bitmap.bytesPerLine + x / 8] &
                 (0x80 >> (x % 8)))
                    ? 255
                    : 0;
    return out;
}

}  // namespace qtxtest
