// Limits - the band and the norm share are tested in integers (tenths and
// thousandths), so a bound at the band's edge is the same on every run.
#include "Limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace aot {

namespace {

// The result is high whenever low > high, because std::min is applied last. L1LimitFor relies on
// this order when the band and the range disagree.
int64_t Clamp(int64_t v, int64_t low, int64_t high)
{
    return std::min(std::max(v, low), high);
}

// The smallest l >= 0 with 10 l^2 >= tenths x r.
int64_t BandLowL1(int64_t tenths, int64_t r)
{
    // The square root in double only gives a starting guess. The two loops then settle l in
    // integers, so rounding in sqrt cannot move the answer. Example: tenths 44 and r 100 need l^2
    // >= 440; the guess is 20, and the second loop raises it to 21 because 10 x 441 >= 4400.
    auto l = static_cast<int64_t>(std::sqrt(static_cast<double>(tenths) * r / 10.0));
    while (l > 0 && 10 * (l - 1) * (l - 1) >= tenths * r)
        --l;
    while (10 * l * l < tenths * r)
        ++l;
    return l;
}

// The largest l >= 0 with 10 l^2 <= tenths x r.
int64_t BandHighL1(int64_t tenths, int64_t r)
{
    // Works like BandLowL1 but from the other side. Example: tenths 108 and r 100 allow l^2 <=
    // 1080, so the answer is 32 (1024); 33 would give 1089.
    auto l = static_cast<int64_t>(std::sqrt(static_cast<double>(tenths) * r / 10.0));
    while (10 * (l + 1) * (l + 1) <= tenths * r)
        ++l;
    while (l > 0 && 10 * l * l > tenths * r)
        --l;
    return l;
}

// Does a linear scan in which the order of a pair does not matter: (a, b) matches a stored (b, a).
bool Uncompared(const std::vector<CodePair>& pairs, int32_t a, int32_t b)
{
    for (const CodePair& p : pairs)
        if ((p.first == a && p.second == b) || (p.first == b && p.second == a))
            return true;
    return false;
}

std::string Number(double v)
{
    char text[32];
    // %g gives the short form of a constant, so 1.5 prints as "1.5" and 44 / 10.0 prints as "4.4".
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

std::vector<std::string> MarginRule::Describe() const
{
    return {
        "Margins: positives are the row's glyph at " + Number(smaller) + " and " + Number(larger) +
            " times its size, at its threshold -" + std::to_string(thresholdStep) + " and +" +
            std::to_string(thresholdStep) + ", turned by 90, 180 and",
        "270 degrees, skewed by -" + Number(skewDegrees) + " and +" + Number(skewDegrees) +
            " degrees, and the other records of its code in its group;",
        "residualLimit = ceil(" + Number(residualFactor) + " x largest residual), below " +
            Number(normShareThousandths / 10.0) + " % of ftNorm2; l1Limit = ceil(" +
            Number(l1Factor) + " x largest L1)",
        "with l1Limit^2 within " + Number(bandLowTenths / 10.0) + ".." +
            Number(bandHighTenths / 10.0) + " x residualLimit; both held in the table's ranges.",
        "curveLimit = floor(9 D / 10), D the smallest squared curve distance to a record",
        "of the group with another code and the same start direction."};
}

int64_t ResidualLimitFor(const MarginRule& rule, double largestResidual, ValueRange range,
                         int64_t ftNorm2, int64_t pinnedL1)
{
    auto limit = static_cast<int64_t>(std::ceil(rule.residualFactor * largestResidual));
    int64_t low = range.low, high = range.high;
    // A pinned l1Limit narrows the allowed residualLimit to ceil(l2 / bandHigh)..floor(l2 /
    // bandLow). Example: pinnedL1 30 gives l2 9000 and the window 84..204.
    if (pinnedL1 >= 0) {
        // bandLow x r <= 10 l^2 <= bandHigh x r, solved for r.
        const int64_t l2 = 10 * pinnedL1 * pinnedL1;
        low = std::max(low, (l2 + rule.bandHighTenths - 1) / rule.bandHighTenths);
        high = std::min(high, l2 / rule.bandLowTenths);
    }
    limit = Clamp(limit, low, high);
    // limit x 1000 < ftNorm2 x share.
    const int64_t below = (ftNorm2 * rule.normShareThousandths - 1) / 1000;
    return std::min(limit, below);
}

int64_t L1LimitFor(const MarginRule& rule, double largestL1, int64_t residualLimit,
                   ValueRange range)
{
    auto limit = static_cast<int64_t>(std::ceil(rule.l1Factor * largestL1));
    // The band comes from residualLimit, so residualLimit must be fixed first. The range is
    // applied last and wins over the band. Example: residualLimit 100 gives the band 21..32.
    limit = Clamp(limit, BandLowL1(rule.bandLowTenths, residualLimit),
                  BandHighL1(rule.bandHighTenths, residualLimit));
    return Clamp(limit, range.low, range.high);
}

std::vector<CurveNeighbour> CurveLimitRule(const std::vector<AOCharRecord>& group,
                                           const std::vector<bool>& present,
                                           const std::vector<CodePair>& uncompared)
{
    std::vector<CurveNeighbour> result(group.size());
    for (size_t i = 0; i < group.size(); ++i) {
        if (!present[i])
            continue;
        const AOCharRecord& a = group[i];
        int64_t smallest = -1;
        for (size_t j = 0; j < group.size(); ++j) {
            const AOCharRecord& b = group[j];
            // startDirFlag values are compared only as "is 1" against "is not 1". A tie on
            // distance keeps the earlier j, because the test below uses a strict <.
            if (j == i || !present[j] || b.code == a.code ||
                (b.startDirFlag == 1) != (a.startDirFlag == 1) ||
                Uncompared(uncompared, a.code, b.code))
                continue;
            int64_t d = 0;
            for (size_t k = 0; k < 64; ++k) {
                const int64_t diff = int64_t{a.curve[k]} - b.curve[k];
                d += diff * diff;
            }
            if (smallest < 0 || d < smallest) {
                smallest = d;
                result[i].nearest = static_cast<int32_t>(j);
            }
        }
        if (smallest >= 0)
            result[i].limit = 9 * smallest / 10;
    }
    return result;
}

}  // namespace aot
