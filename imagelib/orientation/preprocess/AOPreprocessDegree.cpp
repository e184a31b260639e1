// AOPreprocessDegree - the text-line degree of a block and the score window.
//
//   AOP_DocumentDegree, aoDocumentDegree   the text-line degree
//   aoDirectionHistogram                   pair votes by direction
//   aoStrongestDirection                   the direction with the most votes
//   aoProjectionScore                      how clean the centres' profile is
//                                          across one direction
//   AOP_HighestScoreDegree,
//   aoHighestScoreDegree                   the best seven-degree window
//
// Only a bounded number of anchors (count / 20 apart above 20 candidates)
// is compared with every candidate, so a block of 1000 candidates costs
// some 40 000 pair tests. Degrees count counter-clockwise from the canvas
// rows with y pointing up; a pair votes for -90..90 only, stored modulo
// 360. Areas, distances and projections are 64-bit so that coordinates
// beyond the canvas cannot overflow.
#include "orientation/preprocess/AOPreprocess.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kStrideAbove = 20;      // more candidates than this space the anchors
constexpr int32_t kElongation = 3;        // a side longer than 3 x the other is a stroke
constexpr int32_t kProjectionShift = 10;  // fixed point of the projection factors
constexpr double kFixedOne = 1024.0;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr int32_t kProfileWidth = 11;  // bins a projection covers
constexpr int32_t kBreakValue = 2;     // a bin above this ends an empty stretch
constexpr int64_t kScoreBase = 1000;
constexpr int32_t kRightAngle = 90;
constexpr int32_t kThreeQuarters = 270;

bool Elongated(const AOPCandidate& c)
{
    return int64_t{c.width} > int64_t{kElongation} * c.height ||
           int64_t{c.height} > int64_t{kElongation} * c.width;
}

int64_t Area(const AOPCandidate& c)
{
    return int64_t{c.width} * c.height;
}

// The centre of a lies in b's box, edges included.
bool CentreInBox(const AOPCandidate& a, const AOPCandidate& b)
{
    return b.minX <= a.centreX && a.centreX <= b.maxX && b.minY <= a.centreY && a.centreY <= b.maxY;
}

// The bin a pair votes for, -1 when the centres coincide (no direction).
int32_t PairBin(int64_t dx, int64_t dy)
{
    if (dx == 0) {
        if (dy > 0)
            return kThreeQuarters;
        return dy < 0 ? kRightAngle : -1;
    }
    const double rise =
        std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * kDegreesPerRadian;
    const int32_t bin = -static_cast<int32_t>(rise);
    return bin < 0 ? bin + AO_DEGREES : bin;
}

// v x v without overflow: |v| stays below 2^34 for sums and differences
// of 32-bit fields, so the square fits 128 bits with room for a sum.
unsigned __int128 Square(int64_t v)
{
    const auto magnitude = static_cast<unsigned __int128>(v < 0 ? -v : v);
    return magnitude * magnitude;
}

// Votes of anchor a against every candidate of the array.
void VoteFrom(const AOPCandidate* pCandidates, int32_t lCount, int32_t lAnchor, int32_t* pBins)
{
    const AOPCandidate& a = pCandidates[lAnchor];
    const int64_t area = Area(a);
    const int64_t low = area >> 1;
    const int64_t high = 2 * area;
    const int64_t side = 2 * (int64_t{a.width} + a.height);
    const unsigned __int128 reach = Square(side);
    for (int32_t j = 0; j < lCount; ++j) {
        const AOPCandidate& b = pCandidates[j];
        const int64_t other = Area(b);
        if (other > high || other < low || Elongated(b) || CentreInBox(a, b) || CentreInBox(b, a) ||
            j == lAnchor)
            continue;
        const int64_t dx = int64_t{a.centreX} - b.centreX;
        const int64_t dy = int64_t{a.centreY} - b.centreY;
        if (Square(dx) + Square(dy) > reach)
            continue;
        const int32_t bin = PairBin(dx, dy);
        if (bin >= 0)
            ++pBins[bin];
    }
}

int64_t Smoothed(const int32_t* pBins, int32_t d)
{
    const int32_t before = (d + AO_DEGREES - 1) % AO_DEGREES;
    const int32_t after = (d + 1) % AO_DEGREES;
    return int64_t{pBins[before]} + 2 * int64_t{pBins[d]} + pBins[after];
}

int32_t Perpendicular(int32_t lDegree)
{
    if (lDegree > kRightAngle)
        return lDegree - kThreeQuarters;
    if (lDegree == kRightAngle)
        return 0;
    return lDegree + kThreeQuarters;
}

int32_t FixedFactor(double value)
{
    return static_cast<int32_t>(kFixedOne * value);
}

// The sum of the scores of d - 3 .. d + 3, modulo 360.
int64_t WindowSum(const int32_t* pScores, int32_t d)
{
    int64_t sum = 0;
    for (int32_t k = -AOP_SCORE_WINDOW_HALF; k <= AOP_SCORE_WINDOW_HALF; ++k)
        sum += pScores[(d + k + AO_DEGREES) % AO_DEGREES];
    return sum;
}

}  // namespace

void aoDirectionHistogram(const AOPCandidate* pCandidates, int32_t lCount, int32_t* pBins)
{
    std::fill(pBins, pBins + AO_DEGREES, 0);
    const int32_t stride = lCount > kStrideAbove ? lCount / kStrideAbove : 1;
    int32_t i = 0;
    while (i < lCount) {
        if (Elongated(pCandidates[i])) {
            ++i;
            continue;
        }
        VoteFrom(pCandidates, lCount, i, pBins);
        i += stride;
    }
}

int32_t aoStrongestDirection(const int32_t* pBins)
{
    int32_t best = 0;
    int64_t bestSum = Smoothed(pBins, 0);
    auto consider = [&](int32_t d) {
        const int64_t sum = Smoothed(pBins, d);
        if (sum > bestSum) {
            bestSum = sum;
            best = d;
        }
    };
    consider(AO_DEGREES - 1);
    for (int32_t d = 1; d <= kRightAngle; ++d)
        consider(d);
    for (int32_t d = kThreeQuarters; d < AO_DEGREES - 1; ++d)
        consider(d);
    return best;
}

int64_t aoProjectionScore(const AOPCandidate* pCandidates, int32_t lCount, int32_t lDegree,
                          int32_t* pProjections, int32_t* pHistogram, int32_t lBins)
{
    const double radians = lDegree * kRadiansPerDegree;
    const int64_t c = FixedFactor(std::cos(radians));
    const int64_t s = FixedFactor(std::sin(radians));
    auto project = [&](const AOPCandidate& k) {
        return (c * k.centreY + s * k.centreX) >> kProjectionShift;
    };

    int64_t low = std::numeric_limits<int64_t>::max();
    int64_t high = std::numeric_limits<int64_t>::min();
    for (int32_t i = 0; i < lCount; ++i) {
        const int64_t p = project(pCandidates[i]);
        pProjections[i] = static_cast<int32_t>(p);
        low = std::min(low, p);
        high = std::max(high, p);
    }

    // Bins at or beyond lBins are neither written nor read: they count as empty.
    const int64_t bins = std::max<int32_t>(lBins, 0);
    std::fill(pHistogram, pHistogram + bins, 0);
    for (int32_t i = 0; i < lCount; ++i) {
        const int64_t first = project(pCandidates[i]) - low;
        const int64_t end = std::min<int64_t>(first + kProfileWidth, bins);
        for (int64_t b = first; b < end; ++b)
            ++pHistogram[b];
    }

    const int64_t range = high - low + kProfileWidth - 1;
    int64_t breaks = 0;
    int64_t gaps = 0;
    int64_t peak = 0;
    bool open = true;  // an empty bin now starts a new break
    const int64_t scanned = std::min(range, bins);
    for (int64_t b = 0; b < scanned; ++b) {
        const int32_t value = pHistogram[b];
        if (value == 0) {
            ++gaps;
            if (open)
                ++breaks;
            open = false;
            continue;
        }
        peak = std::max<int64_t>(peak, value);
        if (!open && value > kBreakValue) {
            ++breaks;
            open = true;
        }
    }
    if (range > scanned) {
        gaps += range - scanned;
        if (open)
            ++breaks;
    }
    return 2 * breaks + gaps + peak - range + kScoreBase;
}

int32_t aoDocumentDegree(const AOPCandidate* pCandidates, int32_t lCount, int32_t* pProjections,
                         int32_t* pHistogram, int32_t lBins, int32_t* pDegree)
{
    if (lCount < AOP_MIN_DEGREE_CANDIDATES)
        return AOP_NO_DEGREE;
    int32_t directions[AO_DEGREES];
    aoDirectionHistogram(pCandidates, lCount, directions);
    const int32_t strongest = aoStrongestDirection(directions);
    const int32_t trials[2] = {strongest, Perpendicular(strongest)};

    int32_t kept = strongest;  // stands only when no profile scores above 0
    int64_t best = 0;
    for (int32_t phi : trials) {
        const int64_t score =
            aoProjectionScore(pCandidates, lCount, phi, pProjections, pHistogram, lBins);
        if (score > best) {
            best = score;
            kept = phi;
        }
    }
    *pDegree = kept;
    return 0;
}

int32_t aoHighestScoreDegree(const int32_t* pScores, int32_t* pDegree)
{
    int32_t degree = 0;
    int64_t best = pScores[0] != 0 ? WindowSum(pScores, 0) : 0;
    for (int32_t d = 1; d < AO_DEGREES; ++d) {
        if (pScores[d] == 0)
            continue;
        const int64_t sum = WindowSum(pScores, d);
        if (sum > best) {
            best = sum;
            degree = d;
        }
    }
    *pDegree = degree;
    return static_cast<int32_t>(std::clamp<int64_t>(best, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

extern "C" {

int32_t AOP_DocumentDegree(const AOPCandidate* pCandidates, int32_t lCount, int32_t* pWork,
                           int32_t* pProjections, int32_t* pHistogram, int32_t lBins,
                           int32_t* pDegree)
{
    (void)pWork;
    if (lCount < AOP_MIN_DEGREE_CANDIDATES)
        return AOP_NO_DEGREE;
    if (pCandidates == nullptr || pProjections == nullptr || pDegree == nullptr ||
        (pHistogram == nullptr && lBins > 0))
        return -1;
    return aoDocumentDegree(pCandidates, lCount, pProjections, pHistogram, lBins, pDegree);
}

int32_t AOP_HighestScoreDegree(const int32_t* pScores, int32_t* pDegree)
{
    if (pScores == nullptr || pDegree == nullptr)
        return -1;
    return aoHighestScoreDegree(pScores, pDegree);
}

}  // extern "C"
