// The character matcher on small tables built here: the candidate filter,
// the acceptance limits and tie rules as the matcher applies them, record
// and vote modes with the list limit of 20, a NULL group table, a start
// point on the centre, the distance buffer failing, and the convention
// test: an upright F as reference, the F turned by quarter turns and begun
// elsewhere as candidates.
#include "orientation/matcher/AOanalysis.h"

#include "AllocatorHooks.h"
#include "MatcherKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using aotest::AcceptingRecord;
using aotest::BegunAt;
using aotest::CircularGap;
using aotest::Contour;
using aotest::kChinese;
using aotest::kLatin;
using aotest::kNoLine;
using aotest::kRecordMode;
using aotest::kVoteMode;
using aotest::LookedUpStartAngle;
using aotest::Match;
using aotest::RectangleOutline;
using aotest::RectilinearF;
using aotest::TestCandidates;
using aotest::TestSlots;
using aotest::TurnedClockwise;

// Every match runs with the failing, counting allocator: nothing the
// matcher allocates outlives the call.
class AOMatcher : public FailingAllocator {
protected:
    int32_t Run(TestSlots& slots, const TestCandidates& candidates, double lineAngle,
                int32_t* score, int32_t threshold = kRecordMode)
    {
        const int32_t result = Match(slots, candidates, lineAngle, score, threshold);
        EXPECT_EQ(LiveBlocks(), 0u);
        return result;
    }

    std::vector<int32_t> score_ = std::vector<int32_t>(AO_DEGREES, 0);
};

// A 6 x 10 box outline: 32 points; without its corner (6, 0): 31.
Contour Box32()
{
    return RectangleOutline(6, 10);
}

Contour Box31()
{
    Contour c = Box32();
    const int32_t corner = c.IndexOf(6, 0);
    c.xy.erase(c.xy.begin() + 2 * corner, c.xy.begin() + 2 * corner + 2);
    return c;
}

TEST_F(AOMatcher, CandidateFilter)
{
    ASSERT_EQ(Box32().size(), 32);
    ASSERT_EQ(Box31().size(), 31);
    struct Case {
        const char* what;
        Contour contour;
        int32_t holes;
        int32_t minPoints;
        int32_t code;  // recorded, 0 for nothing
    };
    const Case cases[] = {
        {"31 points", Box31(), 0, 32, 0},
        {"32 points", Box32(), 0, 32, 100},
        {"31 points where 31 are enough", Box31(), 0, 31, 100},
        {"11 holes", Box32(), 11, 32, 0},
        {"10 holes: the 10-hole group", Box32(), 10, 32, 110},
    };
    for (const Case& c : cases) {
        TestSlots slots;
        // Every group holds a record made from the candidate, coded 100 + holes.
        for (int32_t h = 0; h < AO_HOLE_GROUPS; ++h)
            slots.Put(kLatin, h, {AcceptingRecord(c.contour, 100 + h)});
        TestCandidates candidates;
        candidates.Add(c.contour, c.holes);
        EXPECT_EQ(AOWcharDistanceMatchViaFT(slots.data(), 0, 0, candidates.data(), 1, 10,
                                            c.minPoints, kNoLine, score_.data(), kRecordMode),
                  0)
            << c.what;
        EXPECT_EQ(LiveBlocks(), 0u);
        const AOLangResult& r = slots.result(kLatin);
        EXPECT_EQ(r.matchCount, c.code != 0 ? 1 : 0) << c.what;
        EXPECT_EQ(r.code[0], c.code) << c.what;
    }
}

TEST_F(AOMatcher, ContourWithoutTransformIsSkipped)
{
    // 40 points on one pixel: every distance 0, no normalised transform.
    Contour dot;
    for (int32_t i = 0; i < 40; ++i)
        dot.Add(7, 7);
    TestSlots slots;
    slots.Put(kLatin, 0, {AcceptingRecord(Box32(), 1)});
    TestCandidates candidates;
    candidates.Add(dot);
    candidates.Add(Box32());
    EXPECT_EQ(Run(slots, candidates, kNoLine, score_.data()), 0);
    EXPECT_EQ(slots.result(kLatin).matchCount, 1);
}

TEST_F(AOMatcher, AcceptanceLimitsAreStrict)
{
    // The record is the candidate's own query: residual 0, L1 distance 0.
    const Contour box = Box32();
    struct Case {
        const char* what;
        double residualLimit;
        int32_t l1Limit;
        bool accepted;
    };
    const Case cases[] = {
        {"residual limit 0", 0, 1000, false},
        {"residual limit 1", 1, 1000, true},
        {"L1 limit 0", 1000, 0, false},
        {"L1 limit 1", 1000, 1, true},
    };
    for (const Case& c : cases) {
        AOCharRecord rec = AcceptingRecord(box, 1);
        rec.residualLimit = c.residualLimit;
        rec.l1Limit = c.l1Limit;
        TestSlots slots;
        slots.Put(kLatin, 0, {rec});
        TestCandidates candidates;
        candidates.Add(box);
        Run(slots, candidates, kNoLine, score_.data());
        EXPECT_EQ(slots.result(kLatin).matchCount, c.accepted ? 1 : 0) << c.what;
    }
}

TEST_F(AOMatcher, RecordsTriedInOrderFirstPassingWins)
{
    const Contour box = Box32();
    const AOCharRecord same = AcceptingRecord(box, 0);
    auto variant = [&](int32_t code, auto change) {
        AOCharRecord rec = same;
        rec.code = code;
        change(rec);
        return rec;
    };
    auto none = [](AOCharRecord&) {};
    struct Case {
        const char* what;
        std::vector<AOCharRecord> group;
        int32_t code;  // 0 for nothing
    };
    const Case cases[] = {
        {"two identical records: the first", {variant(1, none), variant(2, none)}, 1},
        {"the first outside its L1 limit",
         {variant(1, [](AOCharRecord& r) { r.l1Limit = 0; }), variant(2, none)},
         2},
        {"the first fails the curve exam",
         {variant(1, [](AOCharRecord& r) { r.curveLimit = 0; }), variant(2, none)},
         2},
        {"the first fails the width-height exam",
         {variant(1, [](AOCharRecord& r) { r.whRatioMax = 0; }), variant(2, none)},
         2},
        // Only the projection's choice, the first of equal residuals, sets the gate.
        {"the projection's choice outside its limit",
         {variant(1, [](AOCharRecord& r) { r.residualLimit = 0; }), variant(2, none)},
         0},
    };
    for (const Case& c : cases) {
        TestSlots slots;
        slots.Put(kLatin, 0, c.group);
        TestCandidates candidates;
        candidates.Add(box);
        Run(slots, candidates, kNoLine, score_.data());
        const AOLangResult& r = slots.result(kLatin);
        EXPECT_EQ(r.matchCount, c.code != 0 ? 1 : 0) << c.what;
        EXPECT_EQ(r.code[0], c.code) << c.what;
    }
}

TEST_F(AOMatcher, ResultEntryCopiesCodeAndName)
{
    const Contour box = Box32();
    AOCharRecord rec = AcceptingRecord(box, 0x4EBA, "FifteenLetters_");
    TestSlots slots;
    slots.Put(kChinese, 0, {rec});
    std::memset(slots[kChinese].result.name, 'x', sizeof slots[kChinese].result.name);
    TestCandidates candidates;
    candidates.Add(box);
    Run(slots, candidates, kNoLine, score_.data());
    const AOLangResult& r = slots.result(kChinese);
    ASSERT_EQ(r.matchCount, 1);
    EXPECT_EQ(r.code[0], 0x4EBA);
    EXPECT_EQ(std::string(r.name[0], 16), std::string("FifteenLetters_\0", 16));
    EXPECT_EQ(r.name[1][0], 'x');  // the next entry untouched
}

// Two candidates, accepted in slots 0 and 3, with slot 0's list filled in
// advance.
TEST_F(AOMatcher, ListLimitEndsTheCall)
{
    const Contour box = Box32();
    struct Case {
        int32_t before;         // slot 0's entries before the call
        bool slot0HasTheGroup;  // slot 0's records are of this hole count
        int32_t slot0, slot3;   // entries after the call
    };
    const Case cases[] = {
        {18, true, 20, 1},   // candidate 1: 19, then slot 3; candidate 2: 20, return
        {19, true, 20, 0},   // candidate 1 makes it 20 and ends the call before slot 3
        {20, true, 20, 0},   // a full slot with a non-empty group ends it at once
        {20, false, 20, 2},  // a full slot without the group is passed over
    };
    for (const Case& c : cases) {
        TestSlots slots;
        slots.Put(kChinese, c.slot0HasTheGroup ? 0 : 1, {AcceptingRecord(box, 7)});
        slots.Put(kLatin, 0, {AcceptingRecord(box, 8)});
        slots[kChinese].result.matchCount = c.before;
        TestCandidates candidates;
        candidates.Add(box);
        candidates.Add(box);
        EXPECT_EQ(Run(slots, candidates, kNoLine, score_.data()), 0);
        EXPECT_EQ(slots.result(kChinese).matchCount, c.slot0) << c.before;
        EXPECT_EQ(slots.result(kLatin).matchCount, c.slot3) << c.before;
        for (int32_t i = c.before; i < c.slot0; ++i)
            EXPECT_EQ(slots.result(kChinese).code[i], 7) << c.before;
    }
}

TEST_F(AOMatcher, RecordVoteAndOtherThresholds)
{
    const Contour f = TurnedClockwise(RectilinearF(2), 1);
    const Contour box = Box32();
    auto prepared = [&](TestSlots& slots) {
        slots.Put(kChinese, 0, {AcceptingRecord(box, 7)});
        slots.Put(kLatin, 0, {AcceptingRecord(box, 8)});
    };
    TestCandidates candidates;
    candidates.Add(f);

    // Record mode: one entry in each list at one angle, the score table untouched.
    TestSlots recorded;
    prepared(recorded);
    std::vector<int32_t> score(AO_DEGREES, 7);
    Run(recorded, candidates, kNoLine, score.data(), kRecordMode);
    ASSERT_EQ(recorded.result(kChinese).matchCount, 1);
    ASSERT_EQ(recorded.result(kLatin).matchCount, 1);
    const int32_t angle = recorded.result(kLatin).angle[0];
    EXPECT_EQ(recorded.result(kChinese).angle[0], angle);
    EXPECT_EQ(score, std::vector<int32_t>(AO_DEGREES, 7));

    // Vote mode: 15 a slot at that angle, the lists as they were.
    TestSlots voted;
    prepared(voted);
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        voted[s].result.matchCount = 2;
        voted[s].result.markedCount = 1;
        voted[s].result.angle[0] = 33;
    }
    AOLangSupport before[AO_LANG_SLOTS];
    std::memcpy(before, voted.data(), sizeof before);
    std::vector<int32_t> votes(AO_DEGREES, 0);
    Run(voted, candidates, kNoLine, votes.data(), kVoteMode);
    EXPECT_EQ(std::memcmp(before, voted.data(), sizeof before), 0);
    EXPECT_EQ(votes[angle], 30);
    EXPECT_EQ(std::accumulate(votes.begin(), votes.end(), 0), 30);

    // Any other threshold: the match has no effect.
    for (const int32_t threshold : {59, 61, 0, 9999999}) {
        TestSlots other;
        prepared(other);
        std::vector<int32_t> untouched(AO_DEGREES, 0);
        Run(other, candidates, kNoLine, untouched.data(), threshold);
        EXPECT_EQ(other.result(kChinese).matchCount, 0) << threshold;
        EXPECT_EQ(other.result(kLatin).matchCount, 0) << threshold;
        EXPECT_EQ(untouched, std::vector<int32_t>(AO_DEGREES, 0)) << threshold;
    }
}

TEST_F(AOMatcher, NullTableIsAnEmptyGroup)
{
    const Contour box = Box32();
    TestSlots slots;
    slots[kChinese].count[0] = 5;  // a count without its table
    slots.Put(kLatin, 0, {AcceptingRecord(box, 8)});
    TestCandidates candidates;
    candidates.Add(box);
    EXPECT_EQ(Run(slots, candidates, kNoLine, score_.data()), 0);
    EXPECT_EQ(slots.result(kChinese).matchCount, 0);
    EXPECT_EQ(slots.result(kLatin).matchCount, 1);
}

TEST_F(AOMatcher, StartOnTheCentreHasNoAngle)
{
    // Point 0 is the centroid of the 41 points, the box round it symmetric:
    // the reference is the contour's own, so the start is point 0.
    Contour c;
    c.Add(5, 5);
    const Contour box = RectangleOutline(10, 10);
    c.xy.insert(c.xy.end(), box.xy.begin(), box.xy.end());
    ASSERT_LT(c.size(), 128);
    for (const double lineAngle : {kNoLine, 0.0}) {
        TestSlots slots;
        slots.Put(kChinese, 0, {AcceptingRecord(c, 1)});
        TestCandidates candidates;
        candidates.Add(c);
        std::vector<int32_t> votes(AO_DEGREES, 0);
        Run(slots, candidates, lineAngle, votes.data(), kVoteMode);
        EXPECT_EQ(votes, std::vector<int32_t>(AO_DEGREES, 0)) << lineAngle;
        Run(slots, candidates, lineAngle, votes.data(), kRecordMode);
        EXPECT_EQ(slots.result(kChinese).matchCount, 0) << lineAngle;
    }
}

TEST_F(AOMatcher, AllocationFailures)
{
    const Contour small = RectilinearF(2);  // 152 points
    const Contour large = RectilinearF(3);  // 228: its distance buffer grows
    TestSlots slots;
    slots.Put(kLatin, 0, {AcceptingRecord(small, 1)});
    TestCandidates first;
    first.Add(small);
    // The requests the first candidate makes on its own.
    const int32_t before = Allocations();
    Run(slots, first, kNoLine, score_.data());
    const int32_t firstRequests = Allocations() - before;
    ASSERT_EQ(slots.result(kLatin).matchCount, 1);

    // The second candidate's distance buffer fails: -2, the first's entry kept.
    std::memset(&slots[kLatin].result, 0, sizeof(AOLangResult));
    TestCandidates both;
    both.Add(small);
    both.Add(large);
    FailAllocation(firstRequests + 1);
    EXPECT_EQ(Run(slots, both, kNoLine, score_.data()), ZT_NO_MEMORY);
    EXPECT_EQ(slots.result(kLatin).matchCount, 1);

    // The transform's tables failing (request 2, after the first distance
    // buffer) skip that candidate; the next one gets them.
    std::memset(&slots[kLatin].result, 0, sizeof(AOLangResult));
    FailAllocation(2);
    EXPECT_EQ(Run(slots, both, kNoLine, score_.data()), 0);
    EXPECT_EQ(slots.result(kLatin).matchCount, 1);
}

TEST_F(AOMatcher, RefusesMissingArguments)
{
    TestSlots slots;
    TestCandidates candidates;
    candidates.Add(Box32());
    EXPECT_EQ(AOWcharDistanceMatchViaFT(nullptr, 0, 0, candidates.data(), 1, 10, 32, kNoLine,
                                        score_.data(), kRecordMode),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(AOWcharDistanceMatchViaFT(slots.data(), 0, 0, nullptr, 1, 10, 32, kNoLine,
                                        score_.data(), kRecordMode),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(AOWcharDistanceMatchViaFT(slots.data(), 0, 0, candidates.data(), 1, 10, 32, kNoLine,
                                        nullptr, kRecordMode),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(AOWcharDistanceMatchViaFT(slots.data(), 0, 0, nullptr, 0, 10, 32, kNoLine,
                                        score_.data(), kRecordMode),
              0);
}

// --- Convention: an upright F against the F turned --------------------------

TEST_F(AOMatcher, TurnedFFoundAtItsTurn)
{
    for (const int32_t s : {3, 6}) {  // 228 and 456 points
        const Contour upright = RectilinearF(s);
        const AOCharRecord reference =
            aotest::MeasuredReference(upright, aotest::TopStart(upright), 1, 2000);
        for (int32_t quarters = 0; quarters < 4; ++quarters) {
            const Contour turned = TurnedClockwise(upright, quarters);
            const Contour candidate = BegunAt(turned, turned.size() / 3 + 5);
            const int32_t turn = 90 * quarters;
            SCOPED_TRACE("F of scale " + std::to_string(s) + " turned by " + std::to_string(turn));
            TestCandidates candidates;
            candidates.Add(candidate);

            // No line: the start direction gives the angle.
            TestSlots free;
            free.Put(kLatin, 0, {reference});
            Run(free, candidates, kNoLine, score_.data());
            ASSERT_EQ(free.result(kLatin).matchCount, 1);
            EXPECT_LE(CircularGap(free.result(kLatin).angle[0], turn), 10)
                << free.result(kLatin).angle[0];
            EXPECT_EQ(free.result(kLatin).angle[0], LookedUpStartAngle(candidate, reference));
            EXPECT_EQ(free.result(kLatin).code[0], 'F');
            EXPECT_STREQ(free.result(kLatin).name[0], "TestF");

            // A horizontal line: the CJK slot takes every quarter exactly, the
            // Latin slot only the turns along the line.
            TestSlots lined;
            lined.Put(kChinese, 0, {reference});
            lined.Put(kLatin, 0, {reference});
            Run(lined, candidates, 0.0, score_.data());
            ASSERT_EQ(lined.result(kChinese).matchCount, 1);
            EXPECT_EQ(lined.result(kChinese).angle[0], turn);
            if (quarters % 2 == 0) {
                ASSERT_EQ(lined.result(kLatin).matchCount, 1);
                EXPECT_EQ(lined.result(kLatin).angle[0], turn);
            } else {
                EXPECT_EQ(lined.result(kLatin).matchCount, 0);
            }
        }
    }
}

}  // namespace
