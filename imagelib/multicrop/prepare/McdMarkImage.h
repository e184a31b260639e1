// McdMarkImage - the values of a mark image and its ring.
//
// A mark image holds kMcdDocument where a document was seen and 0 for the
// backing. Its ring is its two outermost rows and columns, which the
// smoothing steps copy; every other pixel is inner. An image narrower or
// lower than 5 has no inner pixels.
#pragma once

#include <cstdint>

constexpr uint8_t kMcdDocument = 255;

inline bool mcdIsInner(int32_t x, int32_t y, int32_t W, int32_t H)
{
    return x >= 2 && x <= W - 3 && y >= 2 && y <= H - 3;
}
