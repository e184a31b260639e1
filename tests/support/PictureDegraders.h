// What printing and scanning do to a clean picture, for the patch-sheet
// tests: noise, a 3 x 3 blur, a JPEG round trip, a turn by a small angle or
// by 180 degrees, and binarisation to 1 bit.
#pragma once

#include <cstdint>
#include <vector>

#include "JpegOracle.h"

namespace qtxtest {

// Every byte +- amplitude (the kit's own random numbers), limited to 0..255.
RawImage AddNoise(const RawImage& image, int amplitude, uint64_t seed);
// The mean of each pixel's 3 x 3 neighbourhood, edges repeated, rounded.
RawImage Blur3x3(const RawImage& image);
// Through libjpeg-turbo and back.
RawImage JpegRoundTrip(const RawImage& image, const JpegEncodeOptions& options);
// Turned by angleDeg about the picture's centre (positive: counter-clockwise
// on the page, rows growing downwards), bilinear; pixels from outside get
// fill.
RawImage TurnBySmallAngle(const RawImage& image, double angleDeg, uint8_t fill);
RawImage TurnBy180(const RawImage& image);

// A 1-bit page: rows of (width + 7) / 8 bytes, most significant bit first,
// a set bit white, as the patch-code sheets store them.
struct Bitmap {
    int width = 0, height = 0, bytesPerLine = 0;
    std::vector<uint8_t> bits;
};
// White where the level ((77 R + 150 G + 29 B) >> 8 for colour) is at
// least threshold.
Bitmap Binarise(const RawImage& image, int threshold);
// 0 for black, 255 for white, one component.
RawImage BitmapToGrey(const Bitmap& bitmap);

}  // namespace qtxtest
