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
// nearest integer; whRatioMax is 1.59 to 5.1 times whRatioMin (1.6
// rounded: one Chinese record has 1.5998).
// Each table's own rules are checked beside these; LatinRecordFaults holds
// the Latin table's, ChineseRecordFaults the Chinese table's,
// JapaneseRecordFaults and KoreanRecordFaults those of the other two.
#pragma once

#include "orientation/records/AORecords.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The Chinese table's ranges over one hole group (groups 5 and 7 hold one
// row each: their ranges are that row's values).
struct ChineseGroupRanges {
    int32_t ftLow, ftHigh;
    int64_t normLow, normHigh;
    int64_t residualLow, residualHigh;
    int32_t l1Low, l1High;
    int32_t minLow, minHigh;
    int32_t maxLow, maxHigh;
    int32_t curveLimitLow, curveLimitHigh;
    int32_t curveLow, curveHigh;
};
inline const ChineseGroupRanges* ChineseGroup(int32_t g)
{
    static const ChineseGroupRanges kGroups[8] = {
        {1, 3894, 102933097, 117886603, 14, 1803164, 9, 3453, 931, 25051, 3896, 40076, 261, 15925,
         -69, 95},
        {1, 3055, 101688496, 111352426, 45464, 1198213, 550, 2935, 2294, 10894, 5941, 18842, 555,
         23544, -43, 82},
        {1, 3464, 100912117, 112967017, 5707, 1012290, 215, 2977, 1620, 11586, 4931, 19880, 154,
         28132, -33, 63},
        {18, 2222, 105748034, 108043253, 450123, 539228, 1887, 2114, 7068, 7560, 13102, 13840,
         14580, 15660, 0, 62},
        {5, 1564, 101617364, 104539971, 22264, 824007, 389, 1909, 5291, 11000, 10436, 19000, 270,
         2276, 0, 63},
        {95, 1816, 107628035, 107628035, 486203, 486203, 1916, 1916, 7200, 7200, 13299, 13299,
         2147483647, 2147483647, -48, 13},
        {0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1},
        {78, 708, 102158313, 102158313, 169000, 169000, 1075, 1075, 7444, 7444, 13666, 13666,
         2147483647, 2147483647, 0, 62},
    };
    return g >= 0 && g < 8 && g != 6 ? &kGroups[g] : nullptr;
}

// Local maxima of a closed sequence, a plateau counted once.
inline int32_t ClosedLocalMaxima(const uint8_t* v, int32_t n)
{
    std::vector<int32_t> runs;  // the values with repeats folded, going round
    int32_t start = 0;
    while (start < n && v[start] == v[(start + n - 1) % n])
        ++start;
    if (start == n)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t value = v[(start + i) % n];
        if (runs.empty() || runs.back() != value)
            runs.push_back(value);
    }
    const int32_t m = static_cast<int32_t>(runs.size());
    int32_t maxima = 0;
    for (int32_t i = 0; i < m; ++i)
        maxima += runs[i] > runs[(i + m - 1) % m] && runs[i] > runs[(i + 1) % m];
    return maxima;
}

// The Chinese table's own rules for the record at group g, position p:
// the name 4..11 characters; ft[1..15] in 1..3894 and the group's range;
// ftNorm2 in 100912117..117886603 and the group's range; residualLimit a
// whole number in 14..1803164, the group's range, at least 5707 (and
// l1Limit at least 215) but at group 0 positions 46 and 97, below 1.7 % of
// ftNorm2; l1Limit in 9..3453 and the group's range, l1Limit^2 between 4.4
// and 10.8 times residualLimit; whRatioMin in 931..25051, whRatioMax in
// 3896..40076, 1.59 to 4.19 times whRatioMin, both in the group's ranges;
// distanceFn in 1..128, neighbours (entry 127 and entry 0 too) at most 17
// apart, 3..16 local maxima going round, entry 0 in 11..128; curve in
// -69..95 and the group's range; curve[1] in 0..5 (startDirFlag 1) or
// 25..29 (0); a startDirFlag-1 curve ends at 60..64 without falling below
// -40, or at -5..0; a startDirFlag-0 curve ends at 35..41 and stays in
// 4..62; neighbouring curve entries differ by -43..+36; curveLimit 0,
// 154..28132 or 2147483647, in the group's range (0 only at group 0
// positions 46 and 97); each ft[1..15] within ftTolerance of the spectrum
// of the record's own distanceFn.
inline std::vector<std::string> ChineseRecordFaults(const AOCharRecord& r, int32_t g, int32_t p,
                                                    double ftTolerance)
{
    std::vector<std::string> faults;
    auto fault = [&](bool broken, const std::string& what) {
        if (broken)
            faults.push_back(what);
    };
    auto outside = [](int64_t v, int64_t lo, int64_t hi) { return v < lo || v > hi; };
    const ChineseGroupRanges* range = ChineseGroup(g);
    if (range == nullptr)
        return {"no Chinese row in group " + std::to_string(g)};
    const bool smallestBounds = g == 0 && (p == 46 || p == 97);
    const size_t nameLength = std::find(r.name, r.name + AO_NAME_SIZE, '\0') - r.name;
    fault(nameLength < 4 || nameLength > 11, "name of " + std::to_string(nameLength) + " bytes");

    const std::vector<double> spectrum = SpectrumOfProfile(r);
    for (int32_t k = 1; k < 16; ++k) {
        const std::string entry = "ft[" + std::to_string(k) + "] " + std::to_string(r.ft[k]);
        fault(outside(r.ft[k], 1, 3894) || outside(r.ft[k], range->ftLow, range->ftHigh),
              entry + " outside its range");
        fault(std::fabs(r.ft[k] - spectrum[k]) > ftTolerance,
              entry + " against " + std::to_string(spectrum[k]) + " of distanceFn");
    }
    const std::string norm = "ftNorm2 " + std::to_string(r.ftNorm2);
    fault(r.ftNorm2 < 100912117.0 || r.ftNorm2 > 117886603.0, norm + " outside the table's range");
    fault(r.ftNorm2 < static_cast<double>(range->normLow) ||
              r.ftNorm2 > static_cast<double>(range->normHigh),
          norm + " outside the group's range");

    const double residual = r.residualLimit;
    const std::string res = "residualLimit " + std::to_string(residual);
    fault(residual != std::floor(residual) || residual < 14.0 || residual > 1803164.0,
          res + " not whole in 14..1803164");
    fault(residual < static_cast<double>(range->residualLow) ||
              residual > static_cast<double>(range->residualHigh),
          res + " outside the group's range");
    fault(!smallestBounds && residual < 5707.0, res + " below 5707");
    fault(residual * 1000.0 >= 17.0 * r.ftNorm2, res + " not below 1.7 % of ftNorm2");
    const std::string l1 = "l1Limit " + std::to_string(r.l1Limit);
    fault(outside(r.l1Limit, 9, 3453) || outside(r.l1Limit, range->l1Low, range->l1High),
          l1 + " outside its range");
    fault(!smallestBounds && r.l1Limit < 215, l1 + " below 215");
    const double l1Squared = 1.0 * r.l1Limit * r.l1Limit;
    fault(l1Squared * 10.0 < 44.0 * residual || l1Squared * 10.0 > 108.0 * residual,
          l1 + " outside the band of " + res);

    const std::string window = std::to_string(r.whRatioMin) + ".." + std::to_string(r.whRatioMax);
    fault(outside(r.whRatioMin, 931, 25051) || outside(r.whRatioMin, range->minLow, range->minHigh),
          "whRatioMin of " + window + " outside its range");
    fault(outside(r.whRatioMax, 3896, 40076) ||
              outside(r.whRatioMax, range->maxLow, range->maxHigh),
          "whRatioMax of " + window + " outside its range");
    fault(100 * int64_t{r.whRatioMax} < 159 * int64_t{r.whRatioMin} ||
              100 * int64_t{r.whRatioMax} > 419 * int64_t{r.whRatioMin},
          "window " + window + " not 1.59 to 4.19 wide");

    for (int32_t j = 0; j < 128; ++j) {
        const std::string entry =
            "distanceFn[" + std::to_string(j) + "] " + std::to_string(r.distanceFn[j]);
        fault(r.distanceFn[j] < 1 || r.distanceFn[j] > 128, entry + " outside 1..128");
        fault(std::abs(r.distanceFn[(j + 1) % 128] - r.distanceFn[j]) > 17,
              entry + " more than 17 from the next");
    }
    const int32_t maxima = ClosedLocalMaxima(r.distanceFn, 128);
    fault(maxima < 3 || maxima > 16, std::to_string(maxima) + " local maxima of distanceFn");
    fault(r.distanceFn[0] < 11, "distanceFn[0] " + std::to_string(r.distanceFn[0]));

    const int32_t lowest = *std::min_element(r.curve, r.curve + 64);
    const int32_t highest = *std::max_element(r.curve, r.curve + 64);
    fault(lowest < std::max(-69, range->curveLow) || highest > std::min(95, range->curveHigh),
          "curve within " + std::to_string(lowest) + ".." + std::to_string(highest));
    const int32_t last = r.curve[63];
    if (r.startDirFlag == 1) {
        fault(outside(r.curve[1], 0, 5), "curve[1] " + std::to_string(r.curve[1]));
        const bool fullTurn = last >= 60 && last <= 64 && lowest >= -40;
        fault(!fullTurn && outside(last, -5, 0),
              "curve ends at " + std::to_string(last) + " (lowest " + std::to_string(lowest) + ")");
    } else {
        fault(outside(r.curve[1], 25, 29), "curve[1] " + std::to_string(r.curve[1]));
        fault(outside(last, 35, 41) || lowest < 4 || highest > 62,
              "curve ends at " + std::to_string(last) + " within " + std::to_string(lowest) + ".." +
                  std::to_string(highest));
    }
    for (int32_t k = 0; k + 1 < 64; ++k)
        fault(outside(r.curve[k + 1] - r.curve[k], -43, 36),
              "curve[" + std::to_string(k + 1) + "] steps by " +
                  std::to_string(r.curve[k + 1] - r.curve[k]));

    const std::string limit = "curveLimit " + std::to_string(r.curveLimit);
    if (smallestBounds)
        fault(r.curveLimit != 0, limit + ", not 0");
    else
        fault(outside(r.curveLimit, range->curveLimitLow, range->curveLimitHigh) ||
                  (r.curveLimit != 2147483647 && outside(r.curveLimit, 154, 28132)),
              limit + " outside its range");
    return faults;
}

// The curve-limit rule for record i of a group: floor(9 D / 10), D the
// least sum of squared curve differences to a record with another code
// and the same start direction that uncompared(code, code) does not
// exclude; 2147483647 when no record is compared.
template <typename Uncompared>
int64_t CurveRuleValue(const std::vector<AOCharRecord>& group, size_t i, Uncompared uncompared)
{
    int64_t least = INT64_MAX;
    for (const AOCharRecord& other : group) {
        if (other.code == group[i].code || other.startDirFlag != group[i].startDirFlag ||
            uncompared(other.code, group[i].code))
            continue;
        int64_t d = 0;
        for (int32_t k = 0; k < 64; ++k)
            d += int64_t{group[i].curve[k] - other.curve[k]} * (group[i].curve[k] - other.curve[k]);
        least = std::min(least, d);
    }
    return least == INT64_MAX ? 2147483647 : 9 * least / 10;
}

// Counts over a whole table while a check runs on each record (group,
// position): records, records of startDirFlag 0, records whose largest
// distanceFn sample is 128 or 127, and the least and most curveLimit
// other than 2147483647.
struct TableTally {
    int32_t records = 0, otherWay = 0, largest128 = 0, largest127 = 0;
    int32_t leastLimit = INT32_MAX, mostLimit = 0;
};
template <typename Check>
TableTally CheckEveryRecord(const std::vector<std::vector<AOCharRecord>>& groups, Check check)
{
    TableTally t;
    for (size_t g = 0; g < groups.size(); ++g)
        for (size_t p = 0; p < groups[g].size(); ++p) {
            const AOCharRecord& r = groups[g][p];
            check(r, static_cast<int32_t>(g), static_cast<int32_t>(p));
            ++t.records;
            t.otherWay += r.startDirFlag == 0;
            const int32_t largest = *std::max_element(r.distanceFn, r.distanceFn + 128);
            t.largest128 += largest == 128;
            t.largest127 += largest == 127;
            if (r.curveLimit != 2147483647) {
                t.leastLimit = std::min(t.leastLimit, r.curveLimit);
                t.mostLimit = std::max(t.mostLimit, r.curveLimit);
            }
        }
    return t;
}

// The ranges of the Japanese and Korean tables' values.
struct ScriptTableRanges {
    int32_t ftHigh;
    int64_t normLow, normHigh;
    int64_t residualLow, residualHigh;
    int32_t l1Low, l1High;
    int32_t minLow, minHigh;
    int32_t maxLow, maxHigh;
    int32_t curveLow, curveHigh;
    int32_t curveLimitLow, curveLimitHigh;
};
inline constexpr ScriptTableRanges kJapaneseRanges{3718,  102642556, 116316818, 2000,  1004259,
                                                   136,   2727,      699,       22333, 3548,
                                                   36000, -51,       86,        88,    10773};
inline constexpr ScriptTableRanges kKoreanRanges{3326,  100409812, 112911692, 6534,  1092369,
                                                 231,   2424,      1461,      20473, 4692,
                                                 33210, -61,       79,        311,   27503};

// A record of the Japanese or Korean table against its ranges: ft[1..15]
// in 1..ftHigh (entry 14 may be 0 where zeroAt14); ftNorm2 in range;
// residualLimit a whole number in range and below 1.7 % of ftNorm2;
// l1Limit in range with l1Limit^2 between 4.4 and 10.8 times
// residualLimit; both window ends in range and whRatioMax within 1 of
// 1.5 whRatioMin + 2500; curve in range; curveLimit 2147483647 where
// unbounded, else in range; each ft[1..15] within ftTolerance of the
// spectrum of the record's own distanceFn.
inline std::vector<std::string> ScriptRecordFaults(const AOCharRecord& r,
                                                   const ScriptTableRanges& range, bool zeroAt14,
                                                   bool unbounded, double ftTolerance)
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
        fault(outside(r.ft[k], zeroAt14 && k == 14 ? 0 : 1, range.ftHigh),
              entry + " outside its range");
        fault(std::fabs(r.ft[k] - spectrum[k]) > ftTolerance,
              entry + " against " + std::to_string(spectrum[k]) + " of distanceFn");
    }
    fault(r.ftNorm2 < static_cast<double>(range.normLow) ||
              r.ftNorm2 > static_cast<double>(range.normHigh),
          "ftNorm2 " + std::to_string(r.ftNorm2) + " outside its range");
    const double residual = r.residualLimit;
    const std::string res = "residualLimit " + std::to_string(residual);
    fault(residual != std::floor(residual) || residual < static_cast<double>(range.residualLow) ||
              residual > static_cast<double>(range.residualHigh),
          res + " not whole in its range");
    fault(residual * 1000.0 >= 17.0 * r.ftNorm2, res + " not below 1.7 % of ftNorm2");
    const std::string l1 = "l1Limit " + std::to_string(r.l1Limit);
    fault(outside(r.l1Limit, range.l1Low, range.l1High), l1 + " outside its range");
    const double l1Squared = 1.0 * r.l1Limit * r.l1Limit;
    fault(l1Squared * 10.0 < 44.0 * residual || l1Squared * 10.0 > 108.0 * residual,
          l1 + " outside the band of " + res);
    fault(outside(r.whRatioMin, range.minLow, range.minHigh),
          "whRatioMin " + std::to_string(r.whRatioMin));
    fault(outside(r.whRatioMax, range.maxLow, range.maxHigh),
          "whRatioMax " + std::to_string(r.whRatioMax));
    fault(outside(2 * int64_t{r.whRatioMax} - 3 * int64_t{r.whRatioMin} - 5000, -2, 2),
          "whRatioMax " + std::to_string(r.whRatioMax) + " for whRatioMin " +
              std::to_string(r.whRatioMin));
    for (int32_t k = 0; k < 64; ++k)
        fault(outside(r.curve[k], range.curveLow, range.curveHigh),
              "curve[" + std::to_string(k) + "] " + std::to_string(r.curve[k]));
    const std::string limit = "curveLimit " + std::to_string(r.curveLimit);
    if (unbounded)
        fault(r.curveLimit != 2147483647, limit + ", not 2147483647");
    else
        fault(outside(r.curveLimit, range.curveLimitLow, range.curveLimitHigh),
              limit + " outside its range");
    return faults;
}

// The Japanese table's own rules for the record at group g, position p:
// its ranges, the one zero of ft at group 0 position 73 entry 14, the
// unbounded curveLimit in group 2.
inline std::vector<std::string> JapaneseRecordFaults(const AOCharRecord& r, int32_t g, int32_t p,
                                                     double ftTolerance)
{
    return ScriptRecordFaults(r, kJapaneseRanges, g == 0 && p == 73, g == 2, ftTolerance);
}

// The Korean table's own rules for the record at group g, position p: its
// ranges, the one zero of ft at group 1 position 23 entry 14, the
// unbounded curveLimit at group 1 position 18; the ring (group 1
// positions 4 to 11): every distanceFn sample in 86..128 and the curve
// ending at 63, never falling at position 4.
inline std::vector<std::string> KoreanRecordFaults(const AOCharRecord& r, int32_t g, int32_t p,
                                                   double ftTolerance)
{
    std::vector<std::string> faults =
        ScriptRecordFaults(r, kKoreanRanges, g == 1 && p == 23, g == 1 && p == 18, ftTolerance);
    if (g == 1 && p >= 4 && p <= 11) {
        for (int32_t j = 0; j < 128; ++j)
            if (r.distanceFn[j] < 86)
                faults.push_back("ring distanceFn[" + std::to_string(j) + "] " +
                                 std::to_string(r.distanceFn[j]));
        if (r.curve[63] != 63)
            faults.push_back("ring curve ends at " + std::to_string(r.curve[63]));
        for (int32_t k = 1; p == 4 && k < 64; ++k)
            if (r.curve[k] < r.curve[k - 1])
                faults.push_back("ring curve falls at " + std::to_string(k));
    }
    return faults;
}

}  // namespace aotest
