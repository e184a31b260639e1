// TableChecks - the rules every record of the four reference-character
// tables keeps, as one check a test runs on a record:
//
//   aotest::NameFaults           the name: NUL within 16 bytes, zero behind
//   aotest::WindowFromOneRatio   both width/height bounds round from one R
//   aotest::RecordFaults         every rule, one text a broken rule
//
// The rules: ft[0] is 10000 and ft[1..15] lie in 0..3894; ftNorm2 is the
// sum of the squares of ft exactly; the name as above; startDirFlag is 0
// or 1 and curve[0] is 0 for 1 and 32 for 0; curve lies in -82..108; the
// largest distanceFn sample is 127 or 128; some ratio R gives whRatioMin
// = 0.8 R - 1000 and whRatioMax = 1.2 R + 1000, each rounded to the
// nearest integer; whRatioMax is 1.59 to 5.1 times whRatioMin (the rounded
// "1.6" of the record's description: one Chinese record has 1.5998).
// Each table's own rules are checked beside these; LatinRecordFaults holds
// the Latin table's.
#pragma once

#include "orientation/AOrecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace aotest {

inline std::vector<std::string> NameFaults(const AOCharRecord& r)
{
    const char* end = std::find(r.name, r.name + AO_NAME_SIZE, '\0');
    if (end == r.name + AO_NAME_SIZE)
        return {"name without its NUL"};
    if (end == r.name)
        return {"empty name"};
    if (!std::all_of(end, r.name + AO_NAME_SIZE, [](char c) { return c == '\0'; }))
        return {"name not zero behind its NUL"};
    return {};
}

// 0.8 R - 1000 rounds to lo when it lies in [lo - 0.5, lo + 0.5), and
// 1.2 R + 1000 to hi likewise (halves rounded up). Scaled by 24 both
// intervals of R have whole ends: 15 (2 lo + 1999) <= 24 R < 15 (2 lo +
// 2001) and 10 (2 hi - 2001) <= 24 R < 10 (2 hi - 1999); some R exists
// when the two half-open intervals meet.
inline bool WindowFromOneRatio(int32_t lo, int32_t hi)
{
    const int64_t aLow = 15 * (2 * int64_t{lo} + 1999), aHigh = 15 * (2 * int64_t{lo} + 2001);
    const int64_t bLow = 10 * (2 * int64_t{hi} - 2001), bHigh = 10 * (2 * int64_t{hi} - 1999);
    return aLow < bHigh && bLow < aHigh;
}

inline std::vector<std::string> RecordFaults(const AOCharRecord& r)
{
    std::vector<std::string> faults = NameFaults(r);
    auto fault = [&](bool broken, const std::string& what) {
        if (broken)
            faults.push_back(what);
    };
    fault(r.ft[0] != 10000, "ft[0] " + std::to_string(r.ft[0]));
    int64_t norm = 0;
    for (int32_t k = 0; k < 16; ++k) {
        norm += int64_t{r.ft[k]} * r.ft[k];
        fault(k > 0 && (r.ft[k] < 0 || r.ft[k] > 3894),
              "ft[" + std::to_string(k) + "] " + std::to_string(r.ft[k]));
    }
    fault(r.ftNorm2 != static_cast<double>(norm),
          "ftNorm2 " + std::to_string(r.ftNorm2) + " for a sum of " + std::to_string(norm));
    fault(r.startDirFlag > 1, "startDirFlag " + std::to_string(r.startDirFlag));
    fault(r.curve[0] != (r.startDirFlag == 1 ? 0 : 32), "curve[0] " + std::to_string(r.curve[0]));
    for (int32_t k = 0; k < 64; ++k)
        fault(r.curve[k] < -82 || r.curve[k] > 108,
              "curve[" + std::to_string(k) + "] " + std::to_string(r.curve[k]));
    const int32_t largest = *std::max_element(r.distanceFn, r.distanceFn + 128);
    fault(largest != 127 && largest != 128, "largest distanceFn " + std::to_string(largest));
    const std::string window = std::to_string(r.whRatioMin) + ".." + std::to_string(r.whRatioMax);
    fault(!WindowFromOneRatio(r.whRatioMin, r.whRatioMax), "no one ratio gives " + window);
    fault(100 * int64_t{r.whRatioMax} < 159 * int64_t{r.whRatioMin} ||
              100 * int64_t{r.whRatioMax} > 510 * int64_t{r.whRatioMin},
          "window " + window + " not 1.59 to 5.1 wide");
    return faults;
}

// 10000 |F_k| / |F_0| of a record's own distanceFn, F its discrete
// Fourier transform, k = 0..15.
inline std::vector<double> SpectrumOfProfile(const AOCharRecord& r)
{
    const double pi = std::acos(-1.0);
    std::vector<double> magnitude(16);
    for (int32_t k = 0; k < 16; ++k) {
        double re = 0.0, im = 0.0;
        for (int32_t j = 0; j < 128; ++j) {
            re += r.distanceFn[j] * std::cos(2.0 * pi * k * j / 128.0);
            im -= r.distanceFn[j] * std::sin(2.0 * pi * k * j / 128.0);
        }
        magnitude[k] = std::hypot(re, im);
    }
    std::vector<double> ratio(16);
    for (int32_t k = 0; k < 16; ++k)
        ratio[k] = 10000.0 * magnitude[k] / magnitude[0];
    return ratio;
}

// The Latin table's own rules: ft[1..15] in 1..3327; ftNorm2 in
// 100746990..112575051; residualLimit a whole number in 773..857288 and
// below 1.7 % of ftNorm2; l1Limit in 70..2589 with l1Limit^2 between 4.4
// and 10.8 times residualLimit; whRatioMin in 2047..12189, whRatioMax in
// 5571..20783 and within 1 of 1.5 whRatioMin + 2500; distanceFn samples in
// 1..128; each ft[1..15] within ftTolerance of the spectrum of the
// record's own distanceFn; curveLimit in 105..39142.
inline std::vector<std::string> LatinRecordFaults(const AOCharRecord& r, double ftTolerance)
{
    std::vector<std::string> faults;
    auto fault = [&](bool broken, const std::string& what) {
        if (broken)
            faults.push_back(what);
    };
    auto outside = [](int64_t v, int64_t lo, int64_t hi) { return v < lo || v > hi; };
    const std::vector<double> spectrum = SpectrumOfProfile(r);
    for (int32_t k = 1; k < 16; ++k) {
        const std::string entry = "ft[" + std::to_string(k) + "] " + std::to_string(r.ft[k]);
        fault(outside(r.ft[k], 1, 3327), entry + " outside 1..3327");
        fault(std::fabs(r.ft[k] - spectrum[k]) > ftTolerance,
              entry + " against " + std::to_string(spectrum[k]) + " of distanceFn");
    }
    fault(r.ftNorm2 < 100746990.0 || r.ftNorm2 > 112575051.0,
          "ftNorm2 " + std::to_string(r.ftNorm2) + " outside 100746990..112575051");
    const double residual = r.residualLimit;
    fault(residual != std::floor(residual) || residual < 773.0 || residual > 857288.0,
          "residualLimit " + std::to_string(residual));
    fault(residual * 1000.0 >= 17.0 * r.ftNorm2,
          "residualLimit " + std::to_string(residual) + " not below 1.7 % of ftNorm2");
    fault(outside(r.l1Limit, 70, 2589), "l1Limit " + std::to_string(r.l1Limit));
    const double l1Squared = double{1.0} * r.l1Limit * r.l1Limit;
    fault(l1Squared * 10.0 < 44.0 * residual || l1Squared * 10.0 > 108.0 * residual,
          "l1Limit " + std::to_string(r.l1Limit) + " outside the band of residualLimit " +
              std::to_string(residual));
    fault(outside(r.whRatioMin, 2047, 12189), "whRatioMin " + std::to_string(r.whRatioMin));
    fault(outside(r.whRatioMax, 5571, 20783), "whRatioMax " + std::to_string(r.whRatioMax));
    // whRatioMax - (1.5 whRatioMin + 2500) in -1..1, in halves.
    fault(outside(2 * int64_t{r.whRatioMax} - 3 * int64_t{r.whRatioMin} - 5000, -2, 2),
          "whRatioMax " + std::to_string(r.whRatioMax) + " for whRatioMin " +
              std::to_string(r.whRatioMin));
    for (int32_t j = 0; j < 128; ++j)
        fault(r.distanceFn[j] < 1 || r.distanceFn[j] > 128,
              "distanceFn[" + std::to_string(j) + "] " + std::to_string(r.distanceFn[j]));
    fault(outside(r.curveLimit, 105, 39142), "curveLimit " + std::to_string(r.curveLimit));
    return faults;
}

}  // namespace aotest
