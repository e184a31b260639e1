// PixelConvert - helpers the frame's pixel converters share with the
// modules (the exported converters are declared in lumenforge.h).
#pragma once

#include <cstdint>

// The weighted gray of an RGB pixel, (3 R + 6 G + B) / 10, truncated.
inline uint8_t WeightedGray(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint8_t>((3u * r + 6u * g + b) / 10u);
}
