// McdCropAdjust - the caller's crop adjustments and the last filters.
//
//   mcdAdjustCrop    each frame widened (or narrowed) by the caller's pixels
//   mcdDropSmall     frames not above 10 mm each way removed
//   mcdClampToPage   page bounds kept on the page
//
// An adjusted frame is kept within the page as the document's frame sees
// it: the extent of the page's four corners turned into the frame. An
// adjustment that would leave a frame 10 mm or less across is not applied
// to that frame.
#include "multicrop/regions/McdRegionFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kMcdLeastSizeMm = 10.0;

int32_t mcdLeastSize(uint16_t resolution)
{
    return static_cast<int32_t>(resolution * (kMcdLeastSizeMm / 25.4));
}

// The page's corners turned into the frame of angle t: the range of x'
// and of y'.
struct McdFrameRange {
    int32_t xLow, xHigh, yLow, yHigh;
};
McdFrameRange mcdPageInFrame(const McdPage& page, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    const double xs[4] = {0.0, static_cast<double>(page.xsize), static_cast<double>(page.xsize),
                          0.0};
    const double ys[4] = {0.0, 0.0, static_cast<double>(page.ysize),
                          static_cast<double>(page.ysize)};
    constexpr int32_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
    McdFrameRange f{kHigh, kLow, kHigh, kLow};
    for (int k = 0; k < 4; ++k) {
        const auto x = static_cast<int32_t>(xs[k] * c + ys[k] * s);
        const auto y = static_cast<int32_t>(ys[k] * c - xs[k] * s);
        f.xLow = std::min(f.xLow, x);
        f.xHigh = std::max(f.xHigh, x);
        f.yLow = std::min(f.yLow, y);
        f.yHigh = std::max(f.yHigh, y);
    }
    return f;
}

}  // namespace

void mcdAdjustCrop(McdRegions& r, const McdPage& page, const McdAdjCrop& adj)
{
    if (adj.top == 0 && adj.bottom == 0 && adj.left == 0 && adj.right == 0)
        return;
    const int32_t leastX = mcdLeastSize(page.resolution_X);
    const int32_t leastY = mcdLeastSize(page.resolution_Y);
    for (int32_t i = 0; i < r.count; ++i) {
        const int64_t sx = int64_t{r.str_x[i]} - adj.left, ex = int64_t{r.end_x[i]} + adj.right;
        if (ex - sx <= leastX)
            continue;
        const int64_t sy = int64_t{r.str_y[i]} - adj.top, ey = int64_t{r.end_y[i]} + adj.bottom;
        if (ey - sy <= leastY)
            continue;
        const McdFrameRange f = mcdPageInFrame(page, r.theta[i]);
        r.str_x[i] = static_cast<int32_t>(std::clamp<int64_t>(sx, f.xLow, f.xHigh));
        r.end_x[i] = static_cast<int32_t>(std::clamp<int64_t>(ex, f.xLow, f.xHigh));
        r.str_y[i] = static_cast<int32_t>(std::clamp<int64_t>(sy, f.yLow, f.yHigh));
        r.end_y[i] = static_cast<int32_t>(std::clamp<int64_t>(ey, f.yLow, f.yHigh));
    }
}

void mcdDropSmall(McdRegions& r, const McdPage& page)
{
    const int32_t leastX = mcdLeastSize(page.resolution_X);
    const int32_t leastY = mcdLeastSize(page.resolution_Y);
    mcdRemoveWhere(r, McdCompaction::Frames, [&](int32_t i) {
        const bool wide = int64_t{r.end_x[i]} - r.str_x[i] > leastX;
        const bool high = int64_t{r.end_y[i]} - r.str_y[i] > leastY;
        return !(wide && high);
    });
}

void mcdClampToPage(McdRegions& r, const McdPage& page)
{
    for (int32_t i = 0; i < r.count; ++i) {
        r.min_x[i] = std::max(r.min_x[i], 0);
        r.min_y[i] = std::max(r.min_y[i], 0);
        r.max_x[i] = std::min(r.max_x[i], page.xsize - 1);
        r.max_y[i] = std::min(r.max_y[i], page.ysize - 1);
    }
}
