// Rules - what a measured record of a row must keep: the manifest's
// ranges (over the table and over the row's group) for every measured
// value and its pins on measured values. The bounds (residualLimit,
// l1Limit, curveLimit) are not measured: they are chosen afterwards,
// within their ranges (Limits.h), or copied from a pin.
//
//   aot::FieldRange      the range of a field in a group, all ranges met
//   aot::IsBoundField    whether a field is one of the chosen bounds
//   aot::BrokenRules     the rules a measured record breaks
#pragma once

#include "Limits.h"
#include "Manifest.h"

#include <string>
#include <vector>

namespace aot {

// The intersection of the field's ranges over the table and over group g;
// false when the manifest gives none.
bool FieldRange(const Manifest& m, const std::string& field, int32_t g, ValueRange& out);

// The same for row p of group g: ranges over some rows of the group hold
// for those rows too.
bool FieldRange(const Manifest& m, const std::string& field, int32_t g, int32_t p, ValueRange& out);

// residualLimit, l1Limit or curveLimit.
bool IsBoundField(const std::string& field);

// Each rule of row (g, p) that the record's measured values break, as
// "ft[3] 3500 outside 1..3327" or "ft[14] 12, pinned 0"; empty when it
// keeps all. A preferred value of an entry stands outside its range; a
// rising row's angle function never falls. A pinned
// residualLimit asks ftNorm2 to be large enough that the limit stays below
// the margin rule's share of it.
std::vector<std::string> BrokenRules(const Manifest& m, int32_t g, int32_t p,
                                     const AOCharRecord& record);

// The value of a field of the record ("ftNorm2", "ft[3]", ...) as a whole
// number.
int64_t FieldValue(const AOCharRecord& record, const std::string& field);

}  // namespace aot
