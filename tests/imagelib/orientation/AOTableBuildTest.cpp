// The four table initialisers' build: the groups each fills, the blocks
// it asks for, what a failed allocation leaves, and the tables' life
// through AOFourier and TerminateLib. The group counts are those the
// manifests give.
#include "orientation/AOMainSteps.h"
#include "orientation/matcher/AOdatabase.h"
#include "orientation/tables/AOdatabaseBuild.h"

#include "StartUpFolder.h"
#include "TableKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

namespace {

using aotest::BuiltLanguageTable;
using aotest::IsZero;
using aotest::kChinese;
using aotest::kJapanese;
using aotest::kKorean;
using aotest::kLatin;
using aotest::TableAllocations;

using Counts = std::array<int32_t, AO_HOLE_GROUPS>;

const Counts kGroupCounts[AO_LANG_SLOTS] = {
    {154, 18, 40, 3, 4, 1, 0, 1, 0, 0, 0, 0},  // Chinese
    {83, 26, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},    // Japanese
    {113, 32, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0},   // Korean
    {104, 32, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0},   // Latin
};

Counts SlotCounts(const AOLangSupport& slot)
{
    Counts c;
    std::copy(std::begin(slot.count), std::end(slot.count), c.begin());
    return c;
}

// Marks the result list, which no initialiser may touch, and every
// count, so what the build writes shows.
void MarkCounts(AOLangSupport& slot)
{
    std::memset(&slot.result, 0xA5, sizeof slot.result);
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        slot.count[g] = 100 + g;
}

size_t GroupBytes(int32_t count)
{
    return static_cast<size_t>(count) * sizeof(AOCharRecord);
}

// Each table: all twelve counts written (they were marked), a table
// exactly where the count is not 0, one zero-filling request of count
// records a block, in group order, and the result list as it was.
// Together 628 records in 16 blocks.
TEST(AOTableBuild, EveryTableFillsItsGroups)
{
    int32_t records = 0;
    size_t blocks = 0;
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        SCOPED_TRACE(s);
        TableAllocations allocations;
        BuiltLanguageTable built(s, MarkCounts);
        ASSERT_EQ(built.answer(), 0);
        const AOLangSupport& slot = built.slot();
        EXPECT_EQ(SlotCounts(slot), kGroupCounts[s]);
        std::vector<TableAllocations::Request> expected;
        for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
            EXPECT_EQ(slot.table[g] != nullptr, kGroupCounts[s][g] != 0) << g;
            if (kGroupCounts[s][g] != 0)
                expected.push_back({nullptr, static_cast<uint32_t>(GroupBytes(kGroupCounts[s][g])),
                                    LF_ALLOC_ZEROFILL, slot.table[g]});
            records += slot.count[g];
        }
        ASSERT_EQ(allocations.requests().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(allocations.requests()[i].block, nullptr) << i;
            EXPECT_EQ(allocations.requests()[i].size, expected[i].size) << i;
            EXPECT_EQ(allocations.requests()[i].flags, expected[i].flags) << i;
            EXPECT_EQ(allocations.requests()[i].answer, expected[i].answer) << i;
        }
        blocks += expected.size();
        EXPECT_EQ(std::memcmp(&slot.result, &built.before().result, sizeof slot.result), 0);
    }
    EXPECT_EQ(records, 628);
    EXPECT_EQ(blocks, 16u);
}

// The first Chinese block cannot be had: -2, group 0 empty, every other
// byte of the slot as it was (group 0's count was marked, the later
// groups' counts too), nothing handed out.
TEST(AOTableBuild, ChineseFirstBlockFailing)
{
    TableAllocations allocations;
    allocations.FailRequest(1);
    BuiltLanguageTable built(kChinese, MarkCounts);
    EXPECT_EQ(built.answer(), -2);
    AOLangSupport expected;
    std::memcpy(&expected, &built.before(), sizeof expected);
    expected.count[0] = 0;
    EXPECT_EQ(built.slot().table[0], nullptr);
    EXPECT_EQ(built.slot().count[0], 0);
    EXPECT_EQ(std::memcmp(&built.slot(), &expected, sizeof expected), 0);
    EXPECT_EQ(allocations.requests().size(), 1u);
    EXPECT_TRUE(allocations.Blocks().empty());
}

// Group 7's block cannot be had: groups 0 to 5 keep their counts and
// blocks, still all zero; the empty group 6 and the failed group 7 read
// 0 and NULL; groups 8 to 11 are not written. The release frees exactly
// the six blocks (ASan would see a bad or a second free, LSan a block
// left over).
TEST(AOTableBuild, ChineseGroupSevenFailing)
{
    TableAllocations allocations;
    allocations.FailRequest(7);
    BuiltLanguageTable built(kChinese, MarkCounts);
    EXPECT_EQ(built.answer(), -2);
    const AOLangSupport& slot = built.slot();
    for (int32_t g = 0; g <= 5; ++g) {
        EXPECT_EQ(slot.count[g], kGroupCounts[kChinese][g]) << g;
        ASSERT_NE(slot.table[g], nullptr) << g;
        EXPECT_TRUE(IsZero(slot.table[g], GroupBytes(slot.count[g]))) << g;
    }
    for (const int32_t g : {6, 7}) {
        EXPECT_EQ(slot.count[g], 0) << g;
        EXPECT_EQ(slot.table[g], nullptr) << g;
    }
    for (int32_t g = 8; g < AO_HOLE_GROUPS; ++g) {
        EXPECT_EQ(slot.count[g], 100 + g) << g;
        EXPECT_EQ(slot.table[g], nullptr) << g;
    }
    EXPECT_EQ(std::memcmp(&slot.result, &built.before().result, sizeof slot.result), 0);
    const std::vector<void*> blocks = allocations.Blocks();
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()),
              std::set<void*>(slot.table, slot.table + 6));
    EXPECT_EQ(allocations.requests().size(), 7u);

    AOFreeDatabase(built.slots());
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
        EXPECT_EQ(slot.table[g], nullptr) << g;
        EXPECT_EQ(slot.count[g], g < 8 ? 0 : 100 + g) << g;  // a count beside no table stays
    }
}

// Japanese, Korean and Latin, each of the three blocks failing in turn:
// -2, the failed and the later groups empty, every earlier block all
// zero; what was taken goes back with the release (LSan).
TEST(AOTableBuild, ThreeGroupTablesEachBlockFailing)
{
    for (const int32_t s : {kJapanese, kKorean, kLatin}) {
        for (int32_t failing = 1; failing <= 3; ++failing) {
            SCOPED_TRACE(testing::Message() << "slot " << s << ", block " << failing);
            TableAllocations allocations;
            allocations.FailRequest(failing);
            BuiltLanguageTable built(s);
            EXPECT_EQ(built.answer(), -2);
            const AOLangSupport& slot = built.slot();
            for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
                if (g < failing - 1) {
                    EXPECT_EQ(slot.count[g], kGroupCounts[s][g]) << g;
                    ASSERT_NE(slot.table[g], nullptr) << g;
                    EXPECT_TRUE(IsZero(slot.table[g], GroupBytes(slot.count[g]))) << g;
                } else {
                    EXPECT_EQ(slot.count[g], 0) << g;
                    EXPECT_EQ(slot.table[g], nullptr) << g;
                }
            }
            EXPECT_EQ(allocations.requests().size(), static_cast<size_t>(failing));
            AOFreeDatabase(built.slots());
        }
    }
}

// The shared build on a table of its own: an empty group between used
// ones gets no block, a NULL slot is refused and left alone.
TEST(AOTableBuild, SharedBuildGapsAndNoSlot)
{
    AOCharRecord one{};
    one.code = 0x41;
    one.name[0] = 'A';
    AOCharRecord two[2] = {one, one};
    two[1].code = 0x42;
    AOLanguageTable table{};
    table.records[1] = &one;
    table.count[1] = 1;
    table.records[3] = two;
    table.count[3] = 2;

    TableAllocations allocations;
    AOLangSupport slots[AO_LANG_SLOTS] = {};
    for (AOCharRecord*& t : slots[0].table)
        t = &one;  // overwritten without being read
    EXPECT_EQ(aoBuildLanguageTable(&slots[0], table), 0);
    EXPECT_EQ(allocations.requests().size(), 2u);
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
        EXPECT_EQ(slots[0].count[g], table.count[g]) << g;
        EXPECT_EQ(slots[0].table[g] != nullptr, table.count[g] != 0) << g;
    }
    EXPECT_EQ(std::memcmp(slots[0].table[1], &one, sizeof one), 0);
    EXPECT_EQ(std::memcmp(slots[0].table[3], two, sizeof two), 0);
    AOFreeDatabase(slots);

    EXPECT_EQ(aoBuildLanguageTable(nullptr, table), -4);
    EXPECT_EQ(allocations.requests().size(), 2u);
}

// With the real initialisers in AOFourier's seam: the first step builds
// the four tables, TerminateLib releases them (every pointer NULL, the
// counts of the 16 groups that had a table 0, the results zero) and the
// next step builds the same groups again.
class AOTableLifecycle : public StartUpFolderTest {
protected:
    void SetUp() override
    {
        StartUpFolderTest::SetUp();
        AOFreeDatabase(g_ao_s_LangSupport);
        shapes_.Add(aotest::RectilinearF(3));
        shapes_.Add(aotest::RectangleOutline(8, 12), 1);
    }
    void TearDown() override
    {
        AOFreeDatabase(g_ao_s_LangSupport);
        StartUpFolderTest::TearDown();
    }

    void Step()
    {
        std::vector<int32_t> score(AO_DEGREES, 0);
        AOFourier(0, 0, 0, 0, 8, 0, 0, 0, 0, 0, shapes_.data(), shapes_.size(), aotest::kNoLine,
                  score.data(), aotest::kRecordMode);
    }

    aotest::TestCandidates shapes_;
};

TEST_F(AOTableLifecycle, TerminateLibReleasesAndTheNextStepRebuilds)
{
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        ASSERT_EQ(g_aoSlotInitialisers[s], aotest::kTableInitialisers[s]) << s;
    ASSERT_EQ(InitializeLib(nullptr), ERR_SUCCESS);
    Step();
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        EXPECT_EQ(SlotCounts(g_ao_s_LangSupport[s]), kGroupCounts[s]) << s;

    EXPECT_EQ(TerminateLib(), ERR_SUCCESS);
    static const AOLangResult zero{};
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        EXPECT_EQ(SlotCounts(g_ao_s_LangSupport[s]), Counts{}) << s;
        for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
            EXPECT_EQ(g_ao_s_LangSupport[s].table[g], nullptr) << s << "/" << g;
        EXPECT_EQ(std::memcmp(&g_ao_s_LangSupport[s].result, &zero, sizeof zero), 0) << s;
    }

    Step();
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        EXPECT_EQ(SlotCounts(g_ao_s_LangSupport[s]), kGroupCounts[s]) << s;
}

}  // namespace
