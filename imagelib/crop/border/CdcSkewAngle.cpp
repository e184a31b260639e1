#include "crop/border/CdcSkewAngle.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr uint32_t kLogLevel = kCdcLogHelper;
constexpr double kHalfRangeDegrees = 45.0;
constexpr int32_t kLeastHalfRange = 900;  // H for the least bin width
// Bins of 0.1 degree or wider: table and histogram fit in the frame.
constexpr int32_t kFrameHalfRange = 450;
constexpr size_t kFrameBins = 2 * kFrameHalfRange + 3;

int32_t TangentOf(double degrees)
{
    return static_cast<int32_t>(std::lround(std::tan(degrees * M_PI / 180.0) * kCdcTangentOne));
}

// T[0] .. T[H + 1] and their negatives, addressed around `zero`.
void BuildTangents(int32_t* zero, int32_t H, float binWidth)
{
    zero[0] = 0;
    for (int32_t k = 1; k <= H; ++k) {
        zero[k] = TangentOf(k * kHalfRangeDegrees / H);
        zero[-k] = -zero[k];
    }
    zero[H + 1] = TangentOf(static_cast<double>(binWidth) + kHalfRangeDegrees);
    zero[-H - 1] = -zero[H + 1];
}

// The bin of a slope of at most T[H + 1] in magnitude: k with
// T[k] <= |s| < T[k + 1], signed like s; 0 below T[1].
int32_t BinOf(int64_t slope, const int32_t* tangents, int32_t H)
{
    const int64_t magnitude = slope < 0 ? -slope : slope;
    const int32_t* above = std::upper_bound(tangents + 1, tangents + H + 1, magnitude);
    const int32_t k = static_cast<int32_t>(above - (tangents + 1));
    return slope < 0 ? -k : k;
}

// Points collected along one edge, in the store given.
struct Points {
    int32_t* first;
    int32_t* second;
    int32_t count = 0;

    void Add(int32_t a, int32_t b)
    {
        first[count] = a;
        second[count] = b;
        ++count;
    }
};

struct Extent {
    int32_t left, top, right, bottom;  // right and bottom exclusive
    int32_t seamFrom, seamTo;          // lines not searched: [seamFrom, seamTo)

    bool InSeam(int32_t y) const { return y >= seamFrom && y < seamTo; }
};

// Sampled lines of the side edges: the first (top + height / 16), then
// every rowStep lines above searchEnd.
int64_t SideLines(int32_t firstLine, int32_t searchEnd, int32_t rowStep)
{
    return firstLine < searchEnd ? (int64_t{searchEnd} - firstLine + rowStep - 1) / rowStep : 0;
}

}  // namespace

int32_t cdcSkewHalfRange(float binWidth)
{
    if (!(binWidth < kHalfRangeDegrees))
        return 0;
    if (binWidth < kCdcLeastBinWidth)
        return kLeastHalfRange;
    return cdcRound(kHalfRangeDegrees / binWidth);
}

void cdcGetTanMtx(const int32_t* first, const int32_t* second, int32_t count, int32_t* histogram,
                  const int32_t* tangents, int32_t H, int32_t leastDistance)
{
    CDC_LOG(kLogLevel, kCdcUnitSkewAngle, "In\n");
    const int64_t highest = tangents[H + 1];
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count; ++j) {
            const int64_t run = int64_t{first[j]} - first[i];
            if (run == 0 || std::abs(run) < leastDistance)
                continue;
            const int64_t slope = (int64_t{second[j]} - second[i]) * kCdcTangentOne / run;
            if (slope >= highest || slope <= -highest)
                continue;
            ++histogram[BinOf(slope, tangents, H)];
        }
    }
    CDC_LOG(kLogLevel, kCdcUnitSkewAngle, "Out\n");
}

namespace {

// The measurement once the bins are known: sampling steps from the
// document's size, edge points along the top and both side edges voting
// into the histogram, the strongest window of bins and its centroid as
// the angle (none without enough votes); tangents and histogram addressed by
// bin.
int MeasureAngle(uint8_t mask, const CDCInfo& info, const Extent& box, int32_t* tangents,
                 int32_t* histogram, int32_t H, double* angle, float binWidth, int32_t perLine,
                 int32_t window, int32_t leastVotes)
{
    const double R = info.SampleResolution;
    const int32_t docWidth = info.nDocPos_Right - info.nDocPos_Left;
    const int32_t docHeight = info.nDocPos_Bottom - info.nDocPos_Top;
    const double inchesX = docWidth / R;
    const double inchesY = docHeight / R;
    const int32_t colStep =
        std::max(cdcRound(inchesX > 6.0 ? 0.12 * R : (inchesY <= 5.0 ? 0.06 : 0.08) * R), 1);
    const int32_t rowStep = std::max(cdcRound(inchesY > 7.0 ? 0.2 * R : 0.12 * R), 1);
    const int32_t leastStep = std::min(colStep, rowStep);

    BuildTangents(tangents, H, binWidth);
    std::fill(histogram - H - 1, histogram + H + 2, 0);
    const int64_t J = leastVotes / leastStep;
    const int64_t C =
        int64_t{perLine} * std::max(docWidth, docHeight) / leastStep + 4 * int64_t{perLine};
    if (C < J)
        return 0;

    const int32_t searchEnd =
        std::min(std::max(info.nDocPos_Bottom - docHeight / 3, 0), box.bottom);
    const int32_t firstLine = info.nDocPos_Top + docHeight / 16;
    const int64_t topColumns =
        box.right > box.left ? (int64_t{box.right} - box.left + colStep - 1) / colStep : 0;
    const int64_t sideLines = SideLines(std::max(firstLine, box.top), searchEnd, rowStep);
    const uint64_t capacity = uint64_t(perLine) * uint64_t(topColumns + 2 * sideLines);
    CdcScopedBlock<int32_t> store(2 * std::max<uint64_t>(capacity, 1));
    if (!store)
        return 0;
    Points points{store.get(), store.get() + std::max<uint64_t>(capacity, 1)};

    const uint8_t* map = info.pEdgeOrigin;
    const int64_t step = info.nEdgeWidthStep;
    auto hit = [&](int32_t x, int32_t y) { return (map[y * step + x] & mask) != 0; };

    // Top edge: down each sampled column; a point needs a left or right
    // neighbour so that lone specks do not vote.
    for (int32_t x = box.left; x < box.right; x += colStep) {
        int32_t taken = 0;
        for (int32_t y = box.top; y < searchEnd && taken < perLine; ++y) {
            if (box.InSeam(y) || !hit(x, y))
                continue;
            if ((x > 0 && hit(x - 1, y)) || (x + 1 < info.SampleWidth && hit(x + 1, y))) {
                points.Add(x, -y);
                ++taken;
            }
        }
    }
    cdcGetTanMtx(points.first, points.second, points.count, histogram, tangents, H, colStep);

    // Side edges: along each sampled line from the extent's side towards
    // the middle; a point needs an upper or lower neighbour.
    const int32_t middle = info.SampleWidth / 2;
    auto sideEdge = [&](int32_t from, int32_t direction) {
        points.count = 0;
        for (int32_t y = firstLine; y < searchEnd; y += rowStep) {
            if (y < box.top || box.InSeam(y))
                continue;
            int32_t taken = 0;
            for (int32_t x = from; taken < perLine && (direction > 0 ? x < middle : x >= middle);
                 x += direction) {
                if (x < 0 || x >= info.SampleWidth || !hit(x, y))
                    continue;
                if ((y > 0 && hit(x, y - 1)) || (y + 1 < info.SampleHeight && hit(x, y + 1))) {
                    points.Add(y, x);
                    ++taken;
                }
            }
        }
        cdcGetTanMtx(points.first, points.second, points.count, histogram, tangents, H, rowStep);
    };
    sideEdge(box.left, 1);
    sideEdge(box.right - 1, -1);

    auto windowSum = [&](int32_t centre) {
        int64_t sum = 0;
        for (int32_t k = centre - window; k <= centre + window; ++k)
            sum += histogram[k];
        return sum;
    };
    int64_t best = std::max(J, windowSum(0));
    int32_t centre = 0;
    for (int32_t t = 1; t <= H - window; ++t) {
        for (const int32_t c : {-t, t}) {
            const int64_t sum = windowSum(c);
            if (sum > best) {
                best = sum;
                centre = c;
            }
        }
    }
    if (best <= J)
        return 0;

    int64_t moment = 0;
    for (int32_t k = centre - window; k <= centre + window; ++k)
        moment += int64_t{k} * histogram[k];
    const double a = static_cast<double>(moment) / best / H * kHalfRangeDegrees;
    const double bins = a >= 0 ? std::trunc(a / binWidth + 0.5) : std::trunc(a / binWidth - 0.5);
    *angle = std::clamp(bins * binWidth, -kHalfRangeDegrees, kHalfRangeDegrees);
    return 1;
}

}  // namespace

int cdcGetSkewedAngle(uint8_t edgeMask, const CDCInfo& info, int32_t seamHalfWidth, double* angle,
                      float binWidth, int32_t pointsPerLine, int32_t window, int32_t leastVotes)
{
    int found = 0;
    const int32_t H = cdcSkewHalfRange(binWidth);
    binWidth = std::max(binWidth, kCdcLeastBinWidth);
    const bool usable = angle && info.pEdgeOrigin && info.SampleResolution > 0 &&
                        info.SampleWidth > 0 && info.SampleHeight > 0 &&
                        info.nEdgeWidthStep >= info.SampleWidth && pointsPerLine > 0 &&
                        window >= 0 && H > 0 && H >= window;
    if (usable) {
        // The walks stay inside the sample whatever the extent says.
        Extent box{std::max(info.nDocPos_Left, 0),
                   std::max(info.nDocPos_Top, 0),
                   std::min(info.nDocPos_Right, info.SampleWidth),
                   std::min(info.nDocPos_Bottom, info.SampleHeight),
                   0,
                   0};
        if (info.nIsContinued) {
            box.seamFrom = std::max(info.nSmpOriginLine - seamHalfWidth, 1);
            box.seamTo = std::min(info.nSmpOriginLine + seamHalfWidth, info.SampleHeight - 2);
        }
        const size_t bins = 2 * static_cast<size_t>(H) + 3;
        if (bins <= kFrameBins) {
            std::array<int32_t, kFrameBins> tangents;
            std::array<int32_t, kFrameBins> histogram;
            found =
                MeasureAngle(edgeMask, info, box, tangents.data() + H + 1, histogram.data() + H + 1,
                             H, angle, binWidth, pointsPerLine, window, leastVotes);
        } else {
            CdcScopedBlock<int32_t> tangents(bins);
            CdcScopedBlock<int32_t> histogram(bins);
            if (tangents && histogram)
                found = MeasureAngle(edgeMask, info, box, tangents.get() + H + 1,
                                     histogram.get() + H + 1, H, angle, binWidth, pointsPerLine,
                                     window, leastVotes);
        }
    }
    CDC_LOG(kLogLevel, kCdcUnitSkewAngle, "Out: nDoGetAngle=%d\n", found);
    return found;
}
