// McdFrameBounds - the document's provisional bounds in its own turned
// frame, from its four corners.
//
//   mcdExtentRule          low and high bound from four corner coordinates
//   mcdRoundLow, mcdRoundHigh   a bound rounded to a whole pixel
//   mcdProvisionalFrame    the region's angle negated, its corners turned
//                          into the frame, str_x ... end_y
//
// The frame at angle t: x' = x cos t + y sin t, y' = y cos t - x sin t.
// The corners of a good rectangle pair up in the frame: the two left ones
// share about one x', the two right ones another. The extent rule looks for
// such pairs (two values closer than kMcdPairClose) and takes a pair's
// middle as its bound; a corner that sits apart from its partner gives the
// outermost value instead. With no pairing, the sorted values decide: the
// inner one of the two lowest (or highest) when they lie within 1.3 mm.
// A high bound rounds to one past the last frame column or row it covers.
#include "multicrop/edges/McdEdgeState.h"

#include "multicrop/records/McdLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kMcdPairClose = 5.0;  // closer is a pair; farther is apart; exactly this neither
constexpr double kMcdFrameToleranceMm = 1.3;

// Which of a, b, c, d form the pair P (p1 first) and the pair Q; and what
// each pair must be.
struct McdPairing {
    int p1, p2, q1, q2;
    bool pClose, qClose;  // false: apart
};

// In order: (a, b) with (c, d) both close, (a, c) with (b, d) both close,
// (a, b) with (c, d) one close, (a, c) with (b, d) one close, then (a, d)
// with (b, c) all three ways.
constexpr McdPairing kMcdPairings[] = {
    {0, 1, 2, 3, true, true},  {0, 2, 1, 3, true, true},  {0, 1, 2, 3, true, false},
    {0, 1, 2, 3, false, true}, {0, 2, 1, 3, true, false}, {0, 2, 1, 3, false, true},
    {0, 3, 1, 2, true, true},  {0, 3, 1, 2, true, false}, {0, 3, 1, 2, false, true},
};

bool mcdClose(double p, double q)
{
    return std::fabs(p - q) < kMcdPairClose;
}

bool mcdApart(double p, double q)
{
    return std::fabs(p - q) > kMcdPairClose;
}

double mcdMiddle(double p, double q)
{
    return (p + q) / 2;
}

}  // namespace

McdExtent mcdExtentRule(double a, double b, double c, double d, int32_t tolerance)
{
    const double v[4] = {a, b, c, d};
    for (const McdPairing& rule : kMcdPairings) {
        const double p1 = v[rule.p1], p2 = v[rule.p2], q1 = v[rule.q1], q2 = v[rule.q2];
        const bool pOk = rule.pClose ? mcdClose(p1, p2) : mcdApart(p1, p2);
        const bool qOk = rule.qClose ? mcdClose(q1, q2) : mcdApart(q1, q2);
        if (!pOk || !qOk)
            continue;
        // A close pair gives its middle; a pair apart its outer value.
        const bool qFirst = q1 <= p1;
        const double pLow = rule.pClose ? mcdMiddle(p1, p2) : std::min(p1, p2);
        const double pHigh = rule.pClose ? mcdMiddle(p1, p2) : std::max(p1, p2);
        const double qLow = rule.qClose ? mcdMiddle(q1, q2) : std::min(q1, q2);
        const double qHigh = rule.qClose ? mcdMiddle(q1, q2) : std::max(q1, q2);
        return qFirst ? McdExtent{qLow, pHigh} : McdExtent{pLow, qHigh};
    }
    double sorted[4] = {a, b, c, d};
    std::qsort(sorted, 4, sizeof(double), MCDcompare_double);
    McdExtent e;
    e.low = std::trunc(sorted[1] - sorted[0]) <= tolerance ? sorted[1] : sorted[0];
    e.high = std::trunc(sorted[3] - sorted[2]) <= tolerance ? sorted[2] : sorted[3];
    return e;
}

int32_t mcdRoundLow(double v)
{
    const auto n = static_cast<int32_t>(v);
    return v - n >= 0.5 ? n + 1 : n;
}

int32_t mcdRoundHigh(double v, int32_t size)
{
    const auto n = static_cast<int32_t>(v);
    if (v - n >= 0.5)
        return n + 2;
    return n == size - 1 ? n : n + 1;
}

void mcdProvisionalFrame(const MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    const int32_t i = c.serial_num;
    const double t = -c.theta[i];
    c.theta[i] = t;
    double fx[kMcdSides], fy[kMcdSides];
    for (int k = 0; k < kMcdSides; ++k) {
        const double x = c.point_x[4 * i + k], y = c.point_y[4 * i + k];
        fx[k] = t == 0.0 ? x : x * std::cos(t) + y * std::sin(t);
        fy[k] = t == 0.0 ? y : y * std::cos(t) - x * std::sin(t);
    }
    const auto tolerance = static_cast<int32_t>(c.resolution_Y * kMcdFrameToleranceMm / 25.4);
    // Corners 0 top-right, 1 bottom-right, 2 bottom-left, 3 top-left.
    const McdExtent across = mcdExtentRule(fx[3], fx[2], fx[1], fx[0], tolerance);
    const McdExtent down = mcdExtentRule(fy[3], fy[0], fy[1], fy[2], tolerance);
    c.str_x[i] = mcdRoundLow(across.low);
    c.str_y[i] = mcdRoundLow(down.low);
    c.end_x[i] = mcdRoundHigh(across.high, c.xsize);
    c.end_y[i] = mcdRoundHigh(down.high, c.ysize);
    MDBG(kMcdLogEdge, "", kMcdEdgePrefix,
         "\n  [%s:%d]  \n  after translation range:\n  str_x :  %d \n  end_x :  %d \n"
         "  srt_y :  %d \n  end_y :  %d \n",
         kMcdUnitEdge, __LINE__, c.str_x[i], c.end_x[i], c.str_y[i], c.end_y[i]);
}
