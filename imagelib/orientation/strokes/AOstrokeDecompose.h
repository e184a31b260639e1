// AOstrokeDecompose - the pieces of StrokeDecompose, shared by its files:
//
//   AoDecomposition        one call's image, work planes, buffer and word
//   aoBuildStrokePlanes    edge maps and run planes (AOstrokeDecomposePlanes.cpp)
//   aoTraceStraightStrokes the first pass: horizontal and vertical strokes
//                          (AOstrokeDecomposeStraight.cpp)
//   aoTraceSlantedStrokes  the second pass: left- and right-falling strokes
//                          and their end connections (AOstrokeDecomposeSlant.cpp)
//   aoFindSlantEnd         the boundary point and window of one end of a
//                          slanted stroke (AOstrokeDecomposeEnds.cpp)
//
// Every read outside rows 0..height - 1 and columns 0..width - 1 answers
// background for the image and 0 for the maps and planes. Ink is the value
// 0 only; 255, and 128 (cells outside a cut-out's source), are background.
#pragma once

#include "orientation/strokes/AOstroke.h"

#include <cstddef>
#include <cstdint>

// Values written into the edge maps.
enum : uint8_t {
    AO_EDGE = 255,             // an edge pixel not yet taken
    AO_EDGE_VISITED = 128,     // taken by a trace
    AO_MARK_VERTICAL = 20,     // straight point of a vertical trace
    AO_MARK_HORIZONTAL = 21,   // straight point of a horizontal trace
    AO_MARK_BOTTOM_WALK = 22,  // straight point of a bottom-edge walk
};

// The nine planes of the caller's work area, in this order, each height x
// stride bytes and addressed like the image.
enum AoPlane : int32_t {
    AO_PLANE_LEFT_EDGE,    // ink with background to the left
    AO_PLANE_TOP_EDGE,     // ink with background above
    AO_PLANE_BOTTOM_EDGE,  // ink with background below
    AO_PLANE_LOWER_LEFT,   // ink with background one row down, one column left
    AO_PLANE_UPPER_LEFT,   // ink with background one row up, one column left
    AO_PLANE_HORIZONTAL_RUNS,
    AO_PLANE_VERTICAL_RUNS,
    AO_PLANE_RISING_RUNS,   // along lower left - upper right
    AO_PLANE_FALLING_RUNS,  // along upper left - lower right
    AO_PLANE_COUNT
};

struct AoDecomposition {
    uint8_t* image = nullptr;
    uint8_t* work = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    int64_t n = 0;  // the caller's stroke-width estimate
    AOStroke* strokes = nullptr;
    int32_t count = 0;           // strokes stored so far
    int32_t firstPassCount = 0;  // horizontal and vertical strokes
    AOWord* word = nullptr;

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < height && y >= 0 && y < width; }
    bool Ink(int32_t x, int32_t y) const
    {
        return Inside(x, y) && image[size_t(x) * size_t(stride) + size_t(y)] == 0;
    }
    uint8_t* Plane(AoPlane plane) const
    {
        return work + size_t(plane) * size_t(height) * size_t(stride);
    }
    uint8_t& Cell(AoPlane plane, int32_t x, int32_t y) const
    {
        return Plane(plane)[size_t(x) * size_t(stride) + size_t(y)];
    }
    uint8_t At(AoPlane plane, int32_t x, int32_t y) const
    {
        return Inside(x, y) ? Cell(plane, x, y) : 0;
    }
    bool Full() const { return count >= AO_STROKE_BUFFER_STROKES; }
    AOStroke& NextSlot() const { return strokes[count]; }
};

// Writes the five edge maps and the four run planes.
void aoBuildStrokePlanes(AoDecomposition& d);

// First pass over the image in raster order. Stops early once the buffer
// is full.
void aoTraceStraightStrokes(AoDecomposition& d);

// Second pass; ids continue after the first pass's strokes.
void aoTraceSlantedStrokes(AoDecomposition& d);

// One end of an accepted slanted stroke: the boundary point found from the
// stroke's first point (start) or from the point where its trace stopped,
// which a slanted stroke keeps at index pointCount (end), and the window
// around it clipped to the image, as first row, first column and the
// offsets of the last row and column. inside is false when the point lies
// in row 0 or column 0: that end is not analysed.
struct AoSlantEnd {
    bool inside = false;
    int32_t row = 0, column = 0;
    int32_t firstRow = 0, firstColumn = 0;
    int32_t rowOffset = 0, columnOffset = 0;
};
enum class AoSlantEndSide { Start, Last };
AoSlantEnd aoFindSlantEnd(const AoDecomposition& d, const AOStroke& stroke, AoSlantEndSide side);
