// Features - the profile and descriptor come from AOMakeQueryRecord, the
// curve from AOGetTrueAngleFunctionDouble and
// AOScalingAndNormalizingTrueAngleFunction: the routines the matcher
// measures a page character with, so a table and its queries agree.
#include "Features.h"

#include "orientation/matcher/AOanalysis.h"

#include "frame/LFmath.h"
#include "frame/ZTresources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace aot {

namespace {

constexpr double kFourPi = 4.0 * 3.14159265358979323846;
constexpr int32_t kCurveMax = 127;
constexpr int32_t kCurveSamples = 64;

// Key of the scratch blocks the library routines allocate here.
const char kScratchKey = 0;

const int32_t* Coordinates(const std::vector<AOPContourPoint>& points)
{
    // The assertion lets the vector be read as one flat int32 array of x0, y0, x1, y1 and so on.
    // front() needs at least one point.
    static_assert(sizeof(AOPContourPoint) == 2 * sizeof(int32_t), "x, y pairs");
    return &points.front().x;
}

// a / b, b > 0, halves rounded away from zero.
int64_t RoundedQuotient(int64_t a, int64_t b)
{
    // For example, a = 7 and b = 2 give (14 + 2) / 4 = 4 for 3.5, and a = -7 gives -4.
    return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
}

}  // namespace

std::vector<int32_t> StartCrossings(const std::vector<AOPContourPoint>& points,
                                    uint8_t startDirFlag)
{
    // The tracer's list ends with its start point again, so n counts each distinct point once. The
    // centroid below still takes all n + 1 points, weighting the start point twice.
    const int32_t n = static_cast<int32_t>(points.size()) - 1;  // without the doubled start
    if (n < 1)
        return {};
    double centre[2];
    LFGetDoubleGravityCenterFromIntPointsArray(Coordinates(points), n + 1, centre);
    const int32_t column = static_cast<int32_t>(std::lround(centre[0]));
    // y grows downwards, so flag 1 keeps the points of the centroid's column that lie strictly
    // above the centroid.
    const auto onSide = [&](int32_t i) {
        const AOPContourPoint& p = points[i];
        return p.x == column && (startDirFlag == 1 ? p.y < centre[1] : p.y > centre[1]);
    };
    // Begin the walk where a run begins, so the run through the end of
    // the list and the one at its beginning are one; it holds the
    // tracer's first point and so comes first.
    int32_t first = 0;
    // When point 0 is on the side, the loop walks back from n - 1 to the first point of the run
    // that wraps the list's end. The walk then begins there and treats the wrapped run as one
    // crossing.
    if (onSide(0)) {
        first = -1;
        for (int32_t i = n - 1; i > 0; --i)
            if (!onSide(i)) {
                first = i + 1;
                break;
            }
        if (first < 0)
            first = 0;  // every point on the side: one run from 0
    }
    std::vector<int32_t> crossings;
    const auto distance2 = [&](int32_t i) {
        const double dx = points[i].x - centre[0], dy = points[i].y - centre[1];
        return dx * dx + dy * dy;
    };
    int32_t far = -1;
    // The modulo wraps the walk so each of the n points is visited once. The strict > keeps the
    // earliest of equally far points: distances 4, 9, 9 at indices 5, 6, 7 pick 6.
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = (first + k) % n;
        if (onSide(i)) {
            if (far < 0 || distance2(i) > distance2(far))
                far = i;
        } else if (far >= 0) {
            crossings.push_back(far);
            far = -1;
        }
    }
    // A run still open when the walk ends is the last crossing.
    if (far >= 0)
        crossings.push_back(far);
    return crossings;
}

std::vector<AOPContourPoint> BegunAt(const std::vector<AOPContourPoint>& points, int32_t start)
{
    std::vector<AOPContourPoint> turned = points;
    // start must lie between 0 and the list's size.
    std::rotate(turned.begin(), turned.begin() + start, turned.end());
    return turned;
}

RatioWindow WindowOf(int64_t w, int64_t h)
{
    // For example, W 50 and H 100 give R 5000 and the window 3000 .. 7000: (400000 - 100000) / 100
    // and (600000 + 100000) / 100.
    return {static_cast<int32_t>(RoundedQuotient(8000 * w - 1000 * h, h)),
            static_cast<int32_t>(RoundedQuotient(12000 * w + 1000 * h, h))};
}

int64_t FtNorm2(const AOCharRecord& record)
{
    int64_t sum = 0;
    for (const int32_t v : record.ft)
        sum += int64_t{v} * v;
    return sum;
}

bool QueryFt(const std::vector<AOPContourPoint>& points, AOCharRecord& query)
{
    // The record is zeroed first, so any field AOMakeQueryRecord leaves unset reads as 0.
    std::memset(&query, 0, sizeof query);
    std::vector<double> distances(points.size());
    double centre[2];
    const int32_t result =
        AOMakeQueryRecord(Coordinates(points), static_cast<int32_t>(points.size()), centre,
                          distances.data(), &query, nullptr, &kScratchKey);
    // The scratch blocks under the key are freed whether the call succeeded or not.
    ZTFreeMemoryAllocatedInASpecifiedFunction(&kScratchKey);
    return result == ZT_OK;
}

bool MeasureFeatures(const std::vector<AOPContourPoint>& points, int32_t start,
                     uint8_t startDirFlag, AOCharRecord& out, std::string& error)
{
    const std::vector<AOPContourPoint> begun = BegunAt(points, start);
    const int32_t n = static_cast<int32_t>(begun.size());
    AOCharRecord query;
    if (!QueryFt(begun, query)) {
        error = "no descriptor";
        return false;
    }

    double centre[2] = {-1.0, -1.0};
    double* angles = nullptr;
    int8_t curve[kCurveSamples];
    int32_t result = AOGetTrueAngleFunctionDouble(Coordinates(begun), n, centre, &angles, 0,
                                                  startDirFlag, &kScratchKey);
    if (result == ZT_OK)
        result = AOScalingAndNormalizingTrueAngleFunction(curve, kCurveSamples, kFourPi, kCurveMax,
                                                          kFourPi, kCurveMax, angles, n);
    ZTFreeMemoryAllocatedInASpecifiedFunction(&kScratchKey);
    if (result != ZT_OK) {
        error = "no angle function";
        return false;
    }

    // The box covers the begun list, doubled point included. A zero height is refused here because
    // WindowOf divides by H.
    int32_t minX = begun[0].x, maxX = minX, minY = begun[0].y, maxY = minY;
    for (const AOPContourPoint& p : begun) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (maxY == minY) {
        error = "height 0";
        return false;
    }
    const RatioWindow window = WindowOf(maxX - minX, maxY - minY);

    // Only the measured fields are written, so the caller's name, code and bounds survive.
    std::memcpy(out.ft, query.ft, sizeof out.ft);
    out.ftNorm2 = static_cast<double>(FtNorm2(query));
    std::memcpy(out.distanceFn, query.distanceFn, sizeof out.distanceFn);
    std::memcpy(out.curve, curve, sizeof out.curve);
    out.whRatioMin = window.min;
    out.whRatioMax = window.max;
    out.startDirFlag = startDirFlag;
    return true;
}

}  // namespace aot
