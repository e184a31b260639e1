// MCDLeastSquare - the edge-line helpers of the edge detector.
//
//   MCDLeastSquare        a robust line through one side's samples
//   MCDFindBestEdge       one of three candidate positions of a side
//   MCDFindVerticalEdge   the smallest or largest of three coordinates
//
// The fit is robust against stray samples: the angles of the segments between
// consecutive samples are sorted and the longest run of exactly equal angles
// names the dominant direction (the first run, the smallest angle, wins a tie).
// A run of kMcdExactRun or more keeps only the samples whose own segment has
// exactly that angle; a run of kMcdNearRun or more those within kMcdNearAngle
// of it; a shorter run keeps every sample. The last sample has no segment and
// takes part with the angle 0. The kept samples get an ordinary least-squares
// fit of y on x with integer sums (64-bit) and means truncated to integers. A
// dominant angle of exactly 0 gives a horizontal line without a fit.
#include "multicrop/edges/McdEdgeFit.h"

#include "multicrop/records/McdCompare.h"
#include "multicrop/records/McdLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kMcdVerticalSegment = 10000.0;  // the angle of a segment within one column
constexpr int32_t kMcdExactRun = 12;
constexpr int32_t kMcdNearRun = 5;
constexpr double kMcdNearAngle = 0.01;
constexpr double kMcdSteepestSlope = 160.0;    // from here on a fit is a vertical line
constexpr double kMcdFlattestSlope = 0.001;    // below this a fit is a horizontal line
constexpr int32_t kMcdFewFitted = 9;           // this many kept samples or fewer ...
constexpr double kMcdFewFittedPenalty = 15.0;  // ... add this to the error
constexpr double kMcdEndPointFlat = 0.0016;    // flatter lines leave the end points alone
constexpr double kMcdOnLine = 1.7;
constexpr double kMcdEndPointFar = 10.0;

// The distance of (x, y) from a sloped line: vertical for |m| below 1,
// horizontal otherwise.
double mcdOffLine(double m, double b, double x, double y)
{
    if (std::fabs(m) < 1.0)
        return std::fabs(m * x + b - y);
    return std::fabs((y - b) / m - x);
}

// Moves (*px, *py) onto the sample (sx, sy) when the point lies clearly
// off the line and the sample on it.
void mcdPullEndPoint(double m, double b, int32_t* px, int32_t* py, int32_t sx, int32_t sy)
{
    const double off = mcdOffLine(m, b, *px, *py);
    if (kMcdOnLine < off && off < kMcdEndPointFar && mcdOffLine(m, b, sx, sy) < kMcdOnLine) {
        *px = sx;
        *py = sy;
    }
}

int64_t mcdDistance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

}  // namespace

extern "C" {

double MCDLeastSquare(const int32_t* vec_x, const int32_t* vec_y, int32_t count, double* b,
                      double* error, int32_t* p1x, int32_t* p1y, int32_t* p2x, int32_t* p2y,
                      const uint8_t* image, int32_t width, int32_t height)
{
    static_cast<void>(image);
    static_cast<void>(width);
    static_cast<void>(height);
    MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   =>In %s <MCDLS> \n   [%s:%d]  \n", "MCDLeastSquare",
         kMcdUnitFit, __LINE__);
    int32_t start = 0;
    MGetTickCount(&start);
    if (count > kMcdFitSamples)
        count = kMcdFitSamples;

    double temp_m[kMcdFitSamples] = {};
    double temp_m_2[kMcdFitSamples] = {};
    int32_t new_vec_x[kMcdFitSamples] = {};
    int32_t new_vec_y[kMcdFitSamples] = {};

    for (int32_t i = 0; i + 1 < count; ++i) {
        double angle = kMcdVerticalSegment;
        if (vec_x[i + 1] != vec_x[i])
            angle = std::atan((static_cast<double>(vec_y[i + 1]) - vec_y[i]) /
                              (static_cast<double>(vec_x[i + 1]) - vec_x[i]));
        temp_m[i] = angle;
        temp_m_2[i] = angle;
        MDBG(kMcdLogFit, "", kMcdFitPrefix,
             "\n   [%s:%d]\n   1\n   vec_x[%d]: %d \n   vec_y[%d]: %d \n   temp_m[%d]: %f \n"
             "   temp_m_2[%d]: %f \n",
             kMcdUnitFit, __LINE__, i, vec_x[i], i, vec_y[i], i, angle, i, angle);
    }
    if (count > 0)
        std::qsort(temp_m, static_cast<size_t>(count), sizeof temp_m[0], MCDcompare_double);

    double max_m = 0.0;
    int32_t max_c = 1;
    int32_t run = 1;
    for (int32_t k = 1; k < count; ++k) {
        if (temp_m[k] == temp_m[k - 1]) {
            ++run;
            if (run > max_c) {
                max_c = run;
                max_m = temp_m[k];
            }
        } else {
            run = 1;
        }
        MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   [%s:%d]\n   2\n   temp_m[%d]: %f \n", kMcdUnitFit,
             __LINE__, k, temp_m[k]);
    }
    MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   [%s:%d]\n   3\n   max_m: %f \n   max_c: %d \n",
         kMcdUnitFit, __LINE__, max_m, max_c);

    int32_t n = 0;
    for (int32_t j = 0; j < count; ++j) {
        bool kept = true;
        if (max_c >= kMcdExactRun)
            kept = temp_m_2[j] == max_m;
        else if (max_c >= kMcdNearRun)
            kept = max_m - kMcdNearAngle < temp_m_2[j] && temp_m_2[j] < max_m + kMcdNearAngle;
        if (kept) {
            new_vec_x[n] = vec_x[j];
            new_vec_y[n] = vec_y[j];
            ++n;
        }
    }
    MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   [%s:%d]\n   4\n   max_c: %d \n", kMcdUnitFit,
         __LINE__, n);

    double m = 0.0;
    double line_b = new_vec_y[1];
    if (max_m != 0.0) {
        int64_t Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
        for (int32_t j = 0; j < n; ++j) {
            const int64_t x = new_vec_x[j];
            const int64_t y = new_vec_y[j];
            Sx += x;
            Sy += y;
            Sxx += x * x;
            Sxy += x * y;
            MDBG(kMcdLogFit, "", kMcdFitPrefix,
                 "\n   [%s:%d]\n   5\n   new_vec_x[%d]: %d \n   new_vec_y[%d]: %d \n", kMcdUnitFit,
                 __LINE__, j, new_vec_x[j], j, new_vec_y[j]);
        }
        const int64_t det = n * Sxx - Sx * Sx;
        MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   [%s:%d]\n   6\n   det: %lld \n", kMcdUnitFit,
             __LINE__, static_cast<long long>(det));
        if (det == 0) {
            // One column: vertical, but only when the fourth kept sample
            // lies on it too (it is 0 when fewer than four were kept).
            if (n * static_cast<int64_t>(new_vec_x[3]) == Sx) {
                m = kMcdVerticalSlope;
                line_b = new_vec_x[3];
            }
        } else {
            m = (static_cast<double>(n) * static_cast<double>(Sxy) -
                 static_cast<double>(Sx) * static_cast<double>(Sy)) /
                static_cast<double>(det);
            line_b = static_cast<double>(Sy / n) - m * static_cast<double>(Sx / n);
            if (std::fabs(m) >= kMcdSteepestSlope) {
                m = kMcdVerticalSlope;
                line_b = new_vec_x[3];
            } else if (std::fabs(m) < kMcdFlattestSlope) {
                m = 0.0;
                line_b = new_vec_y[1];
            }
        }
    }
    *b = line_b;
    MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   [%s:%d]\n   7\n   m: %f \n   *b: %f \n", kMcdUnitFit,
         __LINE__, m, *b);

    double sum = *error;
    for (int32_t j = 0; j < n; ++j) {
        const double x = new_vec_x[j];
        const double y = new_vec_y[j];
        if (m == kMcdVerticalSlope)
            sum += std::fabs(x - line_b);
        else if (m == 0.0)
            sum += std::fabs(y - line_b);
        else
            sum += mcdOffLine(m, line_b, x, y);
    }
    if (n <= kMcdFewFitted)
        sum += kMcdFewFittedPenalty;
    *error = sum;
    MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   [%s:%d]\n   8\n   error: %f \n", kMcdUnitFit,
         __LINE__, *error);

    // The end points are checked against the first and last of all the
    // samples, kept or not. A sloped line always comes from two or more.
    const bool noEndPoints = *p1x == 0 && *p1y == 0 && *p2x == 0 && *p2y == 0;
    if (!noEndPoints && std::fabs(m) > kMcdEndPointFlat && m != kMcdVerticalSlope) {
        mcdPullEndPoint(m, line_b, p1x, p1y, vec_x[0], vec_y[0]);
        mcdPullEndPoint(m, line_b, p2x, p2y, vec_x[count - 1], vec_y[count - 1]);
    }

    MDBG(kMcdLogFit, "", kMcdFitPrefix, "\n   <=Out %s <MCDLS> \n   [%s:%d]  \n", "MCDLeastSquare",
         kMcdUnitFit, __LINE__);
    mcdLogElapsed(kMcdFitPrefix, kMcdUnitFit, __LINE__, start);
    return m;
}

int32_t MCDFindBestEdge(int32_t a, int32_t b, int32_t c, int32_t tolerance)
{
    // In 64 bits: differences of 32-bit values far apart would wrap.
    const int64_t tol = tolerance;
    const int64_t lo = std::min({a, b, c});
    if (mcdDistance(a, b) < tol && mcdDistance(b, c) < tol && mcdDistance(c, a) < tol)
        return static_cast<int32_t>(lo);
    int32_t p = a, q = b;
    if (a == lo) {
        p = b;
        q = c;
    } else if (b == lo) {
        q = c;
    }
    if (mcdDistance(p, q) < tol)
        return std::min(p, q);
    return std::max(p, q);
}

int32_t MCDFindVerticalEdge(int32_t a, int32_t b, int32_t c, int32_t unused, int32_t mode)
{
    static_cast<void>(unused);
    if (mode == 1)
        return std::max({a, b, c});
    return std::min({a, b, c});
}

}  // extern "C"
