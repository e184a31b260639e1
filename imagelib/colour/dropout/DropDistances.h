// DropDistances - the drop engine's hot loop: each pixel's distance from
// the nearest drop plane, capped. A scalar reference and an AVX2 path that
// gives the same distances; the choice is made once, and tests may switch
// the vector path off to compare the two.
#pragma once

#include <cstdint>

namespace dropout {

constexpr int32_t kDistancePlaneLimit = 6;

// A plane through the paper colour: its normal (a unit vector x 1024) and
// the normal's dot product with the paper colour.
struct DistancePlane {
    int32_t r, g, b;
    int32_t offset;
};

struct DistancePlanes {
    DistancePlane plane[kDistancePlaneLimit];
    int32_t count;  // 0 .. kDistancePlaneLimit
    int32_t cap;    // the largest distance; 0 .. 499
};

// out[p] = min(cap, |(n . pixel - offset) >> 10|) over the planes, for the
// pixels pixels of src (3 bytes each, R G B).
void acdDistancesScalar(const uint8_t* src, int64_t pixels, const DistancePlanes& planes,
                        uint16_t* out);

// The same, eight pixels a step; answers how many pixels it did (a
// multiple of eight), 0 when the processor has no AVX2.
int64_t acdDistancesAvx2(const uint8_t* src, int64_t pixels, const DistancePlanes& planes,
                         uint16_t* out);

// The vector path where it is on, the scalar reference for the rest.
void acdDistances(const uint8_t* src, int64_t pixels, const DistancePlanes& planes, uint16_t* out);

// Tests: false runs the scalar reference only, true goes back to the choice.
void acdAllowVectorPaths(bool allow);

}  // namespace dropout
