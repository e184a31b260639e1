// The identity table has the shape the rules expect, and every identity
// (and nothing else) is found with its series.
#include "CropTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Group = CDCIdentityGroup;

// One identity taken from the run table: its vendor and product id, with the series and group of
// the run it came from.
struct Entry {
    uint16_t vid, pid;
    int series;
    Group group;
};

// Expands each run into nCount consecutive product ids starting at wFirstPID, each with the run's
// series and group; a run with first pid 0x10 and count 3 gives 0x10, 0x11 and 0x12.
std::vector<Entry> Identities()
{
    std::vector<Entry> all;
    for (size_t i = 0; i < kCdcIdentityRunCount; ++i) {
        const CDCIdentityRun& run = kCdcIdentityRuns[i];
        for (int k = 0; k < run.nCount; ++k)
            all.push_back(
                {run.wVID, static_cast<uint16_t>(run.wFirstPID + k), run.nSeries, run.group});
    }
    return all;
}

}  // namespace

TEST(CdcModelTable, HasTheShapeTheRulesExpect)
{
    const std::vector<Entry> all = Identities();
    // The per-series totals below add up to this count: 25+24+15+24+14+6+7+3+21+16+4 = 159, and
    // the vendor totals give 144+10+2+2+1 = 159 as well.
    EXPECT_EQ(all.size(), 159u);

    std::map<int, int> bySeries;
    std::map<uint16_t, int> byVendor;
    std::map<std::pair<int, uint16_t>, int> bySeriesAndVendor;
    std::set<uint32_t> keys;
    for (const Entry& e : all) {
        ++bySeries[e.series];
        ++byVendor[e.vid];
        ++bySeriesAndVendor[{e.series, e.vid}];
        // Vendor in the high 16 bits and product id in the low 16 give one key per vid:pid pair,
        // so a repeated identity collapses in the set and the next check sees fewer keys than
        // entries.
        keys.insert((uint32_t{e.vid} << 16) | e.pid);
    }
    EXPECT_EQ(keys.size(), all.size()) << "no identity twice";
    // Map equality compares keys as well as counts, so a series missing from this list (there is
    // no series 8) must also be absent from the table.
    EXPECT_EQ(bySeries, (std::map<int, int>{{1, 25},
                                            {2, 24},
                                            {3, 15},
                                            {4, 24},
                                            {5, 14},
                                            {6, 6},
                                            {7, 7},
                                            {9, 3},
                                            {10, 21},
                                            {11, 16},
                                            {12, 4}}));
    EXPECT_EQ(byVendor, (std::map<uint16_t, int>{{kCdcVendor1, 144},
                                                 {kCdcVendor2, 10},
                                                 {kCdcVendor3, 2},
                                                 {kCdcVendor4, 2},
                                                 {kCdcVendor5, 1}}));
    // Each series' counts across vendors add up to its total above; for example, series 11 has 12
    // + 4 = 16.
    const std::map<std::pair<int, uint16_t>, int> split = {
        {{1, kCdcVendor1}, 24},  {{1, kCdcVendor3}, 1},   {{2, kCdcVendor1}, 23},
        {{2, kCdcVendor5}, 1},   {{3, kCdcVendor1}, 14},  {{3, kCdcVendor3}, 1},
        {{4, kCdcVendor1}, 24},  {{5, kCdcVendor1}, 12},  {{5, kCdcVendor4}, 2},
        {{6, kCdcVendor2}, 6},   {{7, kCdcVendor1}, 7},   {{9, kCdcVendor1}, 3},
        {{10, kCdcVendor1}, 21}, {{11, kCdcVendor1}, 12}, {{11, kCdcVendor2}, 4},
        {{12, kCdcVendor1}, 4}};
    EXPECT_EQ(bySeriesAndVendor, split);

    // group -> (series, vendor) of each member
    std::map<Group, std::vector<std::pair<int, uint16_t>>> members;
    std::vector<uint16_t> series6;
    for (const Entry& e : all) {
        // Identities whose group is None are left out, so members holds only the grouped ones.
        if (e.group != Group::None)
            members[e.group].push_back({e.series, e.vid});
        if (e.series == 6)
            series6.push_back(e.pid);
    }
    using Members = std::vector<std::pair<int, uint16_t>>;
    // All four ShadowTrim members are the four vendor-2 identities of series 11 that the split
    // lists.
    EXPECT_EQ(members[Group::ShadowTrim], Members(4, {11, kCdcVendor2}));
    EXPECT_EQ(members[Group::ChrominanceBackground].size(), 3u);
    EXPECT_EQ(members[Group::LuminanceBackground].size(), 3u);
    // Both background groups must be drawn entirely from series 6.
    for (Group g : {Group::ChrominanceBackground, Group::LuminanceBackground})
        for (const auto& m : members[g])
            EXPECT_EQ(m.first, 6);
    EXPECT_EQ(members[Group::NoTopCorner].size(), 1u);
    EXPECT_EQ(members[Group::NoTopCorner][0].first, 7);
    Members horizontal = members[Group::HorizontalWithoutLinePair];
    // Asserting the size first makes the two counts below a full split of three members: one from
    // series 1 and two from series 2.
    ASSERT_EQ(horizontal.size(), 3u);
    EXPECT_EQ(std::count_if(horizontal.begin(), horizontal.end(),
                            [](const auto& m) { return m.first == 1; }),
              1);
    EXPECT_EQ(std::count_if(horizontal.begin(), horizontal.end(),
                            [](const auto& m) { return m.first == 2; }),
              2);
    EXPECT_EQ(members[Group::HorizontalToBottomCorner].size(), 1u);
    EXPECT_EQ(members[Group::HorizontalToBottomCorner][0].first, 10);

    ASSERT_EQ(series6.size(), 6u);
    // A spread below 8 means all six product ids fit in a window of eight; for example, ids 0x20
    // to 0x27 pass, while 0x20 and 0x28 together fail.
    EXPECT_LT(*std::max_element(series6.begin(), series6.end()) -
                  *std::min_element(series6.begin(), series6.end()),
              8)
        << "the series-6 identities lie within eight consecutive product ids";
}

TEST(CdcModelTable, VendorsAreNoneOfTheBuildsOwn)
{
    // Each table vendor is checked against the build's own vendor id.
    for (uint16_t vid : {kCdcVendor1, kCdcVendor2, kCdcVendor3, kCdcVendor4, kCdcVendor5})
        EXPECT_NE(vid, QTX_USB_VENDOR_ID);
}

TEST(CdcModelTable, LookupFindsEveryIdentityAndNothingElse)
{
    const std::vector<Entry> all = Identities();
    std::set<uint32_t> known;
    for (const Entry& e : all) {
        const CDCIdentity found = cdcLookupIdentity(e.vid, e.pid);
        // The vid:pid pair is printed in hex so that a failing identity can be named.
        EXPECT_EQ(found.nSeries, e.series) << std::hex << e.vid << ":" << e.pid;
        EXPECT_EQ(found.group, e.group) << std::hex << e.vid << ":" << e.pid;
        known.insert((uint32_t{e.vid} << 16) | e.pid);
    }
    // every neighbour of an identity that is none itself is unknown
    for (const Entry& e : all)
        for (int d : {-1, 1}) {
            // The cast wraps the product id, so 0xFFFF + 1 becomes 0 and 0 - 1 becomes 0xFFFF;
            // neighbours that are themselves identities, such as the next pid in the same run, are
            // skipped by the known-set test.
            const uint16_t pid = static_cast<uint16_t>(e.pid + d);
            if (known.count((uint32_t{e.vid} << 16) | pid) == 0) {
                EXPECT_EQ(cdcLookupIdentity(e.vid, pid).nSeries, 0);
            }
        }
    // A series of 0 is what lookup returns for an unknown identity, as the neighbour loop above
    // relies on.
    EXPECT_EQ(cdcLookupIdentity(0, 0).nSeries, 0);
    EXPECT_EQ(cdcLookupIdentity(0xFFFF, 0xFFFF).nSeries, 0);
    // The build's own vendor id is not in the table, whatever the product id.
    EXPECT_EQ(cdcLookupIdentity(QTX_USB_VENDOR_ID, 0x0A01).nSeries, 0);
}
