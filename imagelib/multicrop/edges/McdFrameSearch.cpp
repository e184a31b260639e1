// McdFrameSearch - the document's final angle and frame, found on the grey
// page around the region.
//
//   mcdFrameSearchWindow   the page window: the map box widened by 5 map pixels
//   mcdEdgeSamples         where scans from the window's four sides meet the document
//   mcdFrameSearch         the angle whose frame gathers the samples best
//
// Up to 50 rows are scanned from the left and from the right, and up to 50
// columns from the top and from the bottom; each scan stops at its first
// position that is not backing (dark, and no more than kMcdBackingStep off
// its inward neighbour), which becomes an edge sample. Every angle within
// kMcdSearchReach of the region's angle t0 is tried, from t0 + kMcdSearchReach
// downwards in steps of kMcdSearchStep. In the frame of an angle, the
// samples of a straight side share one frame column (or row); each bound
// is the most crowded column near the samples' extreme, and the angle's
// score counts the samples lying within 2 of its four bounds. The first
// angle with the best score is kept: it writes the region's theta, its
// frame bounds str_x ... end_y (as found: the frame columns and rows of
// samples) and its page bounds min_x ... max_y (the frame's corners turned
// back onto the page: x = x' cos t - y' sin t, y = x' sin t + y' cos t).
// A window without one sample leaves the region as the corners left it.
#include "multicrop/edges/McdEdgeState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kMcdWindowWiden = 5;  // map pixels added around the region's box
constexpr int32_t kMcdScanLines = 50;   // rows and columns scanned, at most
constexpr int kMcdBackingLevel = 40;
constexpr int kMcdBackingStep = 40;
constexpr double kMcdSearchReach = 0.03;
constexpr double kMcdSearchStep = 0.001;
constexpr int32_t kMcdCrowded = 25;     // a frame column holding more ends a bound's walk
constexpr int32_t kMcdBandReach = 3;    // samples nearer a bound than this count
constexpr int32_t kMcdExtentShare = 8;  // a bound moves at most 1/8 of the extent

class McdEdgeSampler {
public:
    McdEdgeSampler(const McdEdgeCall& c, McdEdgeSamples& samples)
        : grey_(c.gray_image), width_(c.xsize), samples_(samples)
    {}

    // Scans from (c, r) by (dc, dr) for at most `count` positions.
    void Scan(int32_t c, int32_t r, int32_t dc, int32_t dr, int32_t count)
    {
        if (samples_.count == kMcdMaxEdgeSamples)
            return;  // not reached: 50 rows and 50 columns give 200 at most
        for (int32_t k = 0; k < count; ++k, c += dc, r += dr) {
            const int p = At(c, r);
            const int q = At(c + dc, r + dr);
            if (p <= kMcdBackingLevel && std::abs(p - q) <= kMcdBackingStep)
                continue;
            samples_.x[samples_.count] = c;
            samples_.y[samples_.count] = r;
            ++samples_.count;
            return;
        }
    }

private:
    int At(int32_t c, int32_t r) const { return grey_[static_cast<int64_t>(r) * width_ + c]; }

    const uint8_t* grey_;
    int32_t width_;
    McdEdgeSamples& samples_;
};

// Distinct values of the ascending list v[0 .. n) with their counts, walked
// from the lowest up or from the highest down.
class McdValueRuns {
public:
    McdValueRuns(const int32_t* v, int32_t n, bool up) : v_(v), n_(n), up_(up), at_(up ? 0 : n - 1)
    {}
    bool Next(int32_t& value, int32_t& count)
    {
        if (at_ < 0 || at_ >= n_)
            return false;
        value = v_[at_];
        count = 0;
        while (at_ >= 0 && at_ < n_ && v_[at_] == value) {
            ++count;
            at_ += up_ ? 1 : -1;
        }
        return true;
    }

private:
    const int32_t* v_;
    int32_t n_;
    bool up_;
    int32_t at_;
};

// Walks frame columns (or rows) from the extreme towards the middle,
// exclusive; a column crowded beyond the best so far becomes the bound when
// it lies less than `tolerance` from the bound so far. Columns without a
// sample never win, so only the sorted values are visited.
int32_t mcdWalkBound(const int32_t* sorted, int32_t n, bool up, int32_t extreme, int32_t middle,
                     int32_t tolerance)
{
    int32_t bound = extreme, best = 0;
    McdValueRuns runs(sorted, n, up);
    int32_t v, count;
    while (runs.Next(v, count) && (up ? v < middle : v > middle)) {
        if (count <= best)
            continue;
        if (std::abs(bound - v) < tolerance) {
            bound = v;
            best = count;
        }
        if (count > kMcdCrowded)
            break;
    }
    return bound;
}

int32_t mcdBandCount(const int32_t* v, int32_t n, int32_t bound)
{
    int32_t count = 0;
    for (int32_t k = 0; k < n; ++k)
        count += v[k] > bound - kMcdBandReach && v[k] < bound + kMcdBandReach;
    return count;
}

struct McdFrameFit {
    int32_t score = 0;
    double angle = 0.0;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

McdFrameFit mcdFitFrame(const McdEdgeSamples& samples, double angle)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    int32_t fx[kMcdMaxEdgeSamples], fy[kMcdMaxEdgeSamples];
    int32_t xmin = 999999, xmax = -1, ymin = 999999, ymax = -1;
    const int32_t n = samples.count;
    for (int32_t k = 0; k < n; ++k) {
        const double x = samples.x[k], y = samples.y[k];
        fx[k] = static_cast<int32_t>(x * cs + y * sn);
        fy[k] = static_cast<int32_t>(y * cs - x * sn);
        xmin = std::min(xmin, fx[k]);
        xmax = std::max(xmax, fx[k]);
        ymin = std::min(ymin, fy[k]);
        ymax = std::max(ymax, fy[k]);
    }
    const int32_t tx = std::abs(xmax - xmin) / kMcdExtentShare;
    const int32_t ty = std::abs(ymax - ymin) / kMcdExtentShare;
    const int32_t mx = (xmin + xmax) / 2, my = (ymin + ymax) / 2;

    int32_t sx[kMcdMaxEdgeSamples], sy[kMcdMaxEdgeSamples];
    std::copy(fx, fx + n, sx);
    std::copy(fy, fy + n, sy);
    std::sort(sx, sx + n);
    std::sort(sy, sy + n);
    McdFrameFit fit;
    fit.angle = angle;
    fit.left = mcdWalkBound(sx, n, true, xmin, mx, tx);
    fit.right = mcdWalkBound(sx, n, false, xmax, mx, tx);
    fit.top = mcdWalkBound(sy, n, true, ymin, my, ty);
    fit.bottom = mcdWalkBound(sy, n, false, ymax, my, ty);
    fit.score = mcdBandCount(fx, n, fit.left) + mcdBandCount(fx, n, fit.right) +
                mcdBandCount(fy, n, fit.top) + mcdBandCount(fy, n, fit.bottom);
    return fit;
}

}  // namespace

McdFrameWindow mcdFrameSearchWindow(const MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    McdFrameWindow w;
    w.xs = std::max(
        static_cast<int32_t>((s.L - kMcdWindowWiden + c.left_reduce_px) * c.ScaleRatio_X), 1);
    w.xe = static_cast<int32_t>((s.R + kMcdWindowWiden + c.left_reduce_px) * c.ScaleRatio_X);
    if (w.xe >= c.xsize - 1)
        w.xe = c.xsize - 2;
    w.ys = std::max(static_cast<int32_t>((s.T - kMcdWindowWiden + c.up_reduce_px) * c.ScaleRatio_Y),
                    1);
    w.ye = static_cast<int32_t>((s.B + kMcdWindowWiden + c.up_reduce_px) * c.ScaleRatio_Y);
    if (w.ye >= c.ysize - 1)
        w.ye = c.ysize - 2;
    return w;
}

McdEdgeSamples mcdEdgeSamples(const MCDEdgeState& s)
{
    const McdFrameWindow w = mcdFrameSearchWindow(s);
    McdEdgeSamples samples;
    McdEdgeSampler sampler(s.call, samples);
    const int32_t columnStep = (w.xe - w.xs + 1) / kMcdScanLines + 1;
    const int32_t rowStep = (w.ye - w.ys + 1) / kMcdScanLines + 1;
    const int32_t across = w.xe - w.xs + 1, down = w.ye - w.ys + 1;
    if (w.xs <= w.xe)
        for (int32_t r = w.ys; r <= w.ye; r += rowStep) {
            sampler.Scan(w.xs, r, 1, 0, across);
            sampler.Scan(w.xe, r, -1, 0, across);
        }
    if (w.ys <= w.ye)
        for (int32_t c = w.xs; c <= w.xe; c += columnStep) {
            sampler.Scan(c, w.ys, 0, 1, down);
            sampler.Scan(c, w.ye, 0, -1, down);
        }
    return samples;
}

void mcdFrameSearch(const MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    const int32_t i = c.serial_num;
    const double t0 = c.theta[i];
    const McdEdgeSamples samples = mcdEdgeSamples(s);

    // The offset runs upwards and the angle tried is its negative; whether
    // the last angle, t0 - kMcdSearchReach, is reached depends on the
    // rounding of the running sum.
    McdFrameFit best;
    for (double o = -kMcdSearchReach - t0; o <= kMcdSearchReach - t0; o += kMcdSearchStep) {
        const McdFrameFit fit = mcdFitFrame(samples, -o);
        if (fit.score > best.score)
            best = fit;
    }
    if (best.score == 0)
        return;

    c.theta[i] = best.angle;
    c.str_x[i] = best.left;
    c.str_y[i] = best.top;
    c.end_x[i] = best.right;
    c.end_y[i] = best.bottom;
    const double cs = std::cos(best.angle), sn = std::sin(best.angle);
    const int32_t frameX[4] = {best.left, best.left, best.right, best.right};
    const int32_t frameY[4] = {best.top, best.bottom, best.top, best.bottom};
    for (int k = 0; k < 4; ++k) {
        const auto x = static_cast<int32_t>(frameX[k] * cs - frameY[k] * sn);
        const auto y = static_cast<int32_t>(frameX[k] * sn + frameY[k] * cs);
        c.min_x[i] = k == 0 ? x : std::min(c.min_x[i], x);
        c.max_x[i] = k == 0 ? x : std::max(c.max_x[i], x);
        c.min_y[i] = k == 0 ? y : std::min(c.min_y[i], y);
        c.max_y[i] = k == 0 ? y : std::max(c.max_y[i], y);
    }
}
