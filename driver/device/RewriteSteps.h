// RewriteSteps.h - small steps the models' scan-request rules share:
//   MakeGray               a halftone-like request scanned as 8-bit grey
//   PixelsAt, LinesAt      pixels and lines of a size at a resolution
//
// Units: Width and Length count 1/300 inch (the request's BaseRes is taken
// as 300). Products are formed in 64 bits and stored back in 32.
#pragma once

#include "device/ScanParameter.h"

#include <cstdint>

constexpr uint32_t kLengthUnit = 300;  // dots per inch of Width and Length

inline void MakeGray(SCANPARAMETER_VER200& p)
{
    p.ScanMode = kKindGray;
    p.BitsPerPixel = 8;
    p.DitherIndex = 0;
}

// Rounded down to the boundary.
inline uint32_t PixelsAt(uint32_t resolution, uint32_t width, uint32_t boundary)
{
    const uint64_t pixels = uint64_t{resolution} * width / kLengthUnit;
    return static_cast<uint32_t>(pixels - pixels % boundary);
}

inline uint32_t LinesAt(uint32_t resolution, uint32_t length)
{
    return static_cast<uint32_t>(uint64_t{resolution} * length / kLengthUnit);
}
