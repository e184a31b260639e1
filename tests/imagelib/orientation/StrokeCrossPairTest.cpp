// The crossing pair of the cross matching, on one hand-made roof: P runs
// down to the left from (2, 10) to (12, 0), Q down to the right from
// (2, 11) to (12, 21), both of bend type 1 and the only slanted strokes, in
// a window 22 wide and 15 high (half 7). Each case changes one thing and
// follows the rules by hand.
#include "orientation/strokes/AOstroke.h"

#include "CrossScene.h"
#include "HandStrokes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using aotest::CrossScene;
using aotest::SlantList;

constexpr int32_t kW = 22, kH = 15;
constexpr int32_t kP = 0, kQ = 1, kThird = 2;

void PutP(CrossScene& scene, int32_t firstRow, int32_t points = 11)
{
    scene.Put(kP, AO_ORI_LEFT_FALLING, aotest::Steps({firstRow, 10}, 1, -1, points)).bendType =
        AO_BEND_BELOW_CHORD;
}

void PutQ(CrossScene& scene, int32_t firstRow, int32_t points = 11)
{
    scene.Put(kQ, AO_ORI_RIGHT_FALLING, aotest::Steps({firstRow, 11}, 1, 1, points)).bendType =
        AO_BEND_BELOW_CHORD;
}

CrossScene Roof()
{
    CrossScene scene(3);
    PutP(scene, 2);
    PutQ(scene, 2);
    scene.List(SlantList::LeftBend1, kP);
    scene.List(SlantList::RightBend1, kQ);
    return scene;
}

void StartBothAtRow9(CrossScene& scene)
{
    PutP(scene, 9);
    PutQ(scene, 9);
}

using Change = std::function<void(CrossScene&)>;

// A horizontal stroke of count points from (row, column), the longest of
// its class.
Change LongHorizontal(int32_t row, int32_t column, int32_t count)
{
    return [=](CrossScene& s) {
        s.Put(kThird, AO_ORI_HORIZONTAL, aotest::Steps({row, column}, 0, 1, count));
        s.word.longestHorizontal = kThird;
    };
}

// Both strokes from row 9 (below half), with end flags; without an
// upright of its own the longest vertical is P (id 0), whose middle row
// 14 lies above its end on row 19.
struct Row9 {
    uint8_t pStart = 0, pEnd = 0, qEnd = 0;
    int32_t uprightFrom = -1;  // 13 points down column 3 from this row, the longest vertical
    int32_t pRunLength = 0;    // P is also the longest horizontal

    operator Change() const
    {
        const Row9 r = *this;
        return [r](CrossScene& s) {
            StartBothAtRow9(s);
            s.strokes[kP].startConnect = r.pStart;
            s.strokes[kP].endConnect = r.pEnd;
            s.strokes[kQ].endConnect = r.qEnd;
            s.strokes[kP].runLength = r.pRunLength;
            if (r.uprightFrom >= 0) {
                s.Put(kThird, AO_ORI_VERTICAL, aotest::Steps({r.uprightFrom, 3}, 1, 0, 13));
                s.word.longestVertical = kThird;
            }
        };
    }
};

Row9 Ends(uint8_t pStart, uint8_t pEnd, uint8_t qEnd, int32_t uprightFrom = -1,
          int32_t pRunLength = 0)
{
    return Row9{pStart, pEnd, qEnd, uprightFrom, pRunLength};
}

// Q among the other right-falling strokes, so the pair is searched for.
Change QSearched(int32_t points)
{
    return [=](CrossScene& s) {
        PutQ(s, 2, points);
        s.word.rightFallBend1Count = 0;
        s.List(SlantList::RightOther, kQ);
    };
}

// The result, and the angle after a match.
void ExpectMatch(CrossScene& scene, int32_t width, int32_t result, int32_t angle)
{
    const aotest::CrossResult got = scene.Match(width, kH);
    EXPECT_EQ(got.result, result);
    if (result > 0) {
        EXPECT_EQ(got.angle, angle);
    }
}

struct PairCase {
    const char* change;
    Change apply;
    int32_t result;
    int32_t angle;  // read only after a match
};

TEST(CrossPair, PairRules)
{
    constexpr uint8_t kAbove = AO_JOIN_ABOVE, kRight = AO_JOIN_RIGHT, kLeft = AO_JOIN_LEFT;
    const PairCase cases[] = {
        {"none: both first rows above half", [](CrossScene&) {}, 1, 180},
        {"both start at row 9", StartBothAtRow9, 1, 0},
        {"P bendOffset -1.5: P bent back", [](CrossScene& s) { s.strokes[kP].bendOffset = -1.5; },
         0, 0},
        {"P bendOffset -1.0", [](CrossScene& s) { s.strokes[kP].bendOffset = -1.0; }, 1, 180},
        {"Q joined above and below at its end",
         [](CrossScene& s) { s.strokes[kQ].endConnect = 0x44; }, 0, 0},
        // 8 points > 11 / 2, 3 rows below P's start, left of Q's middle
        // column 16.
        {"a long horizontal on row 5, columns 3-10", LongHorizontal(5, 3, 8), 0, 0},
        {"the horizontal on row 8: 6 rows below P's start", LongHorizontal(8, 3, 8), 0, 0},
        {"the horizontal on row 9: half a window below", LongHorizontal(9, 3, 8), 1, 180},
        // 36 x 6 > (21 - 0) x 10.
        {"a horizontal of 36 points on row 0", LongHorizontal(0, 0, 36), 0, 0},
        {"a horizontal of 35 points on row 0", LongHorizontal(0, 0, 35), 1, 180},
        {"Q from (2, 14) to (12, 4): its ends 4 columns from P's at both ends",
         [](CrossScene& s) {
             s.Put(kQ, AO_ORI_RIGHT_FALLING, aotest::Steps({2, 14}, 1, -1, 11));
         },
         0, 0},
        {"row 9, P ends joined right and Q ends joined left", Ends(0, kRight, kLeft), 1, 180},
        {"row 9, P ends joined above", Ends(0, kAbove, 0), 1, 270},
        {"row 9, P ends joined above, an upright to row 28 (middle 22) beside it",
         Ends(0, kAbove, 0, 16), 1, 180},
        {"row 9, P ends joined above, an upright (middle 15) in the left half above Q's end",
         Ends(0, kAbove, 0, 9), 0, 0},
        {"row 9, P ends joined above, an upright whose middle row is P's last",
         Ends(0, kAbove, 0, 13), 1, 270},
        // Only an end joined above and nothing else is vetoed.
        {"row 9, P ends joined above and left, an upright in the left half above Q's end",
         Ends(0, kAbove | kLeft, 0, 9), 1, 270},
        {"row 9, P starts joined right and ends joined above", Ends(kRight, kAbove, 0), 1, 0},
        {"row 9, Q ends joined above", Ends(0, 0, kAbove), 1, 90},
        // P's runLength against 22 / 3.
        {"row 9, Q ends joined above and right, runLength 8", Ends(0, 0, kAbove | kRight, -1, 8), 1,
         0},
        {"row 9, Q ends joined above and right, runLength 7", Ends(0, 0, kAbove | kRight, -1, 7), 1,
         90},
        {"row 9, Q ends joined above, horizontal and right-falling strokes bottom right",
         [](CrossScene& s) {
             Change(Ends(0, 0, kAbove))(s);
             s.word.zoneCount[2][2][0] = 1;
             s.word.zoneCount[2][2][3] = 1;
         },
         1, 0},
        {"row 9, Q of 12 points", [](CrossScene& s) { StartBothAtRow9(s), PutQ(s, 9, 12); }, 0, 0},
        {"Q of 12 points", [](CrossScene& s) { PutQ(s, 2, 12); }, 1, 180},
        {"both start at row 7 (half), Q of 12 points",
         [](CrossScene& s) {
             PutP(s, 7);
             PutQ(s, 7, 12);
         },
         1, 0},
        // Q from row 12: the ends are as far apart in rows as in the box, so
        // a searched pair would not qualify; a lone pair is judged at once.
        {"Q from (12, 11)", [](CrossScene& s) { PutQ(s, 12); }, 1, 0},
        {"Q from (12, 11), a short right-falling stroke of 2 points",
         [](CrossScene& s) {
             PutQ(s, 12);
             s.PutListed(kThird, SlantList::RightOther, aotest::Steps({0, 0}, 1, 1, 2));
         },
         0, 0},
        {"Q listed among the other right-falling strokes", QSearched(11), 1, 180},
        // Searched pairs must end close in rows against their box: Q of 20
        // points ends 9 rows below P, (9 x 30) x 10 < (19 x 30) x 5; of 21
        // points 10 rows, (10 x 31) x 10 = (20 x 31) x 5.
        {"Q of 20 points among the others", QSearched(20), 1, 180},
        {"Q of 21 points among the others", QSearched(21), 0, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.change);
        CrossScene scene = Roof();
        c.apply(scene);
        ExpectMatch(scene, kW, c.result, c.angle);
    }
}

// A stroke not of bend type 1 takes part in the search only with more
// points than a tenth of the larger side (11 points: the window at most
// 109 wide).
TEST(CrossPair, OtherStrokesNeedMoreThanATenthOfTheWindow)
{
    const struct {
        const char* name;
        SlantList pList, qList;
        int32_t width;
        int32_t result;
    } cases[] = {
        {"Q among the others, 100 wide", SlantList::LeftBend1, SlantList::RightOther, 100, 1},
        {"Q among the others, 110 wide", SlantList::LeftBend1, SlantList::RightOther, 110, 0},
        {"P among the others, 100 wide", SlantList::LeftOther, SlantList::RightBend1, 100, 1},
        {"P among the others, 110 wide", SlantList::LeftOther, SlantList::RightBend1, 110, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossScene scene(2);
        PutP(scene, 2);
        PutQ(scene, 2);
        scene.List(c.pList, kP);
        scene.List(c.qList, kQ);
        ExpectMatch(scene, c.width, c.result, 180);
    }
}

// Two left-falling strokes of bend type 1 with the same points make two
// pairs of the same spread with Q; the first found is judged. A later pair
// whose last points spread wider replaces it.
TEST(CrossPair, FirstPairOfTheLargestSpreadIsJudged)
{
    const struct {
        const char* name;
        double firstBendOffset, secondBendOffset;
        bool secondSpreadsWider;
        int32_t result;
    } cases[] = {
        {"first straight, second bent back", 0.0, -1.5, false, 1},
        {"first bent back, second straight", -1.5, 0.0, false, 0},
        {"second bent back and spreading wider", 0.0, -1.5, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossScene scene = Roof();
        // From (2, 11) to (13, 0): no column between the first points.
        scene.Put(kThird, AO_ORI_LEFT_FALLING,
                  c.secondSpreadsWider ? aotest::Steps({2, 11}, 1, -1, 12)
                                       : aotest::Steps({2, 10}, 1, -1, 11));
        scene.List(SlantList::LeftBend1, kThird);
        scene.strokes[kP].bendOffset = c.firstBendOffset;
        scene.strokes[kThird].bendOffset = c.secondBendOffset;
        ExpectMatch(scene, kW, c.result, 180);
    }
}

}  // namespace
