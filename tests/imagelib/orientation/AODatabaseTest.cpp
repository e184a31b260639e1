// The reference-character database's lifecycle. Fake initialisers in
// AOFourier's seam count their calls and build one record each in group 0,
// measured from a shape of their own (Chinese an L, Japanese a T, Korean a
// U, Latin the rectilinear F), so a candidate of a shape is found in its
// slot only. Covered: the build on the first call and after a release,
// the release and the per-page clearing, the three threshold cases,
// ignored arguments, a matcher failure, a failed initialiser, the release
// by TerminateLib, and the seam's table initialisers.
#include "orientation/AOMainSteps.h"
#include "orientation/matcher/AOanalysis.h"
#include "orientation/matcher/AOdatabase.h"

#include "frame/Public.h"

#include "AllocatorHooks.h"
#include "MatcherKit.h"
#include "StartUpFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using aotest::BegunAt;
using aotest::CircularGap;
using aotest::Contour;
using aotest::kChinese;
using aotest::kJapanese;
using aotest::kKorean;
using aotest::kLatin;
using aotest::kNoLine;
using aotest::kRecordMode;
using aotest::kVoteMode;
using aotest::LookedUpStartAngle;
using aotest::OutlineContour;
using aotest::RectilinearF;
using aotest::TestCandidates;
using aotest::TurnedClockwise;

constexpr int32_t kScale = 3;  // shapes 12 x 20 units of 3 pixels

// The upright shape of each slot's record, outlines clockwise on the page.
Contour SlotShape(int32_t slot)
{
    const int32_t s = kScale;
    switch (slot) {
    case kChinese:
        return OutlineContour(
            {{0, 0}, {3 * s, 0}, {3 * s, 17 * s}, {12 * s, 17 * s}, {12 * s, 20 * s}, {0, 20 * s}});
    case kJapanese:
        return OutlineContour({{0, 0},
                               {12 * s, 0},
                               {12 * s, 3 * s},
                               {8 * s, 3 * s},
                               {8 * s, 20 * s},
                               {4 * s, 20 * s},
                               {4 * s, 3 * s},
                               {0, 3 * s}});
    case kKorean:
        return OutlineContour({{0, 0},
                               {3 * s, 0},
                               {3 * s, 17 * s},
                               {9 * s, 17 * s},
                               {9 * s, 0},
                               {12 * s, 0},
                               {12 * s, 20 * s},
                               {0, 20 * s}});
    default:
        return RectilinearF(s);
    }
}

constexpr int32_t kSlotCode[AO_LANG_SLOTS] = {'L', 'T', 'U', 'F'};

// The slot's shape turned by 90 degrees clockwise and begun elsewhere.
Contour TurnedCandidate(const Contour& upright)
{
    const Contour turned = TurnedClockwise(upright, 1);
    return BegunAt(turned, turned.size() / 3 + 5);
}

AOCharRecord SlotRecord(int32_t slot)
{
    const Contour upright = SlotShape(slot);
    AOCharRecord rec = aotest::MeasuredReference(upright, aotest::TopStart(upright), 1, 2000);
    rec.code = kSlotCode[slot];
    aotest::SetName(rec, slot == kLatin ? "TestF" : "Other");
    return rec;
}

// What the fakes saw and do.
struct FakeBuild {
    std::vector<int32_t> calls;         // slot of each call, in order
    std::vector<AOLangSupport*> given;  // the slot address each call got
    int32_t failingSlot = -1;           // its fake fails after group 0
    AOCharRecord records[AO_LANG_SLOTS];
};
FakeBuild fake;

// One zero-filled C-heap block for group 0, stored with its count; groups
// 1..11 empty. The failing fake stops as a table build stops when group
// 1's block cannot be had: group 0 keeps its block, its record still zero.
template <int32_t Slot>
int32_t FakeInitialiser(AOLangSupport* pSlot)
{
    fake.calls.push_back(Slot);
    fake.given.push_back(pSlot);
    auto* group = static_cast<AOCharRecord*>(
        AllocateMemoryInternal(nullptr, sizeof(AOCharRecord), LF_ALLOC_ZEROFILL));
    if (group == nullptr)
        return -2;
    pSlot->table[0] = group;
    pSlot->count[0] = 1;
    for (int32_t g = 1; g < AO_HOLE_GROUPS; ++g) {
        pSlot->table[g] = nullptr;
        pSlot->count[g] = 0;
    }
    if (Slot == fake.failingSlot)
        return -2;
    *group = fake.records[Slot];
    return 0;
}

// Puts the fakes into the seam of an unbuilt database; the destructor
// releases the database and puts the real initialisers back.
class FakeInitialisers {
public:
    FakeInitialisers()
    {
        AOFreeDatabase(g_ao_s_LangSupport);
        std::copy(std::begin(g_aoSlotInitialisers), std::end(g_aoSlotInitialisers), saved_);
        g_aoSlotInitialisers[0] = FakeInitialiser<0>;
        g_aoSlotInitialisers[1] = FakeInitialiser<1>;
        g_aoSlotInitialisers[2] = FakeInitialiser<2>;
        g_aoSlotInitialisers[3] = FakeInitialiser<3>;
        fake.calls.clear();
        fake.given.clear();
        fake.failingSlot = -1;
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
            fake.records[s] = SlotRecord(s);
    }
    ~FakeInitialisers()
    {
        AOFreeDatabase(g_ao_s_LangSupport);
        std::copy(std::begin(saved_), std::end(saved_), g_aoSlotInitialisers);
    }
    FakeInitialisers(const FakeInitialisers&) = delete;
    FakeInitialisers& operator=(const FakeInitialisers&) = delete;

private:
    AOSlotInitialiser saved_[AO_LANG_SLOTS];
};

const AOLangResult& Result(int32_t slot)
{
    return g_ao_s_LangSupport[slot].result;
}

bool ResultIsZero(int32_t slot)
{
    static const AOLangResult zero{};
    return std::memcmp(&Result(slot), &zero, sizeof zero) == 0;
}

// Every table pointer NULL and every count 0: the unbuilt state.
void ExpectUnbuilt()
{
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
            EXPECT_EQ(g_ao_s_LangSupport[s].table[g], nullptr) << s << "/" << g;
            EXPECT_EQ(g_ao_s_LangSupport[s].count[g], 0) << s << "/" << g;
        }
    EXPECT_EQ(bIsDatabaseCreated, 0);
}

int32_t Sum(const std::vector<int32_t>& score)
{
    return std::accumulate(score.begin(), score.end(), 0);
}

// The character step as the page driver calls it: argument 5 is 8, the
// ignored ones 0.
int32_t Fourier(const TestCandidates& shapes, std::vector<int32_t>& score,
                int32_t threshold = kRecordMode)
{
    return AOFourier(0, 0, 0, 0, 8, 0, 0, 0, 0, 0, shapes.data(), shapes.size(), kNoLine,
                     score.data(), threshold);
}

// Every step runs with the counting allocator: nothing tracked outlives a
// call.
class AODatabase : public FailingAllocator {
protected:
    void SetUp() override
    {
        FailingAllocator::SetUp();
        fakes_.emplace();
        f_ = TurnedCandidate(SlotShape(kLatin));
        turnedF_.Add(f_);
    }
    void TearDown() override
    {
        EXPECT_EQ(LiveBlocks(), 0u);
        fakes_.reset();
        FailingAllocator::TearDown();
    }

    std::optional<FakeInitialisers> fakes_;
    Contour f_;
    TestCandidates turnedF_;  // the F turned by 90 degrees clockwise
    std::vector<int32_t> score_ = std::vector<int32_t>(AO_DEGREES, 0);
};

TEST_F(AODatabase, FirstCallBuildsOnceInSlotOrder)
{
    EXPECT_EQ(Fourier(turnedF_, score_), 0);
    EXPECT_EQ(fake.calls, (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(fake.given.size(), 4u);
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        EXPECT_EQ(fake.given[s], &g_ao_s_LangSupport[s]) << s;
        ASSERT_NE(g_ao_s_LangSupport[s].table[0], nullptr) << s;
        EXPECT_EQ(g_ao_s_LangSupport[s].table[0]->code, kSlotCode[s]) << s;
    }
    EXPECT_EQ(bIsDatabaseCreated, 1);
    ASSERT_EQ(Result(kLatin).matchCount, 1);
    EXPECT_EQ(Result(kLatin).code[0], 'F');
    EXPECT_STREQ(Result(kLatin).name[0], "TestF");
    for (const int32_t s : {kChinese, kJapanese, kKorean})
        EXPECT_EQ(Result(s).matchCount, 0) << "the F found in slot " << s;

    // Built: the next call runs no initialiser and matches the same tables.
    const AOCharRecord* latinTable = g_ao_s_LangSupport[kLatin].table[0];
    EXPECT_EQ(Fourier(turnedF_, score_), 0);
    EXPECT_EQ(fake.calls.size(), 4u);
    EXPECT_EQ(g_ao_s_LangSupport[kLatin].table[0], latinTable);
    EXPECT_EQ(Result(kLatin).matchCount, 2);
}

TEST_F(AODatabase, ReleaseThenTheNextCallBuildsAgain)
{
    Fourier(turnedF_, score_);
    ASSERT_EQ(Result(kLatin).matchCount, 1);
    AOFreeDatabase(g_ao_s_LangSupport);
    ExpectUnbuilt();
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        EXPECT_TRUE(ResultIsZero(s)) << s;

    EXPECT_EQ(Fourier(turnedF_, score_), 0);
    EXPECT_EQ(fake.calls, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(bIsDatabaseCreated, 1);
    ASSERT_EQ(Result(kLatin).matchCount, 1);
    EXPECT_EQ(Result(kLatin).code[0], 'F');
}

// A release that finds no table, before any build or a second time, only
// clears the results; a count beside a NULL table stays.
TEST_F(AODatabase, ReleaseWithoutTablesOnlyClearsResults)
{
    for (const bool builtBefore : {false, true}) {
        SCOPED_TRACE(builtBefore ? "second release" : "never built");
        if (builtBefore) {
            Fourier(turnedF_, score_);
            AOFreeDatabase(g_ao_s_LangSupport);
        }
        const size_t calls = fake.calls.size();
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
            AOLangResult& r = g_ao_s_LangSupport[s].result;
            r.matchCount = 3;
            r.markedCount = 2;
            r.code[0] = 0x4E01;
            std::strcpy(r.name[1], "Marker");
            r.angle[2] = 270;
        }
        g_ao_s_LangSupport[kKorean].count[4] = 7;

        AOFreeDatabase(g_ao_s_LangSupport);
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
            EXPECT_TRUE(ResultIsZero(s)) << s;
            for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
                EXPECT_EQ(g_ao_s_LangSupport[s].table[g], nullptr) << s << "/" << g;
        }
        EXPECT_EQ(g_ao_s_LangSupport[kKorean].count[4], 7);
        EXPECT_EQ(fake.calls.size(), calls);
        g_ao_s_LangSupport[kKorean].count[4] = 0;
    }
    AOFreeDatabase(nullptr);  // nothing to release
}

TEST_F(AODatabase, PageClearingKeepsTablesAndCounts)
{
    Fourier(turnedF_, score_);
    ASSERT_EQ(Result(kLatin).matchCount, 1);
    g_ao_s_LangSupport[kChinese].count[6] = 2;  // a count without its table, kept too
    AOCharRecord* tables[AO_LANG_SLOTS][AO_HOLE_GROUPS];
    int32_t counts[AO_LANG_SLOTS][AO_HOLE_GROUPS];
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        std::copy(std::begin(g_ao_s_LangSupport[s].table), std::end(g_ao_s_LangSupport[s].table),
                  tables[s]);
        std::copy(std::begin(g_ao_s_LangSupport[s].count), std::end(g_ao_s_LangSupport[s].count),
                  counts[s]);
    }

    EXPECT_EQ(AOInitResultStruct(), 0);
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        EXPECT_TRUE(ResultIsZero(s)) << s;
        EXPECT_TRUE(std::equal(std::begin(tables[s]), std::end(tables[s]),
                               std::begin(g_ao_s_LangSupport[s].table)))
            << s;
        EXPECT_TRUE(std::equal(std::begin(counts[s]), std::end(counts[s]),
                               std::begin(g_ao_s_LangSupport[s].count)))
            << s;
    }
    EXPECT_EQ(bIsDatabaseCreated, 1);
    ASSERT_NE(g_ao_s_LangSupport[kLatin].table[0], nullptr);
    EXPECT_EQ(g_ao_s_LangSupport[kLatin].table[0]->code, 'F');
    g_ao_s_LangSupport[kChinese].count[6] = 0;
}

// 60 records and votes through the score vote (a Latin entry votes where
// no CJK angle is strong), 10,000,000 lets the matcher vote, 59 does
// neither.
TEST_F(AODatabase, ThresholdChoosesRecordingOrVoting)
{
    std::vector<int32_t> recorded(AO_DEGREES, 0);
    Fourier(turnedF_, recorded, kRecordMode);
    ASSERT_EQ(Result(kLatin).matchCount, 1);
    EXPECT_EQ(Result(kLatin).markedCount, 1);
    const int32_t angle = Result(kLatin).angle[0];
    EXPECT_LE(CircularGap(angle, 90), 10) << angle;
    EXPECT_EQ(angle, LookedUpStartAngle(f_, fake.records[kLatin]));
    EXPECT_EQ(recorded[angle], 15);
    EXPECT_EQ(Sum(recorded), 15);
    for (const int32_t s : {kChinese, kJapanese, kKorean})
        EXPECT_TRUE(ResultIsZero(s)) << s;

    // The other thresholds leave the score vote out: an unmarked entry
    // stays unmarked and casts no vote.
    auto seeded = [] {
        AOInitResultStruct();
        AOLangResult& r = g_ao_s_LangSupport[kChinese].result;
        r.matchCount = 1;
        r.angle[0] = 45;
        return r;
    };
    const AOLangResult seed = seeded();
    std::vector<int32_t> voted(AO_DEGREES, 0);
    Fourier(turnedF_, voted, kVoteMode);
    EXPECT_EQ(std::memcmp(&Result(kChinese), &seed, sizeof seed), 0);
    for (const int32_t s : {kJapanese, kKorean, kLatin})
        EXPECT_TRUE(ResultIsZero(s)) << s;
    EXPECT_EQ(voted[angle], 15);
    EXPECT_EQ(Sum(voted), 15);

    seeded();
    std::vector<int32_t> none(AO_DEGREES, 0);
    Fourier(turnedF_, none, kRecordMode - 1);
    EXPECT_EQ(std::memcmp(&Result(kChinese), &seed, sizeof seed), 0);
    for (const int32_t s : {kJapanese, kKorean, kLatin})
        EXPECT_TRUE(ResultIsZero(s)) << s;
    EXPECT_EQ(Sum(none), 0);
}

// AOFourier hands the matcher its limits: at most 10 holes, at least 32
// outer points. An accepting record of a box stands in the Korean groups
// 1, 10 and 11.
TEST_F(AODatabase, MatcherLimitsTenHolesAndThirtyTwoPoints)
{
    Fourier(TestCandidates{}, score_);  // builds the database
    const Contour box32 = aotest::RectangleOutline(6, 10);
    Contour box31 = box32;
    const int32_t corner = box31.IndexOf(6, 0);
    box31.xy.erase(box31.xy.begin() + 2 * corner, box31.xy.begin() + 2 * corner + 2);
    ASSERT_EQ(box31.size(), 31);
    AOLangSupport& korean = g_ao_s_LangSupport[kKorean];
    for (const int32_t g : {1, 10, 11}) {
        korean.table[g] = static_cast<AOCharRecord*>(
            AllocateMemoryInternal(nullptr, sizeof(AOCharRecord), LF_ALLOC_ZEROFILL));
        ASSERT_NE(korean.table[g], nullptr);
        *korean.table[g] = aotest::AcceptingRecord(box32, 100 + g);
        korean.count[g] = 1;
    }
    struct Case {
        const Contour* shape;
        int32_t holes;
        bool matched;
    };
    for (const Case& c : {Case{&box32, 1, true}, Case{&box31, 1, false}, Case{&box32, 10, true},
                          Case{&box32, 11, false}}) {
        AOInitResultStruct();
        TestCandidates one;
        one.Add(*c.shape, c.holes);
        Fourier(one, score_);
        EXPECT_EQ(Result(kKorean).matchCount, c.matched ? 1 : 0)
            << c.shape->size() << " points, " << c.holes << " holes";
    }
}

TEST_F(AODatabase, IgnoredArgumentsChangeNothing)
{
    struct Run {
        AOLangResult results[AO_LANG_SLOTS];
        std::vector<int32_t> score = std::vector<int32_t>(AO_DEGREES, 0);
    };
    auto run = [&](const int32_t(&ignored)[8], int32_t threshold) {
        Run r;
        AOInitResultStruct();
        EXPECT_EQ(AOFourier(ignored[0], ignored[1], ignored[2], ignored[3], ignored[4], 0,
                            ignored[5], 0, ignored[6], ignored[7], turnedF_.data(), turnedF_.size(),
                            kNoLine, r.score.data(), threshold),
                  0);
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
            r.results[s] = Result(s);
        return r;
    };
    const int32_t usual[8] = {0, 0, 0, 0, 8, 0, 0, 0};
    const int32_t odd[8] = {-1, INT32_MAX, INT32_MIN, 600, 0, -77, 99999, 1};
    for (const int32_t threshold : {kRecordMode, kVoteMode}) {
        const Run a = run(usual, threshold);
        const Run b = run(odd, threshold);
        EXPECT_EQ(std::memcmp(a.results, b.results, sizeof a.results), 0) << threshold;
        EXPECT_EQ(a.score, b.score) << threshold;
        EXPECT_EQ(Sum(a.score), 15) << threshold;
    }
}

// The second shape's distance buffer cannot be had: the matcher gives up
// on the block, and the score vote still counts the first shape's entry.
TEST_F(AODatabase, MatcherFailureStillVotesEarlierMatches)
{
    TestCandidates both;
    both.Add(f_);
    both.Add(TurnedCandidate(RectilinearF(kScale + 1)));  // more points: its buffer grows
    Fourier(TestCandidates{}, score_);                    // builds the database

    AOInitResultStruct();
    const int32_t before = Allocations();
    Fourier(turnedF_, score_);
    const int32_t firstShapeRequests = Allocations() - before;
    AOInitResultStruct();
    Fourier(both, score_);
    ASSERT_EQ(Result(kLatin).matchCount, 2) << "both shapes match when nothing fails";

    AOInitResultStruct();
    std::vector<int32_t> score(AO_DEGREES, 0);
    FailAllocation(firstShapeRequests + 1);
    EXPECT_EQ(Fourier(both, score), 0);
    ASSERT_EQ(Result(kLatin).matchCount, 1);
    EXPECT_EQ(Result(kLatin).markedCount, 1);
    EXPECT_EQ(score[Result(kLatin).angle[0]], 15);
    EXPECT_EQ(Sum(score), 15);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// The Japanese initialiser fails after its group 0 block: its slot finds
// nothing, the others match their shapes, nothing is built again, and the
// release frees every block once (ASan and LSan watch).
TEST_F(AODatabase, FailedInitialiserLeavesItsSlotPartlyBuilt)
{
    fake.failingSlot = kJapanese;
    TestCandidates shapes;
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        shapes.Add(TurnedCandidate(SlotShape(s)));

    for (int32_t call = 0; call < 2; ++call) {
        AOInitResultStruct();
        EXPECT_EQ(Fourier(shapes, score_), 0);
        EXPECT_EQ(fake.calls, (std::vector<int32_t>{0, 1, 2, 3})) << "tried again";
        for (const int32_t s : {kChinese, kKorean, kLatin}) {
            ASSERT_EQ(Result(s).matchCount, 1) << s;
            EXPECT_EQ(Result(s).code[0], kSlotCode[s]) << s;
        }
        EXPECT_EQ(Result(kJapanese).matchCount, 0);
    }
    const AOLangSupport& japanese = g_ao_s_LangSupport[kJapanese];
    ASSERT_NE(japanese.table[0], nullptr);
    EXPECT_EQ(japanese.count[0], 1);
    EXPECT_EQ(japanese.table[0]->code, 0) << "records are written only once every block exists";
    EXPECT_EQ(japanese.table[1], nullptr);
    EXPECT_EQ(japanese.count[1], 0);

    AOFreeDatabase(g_ao_s_LangSupport);
    ExpectUnbuilt();
    AOFreeDatabase(g_ao_s_LangSupport);
    ExpectUnbuilt();
}

// The seam holds the four table initialisers, in slot order.
TEST(AODatabaseTables, SeamHoldsTheTableInitialisersInSlotOrder)
{
    const AOSlotInitialiser expected[AO_LANG_SLOTS] = {
        AOInitChineseCharsDatabase, AOInitJapaneseCharsDatabase, AOInitKoreanCharsDatabase,
        AOInitEnglishCharsDatabase};
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        EXPECT_EQ(g_aoSlotInitialisers[s], expected[s]) << s;
}

// TerminateLib releases the database on every call, also while the
// initialisation count stays above 0; the next step builds it again.
class AODatabaseTermination : public StartUpFolderTest {
protected:
    void SetUp() override
    {
        StartUpFolderTest::SetUp();
        fakes_.emplace();
        turnedF_.Add(TurnedCandidate(SlotShape(kLatin)));
    }
    void TearDown() override
    {
        fakes_.reset();
        StartUpFolderTest::TearDown();
    }

    std::optional<FakeInitialisers> fakes_;
    TestCandidates turnedF_;
};

TEST_F(AODatabaseTermination, TerminateLibReleasesWhateverTheCount)
{
    for (const int32_t starts : {1, 2}) {
        SCOPED_TRACE(starts);
        AOFreeDatabase(g_ao_s_LangSupport);
        fake.calls.clear();
        for (int32_t i = 0; i < starts; ++i)
            ASSERT_EQ(InitializeLib(nullptr), ERR_SUCCESS);
        std::vector<int32_t> score(AO_DEGREES, 0);
        Fourier(turnedF_, score);
        ASSERT_EQ(Result(kLatin).matchCount, 1);

        EXPECT_EQ(TerminateLib(), ERR_SUCCESS);
        EXPECT_EQ(nLFInitializeCount, starts - 1);
        ExpectUnbuilt();
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
            EXPECT_TRUE(ResultIsZero(s)) << s;

        Fourier(turnedF_, score);
        EXPECT_EQ(fake.calls, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
        EXPECT_EQ(Result(kLatin).matchCount, 1);
        while (nLFInitializeCount > 0)
            TerminateLib();
    }
}

}  // namespace
