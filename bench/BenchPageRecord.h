// BenchPageRecord - the page record of a packed grey (1 component) or RGB
// (3) page that the image benchmarks hand the exported calls; each sets
// its own OutImage fields on top.
#pragma once

#include "lumenforge.h"

#include <cstdint>

inline NIDATA BenchPageRecord(int components, uint32_t width, uint32_t height, uint16_t dpi)
{
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = components == 1 ? 2 : 4;
    ni.InImage.BitsPerPixel = static_cast<uint8_t>(8 * components);
    ni.InImage.SamplePerPixel = static_cast<uint8_t>(components);
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    ni.InImage.XRes = ni.InImage.YRes = dpi;
    ni.InImage.BytesPerLine = static_cast<uint32_t>(width * uint32_t(components));
    return ni;
}
