// LFmathLeastSquare - LeastSquare, the straight-line fit of the maths unit.
//
// Two least-squares fits from one pass of sums: y on x, the line
// a x + y + c = 0, and x on y, the line x + b y + c = 0. A point set with
// all x equal has no y-on-x fit and takes the vertical line through it;
// all y equal likewise the horizontal one. The error of a fit is the mean
// squared residual, worked out from the sums. Squares and products of the
// coordinates are formed in 64-bit integers before they are summed in
// floating point, so coordinates beyond 46340 do not wrap.
#include "lumenforge.h"

#include <cmath>
#include <cstdint>

namespace {

enum FitType : uint32_t { kXOnY = 1, kYOnX = 2, kBetterFit = 3 };

constexpr int32_t kRefused = -1;
// The scaled coefficients' largest magnitude lands in (2^15, 2^16].
constexpr int kCoefficientBits = 16;
// Score: 100 at no error, 5 less per unit of error, 0 from 20 on.
constexpr int32_t kFullScore = 100;
constexpr double kScorePerError = 5.0;
constexpr double kNoScoreError = 20.0;

struct Sums {
    double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    int32_t firstX = 0, firstY = 0;
};

struct Fit {
    double a = 0, b = 0, c = 0;  // a x + b y + c = 0
    double error = 0;
    bool bDegenerate = false;  // all points on one vertical or horizontal line
};

// Least squares of v on u: the line (slope, 1, offset) in (u, v), for the
// sums of u, v, u^2, v^2 and u v; or, when all u are equal, the line
// u = u0 marked degenerate.
Fit FitVOnU(double n, double su, double sv, double suu, double svv, double suv, int32_t u0)
{
    Fit fit;
    const double d = n * suu - su * su;
    if (d == 0) {
        fit.a = 1;
        fit.b = 0;
        fit.c = -static_cast<double>(u0);
        fit.bDegenerate = true;
        return fit;
    }
    const double slope = -(n * suv - su * sv) / d;
    const double offset = -(suu * sv - suv * su) / d;
    fit.a = slope;
    fit.b = 1;
    fit.c = offset;
    // Mean of (v + slope u + offset)^2, expanded over the sums.
    fit.error = (svv + slope * slope * suu + n * offset * offset + 2 * slope * suv +
                 2 * offset * sv + 2 * slope * offset * su) /
                n;
    return fit;
}

Fit FitYOnX(const Sums& s)
{
    return FitVOnU(s.n, s.x, s.y, s.xx, s.yy, s.xy, s.firstX);
}

// The same fit with the axes swapped, its coefficients swapped back.
Fit FitXOnY(const Sums& s)
{
    Fit fit = FitVOnU(s.n, s.y, s.x, s.yy, s.xx, s.xy, s.firstY);
    const double a = fit.a;
    fit.a = fit.b;
    fit.b = a;
    return fit;
}

// The power of two that brings m (>= 1) into (2^15, 2^16].
int ScaleExponent(double m)
{
    int exponent = 0;
    const double mantissa = std::frexp(m, &exponent);  // m = mantissa 2^exponent, [0.5, 1)
    return (mantissa == 0.5 ? kCoefficientBits + 1 : kCoefficientBits) - exponent;
}

int32_t Score(double error)
{
    const double e = std::fabs(error);
    if (e >= kNoScoreError)
        return 0;
    if (e == 0)
        return kFullScore;
    return static_cast<int32_t>(kFullScore - kScorePerError * e);
}

}  // namespace

int32_t LeastSquare(const IntCoupleLink* pList, int32_t* plA, int32_t* plB, int32_t* plC,
                    uint32_t ulType, int32_t* plScore)
{
    if ((ulType != kXOnY && ulType != kYOnX && ulType != kBetterFit) || pList == nullptr)
        return kRefused;

    int64_t n = 0, sumX = 0, sumY = 0;
    Sums s;
    s.firstX = pList->x;
    s.firstY = pList->y;
    for (const IntCoupleLink* p = pList; p != nullptr; p = p->next) {
        const int64_t x = p->x, y = p->y;
        ++n;
        sumX += x;
        sumY += y;
        s.xx += static_cast<double>(x * x);
        s.yy += static_cast<double>(y * y);
        s.xy += static_cast<double>(x * y);
    }
    if (n == 1)
        return kRefused;
    s.n = static_cast<double>(n);
    s.x = static_cast<double>(sumX);
    s.y = static_cast<double>(sumY);

    Fit fit;
    if (ulType == kXOnY) {
        fit = FitXOnY(s);
    } else if (ulType == kYOnX) {
        fit = FitYOnX(s);
    } else {
        const Fit yOnX = FitYOnX(s);
        const Fit xOnY = FitXOnY(s);
        if (yOnX.bDegenerate && xOnY.bDegenerate)
            return kRefused;  // a single place: no line through it
        if (yOnX.bDegenerate)
            fit = yOnX;
        else if (xOnY.bDegenerate)
            fit = xOnY;
        else
            fit = xOnY.error < yOnX.error ? xOnY : yOnX;
    }

    const double m =
        std::fmax(1.0, std::fmax(std::fabs(fit.a), std::fmax(std::fabs(fit.b), std::fabs(fit.c))));
    const int exponent = ScaleExponent(m);
    if (plA != nullptr)
        *plA = static_cast<int32_t>(std::ldexp(fit.a, exponent));
    if (plB != nullptr)
        *plB = static_cast<int32_t>(std::ldexp(fit.b, exponent));
    if (plC != nullptr)
        *plC = static_cast<int32_t>(std::ldexp(fit.c, exponent));
    if (plScore != nullptr)
        *plScore = Score(fit.error);
    return 0;
}
