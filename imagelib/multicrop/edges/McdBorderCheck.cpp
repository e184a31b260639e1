// McdBorderCheck - sides of a document taken as upright, pulled in where the
// backing between the document and the page border pushed them out.
//
//   mcdBorderCheck   the four checks: right, left, bottom, top
//
// A side takes part when its intercept moved more than 0.8 mm away from the
// fitted one (scaled from the map to the page) while the angle was chosen.
// Each of its two ends lying within 3 mm of the page border runs one check:
// three lines across the gap between the two points that bound the side
// (its middle and its quarters) are sampled along the side, 40 pixels in
// from each end; when they are as dark as the backing, the side, its two
// points, the outer bounding point and the intercept move to the inner
// bounding coordinate. The sample lines lie between two points of the
// document, which the first phase keeps on the page; the span along the
// side is clamped to it.
#include "multicrop/edges/McdEdgeState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMcdMovedFactor = 0.03149606299212599;   // 0.8 mm in inches
constexpr double kMcdBorderFactor = 0.11811023622047245;  // 3 mm in inches
constexpr int32_t kMcdSpanInset = 40;                     // pixels left out at each end of the span
constexpr int32_t kMcdDarkMean = 30;                      // with no backing level: darker than this
constexpr int32_t kMcdDarkMargin = 19;       // with a backing level: at most this above it
constexpr int32_t kMcdNoBackingCheck = 200;  // a backing level this bright never counts as dark

// One side's check. Along is the coordinate the side moves in (x for the
// vertical sides), across the one it runs in.
struct McdBorderRule {
    int side;
    bool vertical;
    int nearLow;    // its across coordinate below 3 mm: near the first border
    int nearHigh;   // ... within 3 mm of the far border
    int bound[2];   // the points whose along coordinates bound the side
    int spanStart;  // the points whose across coordinates bound the span
    int spanEnd;
    bool innerIsSmaller;
};

constexpr McdBorderRule kMcdBorderRules[kMcdSides] = {
    {1, true, kMcdPt2_0, kMcdPt2, {kMcdPt2_0, kMcdPt2}, kMcdPt2_0, kMcdPt2, true},
    {3, true, kMcdPt0, kMcdPt2_3, {kMcdPt2_2, kMcdPt0}, kMcdPt0, kMcdPt2_2, false},
    {2, false, kMcdPt3, kMcdPt2_1, {kMcdPt2_1, kMcdPt3}, kMcdPt3, kMcdPt2_1, true},
    {0, false, kMcdPt2_3, kMcdPt1, {kMcdPt2_3, kMcdPt1}, kMcdPt2_3, kMcdPt1, false},
};

class McdBorderChecker {
public:
    McdBorderChecker(MCDEdgeState& state, const McdBorderRule& rule) : s(state), r(rule)
    {
        const McdEdgeCall& c = s.call;
        const int32_t alongDpi = r.vertical ? c.resolution_X : c.resolution_Y;
        const int32_t acrossDpi = r.vertical ? c.resolution_Y : c.resolution_X;
        moveLimit = static_cast<int32_t>(alongDpi * kMcdMovedFactor);
        border = static_cast<int32_t>(acrossDpi * kMcdBorderFactor);
        ratio = r.vertical ? c.ScaleRatio_X : c.ScaleRatio_Y;
        acrossSize = r.vertical ? c.ysize : c.xsize;
    }

    void Run()
    {
        const double moved = std::fabs(s.intercept[r.side] - ratio * s.fitted_intercept[r.side]);
        if (!(std::trunc(moved) > moveLimit))
            return;
        if (Across(r.nearLow) < border)
            Check();
        if (Across(r.nearHigh) > acrossSize - border)
            Check();
    }

private:
    int32_t& Along(int point) { return r.vertical ? s.PointX(point) : s.PointY(point); }
    int32_t Across(int point) const { return r.vertical ? s.PointY(point) : s.PointX(point); }

    void Check()
    {
        const int32_t u1 = Along(r.bound[0]), u2 = Along(r.bound[1]);
        const int32_t lo = std::min(u1, u2);
        const int32_t width = std::abs(u1 - u2);
        const int32_t lines[3] = {(u1 + u2) / 2, static_cast<int32_t>(lo + width * 0.25),
                                  static_cast<int32_t>(lo + width * 0.75)};
        const int32_t last = acrossSize - 1;
        const int32_t start = std::clamp(Across(r.spanStart) + kMcdSpanInset, 0, last);
        const int32_t end = std::clamp(Across(r.spanEnd) - kMcdSpanInset, 0, last);
        if (start >= end)
            return;
        int32_t mean[3];
        for (int j = 0; j < 3; ++j)
            mean[j] = Mean(lines[j], start, end);
        if (!Dark(mean[0], mean[1], mean[2]))
            return;
        const int32_t v = r.innerIsSmaller ? std::min(u1, u2) : std::max(u1, u2);
        Along(r.bound[0]) = v;
        Along(r.bound[1]) = v;
        Along(2 * r.side) = v;
        Along(2 * r.side + 1) = v;
        s.intercept[r.side] = v;
    }

    // The mean grey value of sample line `line` over [start, end) across.
    int32_t Mean(int32_t line, int32_t start, int32_t end) const
    {
        const McdEdgeCall& c = s.call;
        int64_t sum = 0;
        for (int32_t a = start; a < end; ++a) {
            const int64_t x = r.vertical ? line : a;
            const int64_t y = r.vertical ? a : line;
            sum += c.gray_image[y * c.xsize + x];
        }
        return static_cast<int32_t>(sum / (end - start));
    }

    bool Dark(int32_t mid, int32_t q1, int32_t q3) const
    {
        const int32_t backing = s.call.background_in;
        if (backing == 0)
            return mid < kMcdDarkMean && q1 < kMcdDarkMean && q3 < kMcdDarkMean;
        if (backing < kMcdNoBackingCheck)
            return mid <= backing + kMcdDarkMargin && q1 <= backing + kMcdDarkMargin;
        return false;
    }

    MCDEdgeState& s;
    const McdBorderRule& r;
    int32_t moveLimit = 0, border = 0, acrossSize = 0;
    double ratio = 1.0;
};

}  // namespace

void mcdBorderCheck(MCDEdgeState& s)
{
    for (const McdBorderRule& rule : kMcdBorderRules)
        McdBorderChecker(s, rule).Run();
}
