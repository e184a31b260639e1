// Contour nesting: the four-ray test on hand-built chains, the nesting
// lists of sketched pictures, reuse of the nesting array, crowded rows and
// allocation failures.
#include "ContourKit.h"
#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The outline of the square (x0, y0)..(x1, y1), clockwise from its top left.
std::vector<CONTOURPOINT> SquareChain(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    std::vector<CONTOURPOINT> c;
    for (int32_t x = x0; x < x1; ++x)
        c.push_back({x, y0});
    for (int32_t y = y0; y < y1; ++y)
        c.push_back({x1, y});
    for (int32_t x = x1; x > x0; --x)
        c.push_back({x, y1});
    for (int32_t y = y1; y > y0; --y)
        c.push_back({x0, y});
    return c;
}

struct PointCase {
    const char* name;
    int32_t x, y;
    int expected;
};

class ContourInside : public ::testing::TestWithParam<PointCase> {};

TEST_P(ContourInside, FourRayCountOnASquareRing)
{
    const std::vector<CONTOURPOINT> ring = SquareChain(2, 2, 6, 6);  // 16 points
    const PointCase& c = GetParam();
    EXPECT_EQ(SCIsInContour(c.x, c.y, ring.data(), static_cast<int32_t>(ring.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContourInside,
    ::testing::Values(PointCase{"Corner", 2, 2, 0}, PointCase{"RightEdge", 6, 4, 0},
                      PointCase{"Centre", 4, 4, -1}, PointCase{"InsideBesideTheEdge", 5, 3, -1},
                      PointCase{"RightOnTheSameRow", 8, 4, 1}, PointCase{"Above", 4, 0, 1},
                      PointCase{"DiagonalOutside", 0, 0, 1},
                      PointCase{"LeftOnACornerRow", 0, 2, 1}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return info.param.name; });

TEST(ContourInside, TouchingAColumnAndTurningBackIsNoCrossing)
{
    // The square's right column is column 6: the chain reaches it from the
    // left and goes back left, so the ray upwards from (6, 9) crosses nothing.
    const std::vector<CONTOURPOINT> ring = SquareChain(2, 2, 6, 6);
    EXPECT_EQ(SCIsInContour(6, 9, ring.data(), static_cast<int32_t>(ring.size())), 1);
    EXPECT_EQ(SCIsInContour(9, 6, ring.data(), static_cast<int32_t>(ring.size())), 1);
    // A diamond whose tip touches row 4 from above: the ray to the right
    // from (1, 4) meets only the tip's row run on row 4.
    const std::vector<CONTOURPOINT> diamond = {{4, 2}, {5, 3}, {4, 4}, {3, 3}};
    EXPECT_EQ(SCIsInContour(1, 4, diamond.data(), 4), 1);
    // A larger diamond: every ray from its centre crosses once.
    const std::vector<CONTOURPOINT> large = {{4, 1}, {5, 2}, {6, 3}, {5, 4},
                                             {4, 5}, {3, 4}, {2, 3}, {3, 2}};
    EXPECT_EQ(SCIsInContour(4, 3, large.data(), 8), -1);
    EXPECT_EQ(SCIsInContour(7, 3, large.data(), 8), 1);
}

TEST(ContourInside, ChainsWithoutAStartPointAndEmptyChains)
{
    // Every point shares the tested point's column.
    const std::vector<CONTOURPOINT> column = {{3, 1}, {3, 2}, {3, 3}, {3, 2}};
    EXPECT_EQ(SCIsInContour(3, 2, column.data(), 4), 0);
    EXPECT_EQ(SCIsInContour(3, 7, column.data(), 4), 1);
    EXPECT_EQ(SCIsInContour(3, 2, column.data(), 0), 1);
    EXPECT_EQ(SCIsInContour(3, 2, column.data(), -2), 1);
}

// Index of a record in its list.
template <typename F>
std::vector<const CONTOURINFO*> Find(const CONTOURGROUP& g, F match)
{
    std::vector<const CONTOURINFO*> found;
    for (int32_t i = 0; i < g.OuterCount; ++i)
        if (match(g.Outer[i]))
            found.push_back(&g.Outer[i]);
    for (int32_t i = 0; i < g.InnerCount; ++i)
        if (match(g.Inner[i]))
            found.push_back(&g.Inner[i]);
    return found;
}

std::vector<const CONTOURINFO*> List(CONTOURINFO* const* list, int32_t count)
{
    return std::vector<const CONTOURINFO*>(list, list + count);
}

TEST(ContourNesting, EmptyStoreWritesNothing)
{
    Store s(0, 0, 0);
    EXPECT_EQ(SCClassifySubContour(&s.g), 0);
    EXPECT_EQ(s.g.Nesting, nullptr);
    EXPECT_EQ(s.g.NestingCount + s.g.NestingCapacity, 0);
}

TEST(ContourNesting, ObjectListsItsOwnHole)
{
    Picture p = Picture(7, 7).Fill(1, 1, 5, 5).Clear(3, 3, 3, 3);
    Store s(49, 4, 4);
    ASSERT_EQ(SCSketchContour(p.data(), 7, 7, 0, &s.g), 0);
    ASSERT_EQ(SCClassifySubContour(&s.g), 0);
    const CONTOURINFO& outer = s.g.Outer[0];
    const CONTOURINFO& hole = s.g.Inner[0];
    EXPECT_EQ(outer.NestedOuterCount, 0);
    EXPECT_EQ(List(outer.NestedInner, outer.NestedInnerCount),
              std::vector<const CONTOURINFO*>{&hole});
    EXPECT_EQ(hole.NestedOuterCount + hole.NestedInnerCount, 0);
    EXPECT_EQ(s.g.NestingCount, 1);
}

// A 9 x 9 block with a 5 x 5 hole holding a dot.
Picture ObjectInHole()
{
    return Picture(11, 11).Fill(1, 1, 9, 9).Clear(3, 3, 7, 7).Fill(5, 5, 5, 5);
}

TEST(ContourNesting, ObjectInsideAHoleIsListedByTheHoleAndByTheLargerObject)
{
    Picture p = ObjectInHole();
    Store s(121, 4, 4);
    ASSERT_EQ(SCSketchContour(p.data(), 11, 11, 0, &s.g), 0);
    ASSERT_EQ(SCClassifySubContour(&s.g), 0);
    const auto big = Find(s.g, [](const CONTOURINFO& r) { return r.Kind == 1 && r.Width == 9; });
    const auto dot = Find(s.g, [](const CONTOURINFO& r) { return r.Kind == 1 && r.Width == 1; });
    const auto hole = Find(s.g, [](const CONTOURINFO& r) { return r.Kind == 5; });
    ASSERT_EQ(big.size(), 1u);
    ASSERT_EQ(dot.size(), 1u);
    ASSERT_EQ(hole.size(), 1u);
    EXPECT_EQ(List(big[0]->NestedOuter, big[0]->NestedOuterCount), dot);
    EXPECT_EQ(List(big[0]->NestedInner, big[0]->NestedInnerCount), hole);
    EXPECT_EQ(List(hole[0]->NestedOuter, hole[0]->NestedOuterCount), dot);
    EXPECT_EQ(hole[0]->NestedInnerCount, 0);
    EXPECT_EQ(dot[0]->NestedOuterCount + dot[0]->NestedInnerCount, 0);
    // Lists lie back to back in store order: big's two, then the hole's one.
    EXPECT_EQ(s.g.NestingCount, 3);
    EXPECT_EQ(big[0]->NestedOuter, s.g.Nesting);
    EXPECT_EQ(hole[0]->NestedOuter, s.g.Nesting + 2);
}

TEST(ContourNesting, RowMoreCrowdedThanTheImageIsWideStaysInItsList)
{
    // 20 one-pixel bars in 41 columns, sketched three times: 60 records on
    // every row against min(60, 39 + 1) = 40.
    Picture p(41, 8);
    for (int32_t x = 1; x < 40; x += 2)
        p.Fill(x, 1, x, 6);
    Store s(0, 0, 0);
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_EQ(SCSketchContour(p.data(), 41, 8, 1, &s.g), 0);
    ASSERT_EQ(s.g.OuterCount, 60);
    ASSERT_EQ(SCClassifySubContour(&s.g), 0);
    for (int32_t i = 0; i < s.g.OuterCount; ++i) {
        const CONTOURINFO& r = s.g.Outer[i];
        ASSERT_EQ(r.NestedOuterCount, 2) << i;
        EXPECT_EQ(r.NestedInnerCount, 0);
        for (const CONTOURINFO* twin : List(r.NestedOuter, r.NestedOuterCount)) {
            EXPECT_NE(twin, &r);
            EXPECT_EQ(twin->MinX, r.MinX);
        }
    }
    EXPECT_EQ(s.g.NestingCount, 120);
}

class ContourNestingAllocation : public FailingAllocator {};

TEST_F(ContourNestingAllocation, SecondCallWithFewerPairsReusesTheArray)
{
    Picture p = ObjectInHole();
    Store s(121, 4, 4);
    ASSERT_EQ(SCSketchContour(p.data(), 11, 11, 0, &s.g), 0);
    ASSERT_EQ(SCClassifySubContour(&s.g), 0);
    CONTOURINFO** nesting = s.g.Nesting;
    ASSERT_EQ(s.g.NestingCapacity, 3);

    // Drop the dot: one pair (object and hole) is left.
    const auto dot = Find(s.g, [](const CONTOURINFO& r) { return r.Kind == 1 && r.Width == 1; });
    ASSERT_EQ(SCDeleteContour(1, 0, const_cast<CONTOURINFO*>(dot[0]), &s.g), 0);
    const int before = Allocations();
    const size_t live = LiveBlocks();
    ASSERT_EQ(SCClassifySubContour(&s.g), 0);
    EXPECT_EQ(s.g.Nesting, nesting);
    EXPECT_EQ(s.g.NestingCapacity, 3);
    EXPECT_EQ(s.g.NestingCount, 1);
    EXPECT_EQ(Allocations() - before, 2);  // the row index only
    EXPECT_EQ(LiveBlocks(), live);
}

TEST_F(ContourNestingAllocation, FailuresLeaveNoTemporaryBlockAndNoListToRead)
{
    for (int step = 1; step <= 3; ++step) {  // row counts, row table, nesting array
        SCOPED_TRACE(step);
        CapturedLog log;
        Picture p = ObjectInHole();
        Store s(121, 4, 4);
        ASSERT_EQ(SCSketchContour(p.data(), 11, 11, 0, &s.g), 0);
        const size_t live = LiveBlocks();
        FailAllocation(step);
        EXPECT_EQ(SCClassifySubContour(&s.g), ERR_LOWMEMORY);
        EXPECT_EQ(LiveBlocks(), live);
        EXPECT_NE(log.Text().find("] Error! Allocate memory failed.\n"), std::string::npos);
        EXPECT_EQ(s.g.Nesting, nullptr);
        EXPECT_EQ(s.g.NestingCount + s.g.NestingCapacity, 0);
        if (step == 3) {
            // The counting pass's figures stay; no list points anywhere.
            const auto big =
                Find(s.g, [](const CONTOURINFO& r) { return r.Kind == 1 && r.Width == 9; });
            EXPECT_EQ(big[0]->NestedOuterCount, 1);
            EXPECT_EQ(big[0]->NestedInnerCount, 1);
            for (const CONTOURINFO* r : Find(s.g, [](const CONTOURINFO&) { return true; })) {
                EXPECT_EQ(r->NestedOuter, nullptr);
                EXPECT_EQ(r->NestedInner, nullptr);
            }
        }
    }
}

}  // namespace
