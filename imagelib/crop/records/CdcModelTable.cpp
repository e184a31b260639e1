// The identity table. Placeholder ids: vendor ids that no registry lists,
// product ids grouped by series (0x0S00 for series S, hexadecimal).
#include "crop/records/CdcModelTable.h"

#include <algorithm>

namespace {

constexpr uint32_t Key(uint16_t vid, uint16_t pid)
{
    return (static_cast<uint32_t>(vid) << 16) | pid;
}

constexpr uint32_t FirstKey(const CDCIdentityRun& run)
{
    return Key(run.wVID, run.wFirstPID);
}

}  // namespace

using G = CDCIdentityGroup;

// clang-format off
// The declaration in the header gives the table external linkage.
constexpr CDCIdentityRun kCdcIdentityRuns[] = {
    // vendor, first product id, count, series, group
    {kCdcVendor1, 0x0100, 23,  1, G::None},
    {kCdcVendor1, 0x0117,  1,  1, G::HorizontalWithoutLinePair},
    {kCdcVendor1, 0x0200, 21,  2, G::None},
    {kCdcVendor1, 0x0215,  2,  2, G::HorizontalWithoutLinePair},
    {kCdcVendor1, 0x0300, 14,  3, G::None},
    {kCdcVendor1, 0x0400, 24,  4, G::None},
    {kCdcVendor1, 0x0500, 12,  5, G::None},
    {kCdcVendor1, 0x0700,  6,  7, G::None},
    {kCdcVendor1, 0x0706,  1,  7, G::NoTopCorner},
    {kCdcVendor1, 0x0900,  3,  9, G::None},
    {kCdcVendor1, 0x0A00, 20, 10, G::None},
    {kCdcVendor1, 0x0A14,  1, 10, G::HorizontalToBottomCorner},
    {kCdcVendor1, 0x0B00, 12, 11, G::None},
    {kCdcVendor1, 0x0C00,  4, 12, G::None},
    {kCdcVendor2, 0x0600,  3,  6, G::ChrominanceBackground},
    {kCdcVendor2, 0x0604,  3,  6, G::LuminanceBackground},
    {kCdcVendor2, 0x0B00,  4, 11, G::ShadowTrim},
    {kCdcVendor3, 0x0100,  1,  1, G::None},
    {kCdcVendor3, 0x0300,  1,  3, G::None},
    {kCdcVendor4, 0x0500,  2,  5, G::None},
    {kCdcVendor5, 0x0200,  1,  2, G::None},
};
// clang-format on

const size_t kCdcIdentityRunCount = sizeof kCdcIdentityRuns / sizeof kCdcIdentityRuns[0];

namespace {

constexpr bool IsSortedWithoutOverlap()
{
    for (size_t i = 1; i < sizeof kCdcIdentityRuns / sizeof kCdcIdentityRuns[0]; ++i)
        if (FirstKey(kCdcIdentityRuns[i - 1]) + kCdcIdentityRuns[i - 1].nCount >
            FirstKey(kCdcIdentityRuns[i]))
            return false;
    return true;
}
static_assert(IsSortedWithoutOverlap(), "identity runs must be sorted and apart");

}  // namespace

CDCIdentity cdcLookupIdentity(uint16_t wVID, uint16_t wPID)
{
    const uint32_t key = Key(wVID, wPID);
    const CDCIdentityRun* end = kCdcIdentityRuns + kCdcIdentityRunCount;
    // The last run that starts at or before the key.
    const CDCIdentityRun* after =
        std::upper_bound(kCdcIdentityRuns, end, key,
                         [](uint32_t k, const CDCIdentityRun& run) { return k < FirstKey(run); });
    if (after != kCdcIdentityRuns) {
        const CDCIdentityRun& run = after[-1];
        if (key - FirstKey(run) < run.nCount)
            return {run.nSeries, run.group};
    }
    return {0, CDCIdentityGroup::None};
}
