// Hole lists (sort, delete), box tagging and the fixed threshold.
#include "punchhole/PhrHoles.h"
#include "punchhole/PhrTools.h"

#include "AllocatorHooks.h"
#include "HoleKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using phrtest::Plane;

// The score field tells the entries apart.
template <typename Record>
std::vector<int32_t> Scores(const Record* list, int32_t n)
{
    std::vector<int32_t> s;
    for (int32_t i = 0; i < n; ++i)
        s.push_back(list[i].score);
    return s;
}

TEST(PhrHoleLists, SortingEqualKeysLeavesTheListAsItWas)
{
    PHRCircleHole circles[] = {{5, 9, 20, 1}, {5, 3, 20, 2}, {5, 7, 20, 3}, {5, 1, 20, 4}};
    // Key 0 sorts circles by x; every x here is 5, so no later key is below its own and nothing
    // moves.
    PHRSortCircleHole(0, circles, 4);
    EXPECT_EQ(Scores(circles, 4), (std::vector<int32_t>{1, 2, 3, 4}));

    PHRSquareHole boxes[] = {{9, 20, 4, 30, 1}, {2, 20, 4, 30, 2}, {7, 20, 4, 30, 3}};
    // Key 1 sorts boxes by y0, which is 4 in all three, so the list stays in score order 1, 2, 3.
    PHRSortSquareHole(1, boxes, 3);
    EXPECT_EQ(Scores(boxes, 3), (std::vector<int32_t>{1, 2, 3}));
}

// Each position swaps with the first smallest later key below its own, so
// equal keys may change order behind a swap (not a stable sort).
TEST(PhrHoleLists, SortIsASelectionSortOnTheChosenKey)
{
    // Position 0 swaps with the 1 at index 2, giving scores 3, 2, 1; position 1 finds no later key
    // below 2, so the two equal keys end up reversed.
    PHRCircleHole byX[] = {{2, 0, 20, 1}, {2, 0, 20, 2}, {1, 0, 20, 3}};
    PHRSortCircleHole(0, byX, 3);
    EXPECT_EQ(Scores(byX, 3), (std::vector<int32_t>{3, 2, 1}));

    // Keys 30, 10, 20, 10: position 0 swaps with the first 10 (scores 2, 1, 3, 4), position 1
    // swaps its 30 with the last 10 (2, 4, 3, 1), position 2 keeps 20 before 30.
    PHRCircleHole byY[] = {{0, 30, 20, 1}, {0, 10, 20, 2}, {0, 20, 20, 3}, {0, 10, 20, 4}};
    PHRSortCircleHole(1, byY, 4);
    EXPECT_EQ(Scores(byY, 4), (std::vector<int32_t>{2, 4, 3, 1}));

    PHRSquareHole byX0[] = {{50, 0, 9, 0, 1}, {10, 0, 1, 0, 2}, {30, 0, 5, 0, 3}};
    PHRSortSquareHole(0, byX0, 3);
    EXPECT_EQ(Scores(byX0, 3), (std::vector<int32_t>{2, 3, 1}));
    // The x0 order happens to have y0 ascending already, so no swap is made.
    PHRSortSquareHole(1, byX0, 3);  // by y0: 1, 5, 9
    EXPECT_EQ(Scores(byX0, 3), (std::vector<int32_t>{2, 3, 1}));
}

TEST(PhrHoleLists, DeletingKeepsTheOrderOfTheOthers)
{
    PHRCircleHole circles[] = {{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 3}, {0, 0, 0, 4}};
    int32_t n = 4;
    // With no entry given, the index picks the entry to remove and the later entries shift down
    // one place.
    PHRDeleteCircleHole(nullptr, 1, circles, &n);
    EXPECT_EQ(Scores(circles, n), (std::vector<int32_t>{1, 3, 4}));
    // After the first delete, circles[2] holds score 4, so that entry is removed even though index
    // 0 is passed.
    PHRDeleteCircleHole(&circles[2], 0, circles, &n);  // the entry wins over the index
    EXPECT_EQ(Scores(circles, n), (std::vector<int32_t>{1, 3}));
    PHRDeleteCircleHole(nullptr, 5, circles, &n);  // past the end: nothing
    EXPECT_EQ(n, 2);

    PHRSquareHole boxes[] = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 2}, {0, 0, 0, 0, 3}};
    int32_t m = 3;
    // The pointer to the first box is used, not index 2, leaving scores 2 and 3.
    PHRDeleteSquareHole(&boxes[0], 2, boxes, &m);
    EXPECT_EQ(Scores(boxes, m), (std::vector<int32_t>{2, 3}));
    PHRDeleteSquareHole(nullptr, 1, boxes, &m);
    PHRDeleteSquareHole(nullptr, 0, boxes, &m);
    EXPECT_EQ(m, 0);
    // Deleting from an empty list leaves the count at 0.
    PHRDeleteSquareHole(nullptr, 0, boxes, &m);
    EXPECT_EQ(m, 0);
}

TEST(PhrHoleLists, TaggingABoxWritesOnlyThePartInsideTheMap)
{
    const int32_t w = 30, h = 20;
    const struct {
        int32_t x0, y0, x1, y1;
        int32_t ex0, ey0, ex1, ey1;  // the part inside; ex0 > ex1 for none
    } cases[] = {
        {5, 4, 9, 8, 5, 4, 9, 8},         {-6, -3, 4, 2, 0, 0, 4, 2},
        {25, 15, 40, 30, 25, 15, 29, 19}, {-10, -10, 50, 50, 0, 0, 29, 19},
        {31, 2, 40, 5, 1, 0, 0, -1},      {8, 7, 6, 9, 1, 0, 0, -1},
    };
    for (const auto& c : cases) {
        Plane map(w, h), expected(w, h);
        // The box is clipped to the 30 x 20 map; a box starting past the right edge, or one with
        // x0 above x1, writes nothing.
        PHRTagSquareHole(c.x0, c.y0, c.x1, c.y1, 255, map.data(), w, h);
        expected.Fill(c.ex0, c.ey0, c.ex1, c.ey1);
        EXPECT_EQ(map.pixels, expected.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(PhrFixThreshold, MarksTheLevelsOutsideTheRangeAndClearsTheFrame)
{
    const int32_t w = 8, h = 6;
    Plane gray(w, h);
    for (int32_t i = 0; i < w * h; ++i)
        gray.pixels[size_t(i)] = uint8_t(100 + i % 8);  // 100 .. 107 along each row

    uint8_t* above = nullptr;
    // Range 0..104 marks only the levels above 104 (105 to 107); a null mask pointer makes the
    // call allocate one, freed below with FreeMemory.
    ASSERT_EQ(PHRFixThreshold(gray.data(), w, h, 0, 104, &above), 0);
    ASSERT_NE(above, nullptr);
    uint8_t* below = nullptr;
    // Range 104..255 marks only the levels below 104, so level 104 itself is never marked by
    // either call.
    ASSERT_EQ(PHRFixThreshold(gray.data(), w, h, 104, 255, &below), 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // The one-pixel frame is 0 in both masks whatever its level.
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const int level = 100 + x;
            EXPECT_EQ(above[y * w + x], !frame && level > 104 ? 255 : 0) << x << "," << y;
            EXPECT_EQ(below[y * w + x], !frame && level < 104 ? 255 : 0) << x << "," << y;
        }
    }
    FreeMemory(above);
    FreeMemory(below);

    // A given mask keeps its marks where the level lies in the range.
    Plane given(w, h, 9);
    uint8_t* mask = given.data();
    // x = 3 has level 103, inside -1..104, so it keeps 9; x = 5 (level 105) is marked; x = 0 lies
    // on the frame and is cleared.
    ASSERT_EQ(PHRFixThreshold(gray.data(), w, h, -1, 104, &mask), 0);
    EXPECT_EQ(given.At(3, 2), 9);
    EXPECT_EQ(given.At(5, 2), 255);
    EXPECT_EQ(given.At(0, 2), 0);
}

class PhrFixThresholdMemory : public FailingAllocator {};

TEST_F(PhrFixThresholdMemory, AMaskThatCannotBeHadIsLowMemory)
{
    Plane gray(8, 6, 200);
    uint8_t* mask = nullptr;
    FailAllocation(1);
    // The first allocation failing returns ERR_LOWMEMORY, leaves the mask pointer null and holds
    // no block.
    EXPECT_EQ(PHRFixThreshold(gray.data(), 8, 6, 0, 104, &mask), ERR_LOWMEMORY);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
