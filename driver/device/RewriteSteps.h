// RewriteSteps.h - small steps the models' scan-request rules share:
//   MakeGray               a halftone-like request scanned as 8-bit grey
//   PixelsAt, LinesAt      pixels and lines of a size at a resolution
//   RequestPixelBoundary   the device's pixel granularity of a requested mode
//
// Units: Width and Length count 1/300 inch (the request's BaseRes is taken
// as 300). Products are formed in 64 bits and stored back in 32.
#pragma once

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"

#include <cstdint>

constexpr uint32_t kLengthUnit = 300;  // dots per inch of Width and Length

inline void MakeGray(SCANPARAMETER_VER200& p)
{
    p.ScanMode = 2;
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

// The device's pixel boundary for an application mode (its image kind, 0
// to 7); modes 6 and 7 count as grey when sixSevenAsGray, else as 1. A
// device byte of 0 counts as 1.
inline uint32_t RequestPixelBoundary(const uint8_t* pInquiry, uint32_t mode, uint8_t bitsPerPixel,
                                     bool sixSevenAsGray)
{
    uint32_t offset = 0;
    switch (mode) {
    case 0:
    case 3:
        offset = inquiry::kPixelBoundaryLineart;
        break;
    case 1:
        offset = inquiry::kPixelBoundaryHalftone;
        break;
    case 6:
    case 7:
        if (!sixSevenAsGray)
            return 1;
        [[fallthrough]];
    case 2:
        offset = bitsPerPixel == 4 ? inquiry::kPixelBoundaryGray4 : inquiry::kPixelBoundaryGray;
        break;
    case 4:
        offset = inquiry::kPixelBoundaryColor;
        break;
    case 5:
        offset = inquiry::kPixelBoundaryDiffusion;
        break;
    default:
        return 1;
    }
    return pInquiry[offset] != 0 ? pInquiry[offset] : 1;
}
