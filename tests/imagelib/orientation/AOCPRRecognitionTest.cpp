// The contour-position recognition as the run calls it: which templates a
// candidate is walked through and in what order, what a match votes, when
// the call ends early, and the MICR group vote; the decision list fed with
// profiles directly.
#include "orientation/recognition/AOCPR_FontTemplates.h"
#include "orientation/recognition/AOCPR_Recognition.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

#include "ChainKit.h"
#include "RecognitionKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using aotest::BuiltTable;
using aotest::Candidates;
using aotest::Matching;
using aotest::NeverMatches;
using aotest::Outline;
using aotest::RecognitionCall;
using aotest::ScoreTable;
using aotest::SShapeRecorder;
using aotest::WalkedSet;
using aotest::WalkRecorder;
using aotest::WorkBuffers;

// Records by index.
constexpr int32_t kTwoArial = 0;
constexpr int32_t kFourArial = 2;
constexpr int32_t kFArial = 22;
constexpr int32_t kOneMicr = 10;
constexpr int32_t kTwoMicr = 11;
constexpr int32_t kThreeMicr = 12;
constexpr int32_t kFourMicr = 13;
constexpr int32_t kFiveMicr = 14;
constexpr int32_t kSixMicr = 15;
constexpr int32_t kSevenMicr = 16;
constexpr int32_t kEightMicr = 17;
constexpr int32_t kNineMicr = 18;

// The walks of a square without holes when nothing matches: E, F, L, T and
// m, each upright then turned with ARIAL before TIMESNEWROMAN, then the
// MICR 3 upright and turned.
const std::vector<WalkedSet> kSquareWalks = {
    {21, 0}, {33, 0}, {21, 1}, {33, 1},  // E
    {22, 0}, {34, 0}, {22, 1}, {34, 1},  // F
    {26, 0}, {38, 0}, {26, 1}, {38, 1},  // L
    {29, 0}, {41, 0}, {29, 1}, {41, 1},  // T
    {48, 0}, {57, 0}, {48, 1}, {57, 1},  // m
    {12, 0}, {12, 1},                    // NUM_3_MICR
};

Outline TurnedBy180(const Outline& corners)
{
    return aotest::Turned(corners);
}

class AOCPRRecognition : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(table.status(), 0); }
    const AOCPR_FontPosition* Table() const { return &table[0]; }

    BuiltTable table;
    WorkBuffers buffers;
    ScoreTable scores;
};

TEST_F(AOCPRRecognition, NoCandidatesNoVote)
{
    Candidates none;
    WalkRecorder walks(Table(), NeverMatches);
    const ScoreTable before = scores;
    EXPECT_EQ(RecognitionCall{}.Run(none, Table(), scores, buffers), 1);
    EXPECT_EQ(scores.scores, before.scores);
    EXPECT_TRUE(walks.walks().empty());
}

TEST_F(AOCPRRecognition, WalkOrderOfASquareAndOfAnEmptyChain)
{
    {
        Candidates square;
        square.Add(aotest::Square(), 0);
        WalkRecorder walks(Table(), NeverMatches);
        EXPECT_EQ(RecognitionCall{}.Run(square, Table(), scores, buffers), 1);
        EXPECT_EQ(walks.walks(), kSquareWalks);
    }
    {
        // All points equal: an empty chain, which the real walk never
        // takes through a set; the digit-5 row does not hold, so no s-shape
        // test is asked.
        Candidates point;
        point.Add(Outline{{40, 40}, {40, 40}, {40, 40}}, 0);
        WalkRecorder walks(Table(), aotest::RealWalk{});
        SShapeRecorder sShapes(0, 0);
        EXPECT_EQ(RecognitionCall{}.Run(point, Table(), scores, buffers), 1);
        EXPECT_EQ(walks.walks(), kSquareWalks);
        EXPECT_EQ(sShapes.uprightAsked + sShapes.turnedAsked, 0);
    }
    EXPECT_EQ(scores.ChangedBesides(-1, -1), 0);
    {
        // The triangle's first walks are the upright sets of the digit 2.
        Candidates triangle;
        triangle.Add(aotest::Triangle(), 0);
        WalkRecorder walks(Table(), NeverMatches);
        EXPECT_EQ(RecognitionCall{}.Run(triangle, Table(), scores, buffers), 1);
        ASSERT_GE(walks.walks().size(), 2u);
        EXPECT_EQ(walks.walks()[0], (WalkedSet{kTwoArial, 0}));
        EXPECT_EQ(walks.walks()[1], (WalkedSet{5, 0}));
    }
}

TEST_F(AOCPRRecognition, PassedOverCandidatesAreNotWalked)
{
    std::vector<AOPContourPoint> tooMany = aotest::TracedSquare(250);
    tooMany.push_back({0, 0});
    const struct {
        const char* what;
        std::vector<AOPContourPoint> points;
        int32_t holes;
        bool walked;
    } cases[] = {
        {"1,000 points", aotest::TracedSquare(250), 0, true},
        {"1,001 points", tooMany, 0, false},
        {"no points", {}, 0, false},
        {"out of proportion", {{0, 0}, {40, 0}, {40, 10}, {0, 10}}, 0, false},
        {"three holes", aotest::ContourPoints(aotest::Square()), 3, false},
        {"twenty holes", aotest::ContourPoints(aotest::Square()), 20, false},
    };
    for (const auto& t : cases) {
        Candidates candidates;
        candidates.Add(t.points, t.holes);
        WalkRecorder walks(Table(), Matching({{kFArial, 0}}));
        const int32_t answer = RecognitionCall{}.Run(candidates, Table(), scores, buffers);
        if (t.walked) {
            EXPECT_EQ(answer, 0) << t.what;
            EXPECT_FALSE(walks.walks().empty()) << t.what;
        } else {
            EXPECT_EQ(answer, 1) << t.what;
            EXPECT_TRUE(walks.walks().empty()) << t.what;
        }
    }
}

TEST_F(AOCPRRecognition, TemplateOutlinesVoteWithOneWalk)
{
    const Outline four = aotest::ListedPoints(kFourArial);
    const Outline two = aotest::ListedPoints(kTwoArial);
    // The 2 turned by a quarter counter-clockwise, read at 90 degrees.
    Outline twoLyingDown;
    for (const aotest::Corner& p : two)
        twoLyingDown.push_back({p.y, 99 - p.x});
    const struct {
        const char* what;
        Outline points;
        int32_t holes;
        int32_t angle;
        WalkedSet walk;
        int32_t scoreIndex;  // b = 0, c = 180
        int32_t vote;
    } cases[] = {
        {"4 upright", four, 1, 0, {kFourArial, 0}, 0, 20},
        {"4 turned", TurnedBy180(four), 1, 0, {kFourArial, 1}, 180, 20},
        {"2 upright", two, 0, 0, {kTwoArial, 0}, 0, 15},
        {"2 turned", TurnedBy180(two), 0, 0, {kTwoArial, 1}, 180, 15},
        {"2 at 90 degrees", twoLyingDown, 0, 90, {kTwoArial, 0}, 0, 15},
    };
    for (const auto& t : cases) {
        Candidates candidates;
        candidates.Add(t.points, t.holes);
        ScoreTable s;
        s[0] = s[180] = 0;
        WalkRecorder walks(Table(), aotest::RealWalk{});
        RecognitionCall call;
        call.angle = t.angle;
        EXPECT_EQ(call.Run(candidates, Table(), s, buffers), 0) << t.what;
        EXPECT_EQ(walks.walks(), std::vector<WalkedSet>{t.walk}) << t.what;
        EXPECT_EQ(s[t.scoreIndex], t.vote) << t.what;
        EXPECT_EQ(s[180 - t.scoreIndex], 0) << t.what;
        EXPECT_EQ(s.ChangedBesides(0, 180), 0) << t.what;
    }
}

TEST_F(AOCPRRecognition, VoteAtTheThresholdGoesOnAboveItEnds)
{
    // Every square votes 15 for b through the upright F; the fourth brings
    // score[b] to exactly 60, the fifth lifts it to 75 and ends the call.
    Candidates squares;
    for (int32_t i = 0; i < 6; ++i)
        squares.Add(aotest::Square(), 0);
    scores[7] = 0;
    scores[187] = 0;
    WalkRecorder walks(Table(), Matching({{kFArial, 0}}));
    RecognitionCall call;
    call.b = 7;
    call.c = 187;
    EXPECT_EQ(call.Run(squares, Table(), scores, buffers), 0);
    EXPECT_EQ(scores[7], 75);
    EXPECT_EQ(scores[187], 0);
    // E both ways up, then the upright F: five walks a square, none for the sixth.
    EXPECT_EQ(walks.walks().size(), 5u * 5u);
    EXPECT_EQ(walks.CountOf(kFArial, 0), 5);
    EXPECT_EQ(scores.ChangedBesides(7, 187), 0);
}

TEST_F(AOCPRRecognition, TurnedVoteEndsTheCallAndDropsTheMicrHits)
{
    // Two squares record four MICR 3 hits (4 x 15 = 60, enough for a group
    // vote); then a turned 2 lifts score[c] from 50 to 65 while score[b]
    // stays 0. The call ends there: the hits add nothing, the last square
    // is not walked.
    Candidates candidates;
    candidates.Add(aotest::Square(), 0);
    candidates.Add(aotest::Square(), 0);
    candidates.Add(TurnedBy180(aotest::ListedPoints(kTwoArial)), 0);
    candidates.Add(aotest::Square(), 0);
    scores[0] = 0;
    scores[180] = 50;
    WalkRecorder walks(Table(), Matching({{kThreeMicr, 0}, {kThreeMicr, 1}, {kTwoArial, 1}}));
    EXPECT_EQ(RecognitionCall{}.Run(candidates, Table(), scores, buffers), 0);
    EXPECT_EQ(scores[0], 0);
    EXPECT_EQ(scores[180], 65);
    EXPECT_EQ(walks.CountOf(kThreeMicr, 0), 2);
    EXPECT_EQ(walks.walks().back(), (WalkedSet{kTwoArial, 1}));
    EXPECT_EQ(walks.walks().size(), 2 * kSquareWalks.size() + 1);
}

TEST_F(AOCPRRecognition, HundredMicrHitsThenNoMoreMicrWalks)
{
    // Each square adds two hits of the MICR 3; the 51st finds the list full.
    Candidates squares;
    for (int32_t i = 0; i < 51; ++i)
        squares.Add(aotest::Square(), 0);
    scores[0] = 0;
    scores[180] = 0;
    WalkRecorder walks(Table(), Matching({{kThreeMicr, 0}, {kThreeMicr, 1}}));
    EXPECT_EQ(RecognitionCall{}.Run(squares, Table(), scores, buffers), 0);
    EXPECT_EQ(walks.CountOf(kThreeMicr, 0), 50);
    EXPECT_EQ(walks.CountOf(kThreeMicr, 1), 50);
    EXPECT_EQ(walks.CountOf(21, 0), 51);  // the template rows are still walked
    // The group vote: 100 hits of 15, half for b and half for c.
    EXPECT_EQ(scores[0], 750);
    EXPECT_EQ(scores[180], 750);
}

TEST_F(AOCPRRecognition, ExhaustiveModeAddsEveryVoteAndNoGroup)
{
    // Five upright 2s vote 15 each (75, past 60 but not past 10,000,000);
    // three squares then record six MICR hits worth 90, which do not pass
    // 10,000,000 either.
    Candidates candidates;
    for (int32_t i = 0; i < 5; ++i)
        candidates.Add(aotest::ListedPoints(kTwoArial), 0);
    for (int32_t i = 0; i < 3; ++i)
        candidates.Add(aotest::Square(), 0);
    scores[0] = 0;
    scores[180] = 0;
    WalkRecorder walks(Table(), Matching({{kTwoArial, 0}, {kThreeMicr, 0}, {kThreeMicr, 1}}));
    RecognitionCall call;
    call.decisionThreshold = AO_EXHAUSTIVE_THRESHOLD;
    call.micrThreshold = AO_EXHAUSTIVE_THRESHOLD;
    EXPECT_EQ(call.Run(candidates, Table(), scores, buffers), 0);
    EXPECT_EQ(scores[0], 75);
    EXPECT_EQ(scores[180], 0);
    EXPECT_EQ(walks.CountOf(kTwoArial, 0), 5);
    EXPECT_EQ(walks.CountOf(kThreeMicr, 1), 3);  // the last candidate was walked
}

TEST_F(AOCPRRecognition, MicrGroupThroughTheCall)
{
    // Squares scripted to hit the MICR 3 upright only: three hits are not
    // a group, four are (60 > 50); nothing is added without a group.
    for (const int32_t squareCount : {3, 4}) {
        Candidates squares;
        for (int32_t i = 0; i < squareCount; ++i)
            squares.Add(aotest::Square(), 0);
        ScoreTable s;
        s[0] = s[180] = 0;
        WalkRecorder walks(Table(), Matching({{kThreeMicr, 0}}));
        const bool group = squareCount == 4;
        EXPECT_EQ(RecognitionCall{}.Run(squares, Table(), s, buffers), group ? 0 : 1);
        EXPECT_EQ(s[0], group ? 60 : 0);
        EXPECT_EQ(s[180], 0);
    }
}

TEST_F(AOCPRRecognition, UnusableArgumentsGiveNoVote)
{
    Candidates square;
    square.Add(aotest::Square(), 0);
    WalkRecorder walks(Table(), Matching({{kFArial, 0}}));
    // A score table with one entry more than the run's, to see a write to 360.
    std::vector<int32_t> wide(AO_DEGREES + 1, 0);
    const AOPCandidate* records = square.Records();
    const auto call = [&](int32_t b, int32_t c, const AOCPR_FontPosition* table, int32_t* chainX) {
        return AOCPR_ContourPositionRecognition(0, b, c, 0, 0, records, 1, 60, 50, 0, chainX,
                                                buffers.chainY.data(), buffers.turnedX.data(),
                                                buffers.turnedY.data(), table, wide.data());
    };
    EXPECT_EQ(call(360, 180, Table(), buffers.chainX.data()), 1);
    EXPECT_EQ(call(0, -1, Table(), buffers.chainX.data()), 1);
    EXPECT_EQ(call(0, 180, nullptr, buffers.chainX.data()), 1);
    EXPECT_EQ(call(0, 180, Table(), nullptr), 1);
    EXPECT_EQ(wide, std::vector<int32_t>(AO_DEGREES + 1, 0));
    EXPECT_TRUE(walks.walks().empty());
    // The arguments the run fills with the other quarter directions, and
    // argument 10, are not read.
    EXPECT_EQ(AOCPR_ContourPositionRecognition(0, 0, 180, INT_MIN, INT_MAX, records, 1, 60, 50,
                                               INT_MIN, buffers.chainX.data(),
                                               buffers.chainY.data(), buffers.turnedX.data(),
                                               buffers.turnedY.data(), Table(), wide.data()),
              0);
    EXPECT_EQ(wide[0], 15);
}

// --- The decision list fed with profiles ------------------------------------

// Profiles with every entry 0 and every class "other", to be shaped by a
// test; no template row with a class test can hold.
AOCPRProfiles Profiles()
{
    AOCPRProfiles p{};
    p.topClass = p.topTurnedClass = p.rightClass = p.rightTurnedClass = AOCPR_CLASS_OTHER;
    return p;
}

struct ListRun {
    AOCPRVoting voting{};
    const aotest::Chain chain = aotest::JoinChain(aotest::Square());

    ListRun(const AOCPR_FontPosition* table, std::vector<int32_t>& scores)
    {
        voting.table = table;
        voting.scores = scores.data();
        voting.upright = 0;
        voting.turned = 180;
        voting.decisionThreshold = AO_DECISION_THRESHOLD;
    }
    AOCPRDecision Run(const AOCPRProfiles& profiles, int32_t holes)
    {
        const AOCPRChain c{chain.x.data(), chain.y.data(), chain.size(), 99, 99};
        return aocprRunDecisionList(c, profiles, holes, &voting);
    }
};

// The profiles as the contour turned by 180 degrees has them.
AOCPRProfiles TurnedBy180(const AOCPRProfiles& p)
{
    AOCPRProfiles t = p;
    std::copy(p.topTurned, p.topTurned + 11, t.top);
    std::copy(p.top, p.top + 11, t.topTurned);
    std::copy(p.rightTurned, p.rightTurned + 11, t.right);
    std::copy(p.right, p.right + 11, t.rightTurned);
    t.topClass = p.topTurnedClass;
    t.topTurnedClass = p.topClass;
    t.rightClass = p.rightTurnedClass;
    t.rightTurnedClass = p.rightClass;
    return t;
}

bool WalkedInTurn(const std::vector<WalkedSet>& walks, WalkedSet first, WalkedSet second)
{
    for (size_t i = 0; i + 1 < walks.size(); ++i)
        if (walks[i] == first && walks[i + 1] == second)
            return true;
    return false;
}

TEST_F(AOCPRRecognition, EveryTemplateRowWalksItsRecords)
{
    // Profiles that pass one row's upright test, each set up from the
    // row's conditions alone; the same profiles turned by 180 degrees pass
    // its turned test. Either way the row's ARIAL set is walked and then
    // its TIMESNEWROMAN set.
    using Setup = void (*)(AOCPRProfiles&);
    const struct {
        const char* row;
        int32_t holes;
        int32_t arial, times;
        Setup setup;
    } cases[] = {
        {"2", 0, 0, 5,
         [](AOCPRProfiles& p) {
             p.topClass = AOCPR_CLASS_PEAK;
             p.topTurnedClass = AOCPR_CLASS_FLAT;
         }},
        {"3", 0, 1, 6,
         [](AOCPRProfiles& p) {
             p.topClass = AOCPR_CLASS_PEAK;
             p.topTurned[0] = 20;
         }},
        {"5", 0, 3, 8, [](AOCPRProfiles& p) { p.topTurned[0] = 20; }},
        {"7", 0, 4, 9,
         [](AOCPRProfiles& p) {
             p.topClass = AOCPR_CLASS_FLAT;
             p.rightTurned[6] = 5;
             p.right[4] = 5;
             p.right[9] = 10;
         }},
        {"C", 0, 20, 32,
         [](AOCPRProfiles& p) {
             p.rightClass = AOCPR_CLASS_VALLEY;
             p.rightTurnedClass = AOCPR_CLASS_PEAK;
             p.top[0] = 20;
             p.topTurned[10] = 20;
         }},
        {"E", 0, 21, 33,
         [](AOCPRProfiles& p) {
             p.topClass = p.topTurnedClass = AOCPR_CLASS_FLAT;
             p.rightTurnedClass = AOCPR_CLASS_SHALLOW;
         }},
        {"F", 0, 22, 34,
         [](AOCPRProfiles& p) {
             p.topClass = AOCPR_CLASS_FLAT;
             p.rightTurnedClass = AOCPR_CLASS_FLAT;
         }},
        {"G", 0, 23, 35,
         [](AOCPRProfiles& p) {
             p.rightTurnedClass = AOCPR_CLASS_PEAK;
             p.top[0] = 20;
             p.topTurned[10] = 20;
         }},
        {"J", 0, 24, 36, [](AOCPRProfiles& p) { p.rightTurned[5] = 5; }},
        {"K", 0, 25, 37,
         [](AOCPRProfiles& p) {
             p.rightClass = AOCPR_CLASS_VALLEY;
             p.rightTurnedClass = AOCPR_CLASS_SHALLOW;
         }},
        {"L", 0, 26, 38,
         [](AOCPRProfiles& p) {
             p.topTurnedClass = AOCPR_CLASS_FLAT;
             p.rightTurnedClass = AOCPR_CLASS_FLAT;
         }},
        {"M", 0, 27, 39,
         [](AOCPRProfiles& p) {
             p.topClass = AOCPR_CLASS_VALLEY;
             p.rightTurnedClass = AOCPR_CLASS_FLAT;
             p.rightClass = AOCPR_CLASS_SHALLOW;
         }},
        {"T", 0, 29, 41, [](AOCPRProfiles& p) { p.topClass = AOCPR_CLASS_FLAT; }},
        {"W", 0, 30, 42,
         [](AOCPRProfiles& p) {
             p.right[5] = 5;
             p.right[10] = 10;
             p.rightTurned[5] = 5;
             p.rightTurned[0] = 10;
         }},
        {"f", 0, 45, 54, [](AOCPRProfiles& p) { p.right[6] = 5; }},
        {"h", 0, 46, 55,
         [](AOCPRProfiles& p) {
             p.rightTurnedClass = AOCPR_CLASS_FLAT;
             p.right[0] = 10;
         }},
        {"k", 0, 47, 56,
         [](AOCPRProfiles& p) {
             p.rightTurnedClass = AOCPR_CLASS_FLAT;
             p.right[0] = 10;
             p.right[6] = 10;  // R6 < R0 would make it an h
         }},
        {"m", 0, 48, 57,
         [](AOCPRProfiles& p) {
             p.rightTurnedClass = AOCPR_CLASS_FLAT;
             p.rightClass = AOCPR_CLASS_FLAT;
         }},
        {"r", 0, 49, 58, [](AOCPRProfiles& p) { p.right[5] = 5; }},
        {"t", 0, 50, 59, [](AOCPRProfiles& p) { p.topTurned[10] = 51; }},
        {"y", 0, 51, 60,
         [](AOCPRProfiles& p) {
             p.right[5] = 5;
             p.right[10] = 10;
             p.rightTurned[5] = 5;
         }},
        {"4", 1, 2, 7,
         [](AOCPRProfiles& p) {
             for (int32_t j = 0; j <= 5; ++j)
                 p.top[j] = 50 - 10 * j;
             for (int32_t j = 5; j <= 10; ++j)
                 p.rightTurned[j] = j - 5;
         }},
        {"A", 1, 19, 31,
         [](AOCPRProfiles& p) {
             p.right[5] = 5;
             p.right[0] = 10;
             p.rightTurned[5] = 5;
             p.rightTurned[10] = 10;
         }},
        {"R", 1, 28, 40, [](AOCPRProfiles& p) { p.rightTurnedClass = AOCPR_CLASS_SHALLOW; }},
        {"a", 1, 43, 52,
         [](AOCPRProfiles& p) {
             p.top[10] = 51;
             for (int32_t j = 0; j <= 8; ++j)
                 p.right[j] = 11;
         }},
        {"e", 1, 44, 53,
         [](AOCPRProfiles& p) {
             p.topClass = p.topTurnedClass = p.rightTurnedClass = AOCPR_CLASS_PEAK;
         }},
    };
    SShapeRecorder noS(0, 0);
    for (const auto& t : cases) {
        AOCPRProfiles upright = Profiles();
        t.setup(upright);
        for (int32_t set : {0, 1}) {
            std::vector<int32_t> s(AO_DEGREES, 0);
            ListRun run(Table(), s);
            WalkRecorder walks(Table(), NeverMatches);
            run.Run(set == 0 ? upright : TurnedBy180(upright), t.holes);
            EXPECT_TRUE(WalkedInTurn(walks.walks(), {t.arial, set}, {t.times, set}))
                << t.row << " set " << set;
        }
    }
}

TEST_F(AOCPRRecognition, TurnedMicrTwoWithoutTheUprightCentreTest)
{
    AOCPRProfiles p = Profiles();
    for (int32_t j = 0; j < 11; ++j) {
        p.top[j] = 20;
        p.topTurned[j] = 5;
    }
    p.right[8] = 10;        // R2 < R8
    p.rightTurned[8] = 10;  // R'2 < R'8
    std::vector<int32_t> s(AO_DEGREES, 0);
    ListRun run(Table(), s);
    WalkRecorder walks(Table(), NeverMatches);
    EXPECT_EQ(run.Run(p, 0), AOCPRDecision::NoVote);
    EXPECT_EQ(walks.CountOf(kTwoMicr, 1), 1);
    EXPECT_EQ(walks.CountOf(kTwoMicr, 0), 0);
}

// The hand-drawn MICR digits, each with its digit's holes: upright the
// candidate reaches its row's upright test and is walked through set 0 of
// its record; turned by 180 degrees, through set 1. With the real walk
// four upright copies hit their own record as a group; the 6 and the 9,
// drawn as each other turned (as the E-13B shapes are), also hit the
// other's turned set, so they add as much to score[180].
TEST_F(AOCPRRecognition, HandDrawnMicrDigitsPassTheirOwnRows)
{
    const struct {
        int32_t record;
        int32_t holes;
        int32_t turnedAlike;  // the record whose set 1 the upright digit also walks
    } digits[] = {{kOneMicr, 0, -1},   {kThreeMicr, 0, -1},      {kFourMicr, 0, -1},
                  {kFiveMicr, 0, -1},  {kSixMicr, 1, kNineMicr}, {kSevenMicr, 0, -1},
                  {kEightMicr, 2, -1}, {kNineMicr, 1, kSixMicr}};
    for (const auto& d : digits) {
        SCOPED_TRACE(table[d.record].name);
        Outline points;
        for (const AOCPRTemplatePoint& p : aocprFontTemplates[d.record].points)
            points.push_back({p.x, p.y});
        for (const int32_t set : {0, 1}) {
            Candidates one;
            one.Add(set == 0 ? points : TurnedBy180(points), d.holes);
            ScoreTable s;
            WalkRecorder walks(Table(), NeverMatches);
            EXPECT_EQ(RecognitionCall{}.Run(one, Table(), s, buffers), 1);
            EXPECT_EQ(walks.CountOf(d.record, set), 1) << "set " << set;
        }
        Candidates four;
        for (int i = 0; i < 4; ++i)
            four.Add(points, d.holes);
        ScoreTable s;
        s[0] = s[180] = 0;
        WalkRecorder walks(Table(), aotest::RealWalk{});
        RecognitionCall anyGroup;
        anyGroup.micrThreshold = -1;
        EXPECT_EQ(anyGroup.Run(four, Table(), s, buffers), 0);
        EXPECT_EQ(s[0], 4 * table[d.record].score);
        EXPECT_EQ(s[180], d.turnedAlike < 0 ? 0 : 4 * table[d.turnedAlike].score);
    }
}

TEST_F(AOCPRRecognition, DigitFiveAsksTheSShapeTestsOnlyWhenTheRestHolds)
{
    // Upright 5: T5 < 10, T'5 < T'0, R'8 < 20, R8 < 20. Turned 5: T'5 < 10,
    // T5 < T0, R8 < 20, R'8 < 20.
    AOCPRProfiles upright = Profiles();
    upright.topTurned[0] = 20;
    AOCPRProfiles turned = Profiles();
    turned.top[0] = 20;
    AOCPRProfiles centreTooFar = upright;
    centreTooFar.top[5] = 10;
    const struct {
        const char* what;
        AOCPRProfiles profiles;
        int32_t sAnswer;  // both s-shape tests
        int32_t uprightAsked, turnedAsked;
        int32_t uprightFiveWalks, turnedFiveWalks;  // ARIAL and TIMESNEWROMAN
    } cases[] = {
        {"upright 5, no s", upright, 0, 1, 0, 2, 0},
        {"upright 5, an s", upright, 1, 1, 0, 0, 0},
        {"turned 5, no s", turned, 0, 0, 1, 0, 2},
        {"turned 5, a turned s", turned, 1, 0, 1, 0, 0},
        {"T5 = 10: the row does not hold", centreTooFar, 0, 0, 0, 0, 0},
    };
    for (const auto& t : cases) {
        std::vector<int32_t> s(AO_DEGREES, 0);
        ListRun run(Table(), s);
        WalkRecorder walks(Table(), NeverMatches);
        SShapeRecorder sShapes(t.sAnswer, t.sAnswer);
        run.Run(t.profiles, 0);
        EXPECT_EQ(sShapes.uprightAsked, t.uprightAsked) << t.what;
        EXPECT_EQ(sShapes.turnedAsked, t.turnedAsked) << t.what;
        EXPECT_EQ(walks.CountOf(3, 0) + walks.CountOf(8, 0), t.uprightFiveWalks) << t.what;
        EXPECT_EQ(walks.CountOf(3, 1) + walks.CountOf(8, 1), t.turnedFiveWalks) << t.what;
    }
}

// Profiles that pass the upright test of one MICR row (and no template
// row's walk matches, since only MICR sets are scripted).
struct MicrCandidate {
    AOCPRProfiles profiles;
    int32_t holes;
};

// R8 = 10 keeps the MICR 3's upright row (R8 < 10) from holding too.
MicrCandidate MicrOne()  // T'5 < 10 and R9 < R0
{
    AOCPRProfiles p = Profiles();
    p.right[0] = 5;
    p.right[8] = 10;
    return {p, 0};
}

MicrCandidate MicrThree()  // T5 < 10, T'5 < 10, R8 < 10
{
    return {Profiles(), 0};
}

// R9 = R0 keeps the MICR 1's upright row (R9 < R0) from holding too.
MicrCandidate MicrFour()  // R10 < R0 and R'10 < R'0 (turned alike)
{
    AOCPRProfiles p = Profiles();
    p.right[0] = 5;
    p.right[9] = 5;
    p.right[8] = 10;
    p.rightTurned[0] = 5;
    return {p, 0};
}

MicrCandidate MicrSix()  // one hole: T'5 < 10, R9 < R3, R'5 < 10
{
    AOCPRProfiles p = Profiles();
    p.right[3] = 5;
    return {p, 1};
}

MicrCandidate MicrSeven()  // T5 < 10, R1 < R10, R'9 < R'0
{
    AOCPRProfiles p = Profiles();
    p.right[10] = 5;
    p.rightTurned[0] = 5;
    return {p, 0};
}

MicrCandidate MicrEight()  // two holes: T5, T'5 < 10, R9 < R0, R'1 < R'10
{
    AOCPRProfiles p = Profiles();
    p.right[0] = 5;
    p.rightTurned[10] = 5;
    return {p, 2};
}

MicrCandidate MicrNine()  // one hole: T5 < 10, R5 < 10, R'9 < R'0
{
    AOCPRProfiles p = Profiles();
    p.rightTurned[0] = 5;
    return {p, 1};
}

TEST_F(AOCPRRecognition, MicrGroupVote)
{
    const struct {
        const char* what;
        std::vector<MicrCandidate> candidates;
        std::vector<WalkedSet> matching;  // sets the walk answers 1 for
        std::vector<AOCPRMicrHit> hits;
        bool group;
        int32_t b, c;  // score[0] and score[180] after the vote
    } cases[] = {
        {"1, 4 turned, 7, 9: 55",
         {MicrOne(), MicrFour(), MicrSeven(), MicrNine()},
         {{kOneMicr, 0}, {kFourMicr, 1}, {kSevenMicr, 0}, {kNineMicr, 0}},
         {{0, kOneMicr}, {180, kFourMicr}, {0, kSevenMicr}, {0, kNineMicr}},
         true,
         40,
         15},
        {"1, 3, 4, 6: exactly 50",
         {MicrOne(), MicrThree(), MicrFour(), MicrSix()},
         {{kOneMicr, 0}, {kThreeMicr, 0}, {kFourMicr, 0}, {kSixMicr, 0}},
         {{0, kOneMicr}, {0, kThreeMicr}, {0, kFourMicr}, {0, kSixMicr}},
         false,
         0,
         0},
        {"three hits: 7, 7, 4",
         {MicrSeven(), MicrSeven(), MicrFour()},
         {{kSevenMicr, 0}, {kFourMicr, 0}},
         {{0, kSevenMicr}, {0, kSevenMicr}, {0, kFourMicr}},
         false,
         0,
         0},
        {"7, 7, 4 and the 8 as the fourth",
         {MicrSeven(), MicrSeven(), MicrFour(), MicrEight()},
         {{kSevenMicr, 0}, {kFourMicr, 0}, {kEightMicr, 0}},
         {{0, kSevenMicr}, {0, kSevenMicr}, {0, kFourMicr}, {0, kEightMicr}},
         true,
         55,
         0},
    };
    for (const auto& t : cases) {
        std::vector<int32_t> s(AO_DEGREES, 0);
        ListRun run(Table(), s);
        WalkRecorder walks(Table(), Matching(t.matching));
        for (const MicrCandidate& candidate : t.candidates)
            EXPECT_EQ(run.Run(candidate.profiles, candidate.holes), AOCPRDecision::NoVote)
                << t.what;
        ASSERT_EQ(run.voting.hitCount, static_cast<int32_t>(t.hits.size())) << t.what;
        for (size_t i = 0; i < t.hits.size(); ++i) {
            EXPECT_EQ(run.voting.hits[i].scoreIndex, t.hits[i].scoreIndex) << t.what << i;
            EXPECT_EQ(run.voting.hits[i].record, t.hits[i].record) << t.what << i;
        }
        EXPECT_EQ(s[0], 0) << t.what << ": hits alone add nothing";
        EXPECT_EQ(aocprMicrGroupVote(&run.voting, AO_MICR_GROUP_THRESHOLD), t.group) << t.what;
        EXPECT_EQ(s[0], t.b) << t.what;
        EXPECT_EQ(s[180], t.c) << t.what;
    }
}

TEST_F(AOCPRRecognition, HoleCountsWithoutAList)
{
    // A square's profiles pass rows of every list; with three or more holes,
    // or a negative count, nothing is walked.
    WalkRecorder walks(Table(), NeverMatches);
    for (int32_t holes : {3, 4, 20, -1}) {
        std::vector<int32_t> s(AO_DEGREES, 0);
        ListRun run(Table(), s);
        AOCPRProfiles p = Profiles();
        p.topClass = p.topTurnedClass = p.rightClass = p.rightTurnedClass = AOCPR_CLASS_FLAT;
        EXPECT_EQ(run.Run(p, holes), AOCPRDecision::NoVote) << holes;
    }
    EXPECT_TRUE(walks.walks().empty());
}

}  // namespace
