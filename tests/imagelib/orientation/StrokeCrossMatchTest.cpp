// The cross matching's first stage and its way into the second: words
// without left-falling strokes, junctions that decide nothing, and the
// rule sets of a left-falling stroke joined right, above and left at its
// first point. Each scene is worked through the rules by hand.
#include "orientation/strokes/AOstroke.h"

#include "CrossScene.h"
#include "HandStrokes.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using aotest::CrossScene;
using aotest::SlantList;
using aotest::Steps;

constexpr uint8_t kThreeWays = AO_JOIN_RIGHT | AO_JOIN_ABOVE | AO_JOIN_LEFT;  // 0x15
constexpr uint8_t kFourWays = kThreeWays | AO_JOIN_BELOW;                     // 0x55
enum { H, V, LF, RF };                                                        // class counters
enum { Top, Bottom, Left, Right };                                            // border sides

struct SceneCase {
    const char* name;
    std::function<void(CrossScene&)> build;
    int32_t width, height;
    int32_t result;
    int32_t angle;  // kAnyAngle: not looked at (after a result of 0 it means nothing)
};

constexpr int32_t kAnyAngle = -1;

void RunCases(const SceneCase* cases, size_t count, int32_t records)
{
    for (size_t i = 0; i < count; ++i) {
        const SceneCase& c = cases[i];
        SCOPED_TRACE(c.name);
        CrossScene scene(records);
        c.build(scene);
        const aotest::CrossResult got = scene.Match(c.width, c.height);
        EXPECT_EQ(got.result, c.result);
        if (c.angle != kAnyAngle) {
            EXPECT_EQ(got.angle, c.angle);
        }
    }
}

// The roof of the pair tests: P from (2, 10) down to the left, Q from
// (2, 11) down to the right, 11 points each, both of bend type 1; alone in
// a window 22 x 15 they match with 180.
void Roof(CrossScene& s)
{
    s.PutListed(0, SlantList::LeftBend1, Steps({2, 10}, 1, -1, 11));
    s.PutListed(1, SlantList::RightBend1, Steps({2, 11}, 1, 1, 11));
}

TEST(CrossMatching, NoCueAndUndecidedJunctions)
{
    const SceneCase cases[] = {
        {"empty word", [](CrossScene&) {}, 22, 15, 0, 0},
        {"right-falling strokes only",
         [](CrossScene& s) {
             s.PutListed(1, SlantList::RightBend1, Steps({2, 11}, 1, 1, 11));
             s.PutListed(2, SlantList::RightOther, Steps({2, 3}, 1, 1, 11));
         },
         22, 15, 0, 0},
        {"the roof alone", Roof, 22, 15, 1, 180},
        // Joined in all four ways: rule set K, which with no right-falling
        // stroke matches at once.
        {"a left-falling stroke starting joined four ways",
         [](CrossScene& s) {
             s.PutListed(0, SlantList::LeftBend1, Steps({2, 10}, 1, -1, 11)).startConnect =
                 kFourWays;
         },
         22, 15, 1, 0},
        {"the same among the other left-falling strokes",
         [](CrossScene& s) {
             s.PutListed(0, SlantList::LeftOther, Steps({2, 10}, 1, -1, 11)).startConnect =
                 kFourWays;
         },
         22, 15, 1, 0},
        // A junction at P's end decides nothing; P, the last visited, does
        // not start joined right, left and below: no pair is looked at.
        {"roof, P ends joined above, left and below",
         [](CrossScene& s) {
             Roof(s);
             s.strokes[0].endConnect = 0x54;
         },
         22, 15, 0, 0},
        {"roof, P starts joined above, left and below",
         [](CrossScene& s) {
             Roof(s);
             s.strokes[0].startConnect = 0x54;
         },
         22, 15, 0, 0},
        // P starts joined right, left and below: on to the pair, whose
        // angle rules need both starts free: 0.
        {"roof, P ends 0x54 and starts 0x51",
         [](CrossScene& s) {
             Roof(s);
             s.strokes[0].endConnect = 0x54;
             s.strokes[0].startConnect = 0x51;
         },
         22, 15, 1, 0},
        // Stroke 2 (two points, too short to pair) is visited after P.
        {"P starts 0x51 but the last visited starts free",
         [](CrossScene& s) {
             Roof(s);
             s.strokes[0].endConnect = 0x54;
             s.strokes[0].startConnect = 0x51;
             s.PutListed(2, SlantList::LeftOther, Steps({0, 1}, 1, -1, 2));
         },
         22, 15, 0, 0},
        {"P free, the last visited starts 0x51",
         [](CrossScene& s) {
             Roof(s);
             s.strokes[0].endConnect = 0x54;
             s.PutListed(2, SlantList::LeftOther, Steps({0, 1}, 1, -1, 2)).startConnect = 0x51;
         },
         22, 15, 1, 180},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 3);
}

// Rule X with a vertical longest stroke reaching below half: S (stroke 1,
// joined exactly three ways) starts on row 50, below the upright's end on
// row 20; one right-falling stroke lies in the top-left zone. The second
// variant turns by the window's shape, short side over long side in
// thousandths: 90 above 750, 180 up to it.
void UprightAndJunction(CrossScene& s, SlantList list, int32_t runLength, int32_t firstRow)
{
    s.Put(0, AO_ORI_VERTICAL, Steps({10, 5}, 1, 0, 11), runLength);
    s.PutListed(1, list, Steps({firstRow, 60}, 1, -1, 10)).startConnect = kThreeWays;
    s.PutListed(2, SlantList::RightOther, Steps({100, 10}, 1, 1, 10));
    s.word.zoneCount[0][0][RF] = 1;
}

TEST(CrossMatching, RuleXTurnsByTheWindowShape)
{
    const auto build = [](SlantList list, int32_t runLength = 150, int32_t firstRow = 50) {
        return [=](CrossScene& s) { UprightAndJunction(s, list, runLength, firstRow); };
    };
    const SceneCase cases[] = {
        {"150 x 200 (750)", build(SlantList::LeftOther), 150, 200, 1, 180},
        {"151 x 200 (755)", build(SlantList::LeftOther), 151, 200, 1, 90},
        {"200 x 150 (750)", build(SlantList::LeftOther), 200, 150, 1, 180},
        {"200 x 151 (755)", build(SlantList::LeftOther), 200, 151, 1, 90},
        {"first variant, 151 x 200", build(SlantList::LeftBend1), 151, 200, 1, 180},
        {"upright no longer than half", build(SlantList::LeftOther, 100), 150, 200, 1, 90},
        {"S starting on the upright's last row", build(SlantList::LeftOther, 150, 20), 150, 200, 1,
         90},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 3);
}

// Rule set J with left- and right-falling strokes at the top side: the
// three-stroke test. In a window 20 x 20 (half 10): S (stroke 0, bend type
// 1) from (12, 8), A (stroke 1) from (2, 15) and U (stroke 2) from (2, 2),
// 6 points each, D (stroke 3) from (12, 10) in the lower half. D and S
// must have as many points as U and A. Passing, rule X leads to rule Z
// (no right-falling strokes in the zones, S ends left of the middle): the
// right-falling stroke with the most points must end above S and start
// left of its middle, which U does (90) and a longer D does not (0).
// Without A or D (dPoints 0) the test is not run: it needs two left- and
// two right-falling strokes.
void ThreeStrokeScene(CrossScene& s, SlantList sList, int32_t dRow, int32_t dPoints,
                      bool withA = true)
{
    s.PutListed(0, sList, Steps({12, 8}, 1, -1, 6)).startConnect = kThreeWays;
    if (withA)
        s.PutListed(1, SlantList::LeftOther, Steps({2, 15}, 1, -1, 6));
    s.PutListed(2, SlantList::RightBend1, Steps({2, 2}, 1, 1, 6));
    if (dPoints > 0)
        s.PutListed(3, SlantList::RightOther, Steps({dRow, 10}, 1, 1, dPoints));
    s.word.borderCount[Top][LF] = 1;
    s.word.borderCount[Top][RF] = 1;
}

TEST(CrossMatching, ThreeStrokeTest)
{
    const auto build = [](int32_t dRow, int32_t dPoints) {
        return [=](CrossScene& s) { ThreeStrokeScene(s, SlantList::LeftBend1, dRow, dPoints); };
    };
    // A second upper left-falling stroke of 8 points: the first variant
    // takes the first of the other bend types (A), the second the one with
    // the most points.
    const auto withLongerA = [](SlantList sList, SlantList longerList) {
        return [=](CrossScene& s) {
            ThreeStrokeScene(s, sList, 12, 6);
            s.PutListed(4, longerList, Steps({1, 18}, 1, -1, 8));
        };
    };
    const SceneCase cases[] = {
        {"D of 5 points", build(12, 5), 20, 20, 0, kAnyAngle},
        {"D of 6 points", build(12, 6), 20, 20, 1, 90},
        {"D of 7 points, the longest right-falling", build(12, 7), 20, 20, 1, 0},
        {"no right-falling stroke in the lower half", build(3, 6), 20, 20, 0, kAnyAngle},
        {"first variant, a longer second A",
         withLongerA(SlantList::LeftBend1, SlantList::LeftOther), 20, 20, 1, 90},
        {"first variant, a longer A of bend type 1",
         withLongerA(SlantList::LeftBend1, SlantList::LeftBend1), 20, 20, 1, 90},
        {"second variant, a longer second A",
         withLongerA(SlantList::LeftOther, SlantList::LeftOther), 20, 20, 0, kAnyAngle},
        {"one right-falling stroke: no test",
         [](CrossScene& s) { ThreeStrokeScene(s, SlantList::LeftBend1, 12, 0); }, 20, 20, 1, 90},
        {"S the only left-falling stroke: no test",
         [](CrossScene& s) { ThreeStrokeScene(s, SlantList::LeftBend1, 3, 6, false); }, 20, 20, 1,
         90},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 5);
}

// Rule set J, first variant, when only verticals reach the top side: S
// (stroke 1) from row sRow; stroke 0, horizontal on row lsRow with
// runLength 16, is the longest stroke, horizontal and vertical
// (16 x 10 >= 20 x 6 - 11). With no right-falling stroke rule Y follows,
// turning to 270 when S starts level with it.
// A longest vertical of its own (stroke 2) of runLength lvLength when
// that is not 0.
void LoneTopVerticals(CrossScene& s, int32_t lsRow, int32_t sRow, bool verticalAtTop,
                      int32_t lvLength)
{
    s.Put(0, AO_ORI_HORIZONTAL, Steps({lsRow, 2}, 0, 1, 16), 16);
    s.PutListed(1, SlantList::LeftBend1, Steps({sRow, 15}, 1, -1, 6)).startConnect = kThreeWays;
    s.word.borderCount[Top][V] = verticalAtTop ? 1 : 0;
    if (lvLength > 0) {
        s.Put(2, AO_ORI_VERTICAL, Steps({2, 1}, 1, 0, 12), lvLength);
        s.word.longestVertical = 2;
    }
}

TEST(CrossMatching, RuleSetJLoneTopVerticals)
{
    const auto build = [](int32_t lsRow, int32_t sRow, bool verticalAtTop = true,
                          int32_t lvLength = 0) {
        return [=](CrossScene& s) { LoneTopVerticals(s, lsRow, sRow, verticalAtTop, lvLength); };
    };
    const SceneCase cases[] = {
        {"long horizontal in the lower half", build(11, 2), 20, 20, 1, 0},
        {"long horizontal on row 10", build(10, 2), 20, 20, 1, 180},
        {"S starting level with it", build(11, 12), 20, 20, 1, 270},
        {"S starting two rows below it", build(11, 13), 20, 20, 1, 0},
        {"no vertical at the top", build(10, 2, false), 20, 20, 1, 0},
        {"the longest vertical 10 long: too short", build(10, 2, true, 10), 20, 20, 1, 0},
        {"the longest vertical 11 long", build(10, 2, true, 11), 20, 20, 1, 180},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 3);
}

// Rule set K: S (stroke 0) joined four ways at its first point, in a
// window 20 x 20 (half 10).
void KScene(CrossScene& s, SlantList sList, int32_t sRow, int32_t sColumn)
{
    s.PutListed(0, sList, Steps({sRow, sColumn}, 1, -1, 6)).startConnect = kFourWays;
}

TEST(CrossMatching, RuleSetK)
{
    // Two more left-falling and six right-falling strokes, the longest
    // stroke horizontal.
    const auto many = [](int32_t sRow) {
        return [=](CrossScene& s) {
            KScene(s, SlantList::LeftBend1, sRow, 15);
            s.PutListed(1, SlantList::LeftOther, Steps({2, 9}, 1, -1, 4));
            s.PutListed(2, SlantList::LeftOther, Steps({5, 9}, 1, -1, 4));
            for (int32_t id = 3; id < 9; ++id)
                s.PutListed(id, SlantList::RightOther, Steps({id, 1}, 1, 1, 4));
            s.Put(9, AO_ORI_HORIZONTAL, Steps({18, 1}, 0, 1, 12), 30);
            s.word.longestStroke = 9;
        };
    };
    // One right-falling stroke from (2, 2) to (7, 7), which ends above S
    // and starts left of its middle when S starts on row 12.
    const auto one = [](SlantList sList, int32_t sRow, int32_t sColumn,
                        std::function<void(CrossScene&)> more) {
        return [=](CrossScene& s) {
            KScene(s, sList, sRow, sColumn);
            s.PutListed(1, SlantList::RightBend1, Steps({2, 2}, 1, 1, 6));
            more(s);
        };
    };
    const auto nothing = [](CrossScene&) {};
    const auto startingRightOfS = [](CrossScene& s) {
        s.Put(1, AO_ORI_RIGHT_FALLING, Steps({2, 12}, 1, 1, 6));  // S's middle column 12
    };
    // Three left-falling strokes, one right-falling, the longest stroke
    // horizontal: straight on to the last step.
    const auto threeLeftOneRight = [](CrossScene& s) {
        s.PutListed(2, SlantList::LeftOther, Steps({2, 9}, 1, -1, 4));
        s.PutListed(3, SlantList::LeftOther, Steps({5, 9}, 1, -1, 4));
        s.Put(9, AO_ORI_HORIZONTAL, Steps({18, 1}, 0, 1, 12), 30);
        s.word.longestStroke = 9;
        s.word.zoneCount[0][0][RF] = 1;
    };
    const auto upperRightFalling = [](CrossScene& s) { s.word.zoneCount[0][0][RF] = 1; };
    // A tall upright (8 x 5 > 20 x 2 - 4) in the left half, the longest
    // stroke.
    const auto uprightLeft = [](CrossScene& s) {
        s.Put(9, AO_ORI_VERTICAL, Steps({2, 3}, 1, 0, 8), 8);
        s.word.longestStroke = 9;
    };
    const SceneCase cases[] = {
        {"no right-falling stroke", [](CrossScene& s) { KScene(s, SlantList::LeftBend1, 3, 15); },
         20, 20, 1, 0},
        {"six right-falling, long horizontal, S above half", many(3), 20, 20, 1, 90},
        {"six right-falling, long horizontal, S below half", many(12), 20, 20, 1, 270},
        {"six right-falling, long horizontal, S on row 10", many(10), 20, 20, 1, 270},
        {"three left-falling, one right-falling at the top",
         one(SlantList::LeftBend1, 3, 15, threeLeftOneRight), 20, 20, 1, 90},
        {"right-falling strokes at the top", one(SlantList::LeftBend1, 3, 15, upperRightFalling),
         20, 20, 1, 90},
        {"the right-falling stroke below S's start", one(SlantList::LeftBend1, 3, 15, nothing), 20,
         20, 1, 0},
        {"the right-falling stroke above S", one(SlantList::LeftBend1, 12, 15, nothing), 20, 20, 1,
         90},
        {"the right-falling stroke above S, starting right of its middle",
         one(SlantList::LeftBend1, 12, 15, startingRightOfS), 20, 20, 1, 0},
        {"first variant, upright on the left", one(SlantList::LeftBend1, 12, 17, uprightLeft), 20,
         20, 1, 90},
        {"second variant, upright on the left, S five columns from the right",
         one(SlantList::LeftOther, 12, 15, uprightLeft), 20, 20, 1, 90},
        {"second variant, upright on the left", one(SlantList::LeftOther, 12, 17, uprightLeft), 20,
         20, 1, 0},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 10);
}

// Pieces of the scenes below, in a window 20 x 20 (half 10).
// S, stroke 0: 6 points down to the left from (row, column), joined at its
// first point.
void PutS(CrossScene& s, SlantList list, uint8_t flags, int32_t row, int32_t column,
          int32_t runLength = 0)
{
    AOStroke& stroke = s.PutListed(0, list, Steps({row, column}, 1, -1, 6));
    stroke.startConnect = flags;
    stroke.runLength = runLength;
}
// Further short left-falling strokes, ids 1..count.
void MoreLeftFalling(CrossScene& s, int32_t count)
{
    for (int32_t id = 1; id <= count; ++id)
        s.PutListed(id, SlantList::LeftOther, Steps({1 + id, 9}, 1, -1, 4));
}
// Right-falling strokes from id 10, the first, from (2, 2) to (7, 7), the
// one with the most points: above and left of S's middle when S starts
// below row 7.
void RightFalling(CrossScene& s, int32_t count)
{
    s.PutListed(10, SlantList::RightOther, Steps({2, 2}, 1, 1, 6));
    for (int32_t id = 11; id < 10 + count; ++id)
        s.PutListed(id, SlantList::RightOther, Steps({2, 4}, 1, 1, 4));
}
// The longest stroke, id 20, from (row, column) along its class.
void LongestStroke(CrossScene& s, uint8_t ori, int32_t row, int32_t column, int32_t runLength)
{
    s.Put(20, ori,
          ori == AO_ORI_HORIZONTAL ? Steps({row, column}, 0, 1, 6) : Steps({row, column}, 1, 0, 6),
          runLength);
    s.word.longestStroke = 20;
}
// The longest horizontal stroke, id 21, on a row.
void LongestHorizontal(CrossScene& s, int32_t row, int32_t runLength)
{
    s.Put(21, AO_ORI_HORIZONTAL, Steps({row, 2}, 0, 1, 6), runLength);
    s.word.longestHorizontal = 21;
}
void TopFrame(CrossScene& s)
{
    s.word.zoneCount[0][0][V] = s.word.zoneCount[0][1][H] = s.word.zoneCount[0][2][V] = 1;
}
void SixVerticals(CrossScene& s)
{
    for (int32_t row : {0, 2})
        for (int32_t column = 0; column < 3; ++column)
            s.word.zoneCount[row][column][V] = 1;
}

// A scene from the pieces above, as one expression.
class Build {
public:
    Build& S(SlantList list, uint8_t flags, int32_t row, int32_t column, int32_t runLength = 0)
    {
        return Then([=](CrossScene& s) { PutS(s, list, flags, row, column, runLength); });
    }
    Build& MoreLeft(int32_t count)
    {
        return Then([=](CrossScene& s) { MoreLeftFalling(s, count); });
    }
    Build& Right(int32_t count)
    {
        return Then([=](CrossScene& s) { RightFalling(s, count); });
    }
    Build& Longest(uint8_t ori, int32_t row, int32_t column, int32_t runLength)
    {
        return Then([=](CrossScene& s) { LongestStroke(s, ori, row, column, runLength); });
    }
    Build& LongestIsVertical()
    {
        return Then([](CrossScene& s) { s.word.longestVertical = s.word.longestStroke; });
    }
    Build& LongH(int32_t row, int32_t runLength)
    {
        return Then([=](CrossScene& s) { LongestHorizontal(s, row, runLength); });
    }
    Build& Zone(int32_t r, int32_t c, int32_t k, uint8_t count)
    {
        return Then([=](CrossScene& s) { s.word.zoneCount[r][c][k] = count; });
    }
    Build& Frame() { return Then(TopFrame); }
    Build& Verticals() { return Then(SixVerticals); }
    Build& VerticalAtTop()
    {
        return Then([](CrossScene& s) { s.word.borderCount[Top][V] = 1; });
    }

    operator std::function<void(CrossScene&)>() const
    {
        const auto steps = steps_;
        return [steps](CrossScene& s) {
            for (const auto& step : steps)
                step(s);
        };
    }

private:
    Build& Then(std::function<void(CrossScene&)> step)
    {
        steps_.push_back(std::move(step));
        return *this;
    }
    std::vector<std::function<void(CrossScene&)>> steps_;
};

// Where the rule sets end: rule X by where the right-falling strokes lie
// and the longest stroke's class, rule Z in its second variant, the lone
// top verticals in the second variant of J, and the steps of rule set K
// for three or more left-falling strokes. Worked by hand in a 20 x 20
// window: W x 4 - 8 = 72, (W - 2) x 4 = 72, W x 2 - 4 = 36.
TEST(CrossMatching, RuleSetEndings)
{
    using L = SlantList;
    constexpr uint8_t kHo = AO_ORI_HORIZONTAL, kVe = AO_ORI_VERTICAL;
    // S joined three ways from (2, 15) or (12, 15), with one right-falling
    // stroke, or with two more left- and two right-falling strokes.
    const auto jTop = [] { return Build().S(L::LeftBend1, kThreeWays, 2, 15).Right(1); };
    const auto jThree = [] {
        return Build().S(L::LeftBend1, kThreeWays, 2, 15).MoreLeft(2).Right(2);
    };
    const auto zLow = [] { return Build().S(L::LeftOther, kThreeWays, 12, 15).Right(1); };
    // S joined four ways, with two more left- and two right-falling strokes.
    const auto k32 = [](SlantList list, int32_t column, int32_t runLength = 0) {
        return Build().S(list, kFourWays, 2, column, runLength).MoreLeft(2).Right(2);
    };
    const SceneCase cases[] = {
        // Rule X, right-falling strokes at the top outnumbering those at
        // the bottom.
        {"X: long horizontal, two right-falling top left, a vertical top middle",
         jTop().Longest(kHo, 15, 2, 16).Zone(0, 0, RF, 2).Zone(0, 1, V, 1), 20, 20, 1, 0},
        {"X: long horizontal, one right-falling top left",
         jTop().Longest(kHo, 15, 2, 16).Zone(0, 0, RF, 1).Zone(0, 1, V, 1), 20, 20, 1, 90},
        {"X: the longest stroke slanted", jTop().Zone(0, 0, RF, 1), 20, 20, 1, 90},
        // As many right-falling strokes bottom middle as top left: on to
        // rule Z, where M (rows 2 to 7) does not clear S (row 2).
        {"X: right-falling top left and bottom middle alike",
         jTop().Zone(0, 0, RF, 1).Zone(2, 1, RF, 1), 20, 20, 1, 0},
        // Rule X, three left- and two right-falling strokes.
        {"X: long horizontal, top frame", jThree().Longest(kHo, 15, 2, 12).Frame(), 20, 20, 1, 180},
        {"X: long horizontal, no top frame", jThree().Longest(kHo, 15, 2, 12), 20, 20, 1, 0},
        // Rule X, fewer strokes; S ends right of the middle (column 13).
        {"X: long horizontal, six verticals",
         Build().S(L::LeftBend1, kThreeWays, 2, 18).Right(1).Longest(kHo, 15, 2, 16).Verticals(),
         20, 20, 1, 180},
        {"X: long horizontal, no six verticals",
         Build().S(L::LeftBend1, kThreeWays, 2, 18).Right(1).Longest(kHo, 15, 2, 16), 20, 20, 1, 0},
        // Rule Z, second variant: the right-falling stroke above S and
        // left of its middle.
        {"Z: tall upright on the right, long horizontal near the middle row",
         zLow().Longest(kVe, 2, 15, 16).LongH(11, 10), 20, 20, 1, 180},
        {"Z: tall upright on the right, long horizontal three rows from the middle",
         zLow().Longest(kVe, 2, 15, 16).LongH(13, 10), 20, 20, 1, 90},
        {"Z: long horizontal near the bottom", zLow().Longest(kHo, 15, 2, 15), 20, 20, 1, 180},
        {"Z: long horizontal near the top", zLow().Longest(kHo, 5, 2, 15), 20, 20, 1, 90},
        // J, second variant, only verticals at the top: a long upright and
        // a long horizontal level with S, which starts near the right.
        {"J: lone top verticals, S near the right",
         Build()
             .S(L::LeftOther, kThreeWays, 8, 16)
             .Longest(kVe, 2, 5, 15)
             .LongestIsVertical()
             .LongH(8, 15)
             .VerticalAtTop(),
         20, 20, 1, 270},
        {"J: lone top verticals, S six columns from the right",
         Build()
             .S(L::LeftOther, kThreeWays, 8, 12)
             .Longest(kVe, 2, 5, 15)
             .LongestIsVertical()
             .LongH(8, 15)
             .VerticalAtTop(),
         20, 20, 1, 180},
        // K, six left- and three right-falling strokes, a vertical longest
        // stroke.
        {"K: six and three, S above half",
         Build().S(L::LeftBend1, kFourWays, 2, 15).MoreLeft(5).Right(3).Longest(kVe, 2, 5, 10), 20,
         20, 1, 0},
        {"K: six and three, S below half",
         Build().S(L::LeftBend1, kFourWays, 12, 15).MoreLeft(5).Right(3).Longest(kVe, 2, 5, 10), 20,
         20, 1, 180},
        // K, three left- and two right-falling strokes, a horizontal
        // longest stroke; the longest vertical is S itself (id 0).
        {"K first variant: top frame", k32(L::LeftBend1, 15).Longest(kHo, 15, 2, 12).Frame(), 20,
         20, 1, 180},
        {"K first variant: no top frame", k32(L::LeftBend1, 15).Longest(kHo, 15, 2, 12), 20, 20, 1,
         0},
        {"K second variant: top frame", k32(L::LeftOther, 15).Longest(kHo, 15, 2, 12).Frame(), 20,
         20, 1, 180},
        {"K second variant: long horizontal low, S near the right",
         k32(L::LeftOther, 16).Longest(kHo, 15, 2, 13), 20, 20, 1, 180},
        {"K second variant: long horizontal high, long S right of the middle",
         k32(L::LeftOther, 16, 15).Longest(kHo, 5, 2, 15), 20, 20, 1, 90},
        {"K second variant: the longest vertical too short",
         k32(L::LeftOther, 16, 14).Longest(kHo, 5, 2, 15), 20, 20, 1, 0},
        {"K second variant: S in the middle", k32(L::LeftOther, 10, 15).Longest(kHo, 5, 2, 15), 20,
         20, 1, 0},
        {"K second variant: the longest stroke not long enough",
         k32(L::LeftOther, 16, 15).Longest(kHo, 5, 2, 14), 20, 20, 1, 0},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 22);
}

// Records beyond a stroke's limits are read within them: a point count
// below 1 as one point, above 200 as 200; list counts within 0..200.
TEST(CrossMatching, RecordsBeyondTheLimits)
{
    const SceneCase cases[] = {
        // Starting on row 9 (beyond half), P matches only with at least
        // as many points as Q.
        {"P of -4 points: its first point is also its last",
         [](CrossScene& s) {
             s.PutListed(0, SlantList::LeftBend1, Steps({9, 10}, 1, -1, 11)).pointCount = -4;
             s.PutListed(1, SlantList::RightBend1, Steps({9, 11}, 1, 1, 11));
         },
         22, 15, 0, kAnyAngle},
        {"P of 900 points, 200 of them traced",
         [](CrossScene& s) {
             s.PutListed(0, SlantList::LeftBend1, Steps({2, 210}, 1, -1, 200)).pointCount = 900;
             s.PutListed(1, SlantList::RightBend1, Steps({2, 211}, 1, 1, 11));
         },
         220, 215, 1, 180},
        // Half of 200 points, not of 900: the horizontal vetoes the pair.
        {"P of 900 points, a horizontal of 150 points on row 5",
         [](CrossScene& s) {
             s.PutListed(0, SlantList::LeftBend1, Steps({2, 210}, 1, -1, 200)).pointCount = 900;
             s.PutListed(1, SlantList::RightBend1, Steps({2, 211}, 1, 1, 11));
             s.Put(2, AO_ORI_HORIZONTAL, Steps({5, 0}, 0, 1, 150));
             s.word.longestHorizontal = 2;
         },
         220, 215, 0, kAnyAngle},
        {"list counts of -1 and 5000",
         [](CrossScene& s) {
             Roof(s);
             s.word.leftFallOtherCount = -1;
             s.word.rightFallOtherCount = 5000;  // 200 ids of stroke 0, which pair with
         },                                      // nothing
         22, 15, 1, 180},
    };
    RunCases(cases, sizeof cases / sizeof cases[0], 3);
}

TEST(CrossMatching, ArgumentsOutOfRange)
{
    CrossScene scene(3);
    Roof(scene);
    EXPECT_EQ(scene.Match(0, 15).result, 0);
    EXPECT_EQ(scene.Match(22, -1).result, 0);
    int32_t angle = 7;
    EXPECT_EQ(CrossMatching(nullptr, &scene.word, 0, 22, 15, 0, &angle), 0);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(CrossMatching(scene.strokes.data(), &scene.word, 0, 22, 15, 0, nullptr), 0);
}

}  // namespace
