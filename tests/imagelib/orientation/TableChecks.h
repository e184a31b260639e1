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
// Each table's own rules are checked beside these.
#pragma once

#include "orientation/AOrecords.h"

#include <algorithm>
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

}  // namespace aotest
