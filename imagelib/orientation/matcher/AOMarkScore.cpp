// AOMarkScore - the score vote: the matches a block recorded become votes
// in the page's score table.
//
//   AOMarkScore   new entries of the four result lists, 15 votes each
//
// Chinese, Japanese and Korean matches always vote; an angle their votes
// lift above 60 in this call is strong. Latin shapes are simpler and
// mislead more often, so when the CJK matches of the call have found
// strong angles, a Latin match votes only at one of them; when they have
// found none, every Latin match votes. Each slot's markedCount moves to
// its matchCount, so no entry votes twice.
#include "orientation/matcher/AOMatchSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include <algorithm>

namespace {

constexpr int32_t kStrongCapacity = 16;  // strong angles listed a call

// The distinct angles the CJK votes of one call have made strong.
class StrongAngles {
public:
    bool Empty() const { return count_ == 0; }
    bool Holds(int32_t angle) const
    {
        return std::find(angles_, angles_ + count_, angle) != angles_ + count_;
    }
    void Add(int32_t angle)
    {
        if (count_ < kStrongCapacity && !Holds(angle))
            angles_[count_++] = angle;
    }

private:
    int32_t angles_[kStrongCapacity] = {};
    int32_t count_ = 0;
};

// Calls vote(angle) for each new entry of the list with an angle in
// 0..359, 20 entries at most, then marks every entry.
template <typename Vote>
void VoteNewEntries(AOLangResult& result, Vote vote)
{
    if (result.markedCount >= result.matchCount)
        return;
    const int32_t first = std::max(result.markedCount, 0);
    const int32_t end = std::min(result.matchCount, AO_RESULTS_PER_SLOT);
    for (int32_t i = first; i < end; ++i)
        if (result.angle[i] >= 0 && result.angle[i] < AO_DEGREES)
            vote(result.angle[i]);
    result.markedCount = result.matchCount;
}

}  // namespace

extern "C" void AOMarkScore(AOLangSupport* pSlots, int32_t* pScore)
{
    if (pSlots == nullptr || pScore == nullptr)
        return;
    StrongAngles strong;
    for (int32_t slot = 0; slot < AO_LATIN_SLOT; ++slot)
        VoteNewEntries(pSlots[slot].result, [&](int32_t angle) {
            pScore[angle] += AO_MATCH_VOTE;
            if (pScore[angle] > AO_DECISION_THRESHOLD)
                strong.Add(angle);
        });
    VoteNewEntries(pSlots[AO_LATIN_SLOT].result, [&](int32_t angle) {
        if (strong.Empty() || strong.Holds(angle))
            pScore[angle] += AO_MATCH_VOTE;
    });
}
