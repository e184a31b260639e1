// Method: a border point found on the edge map lies on the document's
// outermost edge pixels; each is moved 0.02 inch inward (except where the
// document touches the image side), then by the measured shadow, then
// outward by the requested extra crop along the deskewed axes. A point
// whose border line would lie wholly outside the image is pulled back to
// the image's edge.
#include "crop/border/CdcBorderFinish.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/records/CdcFixedPoint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTrimInch = 0.02;
// A side point this near (sample pixels) the image side has no shadow to measure.
constexpr int32_t kSideShadowReach = 4;
// The band inside a found border where a sheet has its blank margin
// (inch from the border as the finish places it), past the edge and its
// shadow; ink there is darker than the paper by this step, and a band with
// no more than one pixel in this many of it is blank.
constexpr double kMarginBandNear = 0.05;
constexpr double kMarginBandFar = 0.15;
constexpr int kMarginInkStep = 40;
constexpr int64_t kMarginInkShare = 200;

int32_t Trunc(double x)
{
    return static_cast<int32_t>(x);
}

int32_t Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const double dx = static_cast<double>(x1) - x0;
    const double dy = static_cast<double>(y1) - y0;
    return Trunc(std::sqrt(dx * dx + dy * dy));
}

// The left-side rules on one x: trim unless near the side, then the shadow.
int32_t FinishLeftX(int32_t x, int32_t trim, int32_t margin, const CdcFinishFrame& f)
{
    if (x >= f.edge15)
        x += trim;
    const bool useMargin = f.keepShadow || x < kSideShadowReach;
    return x - (useMargin ? margin : f.shadows[kCdcBorderLeft]);
}

int32_t FinishRightX(int32_t x, int32_t width, int32_t trim, int32_t margin,
                     const CdcFinishFrame& f)
{
    if (width - x >= f.edge15)
        x -= trim;
    const bool useMargin = f.keepShadow || width - x < kSideShadowReach;
    return x + (useMargin ? margin : f.shadows[kCdcBorderRight]);
}

}  // namespace

void cdcToSourcePoint(const CDCInfo& info, int32_t& x, int32_t& y)
{
    x = cdcRound(x * static_cast<double>(info.fScaleX));
    y = cdcRound((static_cast<double>(y) - info.nSmpOriginLine) *
                 static_cast<double>(info.fScaleY));
}

bool cdcExtendVertical(CDCInfo& info, int32_t extraT, int32_t extraB, int32_t leastExtent,
                       double sine, double cosine)
{
    if (int64_t{info.nBorderPos_B_Y} - info.nBorderPos_T_Y + extraT + extraB < leastExtent)
        return false;
    info.nBorderPos_T_X += cdcRound(extraT * sine);
    info.nBorderPos_T_Y -= cdcRound(extraT * cosine);
    info.nBorderPos_B_X -= cdcRound(extraB * sine);
    info.nBorderPos_B_Y += cdcRound(extraB * cosine);
    return true;
}

void cdcClampVertical(CDCInfo& info, double angle, double tangent)
{
    // The top and bottom lines through the points keep at least their
    // inner end inside the image.
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const double t = tangent;
    const double topLimit = angle >= 0 ? info.nBorderPos_T_X * t
                                       : (static_cast<double>(info.nBorderPos_T_X) - W + 1) * t;
    const double bottomLimit = angle >= 0
                                   ? (static_cast<double>(info.nBorderPos_B_X) + 1 - W) * t + H - 1
                                   : info.nBorderPos_B_X * t + H - 1;
    info.nBorderPos_T_Y = std::max(info.nBorderPos_T_Y, cdcRound(topLimit));
    info.nBorderPos_B_Y = std::min(info.nBorderPos_B_Y, cdcRound(bottomLimit));
}

bool cdcExtendHorizontal(CDCInfo& info, int32_t extraL, int32_t extraR, int32_t leastExtent,
                         double sine, double cosine)
{
    if (int64_t{info.nBorderPos_R_X} - info.nBorderPos_L_X + extraL + extraR < leastExtent)
        return false;
    info.nBorderPos_L_X -= cdcRound(extraL * cosine);
    info.nBorderPos_L_Y -= cdcRound(extraL * sine);
    info.nBorderPos_R_X += cdcRound(extraR * cosine);
    info.nBorderPos_R_Y += cdcRound(extraR * sine);
    return true;
}

void cdcClampHorizontal(CDCInfo& info, double angle, double tangent)
{
    // The side lines through the points keep at least their inner end
    // inside the image.
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const double slope = -tangent;  // columns a row along the side borders
    const double leftLimit = angle >= 0 ? (static_cast<double>(info.nBorderPos_L_Y) - H + 1) * slope
                                        : info.nBorderPos_L_Y * slope;
    const double rightLimit =
        angle >= 0 ? info.nBorderPos_R_Y * slope + W - 1
                   : (static_cast<double>(info.nBorderPos_R_Y) + 1 - H) * slope + W - 1;
    info.nBorderPos_L_X = std::max(info.nBorderPos_L_X, cdcRound(leftLimit));
    info.nBorderPos_R_X = std::min(info.nBorderPos_R_X, cdcRound(rightLimit));
}

bool cdcFinishVertical(CDCInfo& info, const CdcFinishFrame& f)
{
    const int32_t R = info.SampleResolution;
    if (Distance(info.nBorderPos_T_X, info.nBorderPos_T_Y, info.nBorderPos_B_X,
                 info.nBorderPos_B_Y) < f.leastExtent)
        return false;
    const int32_t trim = Trunc(kTrimInch * R);
    info.nBorderPos_T_Y += trim;
    info.nBorderPos_B_Y -= trim;
    info.dBottomGap += static_cast<double>(trim) / R;
    info.nBorderPos_T_Y -= f.keepShadow ? Trunc(R * info.ShadowT) : f.shadows[kCdcBorderTop];
    const int32_t bottomShadow =
        f.keepShadow ? Trunc(R * info.ShadowB) : f.shadows[kCdcBorderBottom];
    info.nBorderPos_B_Y += bottomShadow;
    info.dBottomGap -= static_cast<double>(bottomShadow) / R;
    if (f.carrierMode)
        return true;

    cdcExtendVertical(info, Trunc(R * info.ExtraCropT), Trunc(R * info.ExtraCropB), f.leastExtent,
                      f.sine, f.cosine);
    cdcClampVertical(info, f.angle, f.tangent);

    cdcToSourcePoint(info, info.nBorderPos_T_X, info.nBorderPos_T_Y);
    cdcToSourcePoint(info, info.nBorderPos_B_X, info.nBorderPos_B_Y);
    return true;
}

bool cdcFinishHorizontal(CDCInfo& info, const CdcFinishFrame& f)
{
    const int32_t R = info.SampleResolution;
    const int32_t W = info.SampleWidth;
    if (Distance(info.nBorderPos_L_X, info.nBorderPos_L_Y, info.nBorderPos_R_X,
                 info.nBorderPos_R_Y) < f.leastExtent)
        return false;
    const int32_t trim = Trunc(kTrimInch * R);
    const int32_t marginL = Trunc(R * info.ShadowL);
    const int32_t marginR = Trunc(R * info.ShadowR);
    info.nBorderPos_L_X = FinishLeftX(info.nBorderPos_L_X, trim, marginL, f);
    info.nBorderPos_R_X = FinishRightX(info.nBorderPos_R_X, W, trim, marginR, f);
    if (f.carrierMode) {
        for (int32_t* x : {&info.nSidePosTop_L, &info.nSidePosMid_L_X, &info.nSidePosBottom_L_X})
            *x = FinishLeftX(*x, trim, marginL, f);
        for (int32_t* x : {&info.nSidePosTop_R, &info.nSidePosMid_R_X, &info.nSidePosBottom_R_X})
            *x = FinishRightX(*x, W, trim, marginR, f);
        return true;
    }

    cdcExtendHorizontal(info, Trunc(R * info.ExtraCropL), Trunc(R * info.ExtraCropR), f.leastExtent,
                        f.sine, f.cosine);
    cdcClampHorizontal(info, f.angle, f.tangent);

    cdcToSourcePoint(info, info.nBorderPos_L_X, info.nBorderPos_L_Y);
    cdcToSourcePoint(info, info.nBorderPos_R_X, info.nBorderPos_R_Y);
    return true;
}

bool cdcPaperLikeBackground(const CDCInfo& info, int backgroundVal, int lumDiff, bool edgesV,
                            double angle, const int32_t* shadows)
{
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    if (lumDiff < 0 || info.pSmpImage == nullptr || W < 1 || H < 1)
        return false;
    const int32_t x0 = std::max(info.nBorderPos_L_X, 0);
    const int32_t x1 = std::min(info.nBorderPos_R_X, W - 1);
    const int32_t y0 = std::max(info.nBorderPos_T_Y, 0);
    const int32_t y1 = std::min(info.nBorderPos_B_Y, H - 1);
    if (x1 < x0 || y1 < y0)
        return false;
    // The paper: the median level inside the found border.
    // Four tallies taken in turn, so that a run of one level (the paper
    // itself) does not wait on its own last count.
    uint64_t tallies[4][256] = {};
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* row = info.pSmpImage + static_cast<int64_t>(y) * info.nSmpWidthStep;
        int32_t x = x0;
        for (; x + 3 <= x1; x += 4) {
            ++tallies[0][row[x]];
            ++tallies[1][row[x + 1]];
            ++tallies[2][row[x + 2]];
            ++tallies[3][row[x + 3]];
        }
        for (; x <= x1; ++x)
            ++tallies[0][row[x]];
    }
    uint64_t histogram[256];
    for (int v = 0; v < 256; ++v)
        histogram[v] = tallies[0][v] + tallies[1][v] + tallies[2][v] + tallies[3][v];
    const uint64_t half = (uint64_t{1} + uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1)) / 2;
    int paper = 0;
    for (uint64_t below = 0; paper < 255 && below + histogram[paper] < half; ++paper)
        below += histogram[paper];
    const int step = std::abs(paper - backgroundVal);
    // The least step the edge map marks across a border: over three
    // columns (or rows) above the medium threshold, or in the plain
    // vertical test a single difference above its medium threshold.
    const bool unmarked = edgesV ? step <= cdcRound((lumDiff + 1) * 0.9)
                                 : 3 * step <= cdcRound((lumDiff + 1) * 1.8);
    return unmarked && !cdcBorderOnPaperEdges(info, paper, angle, shadows);
}

bool cdcBorderOnPaperEdges(const CDCInfo& info, int paper, double angle, const int32_t* shadows)
{
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const int32_t R = info.SampleResolution;
    if (info.pSmpImage == nullptr || W < 1 || H < 1 || R < 1)
        return false;
    // The border as a box in the deskewed frame: u = x c + y s, v = y c - x s.
    const double turn = cdcRadians(-angle);
    const double c = std::cos(turn), s = std::sin(turn);
    const double uL = info.nBorderPos_L_X * c + info.nBorderPos_L_Y * s;
    const double uR = info.nBorderPos_R_X * c + info.nBorderPos_R_Y * s;
    const double vT = info.nBorderPos_T_Y * c - info.nBorderPos_T_X * s;
    const double vB = info.nBorderPos_B_Y * c - info.nBorderPos_B_X * s;
    // Each side where the finish will put it: trimmed, and past the shadow.
    const int32_t trim = Trunc(kTrimInch * R);
    const auto inset = [&](int side) {
        return static_cast<double>(trim) - (shadows != nullptr ? shadows[side] : 0);
    };
    const double inT = inset(kCdcBorderTop), inL = inset(kCdcBorderLeft);
    const double inR = inset(kCdcBorderRight), inB = inset(kCdcBorderBottom);
    const double bandNear = kMarginBandNear * R, bandFar = kMarginBandFar * R;
    if (uR - uL - inL - inR <= 2 * bandFar || vB - vT - inT - inB <= 2 * bandFar)
        return false;
    const int ink = paper - kMarginInkStep;
    // The band inside one side: from (u0, v0) on the border, inward along
    // (du, dv) past the side's inset, over the side's middle half. Blank
    // when it holds no more dark pixels than noise does.
    const auto blank = [&](double u0, double v0, double du, double dv, double in) {
        const double length = du != 0 ? vB - vT : uR - uL;
        int64_t pixels = 0, dark = 0;
        for (double depth = in + bandNear; depth < in + bandFar; depth += 1.0)
            for (double along = length / 4; along < 3 * length / 4; along += 1.0) {
                const double u = u0 + du * depth + (du != 0 ? 0 : along);
                const double v = v0 + dv * depth + (du != 0 ? along : 0);
                const int32_t x = cdcRound(u * c - v * s);
                const int32_t y = cdcRound(u * s + v * c);
                if (x < 0 || x >= W || y < 0 || y >= H)
                    continue;
                ++pixels;
                dark += info.pSmpImage[int64_t{y} * info.nSmpWidthStep + x] < ink;
            }
        return pixels > 0 && dark * kMarginInkShare <= pixels;
    };
    return blank(uL, vT, 1, 0, inL) && blank(uR, vT, -1, 0, inR) && blank(uL, vT, 0, 1, inT) &&
           blank(uL, vB, 0, -1, inB);
}

void cdcKeepPaper(CDCInfo& info, int32_t* shadows)
{
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    info.nBorderPos_L_X = 0;
    info.nBorderPos_L_Y = H / 2;
    info.nBorderPos_R_X = W - 1;
    info.nBorderPos_R_Y = H / 2;
    info.nBorderPos_T_X = W / 2;
    info.nBorderPos_T_Y = 0;
    info.nBorderPos_B_X = W / 2;
    info.nBorderPos_B_Y = H - 1;
    std::fill(shadows, shadows + 4, 0);
}
