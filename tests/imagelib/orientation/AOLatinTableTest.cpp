// The Latin table's measured values: every record keeps the table's
// rules, the curve limits follow the group rule the generator applies,
// and the Latin checks themselves catch broken records.
#include "TableChecks.h"
#include "TableKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using aotest::kLatin;

// The full rows: group, position and their curveLimit.
struct GivenRow {
    int32_t group;
    int32_t position;
    int32_t curveLimit;
};
const GivenRow kGivenRows[] = {{0, 0, 2211}, {0, 71, 163}, {2, 0, 4145}};

const GivenRow* Given(int32_t g, int32_t p)
{
    for (const GivenRow& r : kGivenRows)
        if (r.group == g && r.position == p)
            return &r;
    return nullptr;
}

std::string JoinedLatin(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

TEST(AOLatinTable, EveryRecordKeepsTheTableRules)
{
    aotest::BuiltLanguageTable built(kLatin);
    ASSERT_EQ(built.answer(), 0);
    int32_t records = 0;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t p = 0; p < group.size(); ++p, ++records) {
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << p);
            // The full rows agree with their own profile closely.
            const double tolerance = Given(g, static_cast<int32_t>(p)) != nullptr ? 8.0 : 36.0;
            EXPECT_EQ(JoinedLatin(aotest::RecordFaults(group[p])), "");
            EXPECT_EQ(JoinedLatin(aotest::LatinRecordFaults(group[p], tolerance)), "");
        }
    }
    EXPECT_EQ(records, 143);
}

// floor(9 D / 10), D the least sum of squared curve differences to a
// record of the group with another letter and the same start direction,
// held in 105..39142; the full rows keep their own values and count
// as neighbours.
TEST(AOLatinTable, CurveLimitsFollowTheGroupRule)
{
    aotest::BuiltLanguageTable built(kLatin);
    ASSERT_EQ(built.answer(), 0);
    for (int32_t g = 0; g < 3; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t i = 0; i < group.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << i);
            const GivenRow* given = Given(g, static_cast<int32_t>(i));
            if (given != nullptr) {
                EXPECT_EQ(group[i].curveLimit, given->curveLimit);
                continue;
            }
            int64_t least = INT64_MAX;
            for (const AOCharRecord& other : group) {
                if (other.code == group[i].code || other.startDirFlag != group[i].startDirFlag)
                    continue;
                int64_t d = 0;
                for (int32_t k = 0; k < 64; ++k)
                    d += int64_t{group[i].curve[k] - other.curve[k]} *
                         (group[i].curve[k] - other.curve[k]);
                least = std::min(least, d);
            }
            const int64_t rule = least == INT64_MAX ? INT64_MAX : 9 * least / 10;
            EXPECT_EQ(group[i].curveLimit, std::clamp<int64_t>(rule, 105, 39142));
        }
    }
}

// Each Latin rule on a record that keeps them all (u in Arial, a full
// row), broken one at a time.
TEST(AOLatinTable, LatinChecksFindBrokenRules)
{
    aotest::BuiltLanguageTable built(kLatin);
    ASSERT_EQ(built.answer(), 0);
    const AOCharRecord good = built.At(0, 71);
    ASSERT_EQ(JoinedLatin(aotest::LatinRecordFaults(good, 8.0)), "");
    struct Case {
        const char* what;
        void (*breakIt)(AOCharRecord&);
    };
    const Case cases[] = {
        {"ft entry above 3327", [](AOCharRecord& r) { r.ft[4] = 3328; }},
        {"ft entry 0", [](AOCharRecord& r) { r.ft[15] = 0; }},
        {"ftNorm2 below its range", [](AOCharRecord& r) { r.ftNorm2 = 100746989.0; }},
        {"residualLimit not whole", [](AOCharRecord& r) { r.residualLimit = 3313.5; }},
        {"residualLimit below 773", [](AOCharRecord& r) { r.residualLimit = 772.0; }},
        {"residualLimit 1.7 % of ftNorm2",
         [](AOCharRecord& r) { r.residualLimit = r.ftNorm2 * 0.017; }},
        {"l1Limit below 70", [](AOCharRecord& r) { r.l1Limit = 69; }},
        {"l1Limit^2 below 4.4 x residualLimit", [](AOCharRecord& r) { r.l1Limit = 120; }},
        {"l1Limit^2 above 10.8 x residualLimit", [](AOCharRecord& r) { r.l1Limit = 190; }},
        {"whRatioMin below 2047", [](AOCharRecord& r) { r.whRatioMin = 2046; }},
        {"whRatioMax above 20783", [](AOCharRecord& r) { r.whRatioMax = 20784; }},
        {"whRatioMax 2 above 1.5 whRatioMin + 2500", [](AOCharRecord& r) { r.whRatioMax += 2; }},
        {"distanceFn sample 0", [](AOCharRecord& r) { r.distanceFn[40] = 0; }},
        {"ft off its profile",
         [](AOCharRecord& r) {
             r.ft[2] = static_cast<int32_t>(aotest::SpectrumOfProfile(r)[2]) + 38;
         }},
        {"curveLimit below 105", [](AOCharRecord& r) { r.curveLimit = 104; }},
        {"curveLimit above 39142", [](AOCharRecord& r) { r.curveLimit = 39143; }},
    };
    for (const Case& c : cases) {
        AOCharRecord r = good;
        c.breakIt(r);
        EXPECT_FALSE(aotest::LatinRecordFaults(r, 36.0).empty()) << c.what;
    }
    // The profile tolerance: 9 off passes at 36, not at 8.
    AOCharRecord shifted = good;
    shifted.ft[3] = static_cast<int32_t>(std::lround(aotest::SpectrumOfProfile(good)[3])) + 9;
    EXPECT_TRUE(aotest::LatinRecordFaults(shifted, 36.0).empty());
    EXPECT_FALSE(aotest::LatinRecordFaults(shifted, 8.0).empty());
}

}  // namespace
