// Font-position table: the stored columns of the first record, the rules
// every record with an outline keeps in both sets, names, scores and
// zeros, every record's outline, and the builder's failure.
#include "orientation/recognition/AOCPR_FontTemplates.h"
#include "orientation/recognition/AOContourPositionRecognition.h"
#include "orientation/records/AOTableAllocate.h"

#include "ChainKit.h"
#include "DebugFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <regex>
#include <string>

namespace {

using aotest::BuiltTable;
using aotest::Chain;
using aotest::Corner;
using aotest::Outline;
using aotest::TemplateSet;

// Spot-checks record 0 at a few points of both sets; each row list follows the table's row order,
// so the first pair is inner x low and high, then inner y, outer x and outer y. Set 0 takes the
// whole square as -1..101, set 1 as -2..100, and the sentinel's inner rows read -1 in set 0 and
// 100 in set 1.
TEST(AOCPRFontTable, FirstRecordHoldsItsBoundsColumns)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    const struct {
        int set, point;
        int32_t rows[AOCPR_ROWS];
    } expected[] = {
        {0, 0, {28, 48, -10, 10, -1, 101, -1, 101}},
        {0, 1, {56, 76, -9, 11, 18, 86, -20, 21}},
        {0, 2, {83, 103, 5, 25, 46, 113, -19, 35}},
        {0, 19, {-8, 12, 15, 35, -18, 43, -1, 45}},
        {0, 20, {28, 48, -10, 10, -18, 58, -20, 45}},
        {0, 21, {-1, -1, -1, -1, -1, 101, -1, 101}},
        {1, 0, {51, 71, 89, 109, -2, 100, -2, 100}},
        {1, 1, {23, 43, 88, 108, 13, 81, 78, 119}},
        {1, 20, {51, 71, 89, 109, 41, 117, 54, 119}},
        {1, 21, {100, 100, 100, 100, -2, 100, -2, 100}},
    };
    for (const auto& e : expected) {
        // The table is indexed bounds[set][row][point], so one point's eight values sit in one
        // column across the rows.
        for (int row = 0; row < AOCPR_ROWS; ++row)
            EXPECT_EQ(table[0].bounds[e.set][row][e.point], e.rows[row])
                << "set " << e.set << " point " << e.point << " row " << row;
    }
}

// The outline a set 0 encodes: each point's inner box centre.
Outline OutlineOf(const TemplateSet& set)
{
    Outline points;
    // Inner boxes are 20 wide and high (ExpectBoxRules checks this), so low plus 10 is the centre.
    // Record 0, point 0: inner x low 28 and y low -10 give P0 = (38, 0), on the top row.
    for (int32_t k = 0; k < AOCPR_TEMPLATE_POINTS; ++k)
        points.push_back({set[AOCPR_INNER_X_LOW][k] + 10, set[AOCPR_INNER_Y_LOW][k] + 10});
    return points;
}

// Twice the signed area; positive for points running clockwise with y
// downwards.
int64_t ShoelaceSum(const Outline& p)
{
    int64_t sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // The modulo joins the last point back to the first, which closes the polygon; for an
        // empty outline the loop never runs and the sum is 0.
        const Corner a = p[i], b = p[(i + 1) % p.size()];
        // Products are taken in 64 bits so that large coordinates cannot overflow.
        sum += int64_t{a.x} * b.y - int64_t{b.x} * a.y;
    }
    return sum;
}

// Inner boxes 20 wide and high, point 20 closing on point 0, outer boxes
// joining neighbours, the whole square at points 0 and 21, the empty
// sentinel.
void ExpectBoxRules(const TemplateSet& s, int32_t wholeLow, int32_t wholeHigh,
                    int32_t sentinelInner)
{
    // Runs through the closing point but not the sentinel, whose inner rows are checked on their
    // own below.
    for (int32_t k = 0; k <= AOCPR_CLOSING_POINT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s[AOCPR_INNER_X_HIGH][k], s[AOCPR_INNER_X_LOW][k] + 20);
        EXPECT_EQ(s[AOCPR_INNER_Y_HIGH][k], s[AOCPR_INNER_Y_LOW][k] + 20);
    }
    // The closing point repeats point 0's inner box, so a walk that passes it has come back to
    // where it started.
    for (int32_t row = AOCPR_INNER_X_LOW; row <= AOCPR_INNER_Y_HIGH; ++row)
        EXPECT_EQ(s[row][AOCPR_CLOSING_POINT], s[row][0]) << "row " << row;
    // The outer box of point k spans the inner boxes of k-1 and k, widened by 10. Record 0, point
    // 1: inner x 28..48 and 56..76 give outer x 18..86, and inner y -10..10 and -9..11 give outer
    // y -20..21, which matches the stored row.
    for (int32_t k = 1; k <= AOCPR_CLOSING_POINT; ++k) {
        SCOPED_TRACE(k);
        const auto lo = [&s, k](int row) { return std::min(s[row][k - 1], s[row][k]) - 10; };
        const auto hi = [&s, k](int row) { return std::max(s[row][k - 1], s[row][k]) + 10; };
        EXPECT_EQ(s[AOCPR_OUTER_X_LOW][k], lo(AOCPR_INNER_X_LOW));
        EXPECT_EQ(s[AOCPR_OUTER_X_HIGH][k], hi(AOCPR_INNER_X_HIGH));
        EXPECT_EQ(s[AOCPR_OUTER_Y_LOW][k], lo(AOCPR_INNER_Y_LOW));
        EXPECT_EQ(s[AOCPR_OUTER_Y_HIGH][k], hi(AOCPR_INNER_Y_HIGH));
    }
    for (int32_t k : {0, AOCPR_SENTINEL_POINT}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s[AOCPR_OUTER_X_LOW][k], wholeLow);
        EXPECT_EQ(s[AOCPR_OUTER_X_HIGH][k], wholeHigh);
        EXPECT_EQ(s[AOCPR_OUTER_Y_LOW][k], wholeLow);
        EXPECT_EQ(s[AOCPR_OUTER_Y_HIGH][k], wholeHigh);
    }
    for (int32_t row = AOCPR_INNER_X_LOW; row <= AOCPR_INNER_Y_HIGH; ++row)
        EXPECT_EQ(s[row][AOCPR_SENTINEL_POINT], sentinelInner) << "row " << row;
}

TEST(AOCPRFontTable, EveryOutlinedRecordKeepsTheRulesInBothSets)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    int outlined = 0;
    for (int32_t i = 0; i < AOCPR_FONT_COUNT; ++i) {
        if (!aocprFontTemplates[i].hasPoints)
            continue;
        ++outlined;
        SCOPED_TRACE(table[i].name);
        const TemplateSet& upright = table[i].bounds[0];
        const TemplateSet& turned = table[i].bounds[1];
        {
            SCOPED_TRACE("set 0");
            ExpectBoxRules(upright, -1, 101, -1);
        }
        {
            SCOPED_TRACE("set 1");
            ExpectBoxRules(turned, -2, 100, 100);
        }
        // Set 1 is set 0 turned: low from the opposite high and back.
        for (int32_t row = 0; row < AOCPR_ROWS; ++row) {
            // row ^ 1 swaps each low row with its high partner on the same axis, so a turned low
            // is 99 minus the upright high. Record 0, point 0: inner x high 48 becomes 51 in set
            // 1, and outer x high 101 becomes -2.
            const int32_t opposite = row ^ 1;
            // This includes the sentinel, whose upright -1 therefore turns into 100.
            for (int32_t k = 0; k < AOCPR_POINTS; ++k)
                ASSERT_EQ(turned[row][k], 99 - upright[opposite][k])
                    << "row " << row << " point " << k;
        }
        const Outline points = OutlineOf(upright);
        for (const Corner& p : points) {
            EXPECT_TRUE(p.x >= 0 && p.x <= 99 && p.y >= 0 && p.y <= 99) << p.x << "," << p.y;
            // Any other point on the top row must lie at or to the right of P0.
            if (p.y == 0) {
                EXPECT_GE(p.x, points[0].x) << "P0 is the leftmost point on the top row";
            }
        }
        EXPECT_EQ(points[0].y, 0);
        EXPECT_GT(ShoelaceSum(points), 0) << "clockwise on the page";
    }
    // Every record must have been checked, so no record may be without points.
    EXPECT_EQ(outlined, AOCPR_FONT_COUNT);
}

TEST(AOCPRFontTable, FixedOutlinesAreStoredPointForPoint)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    for (const aotest::ListedTemplate& listed : aotest::ListedTemplates()) {
        SCOPED_TRACE(listed.name);
        ASSERT_TRUE(aocprFontTemplates[listed.index].hasPoints);
        EXPECT_STREQ(table[listed.index].name, listed.name);
        const Outline stored = OutlineOf(table[listed.index].bounds[0]);
        for (int32_t k = 0; k < AOCPR_TEMPLATE_POINTS; ++k) {
            EXPECT_EQ(stored[k].x, listed.points[k].x) << "P" << k;
            EXPECT_EQ(stored[k].y, listed.points[k].y) << "P" << k;
        }
    }
    // Pins twice the signed area of the first listed outline, so any change to its corners makes
    // this fail.
    EXPECT_EQ(ShoelaceSum(aotest::ListedTemplates()[0].points), 7026);
}

// The table's order, names and scores, one group a line.
const struct {
    // The index of the group's first record; the test asserts that each group begins exactly where
    // the previous one ended.
    int32_t first;
    const char* kind;
    const char* characters;
    const char* face;
    // One score for each character, in order; entries beyond the length of the character string
    // are zero and are never read.
    int32_t scores[12];
} kGroups[] = {
    {0, "NUM", "23457", "ARIAL", {15, 15, 20, 5, 5}},
    {5, "NUM", "23457", "TIMESNEWROMAN", {15, 15, 20, 5, 5}},
    {10, "NUM", "123456789", "MICR", {10, 0, 15, 15, 0, 10, 20, 0, 10}},
    {19, "ENG", "ACEFGJKLMRTW", "ARIAL", {15, 15, 10, 15, 15, 5, 15, 5, 15, 15, 5, 15}},
    {31, "ENG", "ACEFGJKLMRTW", "TIMESNEWROMAN", {15, 15, 10, 15, 15, 5, 15, 5, 15, 15, 5, 15}},
    {43, "ENG", "aefhkmrty", "ARIAL", {15, 10, 15, 15, 15, 15, 15, 15, 15}},
    {52, "ENG", "aefhkmrty", "TIMESNEWROMAN", {15, 10, 15, 15, 15, 15, 15, 15, 15}},
};

TEST(AOCPRFontTable, NamesScoresAndZerosOfAllRecords)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    int32_t index = 0;
    for (const auto& group : kGroups) {
        ASSERT_EQ(index, group.first);
        for (size_t c = 0; c < std::strlen(group.characters); ++c, ++index) {
            // Record names are kind, character and face joined by underscores, for example
            // NUM_2_ARIAL.
            const std::string name =
                std::string(group.kind) + "_" + group.characters[c] + "_" + group.face;
            EXPECT_EQ(std::string(table[index].name), name) << index;
            EXPECT_EQ(table[index].score, group.scores[c]) << name;
        }
    }
    EXPECT_EQ(index, AOCPR_FONT_COUNT);
    // These are MICR 2, 5 and 8 (the group starts at 10), the three records with score 0.
    for (int32_t i : {11, 14, 17})
        EXPECT_EQ(table[i].score, 0) << table[i].name;
    // These are ARIAL 4, TIMESNEWROMAN 4 and MICR 7, the three records with score 20.
    for (int32_t i : {2, 7, 16})
        EXPECT_EQ(table[i].score, 20) << table[i].name;

    for (int32_t i = 0; i < AOCPR_FONT_COUNT; ++i) {
        const AOCPR_FontPosition& r = table[i];
        // Every byte after the terminator, up to the end of the name array, must be zero.
        for (size_t b = std::strlen(r.name); b < sizeof r.name; ++b)
            ASSERT_EQ(r.name[b], 0) << r.name << " byte " << b;
        // The reserved field is read as raw bytes, so its zeros are checked whatever its declared
        // type.
        const auto* reserved = reinterpret_cast<const uint8_t*>(r.reserved);
        EXPECT_TRUE(std::all_of(reserved, reserved + sizeof r.reserved, [](uint8_t v) {
            return v == 0;
        })) << r.name;
    }
}

TEST(AOCPRFontTable, EveryRecordHasAnOutlineInItsBounds)
{
    const BuiltTable table;
    ASSERT_EQ(table.status(), 0);
    // 21 samples near the corner box (0 +- 10): a zero set would be entered
    // there and walked to its end; a real outline never is from this start.
    Chain corner;
    // x = 1 + i % 9 and y = 1 + (i * 4) % 9 keep all 21 samples within 1..9, inside any box
    // centred on the corner.
    for (int32_t i = 0; i < 21; ++i)
        corner.Add(1 + i % 9, 1 + (i * 4) % 9);
    for (int32_t i = 0; i < AOCPR_FONT_COUNT; ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_TRUE(aocprFontTemplates[i].hasPoints);
        const Outline stored = OutlineOf(table[i].bounds[0]);
        for (int32_t k = 0; k < AOCPR_TEMPLATE_POINTS; ++k) {
            EXPECT_EQ(stored[k].x, aocprFontTemplates[i].points[k].x) << "P" << k;
            EXPECT_EQ(stored[k].y, aocprFontTemplates[i].points[k].y) << "P" << k;
        }
        EXPECT_EQ(aotest::Walk(corner, table[i].bounds[0]), 0);
        EXPECT_EQ(aotest::Walk(corner, table[i].bounds[1]), 0);
    }
}

// The builder with its allocation failing.
class AOCPRFontTableFailure : public DebugFolderTest {
protected:
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        // The saved pointer is put back in TearDown before the base class tears down, so later
        // tests use the real allocator again.
        saved_ = g_aoTableAllocate;
        // Every table allocation now fails, which forces the builder onto its failure path.
        g_aoTableAllocate = [](void*, uint32_t, uint16_t) -> void* { return nullptr; };
    }
    void TearDown() override
    {
        g_aoTableAllocate = saved_;
        DebugFolderTest::TearDown();
    }

    AOTableAllocateFunc saved_ = nullptr;
};

TEST_F(AOCPRFontTableFailure, ClearsThePointerAndLogsOneLineAtLevelOne)
{
    nDebugLevel = 1;
    AOCPR_FontPosition stale{};
    // The pointer starts out non-null, so the check below shows that the builder really clears it.
    AOCPR_FontPosition* table = &stale;
    EXPECT_EQ(AOCPR_InitFontsPosition(&table), -1);
    EXPECT_EQ(table, nullptr);
    // The log opens with its start-time header; then the one failure line.
    const std::string log = Text("AOP_Debug.txt");
    // A failure line gives the unit's name and a positive number.
    const std::regex crashed("Crashed\\. \\[AOContourPositionRecognition, [1-9][0-9]*\\]\n");
    const auto lines = std::distance(std::sregex_iterator(log.begin(), log.end(), crashed),
                                     std::sregex_iterator());
    EXPECT_EQ(lines, 1) << log;
    // With the first and last "Crashed" at the same place, the word appears only once in the whole
    // log, header included.
    EXPECT_EQ(log.find("Crashed"), log.rfind("Crashed")) << log;
}

TEST_F(AOCPRFontTableFailure, WritesNothingAtLevelZero)
{
    nDebugLevel = 0;
    AOCPR_FontPosition* table = nullptr;
    EXPECT_EQ(AOCPR_InitFontsPosition(&table), -1);
    EXPECT_EQ(table, nullptr);
    // At level 0 the failure leaves no debug file at all.
    EXPECT_FALSE(Exists("AOP_Debug.txt"));
}

}  // namespace
