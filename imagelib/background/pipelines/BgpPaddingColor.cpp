// BgpPaddingColor - bgpSetPaddingColor: which of the detected background
// colours are kept, evened out or replaced, and by what (contract in
// BgpPipeline.h).
#include "background/pipelines/BgpPipeline.h"

#include "background/common/BgpCommon.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Unit name for this file's log records.
constexpr const char* kUnit = "BGPBackgroundProcessingLib";

// The mode value that removes colours; mode 0 leaves the label mask and the count alone outside
// the recolouring steps.
constexpr int32_t kModeRemove = 1;
// Below this lightness a colour is ink rather than paper, unless a
// lighter shade of it stands beside it in its group.
constexpr int32_t kDarkL = 64;
// Light colours are brightened, dark ones darkened, by 5 %.
constexpr int32_t kLightL = 169;
// Colours at or below this lightness are darkened, those at or above kLightL are brightened, and
// those between are unchanged.
constexpr int32_t kDeepL = 79;
constexpr double kLighten = 1.05;
constexpr double kDarken = 0.95;
// Number of entries read from areaThresholds and from toleranceAdjustments.
constexpr int32_t kAreaSteps = 3;
// Highest record index; records occupy indices 1 through *pCount.
constexpr int32_t kLastRecord = kBgpRecordArraySize - 1;

// For each group number, with index 0 unused, the summed lAreaPercent and whether any record
// carries that number.
struct Groups {
    int64_t area[kBgpRecordArraySize] = {};
    bool present[kBgpRecordArraySize] = {};
};

// Group numbers outside 1..kBgpMaxColours are left out of the sums and never become dominant.
bool IsGroup(int32_t group)
{
    return group >= 1 && group <= kBgpMaxColours;
}

// A group whose records all have area 0 is present with a sum of 0, so it can still be dominant.
Groups SumGroups(const BGPCOIRecord* records, int32_t n)
{
    Groups g;
    for (int32_t i = 1; i <= n; ++i)
        if (IsGroup(records[i].lGroup)) {
            g.area[records[i].lGroup] += records[i].lAreaPercent;
            g.present[records[i].lGroup] = true;
        }
    return g;
}

// The group of the largest area sum, the lowest number on ties; only
// groups that hold a record compete. 0 when none does.
int32_t DominantGroup(const Groups& g)
{
    int32_t dominant = 0;
    for (int32_t group = 1; group <= kBgpMaxColours; ++group)
        if (g.present[group] && (dominant == 0 || g.area[group] > g.area[dominant]))
            dominant = group;
    return dominant;
}

void SetRgb(BGPCOIRecord& r, const int32_t rgb[3])
{
    r.lR = rgb[0];
    r.lG = rgb[1];
    r.lB = rgb[2];
}

int32_t Scaled(int32_t component, double factor)
{
    // Truncates the scaled channel and caps it at 255: 200 x 1.05 gives 210, 250 x 1.05 gives 262
    // and then 255, and 100 x 0.95 gives 95.
    return std::min(static_cast<int32_t>(component * factor), 255);
}

// Relabels one colour's samples; kBgpOk or the failure, logged.
int32_t Relabel(const BgpLog& log, uint8_t* mask, int32_t width, int32_t height, int32_t stride,
                int32_t from, int32_t to)
{
    const int32_t result = bgpMaskFillValue(mask, mask, width, height, stride, stride, from, to);
    if (result != kBgpOk)
        MDBG(kBgpErrorLevel, "", "", "[%s:%d] %s Error!! bgpMaskFillValue() failed!!\n", log.pUnit,
             __LINE__, log.pFunction);
    return result;
}

}  // namespace

int32_t bgpSetPaddingColor(int32_t mode, int32_t doRemoveAll, int32_t dropDarkColours,
                           int32_t adjustLightness, int32_t padWithBG, const int32_t pFillRGB[3],
                           int32_t* pCount, BGPCOIRecord* pRecords, int32_t* pBackgroundTolerance,
                           uint8_t* pLabelMask, int32_t width50, int32_t height50, int32_t stride50,
                           int32_t maxGroupsForTolerance, const int32_t areaThresholds[3],
                           const int32_t toleranceAdjustments[3])
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // Only mode 0 or kModeRemove and a count within the record array pass; a count below 1 then
    // returns with nothing changed.
    if (pFillRGB == nullptr || pCount == nullptr || pRecords == nullptr ||
        pBackgroundTolerance == nullptr || pLabelMask == nullptr || areaThresholds == nullptr ||
        toleranceAdjustments == nullptr || (mode != 0 && mode != kModeRemove) ||
        *pCount > kLastRecord)
        return log.WrongParameters(__LINE__);
    int32_t n = *pCount;
    if (n < 1)
        return log.Return(__LINE__, kBgpOk);
    BGPCOIRecord* records = pRecords;
    const bool remove = mode == kModeRemove;

    // Dark colours are dropped only in remove mode. A record with L below kDarkL goes unless
    // another record of its group has an L of at least kDarkL.
    if (remove && dropDarkColours != 0) {
        for (int32_t i = 1; i <= n;) {
            bool lighterShade = false;
            for (int32_t j = 1; j <= n; ++j)
                lighterShade |=
                    j != i && records[j].lGroup == records[i].lGroup && records[j].lL >= kDarkL;
            if (records[i].lL >= kDarkL || lighterShade) {
                ++i;
                continue;
            }
            // The dropped colour's samples in the label mask return to kBgpMaskSet before its
            // record leaves the list.
            const int32_t result = Relabel(log, pLabelMask, width50, height50, stride50,
                                           records[i].lLabel, kBgpMaskSet);
            if (result != kBgpOk)
                return log.Return(__LINE__, result);
            // The later records move down one place and the freed last slot is zeroed. i does not
            // advance, so the record moved into slot i is tested next.
            std::memmove(records + i, records + i + 1, sizeof(BGPCOIRecord) * size_t(n - i));
            records[n] = BGPCOIRecord{};
            *pCount = --n;
        }
    }

    // The group sums use the list left after dropping; dominant is 0 when no record has a valid
    // group.
    const Groups groups = SumGroups(records, n);
    const int32_t dominant = DominantGroup(groups);

    // Remove-all recolours every record and returns before the lightness step, the tolerance step
    // and any relabelling, so the labels and the count stay as they are.
    if (remove && doRemoveAll != 0) {
        const int32_t* replacement = pFillRGB;
        int32_t padding[3] = {};
        // With padWithBG, the first record of the dominant group lends its RGB; when dominant is
        // 0, pFillRGB stays the replacement.
        if (padWithBG != 0)
            for (int32_t i = 1; i <= n; ++i)
                if (records[i].lGroup == dominant) {
                    padding[0] = records[i].lR, padding[1] = records[i].lG,
                    padding[2] = records[i].lB;
                    replacement = padding;
                    break;
                }
        for (int32_t i = 1; i <= n; ++i)
            SetRgb(records[i], replacement);
        return log.Return(__LINE__, kBgpOk);
    }

    // Records with a negative area are skipped.
    if (adjustLightness != 0)
        for (int32_t i = 1; i <= n; ++i) {
            BGPCOIRecord& r = records[i];
            if (r.lAreaPercent < 0)
                continue;
            // Example: L 200 gives 1.05, L 60 gives 0.95, and L 120 leaves the record unchanged.
            const double factor = r.lL >= kLightL ? kLighten : r.lL <= kDeepL ? kDarken : 1.0;
            if (factor != 1.0) {
                const int32_t rgb[3] = {Scaled(r.lR, factor), Scaled(r.lG, factor),
                                        Scaled(r.lB, factor)};
                SetRgb(r, rgb);
            }
        }

    int32_t withArea = 0;
    int64_t total = 0;
    // Only group numbers up to min(n, kBgpMaxColours) with a positive sum are counted.
    for (int32_t group = 1; group <= std::min(n, kBgpMaxColours); ++group)
        if (groups.area[group] > 0) {
            ++withArea;
            total += groups.area[group];
        }
    // When few enough groups carry area, the first threshold in array order that the total exceeds
    // adds its adjustment. With thresholds {80, 50, 20} and a total of 70, only the second
    // adjustment applies; a total of 20 or less changes nothing.
    if (withArea <= maxGroupsForTolerance)
        for (int32_t s = 0; s < kAreaSteps; ++s)
            if (total > areaThresholds[s]) {
                *pBackgroundTolerance += toleranceAdjustments[s];
                break;
            }

    if (remove) {
        // The others' samples go back to 255 first, so no kept colour's new
        // number meets an old label still in the mask; the kept ones are
        // renumbered in order, each to a number at most its old label.
        for (int32_t i = 1; i <= n; ++i)
            if (records[i].lGroup != dominant) {
                const int32_t result = Relabel(log, pLabelMask, width50, height50, stride50,
                                               records[i].lLabel, kBgpMaskSet);
                if (result != kBgpOk)
                    return log.Return(__LINE__, result);
            }
        // Kept records move to indices 1 through kept, each in group 1 with a label equal to its
        // new index and the fill colour. Writing records[kept] cannot overwrite an unread record,
        // since kept is at most i.
        int32_t kept = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (records[i].lGroup != dominant)
                continue;
            BGPCOIRecord r = records[i];
            ++kept;
            const int32_t result =
                Relabel(log, pLabelMask, width50, height50, stride50, r.lLabel, kept);
            if (result != kBgpOk)
                return log.Return(__LINE__, result);
            r.lGroup = 1;
            r.lLabel = kept;
            SetRgb(r, pFillRGB);
            records[kept] = r;
        }
        // Slots past the kept records are zeroed, and *pCount becomes kept, which is 0 when
        // dominant is 0.
        for (int32_t i = kept + 1; i <= n; ++i)
            records[i] = BGPCOIRecord{};
        *pCount = kept;
    }
    return log.Return(__LINE__, kBgpOk);
}
