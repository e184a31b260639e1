// The crop tests' A4 page: an A4 sheet (8.27 x 11.69 inch) centred on a
// scanner page with room for 10 degrees of skew either way and 0.3 inch of
// bare background above it, with sensor noise.
#pragma once

#include "ScannerPage.h"

#include <cstdint>

namespace croptest {

inline qtxtest::ScannerPageSpec A4PageSpec(double angle, int backgroundLevel, bool linePairs,
                                           double dpi, int components, uint64_t seed)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.components = components;
    spec.pageWidthInch = 10.6;
    spec.pageHeightInch = 13.6;
    spec.docWidthInch = 8.27;
    spec.docHeightInch = 11.69;
    spec.docCentreXInch = 5.3;
    spec.docCentreYInch = 6.8;
    spec.angleDeg = angle;
    spec.backgroundLevel = backgroundLevel;
    spec.linePairs = linePairs;
    spec.sensorNoise = 3;
    spec.seed = seed;
    return spec;
}

}  // namespace croptest
