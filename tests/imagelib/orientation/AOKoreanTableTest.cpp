// The Korean table's measured values: every record keeps the table's
// rules, the curve limits follow the group rule with its seven pairs left
// out, the pinned bounds hold, and the Korean checks catch broken records.
#include "TableChecks.h"
#include "TableKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

using aotest::kKorean;

// The full rows (group, position).
bool FullRowKorean(int32_t g, int32_t p)
{
    return (g == 0 && p == 0) || (g == 1 && p == 18) || (g == 2 && p == 0);
}

std::string JoinedKorean(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

// Every record keeps the shared rules and the Korean table's own; 153
// rows (113, 32 and 8), 13 of them starting the other way round. The
// table's extremes are printed beside its curveLimit range.
TEST(AOKoreanTable, EveryRecordKeepsTheTableRules)
{
    aotest::BuiltLanguageTable built(kKorean);
    ASSERT_EQ(built.answer(), 0);
    std::vector<std::vector<AOCharRecord>> groups;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        groups.push_back(built.Group(g));
    const aotest::TableTally t = aotest::CheckEveryRecord(groups, [](const AOCharRecord& r,
                                                                     int32_t g, int32_t p) {
        SCOPED_TRACE(testing::Message() << "group " << g << " row " << p);
        EXPECT_EQ(JoinedKorean(aotest::RecordFaults(r)), "");
        EXPECT_EQ(JoinedKorean(aotest::KoreanRecordFaults(r, g, p, FullRowKorean(g, p) ? 19.0 : 36.0)), "");
    });
    EXPECT_EQ(t.records, 153);
    EXPECT_EQ(t.otherWay, 13);
    const AOCharRecord& ring = built.At(1, 5);
    std::cout
        << "Korean: curveLimit " << t.leastLimit << ".." << t.mostLimit << " (range 311.."
        << 27503 << "); largest distanceFn 128/127 in " << t.largest128 << "/" << t.largest127
        << " records; group 0 rows 30 and 72 least distanceFn "
        << int{*std::min_element(built.At(0, 30).distanceFn, built.At(0, 30).distanceFn + 128)}
        << ", "
        << int{*std::min_element(built.At(0, 72).distanceFn, built.At(0, 72).distanceFn + 128)}
        << "; ring row 5 curve reaches "
        << int{*std::max_element(ring.curve, ring.curve + 64)} << "\n";
}

// floor(9 D / 10), D the least sum of squared curve differences to a
// record of the group with another code and the same start direction,
// the seven pairs of code points not compared; 2147483647 where no record
// is compared (group 1 row 18, the only one of its direction). The rows
// of groups 0 and 2 that are full rows keep their own values.
TEST(AOKoreanTable, CurveLimitsFollowTheGroupRule)
{
    struct Pair {
        int32_t group, a, b;
    };
    const Pair kUncompared[] = {{0, 0xB098, 0xB2C8}, {0, 0xB098, 0xB2E4}, {0, 0xB2E4, 0xB514},
                                {0, 0xB77C, 0xB9AC}, {1, 0xB960, 0xBBAC}, {1, 0xBC84, 0xC5B4},
                                {2, 0xBA70, 0xC5EC}};
    const auto uncompared = [&](int32_t g, int32_t x, int32_t y) {
        return std::any_of(std::begin(kUncompared), std::end(kUncompared), [&](const Pair& u) {
            return u.group == g && ((u.a == x && u.b == y) || (u.a == y && u.b == x));
        });
    };
    aotest::BuiltLanguageTable built(kKorean);
    ASSERT_EQ(built.answer(), 0);
    EXPECT_EQ(built.At(0, 0).curveLimit, 831);
    EXPECT_EQ(built.At(2, 0).curveLimit, 892);
    int32_t checked = 0;
    for (int32_t g = 0; g < 3; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t i = 0; i < group.size(); ++i) {
            const int32_t p = static_cast<int32_t>(i);
            if ((g == 0 || g == 2) && p == 0)
                continue;
            EXPECT_EQ(group[i].curveLimit,
                      aotest::CurveRuleValue(
                          group, i, [&](int32_t x, int32_t y) { return uncompared(g, x, y); }))
                << "group " << g << " row " << i;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 151);
}

// The bounds the table fixes: ㄹ gulimche3 the smallest pair, 켜
// batangche2 the largest residualLimit, 되 batangche the largest l1Limit,
// each other bound by the margin rule within its band; 보 sans holds the
// table's only zero of ft.
TEST(AOKoreanTable, PinnedValuesHold)
{
    aotest::BuiltLanguageTable built(kKorean);
    ASSERT_EQ(built.answer(), 0);
    EXPECT_EQ(built.At(1, 23).code, 0xBCF4);
    EXPECT_EQ(built.At(1, 23).ft[14], 0);
    const AOCharRecord& smallest = built.At(0, 12);
    EXPECT_EQ(smallest.code, 0x3139);
    EXPECT_STREQ(smallest.name, "gulimche3");
    EXPECT_EQ(smallest.residualLimit, 6534.0);
    EXPECT_EQ(smallest.l1Limit, 231);
    const AOCharRecord& largestResidual = built.At(0, 108);
    EXPECT_EQ(largestResidual.code, 0xCF1C);
    EXPECT_STREQ(largestResidual.name, "batangche2");
    EXPECT_EQ(largestResidual.residualLimit, 1092369.0);
    EXPECT_GE(largestResidual.l1Limit, 2193);
    EXPECT_LE(largestResidual.l1Limit, 2424);
    const AOCharRecord& largestL1 = built.At(0, 90);
    EXPECT_EQ(largestL1.code, 0xB418);
    EXPECT_STREQ(largestL1.name, "batangche");
    EXPECT_EQ(largestL1.l1Limit, 2424);
    EXPECT_GE(largestL1.residualLimit, 544054.0);
    EXPECT_LE(largestL1.residualLimit, 1092369.0);
}

// Each Korean rule on a record that keeps them all (ㄱ btangche2, given
// whole), broken one at a time; the ring's rules on its first record.
TEST(AOKoreanTable, KoreanChecksFindBrokenRules)
{
    aotest::BuiltLanguageTable built(kKorean);
    ASSERT_EQ(built.answer(), 0);
    const AOCharRecord good = built.At(0, 0);
    ASSERT_EQ(JoinedKorean(aotest::KoreanRecordFaults(good, 0, 0, 19.0)), "");
    struct Case {
        const char* what;
        void (*breakIt)(AOCharRecord&);
    };
    const Case cases[] = {
        {"ft entry 0", [](AOCharRecord& r) { r.ft[14] = 0; }},
        {"ft above 3326", [](AOCharRecord& r) { r.ft[2] = 3327; }},
        {"ftNorm2 below the range", [](AOCharRecord& r) { r.ftNorm2 = 100409811.0; }},
        {"residualLimit not whole", [](AOCharRecord& r) { r.residualLimit += 0.5; }},
        {"residualLimit below 6534",
         [](AOCharRecord& r) {
             r.residualLimit = 6533.0;
             r.l1Limit = 231;
         }},
        {"l1Limit below 231",
         [](AOCharRecord& r) {
             r.residualLimit = 6534.0;
             r.l1Limit = 230;
         }},
        {"l1Limit^2 below 4.4 x residualLimit", [](AOCharRecord& r) { r.l1Limit = 363; }},
        {"l1Limit^2 above 10.8 x residualLimit", [](AOCharRecord& r) { r.l1Limit = 571; }},
        {"whRatioMin below 1461", [](AOCharRecord& r) { r.whRatioMin = 1460; }},
        {"whRatioMax off 1.5 whRatioMin + 2500", [](AOCharRecord& r) { r.whRatioMax += 2; }},
        {"curve below -61", [](AOCharRecord& r) { r.curve[50] = -62; }},
        {"curve above 79", [](AOCharRecord& r) { r.curve[30] = 80; }},
        {"curveLimit below 311", [](AOCharRecord& r) { r.curveLimit = 310; }},
        {"curveLimit unbounded outside group 1 row 18",
         [](AOCharRecord& r) { r.curveLimit = 2147483647; }},
    };
    for (const Case& c : cases) {
        AOCharRecord r = good;
        c.breakIt(r);
        EXPECT_FALSE(aotest::KoreanRecordFaults(r, 0, 0, 1e9).empty()) << c.what;
    }
    // The one zero of ft: group 1 row 23 entry 14 only.
    AOCharRecord zero = good;
    zero.ft[14] = 0;
    EXPECT_EQ(JoinedKorean(aotest::KoreanRecordFaults(zero, 1, 23, 1e9)), "");
    zero.ft[14] = good.ft[14];
    zero.ft[13] = 0;
    EXPECT_FALSE(aotest::KoreanRecordFaults(zero, 1, 23, 1e9).empty());
    // Group 1 row 18 holds 2147483647 and nothing else.
    EXPECT_FALSE(aotest::KoreanRecordFaults(good, 1, 18, 1e9).empty());

    const AOCharRecord ring = built.At(1, 4);
    ASSERT_EQ(JoinedKorean(aotest::KoreanRecordFaults(ring, 1, 4, 36.0)), "");
    const Case ringCases[] = {
        {"a profile sample below 86", [](AOCharRecord& r) { r.distanceFn[40] = 85; }},
        {"ending at 62", [](AOCharRecord& r) { r.curve[63] = 62; }},
        {"falling", [](AOCharRecord& r) { r.curve[20] = static_cast<int8_t>(r.curve[19] - 1); }},
    };
    for (const Case& c : ringCases) {
        AOCharRecord r = ring;
        c.breakIt(r);
        EXPECT_FALSE(aotest::KoreanRecordFaults(r, 1, 4, 1e9).empty()) << c.what;
        EXPECT_EQ(JoinedKorean(aotest::KoreanRecordFaults(r, 1, 3, 1e9)), "")
            << c.what << ": a ring rule outside the ring";
    }
}

}  // namespace
