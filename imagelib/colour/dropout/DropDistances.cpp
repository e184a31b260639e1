// DropDistances - the scalar reference and the choice of path.
#include "colour/dropout/DropDistances.h"

#include "frame/VectorChoice.h"

#include <algorithm>
#include <cstdlib>

namespace dropout {

namespace {

// The planes' normals are scaled by 1024, so this shift brings a dot product back to colour units,
// rounding toward minus infinity.
constexpr int kNormalShift = 10;

LFVectorChoice g_vectors;

}  // namespace

void acdDistancesScalar(const uint8_t* src, int64_t pixels, const DistancePlanes& planes,
                        uint16_t* out)
{
    for (int64_t p = 0; p < pixels; ++p) {
        const int32_t r = src[3 * p], g = src[3 * p + 1], b = src[3 * p + 2];
        int32_t d = planes.cap;
        for (int32_t i = 0; i < planes.count; ++i) {
            const DistancePlane& n = planes.plane[i];
            // Each pixel starts at the cap, so zero planes give the cap everywhere. The shift
            // comes before abs, so a dot of -1 gives distance 1 while +1 gives 0.
            d = std::min(d, std::abs((n.r * r + n.g * g + n.b * b - n.offset) >> kNormalShift));
        }
        out[p] = static_cast<uint16_t>(d);
    }
}

void acdDistances(const uint8_t* src, int64_t pixels, const DistancePlanes& planes, uint16_t* out)
{
    const int64_t done = g_vectors.On() ? acdDistancesAvx2(src, pixels, planes, out) : 0;
    // The vector path answers a multiple of eight pixels, or 0 when it is off. The scalar loop
    // finishes the rest, with src advancing three bytes per pixel done.
    acdDistancesScalar(src + 3 * done, pixels - done, planes, out + done);
}

void acdAllowVectorPaths(bool allow)
{
    g_vectors.Allow(allow);
}

}  // namespace dropout
