// The two small operations beside the cross matching: the template vote
// with its log lines, and the parallel test of two strokes' chords.
#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using aotest::Pt;

// Within the first count entries only the first 'b' adds its weight to the chosen vote, so the
// result is 0 or 1 here; 'a', 'c' and the uppercase 'B' add nothing.
TEST_F(StrokeLog, CrossTemplateAddsTheFirstCountingWeight)
{
    const struct {
        const char* name;
        std::vector<AOCrossTemplate> entries;
        int32_t count;  // entries looked at
        int32_t hits;
        // In the first case 100 + 7 = 107: the second 'b', worth 11, adds nothing.
        int32_t vote;  // votes[2] afterwards, from 100
    } cases[] = {
        {"two counting entries", {{'a', 5}, {'b', 7}, {'b', 11}}, 3, 1, 107},
        {"none counts", {{'a', 5}, {'B', 7}, {'c', 11}}, 3, 0, 100},
        {"the counting entry beyond count", {{'a', 5}, {'b', 7}}, 1, 0, 100},
        {"no entries", {{'b', 7}}, 0, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t votes[4] = {100, 100, 100, 100};
        // Level 2 is what makes the nHit line appear between the in and out lines.
        nDebugLevel = 2;
        EXPECT_EQ(CrossTemplate(c.entries.data(), c.count, 2, votes), c.hits);
        EXPECT_EQ(votes[0], 100);
        EXPECT_EQ(votes[1], 100);
        EXPECT_EQ(votes[2], c.vote);
        EXPECT_EQ(votes[3], 100);
        EXPECT_EQ(Lines(), "[AOstroke:6823] CrossTemplate in \n[AOstroke:6838] nHit=" +
                               std::to_string(c.hits) + "\n[AOstroke:6839] CrossTemplate out\n");
        // Clearing the captured log keeps each case's Lines() to its own output.
        RemoveLog();
    }
}

TEST_F(StrokeLog, CrossTemplateCountLineAtLevelTwo)
{
    const AOCrossTemplate entries[] = {{'b', 3}};
    int32_t votes[1] = {0};
    // At level 1 only the in and out lines are written.
    nDebugLevel = 1;
    EXPECT_EQ(CrossTemplate(entries, 1, 0, votes), 1);
    // Slot 0 is the target, so its 0 becomes the weight 3.
    EXPECT_EQ(votes[0], 3);
    EXPECT_EQ(Lines(), "[AOstroke:6823] CrossTemplate in \n[AOstroke:6839] CrossTemplate out\n");
}

// A stroke of two points whose chord, last point to first, is (dx, dy).
AOStroke Chord(int32_t dx, int32_t dy, int32_t x0 = 0, int32_t y0 = 0)
{
    AOStroke s{};
    // The uint8_t casts wrap negatives, so a chord with negative parts needs a start such as (20,
    // 20) to keep both points within 0..255.
    s.list_x[0] = uint8_t(x0 + dx), s.list_y[0] = uint8_t(y0 + dy);
    s.list_x[1] = uint8_t(x0), s.list_y[1] = uint8_t(y0);
    s.pointCount = 2;
    return s;
}

// Squared cosine of the two chords against 0.7: (10, 0) and (10, 6) give 100² / (100 x 136) =
// 0.735, a match; (10, 7) gives 10000 / 14900 = 0.671. Squaring makes antiparallel chords count
// too.
TEST(CheckOrientation, SquaredCosineAboveSevenTenths)
{
    const struct {
        const char* name;
        AOStroke a, b;
        int32_t parallel;
    } cases[] = {
        {"(10, 0) and (10, 6): 0.735", Chord(10, 0), Chord(10, 6), 1},
        {"(10, 0) and (10, 7): 0.671", Chord(10, 0), Chord(10, 7), 0},
        {"(10, 0) and (-10, -6): antiparallel", Chord(10, 0), Chord(-10, -6, 20, 20), 1},
        {"(10, 0) and (0, 10): at right angles", Chord(10, 0), Chord(0, 10), 0},
        {"a chord of length 0", Chord(10, 0), Chord(0, 0, 5, 5), 0},
        // Squared lengths of 130050 each: their product needs 64 bits.
        {"(255, 255) twice", Chord(255, 255), Chord(255, 255), 1},
        {"(255, 255) and (255, -255)", Chord(255, 255), Chord(255, -255, 0, 255), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckOrientation(&c.a, &c.b), c.parallel);
        // Both argument orders must give the same answer.
        EXPECT_EQ(CheckOrientation(&c.b, &c.a), c.parallel);
    }
}

TEST(CheckOrientation, AStrokeWithItself)
{
    AOStroke s{};
    const std::vector<Pt> points = {{2, 9}, {3, 8}, {4, 8}, {5, 6}};
    for (size_t i = 0; i < points.size(); ++i)
        s.list_x[i] = uint8_t(points[i].x), s.list_y[i] = uint8_t(points[i].y);
    s.pointCount = 4;
    // The chord from (5, 6) to (2, 9) is (-3, 3), not 0, so the stroke lies parallel to itself.
    EXPECT_EQ(CheckOrientation(&s, &s), 1);

    s.list_x[3] = 2, s.list_y[3] = 9;  // back at its first point
    EXPECT_EQ(CheckOrientation(&s, &s), 0);

    s.pointCount = 0;  // read as one point: a chord of length 0
    EXPECT_EQ(CheckOrientation(&s, &s), 0);
    // A null second stroke also gives 0.
    EXPECT_EQ(CheckOrientation(&s, nullptr), 0);
}

}  // namespace
