// The score vote: new entries of the four result lists become 15 votes,
// CJK votes that lift an angle above 60 make it strong, and Latin entries
// then vote only at strong angles. Expected tables worked by hand.
#include "orientation/matcher/AOanalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Scores = std::vector<std::pair<int32_t, int32_t>>;  // degree, score

// One scenario for AOMarkScore: the scores before the call, each slot's angle entries and its
// markedCount, and the degrees expected to change afterwards.
struct Case {
    const char* what;
    Scores before;
    std::array<std::vector<int32_t>, AO_LANG_SLOTS> angles;  // each list's entries
    std::array<int32_t, AO_LANG_SLOTS> marked;               // entries voted before
    Scores after;             // changed degrees; every other keeps its score
    // With 20 entries at 45 and a count of 25, the case expects 300 at degree 45, which is 20 ×
    // 15, so only 20 entries are counted.
    int32_t slot0Count = -1;  // slot 0's matchCount when not its list's length
};

// Gives count values starting at first, spaced by step; for example, Range(10, 10, 17) is 10, 20,
// ..., 170.
std::vector<int32_t> Range(int32_t first, int32_t step, int32_t count)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < count; ++i)
        v.push_back(first + i * step);
    return v;
}

// Takes a by value, so appending b leaves the caller's vector untouched.
std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives every listed degree the same score; for example, Each({10, 20}, 50) is {10, 50}, {20, 50}.
Scores Each(const std::vector<int32_t>& degrees, int32_t score)
{
    Scores s;
    for (const int32_t d : degrees)
        s.push_back({d, score});
    return s;
}

Scores Join(Scores a, const Scores& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(AOMarkScore, VotesAndStrongAngles)
{
    // Fifteen angles, each a multiple of ten.
    const std::vector<int32_t> tens = Range(10, 10, 15);  // 10..150
    const Case cases[] = {
        {"no new entries", {{90, 50}}, {{{90, 90}, {}, {}, {90}}}, {{2, 0, 0, 1}}, {}},
        {"CJK 50 -> 65 is strong: Latin votes there only",
         {{90, 50}},
         {{{90}, {}, {}, {90, 0}}},
         {{0, 0, 0, 0}},
         {{90, 80}}},
        {"CJK to exactly 60 is not strong: every Latin entry votes",
         {{90, 45}},
         {{{}, {90}, {}, {0, 90}}},
         {{0, 0, 0, 0}},
         {{90, 75}, {0, 15}}},
        {"only Latin entries, also above 60",
         {{0, 100}, {90, 61}},
         {{{}, {}, {}, {0, 90, 90, 180}}},
         {{0, 0, 0, 0}},
         {{0, 115}, {90, 91}, {180, 15}}},
        {"the 17th strong angle is not listed",
         Each(Range(10, 10, 17), 50),
         {{Range(10, 10, 17), {}, {}, {170, 10}}},
         {{0, 0, 0, 0}},
         Join(Each(Range(20, 10, 16), 65), {{10, 80}})},
        // 5 voted twice is listed once, so 150 is the 16th and still listed.
        {"two CJK entries at one angle: 30, listed once",
         Join({{5, 50}}, Each(tens, 50)),
         {{{}, {}, Concat({5, 5}, tens), {150}}},
         {{0, 0, 0, 0}},
         Join(Join({{5, 80}}, Each(Range(10, 10, 14), 65)), {{150, 80}})},
        {"two CJK entries from 0: 30",
         {},
         {{{200, 200}, {}, {}, {200}}},
         {{0, 0, 0, 0}},
         {{200, 45}}},
        {"only entries from markedCount on",
         {},
         {{{7, 8, 9}, {}, {}, {7, 11}}},
         {{1, 0, 0, 1}},
         {{8, 15}, {9, 15}, {11, 15}}},
        {"angles outside 0..359 cast no vote",
         {},
         {{{400, -1, 30}, {}, {}, {360}}},
         {{0, 0, 0, 0}},
         {{30, 15}}},
        {"at most 20 entries a list",
         {},
         {{std::vector<int32_t>(20, 45), {}, {}, {}}},
         {{0, 0, 0, 0}},
         {{45, 300}},
         25},
    };
    for (const Case& c : cases) {
        AOLangSupport slots[AO_LANG_SLOTS];
        // Zeroing every slot sets each unlisted angle entry and every other result field to 0
        // before the case's lists are copied in.
        std::memset(slots, 0, sizeof slots);
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
            AOLangResult& r = slots[s].result;
            // matchCount starts as the list's length, so an entry counts as new when its index is
            // at or past markedCount.
            r.matchCount = static_cast<int32_t>(c.angles[s].size());
            r.markedCount = c.marked[s];
            for (size_t i = 0; i < c.angles[s].size(); ++i)
                r.angle[i] = c.angles[s][i];
        }
        // The override comes after the copy, so the angle array holds only the given entries while
        // matchCount claims more.
        if (c.slot0Count >= 0)
            slots[0].result.matchCount = c.slot0Count;
        // One score per degree; degrees not named in before stay at 0.
        std::vector<int32_t> score(AO_DEGREES, 0);
        for (const auto& [degree, value] : c.before)
            score[degree] = value;
        // expected starts as a copy of the scores before, so every degree missing from after must
        // keep its score.
        std::vector<int32_t> expected = score;
        for (const auto& [degree, value] : c.after)
            expected[degree] = value;

        // AOMarkScore updates score in place and moves each slot's markedCount forward.
        AOMarkScore(slots, score.data());

        for (int32_t d = 0; d < AO_DEGREES; ++d)
            EXPECT_EQ(score[d], expected[d]) << c.what << ": degree " << d;
        // Each slot's markedCount must reach its matchCount, including the 25 set for slot 0, so a
        // later call counts only entries added after this one.
        for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
            EXPECT_EQ(slots[s].result.markedCount, slots[s].result.matchCount)
                << c.what << ": slot " << s;
    }
}

}  // namespace
