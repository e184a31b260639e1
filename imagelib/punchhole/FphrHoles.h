// FphrHoles - hole finding of the second, map-based punch-hole method.
//
//   FPHRHole                      one found hole: box, size, fill and border ratios
//   FphrDiscTemplate              inner and outer offsets of a disc around a centre
//   FphrBuildDiscTemplate         the offsets of one radius for one map width
//   FPHRHoleDetect                tests one candidate centre, appends to the lists
//   kFphrUnit                     the source unit named in the log lines
//
// Everything runs on the 100-dpi dark map: W x H bytes, rows without
// padding, 255 for a dark page pixel and 0 for a light one, its first and
// last rows and columns 0. Boxes are in map pixels, inclusive. Each of the
// three lists holds at most kFphrListCapacity records in the order found;
// a find beyond that is dropped.
#pragma once

#include <cstdint>

inline constexpr const char* kFphrUnit = "FPHRMain";

inline constexpr int32_t kFphrListCapacity = 100;

struct FPHRHole {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t width;
    int32_t height;
    double fillRatio;    // dark share of the box less its outer ring
    double borderRatio;  // dark share of the box outline and the lines around it
};
static_assert(sizeof(FPHRHole) == 40, "FPHRHole layout");

// The (2r + 1) x (2r + 1) square around a centre split into the offsets
// dy x W + dx with dx^2 + dy^2 < r^2 + 1 (inner) and the rest (outer), both
// listed row by row. maxX and maxY are the largest centre column and row
// whose square still lies inside the map.
struct FphrDiscTemplate {
    int32_t radius;
    const int64_t* inner;
    int32_t innerCount;
    const int64_t* outer;
    int32_t outerCount;
    int32_t maxX;
    int32_t maxY;
};

// Radii of the large and the small circular holes.
inline constexpr int32_t kFphrLargeRadius = 12;
inline constexpr int32_t kFphrSmallRadius = 8;

// The offsets needed for a radius: (2r + 1)^2.
constexpr int32_t FphrDiscOffsets(int32_t radius)
{
    return (2 * radius + 1) * (2 * radius + 1);
}

// Fills t for the radius, the map of W x H; offsets points at
// FphrDiscOffsets(radius) values owned by the caller (inner first, outer
// after them).
void FphrBuildDiscTemplate(FphrDiscTemplate& t, int32_t radius, int64_t* offsets, int32_t W,
                           int32_t H);

// Tests the candidate centre (x, y) of the dark map: cross, square,
// extents, edge rejection, then the box test and the two disc tests, each
// appending a record to its list when it accepts. Returns 0.
int32_t FPHRHoleDetect(int32_t x, int32_t y, const uint8_t* dark, int32_t W, int32_t H,
                       const FphrDiscTemplate& large, const FphrDiscTemplate& small,
                       FPHRHole* general, int32_t* generalCount, FPHRHole* smallHoles,
                       int32_t* smallCount, FPHRHole* largeHoles, int32_t* largeCount);
