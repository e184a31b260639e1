// Rules - ranges of an array field ("ft", "distanceFn", "curve") hold for
// each entry; ft's range holds for entries 1 to 15 (entry 0 is 10000). Shape
// rules (entry ranges, steps, maxima, curve endings) hold beside them.
#include "Rules.h"

#include <algorithm>
#include <cstdlib>

namespace aot {

namespace {

// The measured scalar fields with a range of their own.
const char* const kMeasuredScalars[] = {"ftNorm2", "whRatioMin", "whRatioMax"};

// Describes one array field whose per-entry range is checked. Entries before first are not
// range-checked, which is how ft's entry 0 stays out.
struct MeasuredArray {
    const char* name;
    int32_t first;  // first entry the range covers
    int32_t size;
};

const MeasuredArray kMeasuredArrays[] = {
    {"ft", 1, 16},
    {"distanceFn", 0, 128},
    {"curve", 0, 64},
};

std::string Outside(const std::string& field, int64_t v, const ValueRange& r)
{
    return field + " " + std::to_string(v) + " outside " + std::to_string(r.low) + ".." +
           std::to_string(r.high);
}

// Whether v is the row's preferred value of the entry.
bool Preferred(const Manifest& m, int32_t g, int32_t p, const std::string& field, int64_t v)
{
    // Only the first value of each preferred pin is compared, so a row can exempt one field and
    // value per pin.
    for (const ManifestPin& pin : m.preferred)
        if (pin.group == g && pin.position == p && pin.values[0].first == field &&
            pin.values[0].second == v)
            return true;
    return false;
}

// The entries of an array field as whole numbers; distanceFn is closed
// (its last entry neighbours its first), curve is not.
std::vector<int64_t> Entries(const AOCharRecord& record, const std::string& field)
{
    // Copies the 128 distanceFn entries. Any other field name yields the 64 curve entries.
    if (field == "distanceFn")
        return {record.distanceFn, record.distanceFn + 128};
    return {record.curve, record.curve + 64};
}

// Local maxima going round, a plateau counted once.
int32_t ClosedMaxima(const std::vector<int64_t>& v)
{
    std::vector<int64_t> runs;  // repeats folded, from the start of a run
    const size_t n = v.size();
    // The loop advances to the first index whose value differs from the one before it, going
    // round. This keeps a plateau that wraps past the end as one run. If all values are equal
    // there is no such index and the result is 0.
    size_t start = 0;
    while (start < n && v[start] == v[(start + n - 1) % n])
        ++start;
    if (start == n)
        return 0;
    for (size_t i = 0; i < n; ++i)
        if (runs.empty() || runs.back() != v[(start + i) % n])
            runs.push_back(v[(start + i) % n]);
    // The last run always differs from the first, so neighbours are compared circularly. For
    // example, {1,3,3,2,1} starts at index 1, folds to runs 3,2,1, and has one maximum.
    const size_t m = runs.size();
    int32_t maxima = 0;
    for (size_t i = 0; i < m; ++i)
        maxima += runs[i] > runs[(i + m - 1) % m] && runs[i] > runs[(i + 1) % m];
    return maxima;
}

// The shape rules: entry ranges, neighbour steps, local maxima, endings.
void BrokenShapeRules(const Manifest& m, const AOCharRecord& record,
                      std::vector<std::string>& broken)
{
    for (const ManifestShape& e : m.entries) {
        // A negative flag applies the entry range to every record, otherwise only to records with
        // that startDirFlag.
        if (e.flag >= 0 && e.flag != record.startDirFlag)
            continue;
        const int64_t v = FieldValue(record, e.field);
        if (v < e.low || v > e.high)
            broken.push_back(Outside(e.field, v, {e.low, e.high}));
    }
    for (const ManifestShape& s : m.steps) {
        const std::vector<int64_t> v = Entries(record, s.field);
        // distanceFn also checks the step from its last entry back to the first, giving n steps,
        // while curve has n-1. Only the first bad step of each rule is reported.
        const size_t last = s.field == "distanceFn" ? v.size() : v.size() - 1;
        for (size_t k = 0; k < last; ++k) {
            const int64_t step = v[(k + 1) % v.size()] - v[k];
            if (step < s.low || step > s.high) {
                broken.push_back(s.field + " steps by " + std::to_string(step) + " after entry " +
                                 std::to_string(k) + ", outside " + std::to_string(s.low) + ".." +
                                 std::to_string(s.high));
                break;
            }
        }
    }
    for (const ManifestShape& s : m.maxima) {
        const int32_t maxima = ClosedMaxima(Entries(record, s.field));
        if (maxima < s.low || maxima > s.high)
            broken.push_back(Outside(s.field + " local maxima", maxima, {s.low, s.high}));
    }
    bool anyEnding = false;
    std::string endings;
    for (const ManifestEnding& e : m.endings) {
        if (e.flag != record.startDirFlag)
            continue;
        const std::vector<int64_t> v = Entries(record, "curve");
        const auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
        // The first ending of the record's flag that holds ends the check with nothing added. Only
        // when every ending for the flag fails is one line listing all of them reported.
        if (v.back() >= e.low && v.back() <= e.high && *lowest >= e.lowest && *highest <= e.highest)
            return;  // the endings of a flag are alternatives
        anyEnding = true;
        endings += (endings.empty() ? "" : " or ") + std::to_string(e.low) + ".." +
                   std::to_string(e.high) + " within " + std::to_string(e.lowest) + ".." +
                   std::to_string(e.highest);
    }
    if (anyEnding) {
        const std::vector<int64_t> v = Entries(record, "curve");
        const auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
        broken.push_back("curve ends at " + std::to_string(v.back()) + " within " +
                         std::to_string(*lowest) + ".." + std::to_string(*highest) + ", not at " +
                         endings);
    }
}

}  // namespace

bool FieldRange(const Manifest& m, const std::string& field, int32_t g, ValueRange& out)
{
    // With position -1, any range limited to positions is skipped, so scalar fields use only the
    // group-wide ranges.
    return FieldRange(m, field, g, -1, out);
}

bool FieldRange(const Manifest& m, const std::string& field, int32_t g, int32_t p, ValueRange& out)
{
    // Every matching range is intersected: 0..100 and 20..200 give 20..100. A group of -1 matches
    // every group, and a negative first matches every position.
    bool found = false;
    for (const ManifestRange& r : m.ranges) {
        if (r.field != field || (r.group != -1 && r.group != g))
            continue;
        if (r.first >= 0 && (p < r.first || p > r.last))
            continue;
        if (!found) {
            out = {r.low, r.high};
            found = true;
        } else {
            out.low = std::max(out.low, r.low);
            out.high = std::min(out.high, r.high);
        }
    }
    return found;
}

bool IsBoundField(const std::string& field)
{
    return field == "residualLimit" || field == "l1Limit" || field == "curveLimit";
}

int64_t FieldValue(const AOCharRecord& record, const std::string& field)
{
    // A bracketed name such as "ft[3]" selects one array entry. A name matching nothing falls
    // through to startDirFlag.
    const size_t open = field.find('[');
    if (open != std::string::npos) {
        const std::string name = field.substr(0, open);
        const int k = std::atoi(field.c_str() + open + 1);
        if (name == "ft")
            return record.ft[k];
        if (name == "distanceFn")
            return record.distanceFn[k];
        return record.curve[k];
    }
    if (field == "ftNorm2")
        return static_cast<int64_t>(record.ftNorm2);
    if (field == "residualLimit")
        return static_cast<int64_t>(record.residualLimit);
    if (field == "l1Limit")
        return record.l1Limit;
    if (field == "whRatioMin")
        return record.whRatioMin;
    if (field == "whRatioMax")
        return record.whRatioMax;
    if (field == "curveLimit")
        return record.curveLimit;
    return record.startDirFlag;
}

std::vector<std::string> BrokenRules(const Manifest& m, int32_t g, int32_t p,
                                     const AOCharRecord& record)
{
    std::vector<std::string> broken;
    ValueRange r;
    for (const char* field : kMeasuredScalars) {
        const int64_t v = FieldValue(record, field);
        if (FieldRange(m, field, g, r) && (v < r.low || v > r.high))
            broken.push_back(Outside(field, v, r));
    }
    for (const MeasuredArray& a : kMeasuredArrays) {
        // Array ranges are looked up per position, and an out-of-range entry is allowed when it is
        // the row's preferred value.
        if (!FieldRange(m, a.name, g, p, r))
            continue;
        for (int32_t k = a.first; k < a.size; ++k) {
            const std::string field = std::string(a.name) + "[" + std::to_string(k) + "]";
            const int64_t v = FieldValue(record, field);
            if ((v < r.low || v > r.high) && !Preferred(m, g, p, field, v))
                broken.push_back(Outside(field, v, r));
        }
    }
    BrokenShapeRules(m, record, broken);
    // A rising pair requires curve never to decrease. Only the first falling entry is reported.
    for (const ManifestPair& rising : m.rising)
        if (rising.group == g && rising.first == p)
            for (int32_t k = 1; k < 64; ++k)
                if (record.curve[k] < record.curve[k - 1]) {
                    broken.push_back("curve falls at entry " + std::to_string(k));
                    break;
                }
    for (const ManifestPin& pin : m.pins) {
        if (pin.group != g || pin.position != p)
            continue;
        for (const auto& [field, value] : pin.values) {
            if (field == "residualLimit") {
                // A pinned residualLimit must stay below the share of
                // ftNorm2 that every chosen one keeps.
                const int64_t norm = FieldValue(record, "ftNorm2");
                // The check is done in thousandths to stay in whole numbers. As an illustration,
                // with a share of 500 and ftNorm2 10000, a pinned value of 5000 already breaks the
                // rule because 5000000 >= 5000000.
                if (value * 1000 >= norm * MarginRule{}.normShareThousandths)
                    broken.push_back("ftNorm2 " + std::to_string(norm) +
                                     " too small for pinned residualLimit " +
                                     std::to_string(value));
            }
            // Bound fields are not compared for equality here, because pinned bounds are copied
            // into the record only after measuring.
            if (IsBoundField(field))
                continue;
            const int64_t v = FieldValue(record, field);
            if (v != value)
                broken.push_back(field + " " + std::to_string(v) + ", pinned " +
                                 std::to_string(value));
        }
    }
    return broken;
}

}  // namespace aot
