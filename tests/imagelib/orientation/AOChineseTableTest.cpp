// The Chinese table's measured values: the special rows hold their values,
// the curve limits follow the group rule the generator applies, the
// Chinese checks catch broken records, and the matcher treats the special
// rows as the table means.
#include "ContourKit.h"
#include "TableChecks.h"
#include "TableKit.h"

#include "orientation/matcher/AOanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using aotest::kChinese;

// The full rows (group, position): their features agree with their
// own profile closely.
bool FullRowChinese(int32_t g, int32_t p)
{
    return (g == 0 && p == 0) || (g == 2 && p == 7) || (g == 5 && p == 0) || (g == 7 && p == 0);
}

std::string JoinedChinese(const std::vector<std::string>& parts)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : ", ") + p;
    return s;
}

// Every record keeps the shared rules and the Chinese table's own: value
// ranges, the shape of its profile and angle function, the relations of
// its bounds; 221 rows, 10 of them starting the other way round.
TEST(AOChineseTable, EveryRecordKeepsTheTableRules)
{
    aotest::BuiltLanguageTable built(kChinese);
    ASSERT_EQ(built.answer(), 0);
    int32_t records = 0, otherWay = 0;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t p = 0; p < group.size(); ++p, ++records) {
            const int32_t position = static_cast<int32_t>(p);
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << p);
            const double tolerance = FullRowChinese(g, position) ? 15.0 : 36.0;
            EXPECT_EQ(JoinedChinese(aotest::RecordFaults(group[p])), "");
            EXPECT_EQ(JoinedChinese(aotest::ChineseRecordFaults(group[p], g, position, tolerance)), "");
            otherWay += group[p].startDirFlag == 0;
        }
    }
    EXPECT_EQ(records, 221);
    EXPECT_EQ(otherWay, 10);
}

// Rows 46 and 97 of group 0 agree in every field but name and code and
// hold the smallest bounds; row 55 the largest, with an ftNorm2 that keeps
// its residualLimit below 1.7 % of it; the single rows of groups 5 and 7
// pass every angle-function test.
TEST(AOChineseTable, SpecialRowsHoldTheirValues)
{
    aotest::BuiltLanguageTable built(kChinese);
    ASSERT_EQ(built.answer(), 0);
    AOCharRecord a = built.At(0, 46), b = built.At(0, 97);
    EXPECT_EQ(a.code, 0x4EBB);
    EXPECT_EQ(b.code, 0x5B80);
    EXPECT_STREQ(a.name, "Bkai6");
    EXPECT_STREQ(b.name, "Bkai2");
    for (AOCharRecord* r : {&a, &b}) {
        EXPECT_EQ(r->curveLimit, 0);
        EXPECT_EQ(r->residualLimit, 14.0);
        EXPECT_EQ(r->l1Limit, 9);
        std::memset(r->name, 0, sizeof r->name);
        r->code = 0;
    }
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

    const AOCharRecord& largest = built.At(0, 55);
    EXPECT_EQ(largest.code, 0x4F86);
    EXPECT_EQ(largest.residualLimit, 1803164.0);
    EXPECT_EQ(largest.l1Limit, 3453);
    EXPECT_GE(largest.ftNorm2, 106068471.0);

    EXPECT_EQ(built.At(5, 0).curveLimit, 2147483647);
    EXPECT_EQ(built.At(7, 0).curveLimit, 2147483647);
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t p = 0; p < group.size(); ++p) {
            const bool special = group[p].curveLimit == 0 || group[p].curveLimit == 2147483647;
            EXPECT_EQ(special, g == 5 || g == 7 || (g == 0 && (p == 46 || p == 97)))
                << "group " << g << " row " << p;
        }
    }
}

// floor(9 D / 10), D the least sum of squared curve differences to a
// record of the group with another code and the same start direction,
// held in the group's range; rows 46 and 97 keep the rule's 0 (their
// curves are equal), the full rows their own values.
TEST(AOChineseTable, CurveLimitsFollowTheGroupRule)
{
    struct Clamp {
        int32_t low, high;
    };
    const Clamp kClamps[5] = {
        {261, 15925}, {555, 23544}, {154, 28132}, {14580, 15660}, {270, 2276}};
    aotest::BuiltLanguageTable built(kChinese);
    ASSERT_EQ(built.answer(), 0);
    EXPECT_EQ(built.At(0, 0).curveLimit, 1013);
    EXPECT_EQ(built.At(2, 7).curveLimit, 190);
    int32_t checked = 0;
    for (int32_t g = 0; g < 5; ++g) {
        const std::vector<AOCharRecord> group = built.Group(g);
        for (size_t i = 0; i < group.size(); ++i) {
            const int32_t p = static_cast<int32_t>(i);
            if (FullRowChinese(g, p))
                continue;
            SCOPED_TRACE(testing::Message() << "group " << g << " row " << i);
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
            ASSERT_NE(least, INT64_MAX);
            const int64_t rule = 9 * least / 10;
            if (g == 0 && (p == 46 || p == 97))
                EXPECT_EQ(rule, 0);
            else
                EXPECT_EQ(group[i].curveLimit,
                          std::clamp<int64_t>(rule, kClamps[g].low, kClamps[g].high));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 217);
}

// Each Chinese rule on a record that keeps them all (丁, a full row),
// broken one at a time.
TEST(AOChineseTable, ChineseChecksFindBrokenRules)
{
    aotest::BuiltLanguageTable built(kChinese);
    ASSERT_EQ(built.answer(), 0);
    const AOCharRecord good = built.At(0, 0);
    ASSERT_EQ(JoinedChinese(aotest::ChineseRecordFaults(good, 0, 0, 15.0)), "");
    struct Case {
        const char* what;
        void (*breakIt)(AOCharRecord&);
    };
    const Case cases[] = {
        {"name of 3", [](AOCharRecord& r) { std::strcpy(r.name, "Bka"); }},
        {"name of 12", [](AOCharRecord& r) { std::strcpy(r.name, "BankLike2345"); }},
        {"ft entry 0", [](AOCharRecord& r) { r.ft[11] = 0; }},
        {"ftNorm2 below group 0", [](AOCharRecord& r) { r.ftNorm2 = 102933096.0; }},
        {"residualLimit not whole", [](AOCharRecord& r) { r.residualLimit += 0.5; }},
        {"residualLimit below 5707",
         [](AOCharRecord& r) {
             r.residualLimit = 5706.0;
             r.l1Limit = 230;
         }},
        {"residualLimit 1.7 % of ftNorm2",
         [](AOCharRecord& r) { r.residualLimit = std::ceil(r.ftNorm2 * 0.017); }},
        {"l1Limit below 215",
         [](AOCharRecord& r) {
             r.residualLimit = 6000.0;
             r.l1Limit = 214;
         }},
        {"l1Limit^2 below 4.4 x residualLimit", [](AOCharRecord& r) { r.l1Limit = 903; }},
        {"l1Limit^2 above 10.8 x residualLimit", [](AOCharRecord& r) { r.l1Limit = 1417; }},
        {"window under 1.59 wide", [](AOCharRecord& r) { r.whRatioMax = 10395; }},
        {"window over 4.19 wide", [](AOCharRecord& r) { r.whRatioMin = 2000; }},
        {"distanceFn step of 18",
         [](AOCharRecord& r) { r.distanceFn[1] = static_cast<uint8_t>(r.distanceFn[0] + 18); }},
        {"distanceFn step of 18 round the end",
         [](AOCharRecord& r) { r.distanceFn[127] = static_cast<uint8_t>(r.distanceFn[0] + 18); }},
        {"distanceFn entry 0 below 11",
         [](AOCharRecord& r) {  // turned to begin at its least sample, 5
             std::rotate(r.distanceFn, r.distanceFn + 85, r.distanceFn + 128);
         }},
        {"two local maxima",
         [](AOCharRecord& r) {
             for (int32_t k = 0; k < 128; ++k)
                 r.distanceFn[k] = static_cast<uint8_t>(
                     68 + std::lround(60 * std::cos(2 * std::acos(-1.0) * 2 * k / 128)));
         }},
        {"curve[1] of 6", [](AOCharRecord& r) { r.curve[1] = 6; }},
        {"curve ends at 1", [](AOCharRecord& r) { r.curve[63] = 1; }},
        {"curve ends at 59", [](AOCharRecord& r) { r.curve[63] = 59; }},
        {"curve step of 37",
         [](AOCharRecord& r) { r.curve[44] = static_cast<int8_t>(r.curve[43] + 37); }},
        {"curve below -69", [](AOCharRecord& r) { r.curve[50] = -70; }},
        {"curveLimit 260 in group 0", [](AOCharRecord& r) { r.curveLimit = 260; }},
        {"curveLimit 0 outside rows 46 and 97", [](AOCharRecord& r) { r.curveLimit = 0; }},
    };
    for (const Case& c : cases) {
        AOCharRecord r = good;
        c.breakIt(r);
        // Profiles changed here need not match ft: the tolerance is
        // checked on its own below.
        EXPECT_FALSE(aotest::ChineseRecordFaults(r, 0, 0, 1e9).empty()) << c.what;
    }
    // Rows 46 and 97 alone may hold the smallest bounds and curveLimit 0.
    AOCharRecord smallest = good;
    smallest.residualLimit = 14.0;
    smallest.l1Limit = 9;
    smallest.curveLimit = 0;
    EXPECT_EQ(JoinedChinese(aotest::ChineseRecordFaults(smallest, 0, 97, 15.0)), "");
    EXPECT_FALSE(aotest::ChineseRecordFaults(smallest, 0, 45, 15.0).empty());
    // A flag-0 curve stays within 4..62 and ends at 35..41.
    AOCharRecord below = good;
    below.startDirFlag = 0;
    below.curve[0] = 32;
    below.curve[1] = 27;
    for (int32_t k = 2; k < 64; ++k)
        below.curve[k] = static_cast<int8_t>(27 + (k - 1) * 10 / 62);
    EXPECT_EQ(JoinedChinese(aotest::ChineseRecordFaults(below, 0, 0, 1e9)), "");
    below.curve[63] = 42;
    EXPECT_FALSE(aotest::ChineseRecordFaults(below, 0, 0, 1e9).empty());
    // The profile tolerance: 16 off passes at 36, not at 15.
    AOCharRecord shifted = good;
    shifted.ft[3] = static_cast<int32_t>(std::lround(aotest::SpectrumOfProfile(good)[3])) + 16;
    EXPECT_TRUE(aotest::ChineseRecordFaults(shifted, 0, 0, 36.0).empty());
    EXPECT_FALSE(aotest::ChineseRecordFaults(shifted, 0, 0, 15.0).empty());
}

// A query holding 丁's own ft: residual 0 and L1 0 at group 0 row 0, both
// below the row's bounds.
TEST(AOChineseTable, QueryWithTheFirstRowsSpectrumFindsIt)
{
    aotest::BuiltLanguageTable built(kChinese);
    ASSERT_EQ(built.answer(), 0);
    const AOLangSupport& slot = built.slot();
    AOCharRecord query{};
    std::memcpy(query.ft, built.At(0, 0).ft, sizeof query.ft);
    AOInnerProductMatch best{};
    EXPECT_EQ(AOGetMostMatchingIndexViaInnerProduct(slot.table[0], slot.count[0], &query, &best),
              0);
    EXPECT_EQ(best.index, 0);
    EXPECT_EQ(best.residual, 0.0);
    EXPECT_LT(best.residual, 185706.0);
    AODistanceMatch nearest[3] = {};
    int32_t found = 0;
    EXPECT_EQ(AOGetArrayOfMostMatchingCharsViaDirectDifference(slot.table[0], slot.count[0], &query,
                                                               nearest, 3, &found),
              0);
    EXPECT_EQ(nearest[0].distance, 0);
    EXPECT_LT(nearest[0].distance, 953);
}

// The single rows of groups 5 and 7 pass the angle-function exam for any
// contour: a square and a C, from any start.
TEST(AOChineseTable, UnboundedRowsPassEveryAngleExam)
{
    aotest::BuiltLanguageTable built(kChinese);
    ASSERT_EQ(built.answer(), 0);
    const aotest::Contour square = aotest::RectangleOutline(30, 30);
    const aotest::Contour c = aotest::OutlineContour(
        {{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 22}, {30, 22}, {30, 30}, {0, 30}});
    for (const int32_t g : {5, 7})
        for (const aotest::Contour* contour : {&square, &c})
            for (const int32_t start : {0, 17, contour->size() / 2}) {
                double centre[2] = {-1, -1};
                EXPECT_EQ(AODoesPassAngleFunctionExam(contour->data(), contour->size(), centre,
                                                      start, &built.At(g, 0)),
                          1)
                    << "group " << g << " start " << start;
            }
}

}  // namespace
