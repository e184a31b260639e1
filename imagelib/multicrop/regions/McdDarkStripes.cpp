// McdDarkStripes - dark stripes along the edges of the test area.
//
//   mcdEdgeBand          7 mm in map pixels
//   mcdDropDarkStripes   regions in a band whose middle lines are dark, removed
//
// A lid's shadow or the backing's rim can come out of the mark as a long
// thin region along an edge of the test area. A region lying wholly in a
// band along one edge is probed in the grey 100-dpi page along its middle
// row and its middle column; it is kept only when some probed pixel is
// brighter than the dark level. Positions off the grey page (a region on
// the map's frame when the cut at that side is 0) are not read and do not
// count.
#include "multicrop/regions/McdRegionFinder.h"

namespace {

constexpr double kMcdBandInches = 7.0 / 25.4;
constexpr int kMcdDarkLevel = 40;

bool mcdInBand(const McdRegions& r, int32_t i, const McdStripeProbe& p)
{
    const int32_t l = r.min_x[i], rt = r.max_x[i], t = r.min_y[i], b = r.max_y[i];
    const int32_t farX = p.mapWidth - 1 - p.bandX, farY = p.mapHeight - 1 - p.bandY;
    return (l < p.bandX && rt < p.bandX) || (l > farX && rt > farX) ||
           (t < p.bandY && b < p.bandY) || (t > farY && b > farY);
}

// Whether the map pixel (x, y) is brighter than the dark level on the grey
// page; false off the page.
bool mcdBright(const McdStripeProbe& p, int32_t x, int32_t y)
{
    const int64_t sx = static_cast<int64_t>(x) - 1 + static_cast<int64_t>(p.left_reduce_px);
    const int64_t sy = static_cast<int64_t>(y) - 1 + static_cast<int64_t>(p.up_reduce_px);
    if (sx < 0 || sy < 0 || sx >= p.scale_Width || sy >= p.scale_Height)
        return false;
    return p.scale_image[sy * p.scale_Width + sx] > kMcdDarkLevel;
}

bool mcdAnyBright(const McdRegions& r, int32_t i, const McdStripeProbe& p)
{
    const int32_t l = r.min_x[i], rt = r.max_x[i], t = r.min_y[i], b = r.max_y[i];
    if (l < rt) {
        const int32_t row = (t + b) / 2;
        for (int32_t x = l; x < rt; ++x)
            if (mcdBright(p, x, row))
                return true;
    }
    if (t < b) {
        const int32_t column = (l + rt) / 2;
        for (int32_t y = t; y < b; ++y)
            if (mcdBright(p, column, y))
                return true;
    }
    return false;
}

}  // namespace

int32_t mcdEdgeBand(uint16_t resolution, double ratio)
{
    return static_cast<int32_t>(resolution * kMcdBandInches / ratio);
}

void mcdDropDarkStripes(McdRegions& r, const McdStripeProbe& p)
{
    mcdRemoveWhere(r, McdCompaction::BoundsAndLabels,
                   [&](int32_t i) { return mcdInBand(r, i, p) && !mcdAnyBright(r, i, p); });
}
