// Pages turned by whole quarters, clockwise as seen with rows growing
// downwards: pixels move, nothing is resampled, so every turn is undone
// exactly by the opposite one.
//
// A 90-degree turn takes a W x H page to H x W; the source pixel at column
// x, row y lands at column H - 1 - y, row x (rows a b c / d e f become
// d a / e b / f c).
#pragma once

#include "JpegOracle.h"
#include "PictureDegraders.h"

namespace qtxtest {

// degrees: 0, 90, 180 or 270; anything else throws std::invalid_argument,
// as does a picture whose buffer is smaller than its size says.
RawImage TurnClockwise(const RawImage& image, int degrees);
// 1-bit pages keep every pixel's bit. The result has rows of
// (width + 7) / 8 bytes whose padding bits are set (paper); the input's
// padding is not read.
Bitmap TurnClockwise(const Bitmap& bitmap, int degrees);

}  // namespace qtxtest
