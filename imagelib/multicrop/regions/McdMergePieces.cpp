// McdMergePieces - pieces of one document joined.
//
//   mcdMergePieces   passes over all pairs until one joins nothing
//
// A document can come out of the mark as two pieces: a card whose dark
// stripe splits it across, a photo with a dark band. Two regions are a
// column pair when their left and right frame bounds agree within 3 mm at
// nearly one angle (one piece above the other), else a row pair when their
// top and bottom bounds do. A pair is joined when the gap between the
// pieces (or the whole) is below the caller's distance less 1.1 mm, when
// the pieces are shaped like the two parts of a cut card (85 mm across,
// about 5 and 36 mm along, 9.5 to 15.5 mm apart), or when together they
// are shaped like a photo standing or lying. Loose mode joins every pair
// that lies in line, at any distance.
//
// A join keeps one region's frame: the other's four points (frame start
// and end, page box corners) are turned into it and the union taken into
// the lower-numbered region. After a join the pass pairs the region before
// the removed one with the rest of the earlier ones, then goes on.
#include "multicrop/regions/McdRegionFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kMcdAlignMm = 3.0;
constexpr double kMcdGapAllowanceMm = 1.1;
constexpr double kMcdAngleApart = 0.02;
constexpr double kMcdLooseAngleApart = 45.0;
constexpr double kMcdLeastRatio = 1.3, kMcdMostRatio = 1.75;

int32_t mcdPixels(uint16_t resolution, double mm)
{
    return static_cast<int32_t>(resolution * (mm / 25.4));
}
double mcdExactPixels(uint16_t resolution, double mm)
{
    return resolution * (mm / 25.4);
}
// The caller's gap limit in pixels, held in the int32 range: a limit
// beyond the page joins every aligned pair, and one that is not a number
// joins none by distance.
int32_t mcdGapPixels(uint16_t resolution, double mm)
{
    const double pixels = mcdExactPixels(resolution, mm);
    if (std::isnan(pixels))
        return 0;
    return static_cast<int32_t>(std::clamp(pixels, double{INT32_MIN}, double{INT32_MAX}));
}

// The thresholds along one axis of the page.
struct McdAxis {
    int32_t tolerance = 0, gap = 0;
    // A thin piece of a cut card, its thick piece, the card's long side, the cut.
    int32_t thinLow = 0, thinHigh = 0, thickLow = 0, thickHigh = 0;
    int32_t cardLow = 0, cardHigh = 0, cutLow = 0, cutHigh = 0;
    // A photo's short and long side.
    double shortLow = 0.0, shortHigh = 0.0, longLow = 0.0, longHigh = 0.0;
};

McdAxis mcdAxis(uint16_t resolution, double distMm, bool loose, int32_t pageSize)
{
    McdAxis a;
    const double d = distMm >= kMcdGapAllowanceMm ? distMm - kMcdGapAllowanceMm : distMm;
    a.tolerance = loose ? pageSize : mcdPixels(resolution, kMcdAlignMm) + 1;
    a.gap = loose ? pageSize : mcdGapPixels(resolution, d);
    a.thinLow = mcdPixels(resolution, 2.0);
    a.thinHigh = mcdPixels(resolution, 8.0);
    a.cutLow = mcdPixels(resolution, 9.5);
    a.cutHigh = mcdPixels(resolution, 15.5);
    a.thickLow = mcdPixels(resolution, 33.5);
    a.thickHigh = mcdPixels(resolution, 39.5);
    a.cardLow = mcdPixels(resolution, 82.0);
    a.cardHigh = mcdPixels(resolution, 88.0);
    a.shortLow = mcdExactPixels(resolution, 46.0);
    a.shortHigh = mcdExactPixels(resolution, 65.0);
    a.longLow = mcdExactPixels(resolution, 78.0);
    a.longHigh = mcdExactPixels(resolution, 102.0);
    return a;
}

template <typename T>
bool mcdBetween(T low, T v, T high)
{
    return low < v && v < high;
}

// One axis of the frames: start and end of every region.
struct McdSpan {
    const int32_t* start;
    const int32_t* end;
    int64_t Extent(int32_t i) const { return std::llabs(int64_t{end[i]} - start[i]); }
    bool Agrees(int32_t j, int32_t k, int32_t tolerance) const
    {
        return std::llabs(int64_t{start[j]} - start[k]) <= tolerance &&
               std::llabs(int64_t{end[j]} - end[k]) <= tolerance;
    }
};

// Whether the pieces j and k, lying in line along `along` (their `across`
// bounds agree), belong to one document.
bool mcdPiecesOfOne(int32_t j, int32_t k, const McdSpan& along, const McdAxis& alongAxis,
                    const McdSpan& across, const McdAxis& acrossAxis)
{
    const int64_t wj = across.Extent(j), wk = across.Extent(k), wm = std::max(wj, wk);
    const int64_t hj = along.Extent(j), hk = along.Extent(k);
    const int32_t first = along.start[j] > along.start[k] ? k : j;
    const int32_t second = first == j ? k : j;
    const int64_t whole = std::llabs(int64_t{along.end[second]} - along.start[first]);
    const int64_t gap = std::llabs(int64_t{along.start[second]} - along.end[first]);
    const McdAxis& a = alongAxis;
    const McdAxis& c = acrossAxis;

    if (a.gap > whole || a.gap > gap)
        return true;
    const auto thin = [&](int64_t h) { return mcdBetween<int64_t>(a.thinLow, h, a.thinHigh); };
    const auto thick = [&](int64_t h) { return mcdBetween<int64_t>(a.thickLow, h, a.thickHigh); };
    if (mcdBetween<int64_t>(c.cardLow, wj, c.cardHigh) &&
        mcdBetween<int64_t>(c.cardLow, wk, c.cardHigh) &&
        mcdBetween<int64_t>(a.cutLow, gap, a.cutHigh) &&
        ((thin(hj) && thick(hk)) || (thin(hk) && thick(hj))))
        return true;
    const double s = static_cast<double>(whole), w = static_cast<double>(wm);
    if (whole != 0 && wm != 0) {
        const double ratio = s > w ? s / w : w / s;
        if (mcdBetween(kMcdLeastRatio, ratio, kMcdMostRatio) &&
            mcdBetween(a.longLow, s, a.longHigh) && mcdBetween(c.shortLow, w, c.shortHigh))
            return true;
    }
    return mcdBetween(a.shortLow, s, a.shortHigh) && mcdBetween(c.longLow, w, c.longHigh);
}

void mcdTurn(int32_t& x, int32_t& y, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    const double nx = x * c + y * s, ny = y * c - x * s;
    x = static_cast<int32_t>(nx);
    y = static_cast<int32_t>(ny);
}

// Turns region i's frame start and end and page box corners by a.
void mcdTurnRegion(McdRegions& r, int32_t i, double a)
{
    mcdTurn(r.str_x[i], r.str_y[i], a);
    mcdTurn(r.end_x[i], r.end_y[i], a);
    mcdTurn(r.min_x[i], r.min_y[i], a);
    mcdTurn(r.max_x[i], r.max_y[i], a);
}

int64_t mcdArea(const McdRegions& r, int32_t i)
{
    return std::llabs(int64_t{r.end_x[i]} - r.str_x[i]) *
           std::llabs(int64_t{r.end_y[i]} - r.str_y[i]);
}

// Joins k into j, in the frame of one of them, and removes k.
void mcdJoin(McdRegions& r, int32_t j, int32_t k, bool loose)
{
    const bool keepJ = loose ? mcdArea(r, j) > mcdArea(r, k) : r.theta[j] != 0.0;
    if (keepJ) {
        mcdTurnRegion(r, k, r.theta[j] - r.theta[k]);
    } else {
        mcdTurnRegion(r, j, r.theta[k] - r.theta[j]);
        r.theta[j] = r.theta[k];
    }
    r.str_x[j] = std::min(r.str_x[j], r.str_x[k]);
    r.str_y[j] = std::min(r.str_y[j], r.str_y[k]);
    r.min_x[j] = std::min(r.min_x[j], r.min_x[k]);
    r.min_y[j] = std::min(r.min_y[j], r.min_y[k]);
    r.end_x[j] = std::max(r.end_x[j], r.end_x[k]);
    r.end_y[j] = std::max(r.end_y[j], r.end_y[k]);
    r.max_x[j] = std::max(r.max_x[j], r.max_x[k]);
    r.max_y[j] = std::max(r.max_y[j], r.max_y[k]);
    mcdRemoveRegion(r, k, McdCompaction::Frames);
}

}  // namespace

void mcdMergePieces(McdRegions& r, const McdPage& page, double distMm, bool loose)
{
    if (distMm == 0.0)
        return;
    const McdAxis ax = mcdAxis(page.resolution_X, distMm, loose, page.xsize);
    const McdAxis ay = mcdAxis(page.resolution_Y, distMm, loose, page.ysize);
    const double angleApart = loose ? kMcdLooseAngleApart : kMcdAngleApart;
    const McdSpan xs{r.str_x, r.end_x}, ys{r.str_y, r.end_y};

    bool joined = true;
    while (joined && r.count >= 2) {
        joined = false;
        for (int32_t k = 1; k < r.count; ++k)
            for (int32_t j = 0; j < k; ++j) {
                const bool sameAngle = std::fabs(r.theta[j] - r.theta[k]) < angleApart;
                const bool column = sameAngle && xs.Agrees(j, k, ax.tolerance);
                const bool row = !column && sameAngle && ys.Agrees(j, k, ay.tolerance);
                if (!column && !row)
                    continue;
                const bool one = loose || (column ? mcdPiecesOfOne(j, k, ys, ay, xs, ax)
                                                  : mcdPiecesOfOne(j, k, xs, ax, ys, ay));
                if (!one)
                    continue;
                mcdJoin(r, j, k, loose);
                joined = true;
                // Index k - 1 is paired with j + 1 ... k - 2, then k goes on.
                --k;
            }
    }
}
