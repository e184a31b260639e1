// PcrBarGroup - pcrCheckPatchCode: the first group of four bars in a run
// profile.
//
// Method: a bar and the gap after it are together one pitch, three units
// long, and one of them is one unit (narrow) and the other two (wide); the
// bar is wide when it is the longer. The first bar fixes the unit from its
// own pair; the next two pairs must fit it within the tolerance; the last
// bar has no pitch partner, only a light run after it, and is wide when it
// measures two units (or, after a wide third bar, when it is not one unit).
// Runs are in samples; entries of the profile alternate light (negative)
// and dark (positive).
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrSheet.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kUnit = "PCRPatchCodeReader";
// Entries a group reads from its position: light, then bar and gap four times.
constexpr int32_t kGroupEntries = 9;

struct GroupRules {
    int32_t minRun, maxNarrow, tolerance;

    bool Near(int32_t run, int32_t target) const { return std::abs(run - target) <= tolerance; }
};

// The pattern of the group whose leading light run is p[0]; -1 when the
// runs there form none.
int32_t GroupAt(const int32_t* p, const GroupRules& rules)
{
    const int32_t bar1 = p[1], gap1 = -p[2];
    const int32_t shorter = std::min(bar1, gap1), longer = std::max(bar1, gap1);
    if (-p[0] < rules.minRun || shorter < rules.minRun || shorter > rules.maxNarrow ||
        longer < 2 * rules.minRun)
        return -1;
    const int32_t unit = (shorter + longer + 2) / 3;
    if (!rules.Near(longer, 2 * shorter))
        return -1;
    int32_t pattern = bar1 > gap1 ? 8 : 0;
    for (int32_t bar = 1; bar <= 2; ++bar) {
        const int32_t run = p[1 + 2 * bar], gap = -p[2 + 2 * bar];
        if (!rules.Near(std::min(run, gap), unit) || !rules.Near(std::max(run, gap), 2 * unit))
            return -1;
        if (run > gap)
            pattern |= 8 >> bar;
    }
    const int32_t bar4 = p[7];
    if (-p[8] < rules.minRun)
        return -1;
    const bool thirdWide = (pattern & 2) != 0;
    if (rules.Near(bar4, 2 * unit) || (thirdWide && !rules.Near(bar4, unit)))
        pattern |= 1;
    return pattern;
}

}  // namespace

int32_t pcrCheckPatchCode(int32_t* plPattern, const int32_t* pProfile, int32_t lLength,
                          int32_t lMinRun, int32_t lMaxNarrow, int32_t lTolerance)
{
    if (plPattern == nullptr || pProfile == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        return kPcrBadParameter;
    }
    *plPattern = 0;
    if (lLength <= 0 || pProfile[0] == 0) {
        PCR_LOG(kPcrLogTrace, kUnit, "Too few data.\n");
        return kPcrTooSmall;
    }
    const GroupRules rules{lMinRun, lMaxNarrow, lTolerance};
    for (int32_t i = 0; i < lLength - kGroupEntries && pProfile[i + 1] != 0; ++i) {
        const int32_t pattern = GroupAt(pProfile + i, rules);
        if (pattern >= 0) {
            *plPattern = pattern;
            break;
        }
    }
    return kPcrOk;
}
