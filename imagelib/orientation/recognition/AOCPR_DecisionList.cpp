// AOCPR_DecisionList - which templates a chain is walked through, given its
// profiles and its number of holes, and what a match votes.
//
//   aocprRunDecisionList   the template rows, then the MICR rows
//   aocprMicrGroupVote     the MICR hits of a call, voting together
//   g_aocprWalk, g_aocprIsLikeSPositive, g_aocprIsLikeSNegative
//
// A row names a character and a test on the profiles. Its upright test
// picks set 0 of its records (a match votes for b), its turned test set 1
// (a vote for c). The turned test is the upright test read on the contour
// turned by 180 degrees, where T and T' and R and R' trade places; only
// the MICR digit 2 has a turned test of its own. A template row tries its
// ARIAL record and then its TIMESNEWROMAN record, upright first; the first
// match of a candidate adds the record's score and ends the candidate. An
// upright digit 5 is tried only when the chain is no upright s, a turned
// one only when it is no turned s. MICR digits are tried only when no
// template matched; every MICR row is tried and a match is only recorded,
// to vote with the other hits of the call at its end.
#include "orientation/recognition/AOCPR_Recognition.h"

#include "orientation/recognition/AOCPR_DecisionHelpers.h"

#include <initializer_list>

AOCPRWalkFunc g_aocprWalk = aocprRecognizeCharacters;
AOCPRSShapeFunc g_aocprIsLikeSPositive = aocprIsLikeSPositive;
AOCPRSShapeFunc g_aocprIsLikeSNegative = aocprIsLikeSNegative;

namespace {

// The profiles as one reading direction sees them: T, T', R, R' and their
// classes, upright or turned by 180 degrees.
struct View {
    const int32_t* T;
    const int32_t* Tp;  // T'
    const int32_t* R;
    const int32_t* Rp;  // R'
    int32_t cT, cTp, cR, cRp;
};

View UprightView(const AOCPRProfiles& p)
{
    return {p.top,      p.topTurned,      p.right,      p.rightTurned,
            p.topClass, p.topTurnedClass, p.rightClass, p.rightTurnedClass};
}

View TurnedView(const AOCPRProfiles& p)
{
    return {p.topTurned,      p.top,      p.rightTurned,      p.right,
            p.topTurnedClass, p.topClass, p.rightTurnedClass, p.rightClass};
}

using Test = bool (*)(const View&);

constexpr int32_t PEAK = AOCPR_CLASS_PEAK;
constexpr int32_t FLAT = AOCPR_CLASS_FLAT;
constexpr int32_t VALLEY = AOCPR_CLASS_VALLEY;

bool FlatOrShallow(int32_t shapeClass)
{
    return (shapeClass & AOCPR_FLAT_OR_SHALLOW) != 0;
}

// p[i0] < p[i1] < ... for the entries in the order given.
bool Rising(const int32_t* p, std::initializer_list<int32_t> entries)
{
    const int32_t* before = nullptr;
    for (int32_t j : entries) {
        if (before != nullptr && !(*before < p[j]))
            return false;
        before = p + j;
    }
    return true;
}

// p[first..last] all >= bound.
bool AllAtLeast(const int32_t* p, int32_t first, int32_t last, int32_t bound)
{
    for (int32_t j = first; j <= last; ++j)
        if (p[j] < bound)
            return false;
    return true;
}

// A row of templates: one character in ARIAL and in TIMESNEWROMAN.
struct TemplateRow {
    char character;
    int32_t arial;  // record indices
    int32_t times;
    Test test;
    bool notAnS;  // the digit 5: an s passes the row over
};

// A MICR digit. turnedTest, when given, replaces the upright test read on
// the turned view.
struct MicrRow {
    char digit;
    int32_t record;
    Test test;
    Test turnedTest;
};

// clang-format off
const TemplateRow kNoHoleRows[] = {
    {'2', 0, 5, [](const View& v) { return v.cT == PEAK && v.cTp == FLAT; }, false},
    {'3', 1, 6, [](const View& v) { return v.cT == PEAK && v.Tp[5] < v.Tp[0]; }, false},
    {'5', 3, 8, [](const View& v) {
         return v.T[5] < 10 && v.Tp[5] < v.Tp[0] && v.Rp[8] < 20 && v.R[8] < 20; }, true},
    {'7', 4, 9, [](const View& v) {
         return v.cT == FLAT && v.Rp[0] < v.Rp[6] && Rising(v.R, {1, 4, 9}); }, false},
    {'C', 20, 32, [](const View& v) {
         return v.cR == VALLEY && v.cRp == PEAK && v.T[5] < v.T[0] && v.Tp[5] < v.Tp[10]; }, false},
    {'E', 21, 33, [](const View& v) {
         return v.cTp == FLAT && v.cT == FLAT && FlatOrShallow(v.cRp); }, false},
    {'F', 22, 34, [](const View& v) { return v.cT == FLAT && FlatOrShallow(v.cRp); }, false},
    {'G', 23, 35, [](const View& v) {
         return v.cRp == PEAK && v.T[5] < v.T[0] && v.Tp[5] < v.Tp[10]; }, false},
    {'J', 24, 36, [](const View& v) { return v.Rp[0] < v.Rp[5]; }, false},
    {'K', 25, 37, [](const View& v) { return v.cR == VALLEY && FlatOrShallow(v.cRp); }, false},
    {'L', 26, 38, [](const View& v) { return v.cTp == FLAT && FlatOrShallow(v.cRp); }, false},
    {'M', 27, 39, [](const View& v) {
         return v.cT == VALLEY && FlatOrShallow(v.cRp) && FlatOrShallow(v.cR); }, false},
    {'T', 29, 41, [](const View& v) { return v.cT == FLAT; }, false},
    {'W', 30, 42, [](const View& v) {
         return Rising(v.R, {1, 5, 10}) && Rising(v.Rp, {9, 5, 0}); }, false},
    {'f', 45, 54, [](const View& v) { return v.R[0] < v.R[6]; }, false},
    {'h', 46, 55, [](const View& v) {
         return FlatOrShallow(v.cRp) && v.R[6] < v.R[0] && v.R[9] < v.R[0]; }, false},
    {'k', 47, 56, [](const View& v) {
         return FlatOrShallow(v.cRp) && v.R[5] < v.R[0] && v.R[9] < v.R[0]; }, false},
    {'m', 48, 57, [](const View& v) {
         return FlatOrShallow(v.cRp) && FlatOrShallow(v.cR) && v.Tp[5] < 10; }, false},
    {'r', 49, 58, [](const View& v) { return v.R[0] < v.R[5]; }, false},
    {'t', 50, 59, [](const View& v) { return v.Tp[10] >= 51; }, false},
    {'y', 51, 60, [](const View& v) {
         return Rising(v.R, {1, 5, 10}) && v.Rp[10] < v.Rp[5]; }, false},
};

const MicrRow kNoHoleMicrRows[] = {
    {'1', 10, [](const View& v) { return v.Tp[5] < 10 && v.R[9] < v.R[0]; }, nullptr},
    {'2', 11, [](const View& v) {
         return v.T[5] < 10 && v.Tp[5] < 10 && v.R[2] < v.R[8] && v.Rp[2] < v.Rp[8]; },
     // Turned, only T'5 < 10 and the two R conditions: no T5 < 10.
     [](const View& w) { return w.T[5] < 10 && w.R[2] < w.R[8] && w.Rp[2] < w.Rp[8]; }},
    {'3', 12, [](const View& v) { return v.T[5] < 10 && v.Tp[5] < 10 && v.R[8] < 10; }, nullptr},
    {'4', 13, [](const View& v) { return v.R[10] < v.R[0] && v.Rp[10] < v.Rp[0]; }, nullptr},
    {'5', 14, [](const View& v) {
         return v.T[5] < 10 && v.Tp[5] < 10 && v.R[8] < v.R[2] && v.Rp[8] < v.Rp[2]; }, nullptr},
    {'7', 16, [](const View& v) {
         return v.T[5] < 10 && v.R[1] < v.R[10] && v.Rp[9] < v.Rp[0]; }, nullptr},
};

const TemplateRow kOneHoleRows[] = {
    {'4', 2, 7, [](const View& v) {
         return Rising(v.T, {5, 4, 3, 2, 1, 0}) && Rising(v.Rp, {5, 6, 7, 8, 9, 10}); }, false},
    {'A', 19, 31, [](const View& v) {
         return Rising(v.R, {9, 5, 0}) && Rising(v.Rp, {1, 5, 10}); }, false},
    {'R', 28, 40, [](const View& v) {
         return FlatOrShallow(v.cRp) && v.T[1] < 10 && v.T[2] < 10 && v.T[3] < 10 &&
                v.T[4] < 10; }, false},
    {'a', 43, 52, [](const View& v) {
         return v.T[5] < 10 && v.T[10] >= 51 && (v.Tp[0] < 20 || v.R[10] < 20) &&
                AllAtLeast(v.R, 0, 8, 11); }, false},
    {'e', 44, 53, [](const View& v) {
         return v.cT == PEAK && v.cTp == PEAK && v.cRp == PEAK && v.Tp[10] < 80; }, false},
};

const MicrRow kOneHoleMicrRows[] = {
    {'6', 15, [](const View& v) {
         return v.Tp[5] < 10 && v.R[9] < v.R[3] && v.Rp[5] < 10; }, nullptr},
    {'9', 18, [](const View& v) {
         return v.T[5] < 10 && v.R[5] < 10 && v.Rp[9] < v.Rp[0]; }, nullptr},
};

const MicrRow kTwoHoleMicrRows[] = {
    {'8', 17, [](const View& v) {
         return v.T[5] < 10 && v.Tp[5] < 10 && v.R[9] < v.R[0] && v.Rp[1] < v.Rp[10]; }, nullptr},
};
// clang-format on

struct DecisionList {
    const TemplateRow* rows;
    int32_t rowCount;
    const MicrRow* micrRows;
    int32_t micrRowCount;
};

template <typename Row, size_t N>
constexpr int32_t CountOf(const Row (&)[N])
{
    return static_cast<int32_t>(N);
}

// The lists by hole count; a count without a list tries nothing.
const DecisionList kLists[] = {
    {kNoHoleRows, CountOf(kNoHoleRows), kNoHoleMicrRows, CountOf(kNoHoleMicrRows)},
    {kOneHoleRows, CountOf(kOneHoleRows), kOneHoleMicrRows, CountOf(kOneHoleMicrRows)},
    {nullptr, 0, kTwoHoleMicrRows, CountOf(kTwoHoleMicrRows)},
};
constexpr int32_t kListCount = static_cast<int32_t>(sizeof kLists / sizeof kLists[0]);

bool Walks(const AOCPRChain& chain, const AOCPR_FontPosition& record, int32_t set)
{
    const auto& rows = record.bounds[set];
    return g_aocprWalk(chain.x, chain.y, chain.count, rows[AOCPR_INNER_X_LOW],
                       rows[AOCPR_INNER_X_HIGH], rows[AOCPR_INNER_Y_LOW], rows[AOCPR_INNER_Y_HIGH],
                       rows[AOCPR_OUTER_X_LOW], rows[AOCPR_OUTER_X_HIGH], rows[AOCPR_OUTER_Y_LOW],
                       rows[AOCPR_OUTER_Y_HIGH]) != 0;
}

bool IsAnS(const AOCPRChain& chain, AOCPRSShapeFunc test)
{
    return test(chain.x, chain.y, chain.count) != 0;
}

AOCPRDecision Vote(AOCPRVoting& voting, int32_t scoreIndex, int32_t record)
{
    voting.scores[scoreIndex] += voting.table[record].score;
    const int32_t threshold = voting.decisionThreshold;
    if (voting.scores[voting.upright] > threshold || voting.scores[voting.turned] > threshold)
        return AOCPRDecision::Decided;
    return AOCPRDecision::Voted;
}

// The record of the row that the chain walks through in this set, ARIAL
// first; -1 for none.
int32_t MatchingRecord(const AOCPRChain& chain, const AOCPR_FontPosition* table,
                       const TemplateRow& row, int32_t set)
{
    if (Walks(chain, table[row.arial], set))
        return row.arial;
    if (Walks(chain, table[row.times], set))
        return row.times;
    return -1;
}

void RecordHit(AOCPRVoting& voting, int32_t scoreIndex, int32_t record)
{
    voting.hits[voting.hitCount++] = {scoreIndex, record};
}

}  // namespace

AOCPRDecision aocprRunDecisionList(const AOCPRChain& chain, const AOCPRProfiles& profiles,
                                   int32_t nHoleCount, AOCPRVoting* pVoting)
{
    if (nHoleCount < 0 || nHoleCount >= kListCount)
        return AOCPRDecision::NoVote;
    AOCPRVoting& voting = *pVoting;
    const DecisionList& list = kLists[nHoleCount];
    const View upright = UprightView(profiles);
    const View turned = TurnedView(profiles);

    for (int32_t i = 0; i < list.rowCount; ++i) {
        const TemplateRow& row = list.rows[i];
        if (row.test(upright) && !(row.notAnS && IsAnS(chain, g_aocprIsLikeSPositive))) {
            const int32_t record = MatchingRecord(chain, voting.table, row, 0);
            if (record >= 0)
                return Vote(voting, voting.upright, record);
        }
        if (row.test(turned) && !(row.notAnS && IsAnS(chain, g_aocprIsLikeSNegative))) {
            const int32_t record = MatchingRecord(chain, voting.table, row, 1);
            if (record >= 0)
                return Vote(voting, voting.turned, record);
        }
    }

    for (int32_t i = 0; i < list.micrRowCount; ++i) {
        const MicrRow& row = list.micrRows[i];
        const AOCPR_FontPosition& record = voting.table[row.record];
        const bool turnedHolds =
            row.turnedTest != nullptr ? row.turnedTest(turned) : row.test(turned);
        if (row.test(upright) && voting.hitCount < AOCPR_MICR_HIT_CAPACITY &&
            Walks(chain, record, 0))
            RecordHit(voting, voting.upright, row.record);
        if (turnedHolds && voting.hitCount < AOCPR_MICR_HIT_CAPACITY && Walks(chain, record, 1))
            RecordHit(voting, voting.turned, row.record);
    }
    return AOCPRDecision::NoVote;
}

bool aocprMicrGroupVote(AOCPRVoting* pVoting, int32_t nGroupThreshold)
{
    AOCPRVoting& voting = *pVoting;
    if (voting.hitCount < AOCPR_MICR_GROUP_SIZE)
        return false;
    int64_t sum = 0;
    for (int32_t i = 0; i < voting.hitCount; ++i)
        sum += voting.table[voting.hits[i].record].score;
    if (sum <= nGroupThreshold)
        return false;
    for (int32_t i = 0; i < voting.hitCount; ++i) {
        const AOCPRMicrHit& hit = voting.hits[i];
        voting.scores[hit.scoreIndex] += voting.table[hit.record].score;
    }
    return true;
}
