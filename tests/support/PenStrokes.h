// Pen strokes on a page: a short group of smooth curves side by side, like
// a signature, drawn with a round pen with anti-aliased edges, as an ink
// mask.
//
// Each curve runs through seeded points spread evenly across its share of
// the group's box (Catmull-Rom), wandering up and down inside the box; a
// pixel's coverage falls from full to none over the pixel at the pen's
// edge.
#pragma once

#include <cstdint>

#include "InkMask.h"
#include "JpegOracle.h"

namespace qtxtest {

struct StrokeGroupSpec {
    int left = 0, top = 0;  // the group's box on the page, pixels
    int width = 300, height = 80;
    int strokes = 3;        // curves side by side
    int turns = 5;          // points each curve passes through, at least 2
    double penWidth = 3.0;  // pixels
    int inkLevel = 30;
    uint64_t seed = 1;
};

// The group's coverage on a page of the given size (ink beyond it cut).
// Throws std::invalid_argument for sizes out of range.
InkMask SetStrokeGroup(const StrokeGroupSpec& spec, int pageWidth, int pageHeight);

// SetStrokeGroup laid into the page at spec.inkLevel; returns the mask.
InkMask DrawStrokeGroup(RawImage& image, const StrokeGroupSpec& spec);

}  // namespace qtxtest
