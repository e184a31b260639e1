// The Japanese table's measured values: every record keeps the table's
// rules, the curve limits follow the group rule, the repeated rows differ,
// the pinned bounds hold, and the Japanese checks catch broken records.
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

using aotest::kJapanese;

// The full rows (group, position).
bool FullRowJapanese(int32_t g, int32_t p)
{
    return (g == 0 && p == 0) || (g == 2 && (p == 0 || p == 1));
}

std::string JoinedJapanese(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

// Every record keeps the shared rules and the Japanese table's own; 111
// rows (83, 26 and 2), 9 of them starting the other way round. The
// table's extremes are printed beside its curveLimit range.
TEST(AOJapaneseTable, EveryRecordKeepsTheTableRules)
{
    aotest::BuiltLanguageTable built(kJapanese);
    ASSERT_EQ(built.answer(), 0);
    std::vector<std::vector<AOCharRecord>> groups;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        groups.push_back(built.Group(g));
    const aotest::TableTally t =
        aotest::CheckEveryRecord(groups, [](const AOCharRecord& r, int32_t g, int32_t p) {
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << p);
            EXPECT_EQ(JoinedJapanese(aotest::RecordFaults(r)), "");
            EXPECT_EQ(JoinedJapanese(aotest::JapaneseRecordFaults(r, g, p, FullRowJapanese(g, p) ? 19.0 : 36.0)),
                      "");
        });
    EXPECT_EQ(t.records, 111);
    EXPECT_EQ(t.otherWay, 9);
    std::cout << "Japanese: curveLimit " << t.leastLimit << ".." << t.mostLimit
              << " (range 88..10773; group 0 rows 3, 82 and 77 hold " << built.At(0, 3).curveLimit
              << ", " << built.At(0, 82).curveLimit << ", " << built.At(0, 77).curveLimit
              << "); largest distanceFn 128/127 in " << t.largest128 << "/" << t.largest127
              << " records\n";
}

// floor(9 D / 10), D the least sum of squared curve differences to a
// record of the group with another code and the same start direction;
// 2147483647 where no record is compared (group 2, one code). The first
// row, a full row, keeps its own value.
TEST(AOJapaneseTable, CurveLimitsFollowTheGroupRule)
{
    aotest::BuiltLanguageTable built(kJapanese);
    ASSERT_EQ(built.answer(), 0);
    EXPECT_EQ(built.At(0, 0).curveLimit, 1472);
    int32_t checked = 0;
    for (int32_t g = 0; g < 3; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t i = 0; i < group.size(); ++i) {
            if (g == 0 && i == 0)
                continue;
            EXPECT_EQ(group[i].curveLimit,
                      aotest::CurveRuleValue(group, i, [](int32_t, int32_t) { return false; }))
                << "group " << g << " row " << i;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 110);
    EXPECT_EQ(built.At(2, 0).curveLimit, 2147483647);
    EXPECT_EQ(built.At(2, 1).curveLimit, 2147483647);
}

// The rows sharing code and name (と Newspaper at 29 and 32, に PMincho2
// at 34 and 35) differ in all nine value columns; こ PMincho3 holds the
// smallest bounds, さ Newspaper the largest; ﾅ PGothic2 the table's only
// zero of ft.
TEST(AOJapaneseTable, RepeatedAndPinnedRowsHoldTheirValues)
{
    aotest::BuiltLanguageTable built(kJapanese);
    ASSERT_EQ(built.answer(), 0);
    const struct {
        int32_t first, second, code;
        const char* name;
    } pairs[] = {{29, 32, 0x3068, "Newspaper"}, {34, 35, 0x306B, "PMincho2"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        const AOCharRecord& a = built.At(0, pair.first);
        const AOCharRecord& b = built.At(0, pair.second);
        EXPECT_EQ(a.code, pair.code);
        EXPECT_EQ(b.code, pair.code);
        EXPECT_STREQ(a.name, pair.name);
        EXPECT_STREQ(b.name, pair.name);
        EXPECT_NE(std::memcmp(a.ft, b.ft, sizeof a.ft), 0);
        EXPECT_NE(a.ftNorm2, b.ftNorm2);
        EXPECT_NE(a.residualLimit, b.residualLimit);
        EXPECT_NE(a.l1Limit, b.l1Limit);
        EXPECT_NE(a.whRatioMin, b.whRatioMin);
        EXPECT_NE(a.whRatioMax, b.whRatioMax);
        EXPECT_NE(std::memcmp(a.distanceFn, b.distanceFn, sizeof a.distanceFn), 0);
        EXPECT_NE(std::memcmp(a.curve, b.curve, sizeof a.curve), 0);
        EXPECT_NE(a.curveLimit, b.curveLimit);
    }
    const AOCharRecord& smallest = built.At(0, 13);
    EXPECT_EQ(smallest.code, 0x3053);
    EXPECT_STREQ(smallest.name, "PMincho3");
    EXPECT_EQ(smallest.residualLimit, 2000.0);
    EXPECT_EQ(smallest.l1Limit, 136);
    const AOCharRecord& largest = built.At(0, 15);
    EXPECT_EQ(largest.code, 0x3055);
    EXPECT_STREQ(largest.name, "Newspaper");
    EXPECT_EQ(largest.residualLimit, 1004259.0);
    EXPECT_EQ(largest.l1Limit, 2727);
    EXPECT_EQ(built.At(0, 73).code, 0xFF85);
    EXPECT_EQ(built.At(0, 73).ft[14], 0);
}

// Each Japanese rule on a record that keeps them all (い Magazine, given
// whole), broken one at a time.
TEST(AOJapaneseTable, JapaneseChecksFindBrokenRules)
{
    aotest::BuiltLanguageTable built(kJapanese);
    ASSERT_EQ(built.answer(), 0);
    const AOCharRecord good = built.At(0, 0);
    ASSERT_EQ(JoinedJapanese(aotest::JapaneseRecordFaults(good, 0, 0, 19.0)), "");
    struct Case {
        const char* what;
        void (*breakIt)(AOCharRecord&);
    };
    const Case cases[] = {
        {"ft entry 0", [](AOCharRecord& r) { r.ft[14] = 0; }},
        {"ft above 3718", [](AOCharRecord& r) { r.ft[2] = 3719; }},
        {"ftNorm2 above the range", [](AOCharRecord& r) { r.ftNorm2 = 116316819.0; }},
        {"residualLimit not whole", [](AOCharRecord& r) { r.residualLimit += 0.5; }},
        {"residualLimit 1.7 % of ftNorm2",
         [](AOCharRecord& r) { r.residualLimit = std::ceil(r.ftNorm2 * 0.017); }},
        {"l1Limit above 2727", [](AOCharRecord& r) { r.l1Limit = 2728; }},
        {"l1Limit^2 outside the band", [](AOCharRecord& r) { r.l1Limit = 136; }},
        {"whRatioMax above 36000", [](AOCharRecord& r) { r.whRatioMax = 36001; }},
        {"whRatioMax off 1.5 whRatioMin + 2500", [](AOCharRecord& r) { r.whRatioMax -= 3; }},
        {"curve below -51", [](AOCharRecord& r) { r.curve[50] = -52; }},
        {"curve above 86", [](AOCharRecord& r) { r.curve[30] = 87; }},
        {"curveLimit above 10773", [](AOCharRecord& r) { r.curveLimit = 10774; }},
        {"curveLimit unbounded outside group 2",
         [](AOCharRecord& r) { r.curveLimit = 2147483647; }},
    };
    for (const Case& c : cases) {
        AOCharRecord r = good;
        c.breakIt(r);
        EXPECT_FALSE(aotest::JapaneseRecordFaults(r, 0, 0, 1e9).empty()) << c.what;
    }
    AOCharRecord zero = good;
    zero.ft[14] = 0;
    EXPECT_EQ(JoinedJapanese(aotest::JapaneseRecordFaults(zero, 0, 73, 1e9)), "");
    EXPECT_FALSE(aotest::JapaneseRecordFaults(good, 2, 0, 1e9).empty());
    // The profile tolerance: 20 off passes at 36, not at 19.
    AOCharRecord shifted = good;
    shifted.ft[3] = static_cast<int32_t>(std::lround(aotest::SpectrumOfProfile(good)[3])) + 20;
    EXPECT_TRUE(aotest::JapaneseRecordFaults(shifted, 0, 0, 36.0).empty());
    EXPECT_FALSE(aotest::JapaneseRecordFaults(shifted, 0, 0, 19.0).empty());
}

}  // namespace
