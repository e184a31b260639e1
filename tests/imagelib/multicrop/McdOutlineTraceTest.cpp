// Finding and tracing the outlines of the mask: the least outline length,
// the start rule, Moore tracing with its labels and its limit, the
// decision on a trace and the region limit, on small masks drawn here.
#include "multicrop/regions/McdRegionFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A mask of 0 with document boxes of 255, its region map and point list.
struct TraceBench {
    TraceBench(int32_t w, int32_t h)
        : width(w), height(h), mask(static_cast<size_t>(w) * h, 0),
          labels(mask.size(), kMcdNoOutline), points(mcdTraceLimit(w, h) + 10, 0)
    {}
    void Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v = kMcdObject)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                mask[static_cast<size_t>(y) * width + x] = v;
    }
    McdTraceMaps Maps(int32_t limit = -1)
    {
        McdTraceMaps m;
        m.mask = mask.data();
        m.width = width;
        m.height = height;
        m.labels = labels.data();
        m.points = points.data();
        m.traceLimit = limit < 0 ? mcdTraceLimit(width, height) : limit;
        return m;
    }
    uint8_t Label(int32_t x, int32_t y) const { return labels[static_cast<size_t>(y) * width + x]; }
    size_t Labelled(uint8_t label) const
    {
        return static_cast<size_t>(std::count(labels.begin(), labels.end(), label));
    }
    // A fresh region map and point list, then the row scan; the count.
    int32_t Discover(int32_t least, int32_t limit = -1)
    {
        std::fill(labels.begin(), labels.end(), kMcdNoOutline);
        std::fill(points.begin(), points.end(), 0);
        starts = McdStarts{};
        count = 0;
        mcdDiscoverRegions(Maps(limit), least, starts, &count);
        return count;
    }
    bool PointsClear() const
    {
        return std::all_of(points.begin(), points.end(), [](int32_t p) { return p == 0; });
    }

    int32_t width, height;
    std::vector<uint8_t> mask, labels;
    std::vector<int32_t> points;
    McdStarts starts;
    int32_t count = 0;
};

// Moves around a filled w x h box: along each side once.
int32_t BoxMoves(int32_t w, int32_t h)
{
    return 2 * (w - 1) + 2 * (h - 1);
}
// Pixels on its border.
size_t BoxBorder(int32_t w, int32_t h)
{
    return static_cast<size_t>(2 * w + 2 * h - 4);
}

}  // namespace

TEST(McdOutlineTrace, LeastOutlineAndTraceLimit)
{
    struct Row {
        bool loose;
        double ratio;
        uint16_t dpi;
        int32_t least;
    };
    const Row rows[] = {
        {true, 1.0, 100, 80},         {true, 3.0, 300, 80},         {false, 1.0, 100, 500},
        {false, 1.0, 75, 375},        {false, 1.0000001, 100, 500}, {false, 3.0, 300, 500},
        {false, 0.9999999, 300, 500},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mcdLeastOutline(r.loose, r.ratio, r.dpi), r.least)
            << r.loose << " " << r.ratio << " " << r.dpi;
    EXPECT_EQ(mcdTraceLimit(840, 1180), 12 * 2020);
}

TEST(McdOutlineTrace, StartRule)
{
    TraceBench b(20, 12);
    b.Box(5, 3, 10, 7);  // 6 x 5
    struct Row {
        int32_t x, y;
        bool starts;
    };
    const Row rows[] = {
        {5, 3, true},   // top-left corner
        {5, 5, true},   // on the left side, two rows below it
        {5, 6, false},  // only one row below
        {6, 3, false},  // document on its left
        {4, 3, false},  // not a document pixel
        {8, 3, false},  // only two document pixels to its right
        {7, 3, false},
    };
    const McdTraceMaps m = b.Maps();
    for (const Row& r : rows)
        EXPECT_EQ(mcdStartsRegion(m, r.x, r.y), r.starts) << r.x << "," << r.y;

    // The left neighbour must be backing, 0 exactly; a labelled pixel does
    // not start again.
    b.mask[3 * 20 + 4] = 1;
    EXPECT_FALSE(mcdStartsRegion(b.Maps(), 5, 3));
    b.mask[3 * 20 + 4] = 0;
    b.labels[3 * 20 + 5] = 1;
    EXPECT_FALSE(mcdStartsRegion(b.Maps(), 5, 3));

    // Column 0 has no left neighbour; a start needs its three right
    // neighbours inside the mask.
    TraceBench edge(8, 6);
    edge.Box(0, 0, 7, 5);
    EXPECT_FALSE(mcdStartsRegion(edge.Maps(), 0, 0));
    edge.Box(0, 0, 3, 5, 0);
    EXPECT_TRUE(mcdStartsRegion(edge.Maps(), 4, 0));  // x + 3 is the last column
    edge.Box(4, 0, 4, 5, 0);
    EXPECT_FALSE(mcdStartsRegion(edge.Maps(), 5, 0));
}

TEST(McdOutlineTrace, TraceOfABoxWithASpur)
{
    // A 10 x 8 box with a spur three pixels long out of its right side (row
    // 5). Coming down the right side the trace cuts diagonally from (12, 4)
    // onto the spur, walks out and back, and cuts down to (12, 6): six
    // moves for the two of the plain side, and the side's pixel (12, 5)
    // between the cuts is passed by. The spur's pixels are labelled once.
    TraceBench b(24, 14);
    b.Box(3, 2, 12, 9);
    b.Box(13, 5, 15, 5);
    const McdTrace t = mcdTraceOutline(b.Maps(), 3, 2, 9);
    EXPECT_TRUE(t.closed);
    EXPECT_EQ(t.moves, BoxMoves(10, 8) - 2 + 6);
    EXPECT_EQ(b.Labelled(9), BoxBorder(10, 8) - 1 + 3);
    EXPECT_EQ(b.Label(15, 5), 9);
    EXPECT_EQ(b.Label(12, 5), kMcdNoOutline);
    EXPECT_EQ(b.Label(7, 5), kMcdNoOutline);  // the interior stays
    // One stored point a first visit, the start at entry 0.
    const auto stored =
        std::count_if(b.points.begin(), b.points.end(), [](int32_t p) { return p != 0; });
    EXPECT_EQ(static_cast<size_t>(stored), BoxBorder(10, 8) - 1 + 3);
    EXPECT_EQ(b.points[0], 2 * 24 + 3 + 1);
    EXPECT_EQ(b.points[1], 2 * 24 + 4 + 1);  // first move: east along the top
}

TEST(McdOutlineTrace, TheFirstLookIsWest)
{
    // A box with one pixel off its top-left corner, diagonally. From the
    // corner (10, 5) the first look goes west, then north-west, where that
    // pixel lies; from it the only way on is back to the start, so the
    // trace closes after two moves and is rejected. The next row's start
    // (10, 6) goes round the whole outline, the pixel included.
    TraceBench b(40, 30);
    b.Box(10, 5, 30, 20);
    b.Box(9, 4, 9, 4);
    EXPECT_EQ(mcdTraceOutline(b.Maps(), 10, 5, 1).moves, 2);
    ASSERT_EQ(b.Discover(8), 1);
    EXPECT_EQ(b.starts.x[0], 10);
    EXPECT_EQ(b.starts.y[0], 6);
    EXPECT_EQ(b.Label(9, 4), 1);
    EXPECT_EQ(b.Labelled(1), BoxBorder(21, 16) + 1);
}

TEST(McdOutlineTrace, EightNeighboursJoinADiagonal)
{
    // Two boxes touching at one corner are one outline on 8-neighbours.
    TraceBench b(20, 16);
    b.Box(2, 2, 7, 6);
    b.Box(8, 7, 13, 11);
    const McdTrace t = mcdTraceOutline(b.Maps(), 2, 2, 4);
    EXPECT_TRUE(t.closed);
    EXPECT_EQ(b.Label(13, 11), 4);
    EXPECT_EQ(b.Labelled(4), BoxBorder(6, 5) + BoxBorder(6, 5));
}

TEST(McdOutlineTrace, DecisionAgainstLengthAndLimit)
{
    // A box's trace closes in BoxMoves moves. Accepted only when that is
    // above the least length and below the limit; a trace that reaches the
    // limit without closing is too long. A rejected trace leaves no label.
    struct Row {
        int32_t w, h;
        int32_t least, limit;  // limit -1: 12 x (width + height)
        int32_t accepted;
    };
    const Row rows[] = {
        {21, 21, 80, -1, 0},                      // 80 moves: not above 80
        {22, 21, 80, -1, 1},                      // 82 moves, and see below for 81
        {21, 21, 79, -1, 1}, {21, 21, 0, 80, 0},  // closes at the limit itself
        {21, 21, 0, 81, 1},  {21, 21, 0, 79, 0},  // stopped a move short
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message()
                     << r.w << "x" << r.h << " least " << r.least << " limit " << r.limit);
        TraceBench b(40, 40);
        b.Box(5, 5, 5 + r.w - 1, 5 + r.h - 1);
        EXPECT_EQ(b.Discover(r.least, r.limit), r.accepted);
        EXPECT_EQ(b.Labelled(1), r.accepted ? BoxBorder(r.w, r.h) : 0u);
        EXPECT_TRUE(b.PointsClear());
        if (r.accepted) {
            EXPECT_EQ(b.starts.x[0], 5);
            EXPECT_EQ(b.starts.y[0], 5);
            EXPECT_EQ(b.starts.label[0], 1);
        }
    }

    // A trace stops at the limit without closing.
    {
        TraceBench b(40, 40);
        b.Box(5, 5, 25, 25);
        const McdTrace t = mcdTraceOutline(b.Maps(79), 5, 5, 1);
        EXPECT_EQ(t.moves, 79);
        EXPECT_FALSE(t.closed);
    }

    // 81 moves: a 22 x 21 box with its bottom-right pixel gone turns that
    // corner in one diagonal move instead of two.
    for (int32_t least : {80, 81}) {
        TraceBench b(40, 40);
        b.Box(5, 5, 26, 25);
        b.Box(26, 25, 26, 25, 0);
        EXPECT_EQ(mcdTraceOutline(b.Maps(), 5, 5, 1).moves, 81);
        EXPECT_EQ(b.Discover(least), least == 80 ? 1 : 0) << least;
    }
}

TEST(McdOutlineTrace, OneStartARow)
{
    // Two documents whose tops lie on row 4: the first starts at its
    // top-left corner, the second from the next row down its left side.
    TraceBench b(60, 30);
    b.Box(3, 4, 20, 20);
    b.Box(30, 4, 50, 25);
    ASSERT_EQ(b.Discover(8), 2);
    EXPECT_EQ(b.starts.x[0], 3);
    EXPECT_EQ(b.starts.y[0], 4);
    EXPECT_EQ(b.starts.x[1], 30);
    EXPECT_EQ(b.starts.y[1], 5);
    EXPECT_EQ(b.Label(30, 4), 2);  // its whole outline, the top row included
    EXPECT_EQ(b.Labelled(2), BoxBorder(21, 22));

    // A rejected trace still uses up its row: the short box is traced and
    // rejected on each row from which it starts (4, 5 and 6), and the long
    // one is found from row 7.
    TraceBench c(60, 30);
    c.Box(3, 4, 7, 8);  // 5 x 5: 16 moves
    c.Box(30, 4, 50, 25);
    ASSERT_EQ(c.Discover(20), 1);
    EXPECT_EQ(c.starts.x[0], 30);
    EXPECT_EQ(c.starts.y[0], 7);
    EXPECT_EQ(c.Labelled(kMcdNoOutline), c.labels.size() - BoxBorder(21, 22));
}

TEST(McdOutlineTrace, AtMost254Regions)
{
    // 256 boxes of 4 x 4 (12 moves each) one under the other: 254 are
    // accepted, labelled 1 ... 254 from the top, and no trace touches the
    // last two.
    constexpr int32_t kBoxes = 256;
    TraceBench b(8, 5 * kBoxes + 1);
    for (int32_t i = 0; i < kBoxes; ++i)
        b.Box(2, 5 * i + 1, 5, 5 * i + 4);
    ASSERT_EQ(b.Discover(8), kMcdMaxRegions);
    for (int32_t i = 0; i < kBoxes; ++i) {
        const uint8_t expected = i < kMcdMaxRegions ? static_cast<uint8_t>(i + 1) : kMcdNoOutline;
        EXPECT_EQ(b.Label(2, 5 * i + 1), expected) << "box " << i;
        if (i < kMcdMaxRegions) {
            EXPECT_EQ(b.starts.label[i], i + 1);
            EXPECT_EQ(b.starts.y[i], 5 * i + 1);
        }
    }
    EXPECT_EQ(b.starts.label[kMcdMaxRegions], 0);
}

TEST(McdOutlineTrace, NarrowMaskHasNoStart)
{
    TraceBench b(4, 10);
    b.Box(1, 0, 3, 9);
    EXPECT_EQ(b.Discover(0), 0);
    EXPECT_EQ(b.Labelled(kMcdNoOutline), b.labels.size());
}
