// The contour search over whole canvases with the driver's capacities:
// tens of thousands of dropped traces, a one-pixel maze whose traces run
// to hundreds of thousands of points, and random canvases whose contours
// are checked against connected sets found by flood fill.
#include "CanvasKit.h"

#include "BinaryComponents.h"
#include "FixtureRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using aotest::Canvas;
using aotest::ContourRun;
using aotest::kInk;

constexpr int32_t kLast = AO_CANVAS_SIZE - 1;

TEST(AOPFindContourScan, IsolatedDotsAllDropped)
{
    Canvas canvas;
    int32_t dots = 0;
    for (int32_t y = 1; y < kLast; y += 2)
        for (int32_t x = 1; x < kLast; x += 2, ++dots)
            canvas.at(x, y) = kInk;
    ASSERT_EQ(dots, 299 * 299);
    ContourRun run(AO_POINT_STORE_CAPACITY);
    ASSERT_EQ(run.Find(canvas), 0);
    EXPECT_EQ(run.outerTable.count, 0);
    EXPECT_EQ(run.innerTable.count, 0);
    EXPECT_EQ(run.store.count, 0);
    int32_t marked = 0;
    for (size_t i = 0; i < run.mark.size(); ++i) {
        EXPECT_EQ(run.mark[i] != 0, canvas.bytes[i] != 0) << i;
        marked += run.mark[i];
    }
    EXPECT_EQ(marked, dots);
}

// A perfect maze on canvas 1..597: walls (ink) on odd rows and columns,
// cells on even ones joined by a depth-first walk, so walls and corridors
// are both one pixel wide and the corridors form one hole.
Canvas Maze(uint64_t seed)
{
    constexpr int32_t kCells = 298;  // cells at 2, 4, ..., 596
    Canvas canvas;
    canvas.Fill(1, 1, 597, 597);
    auto cellX = [](int32_t i) { return 2 + 2 * i; };
    std::vector<bool> seen(size_t(kCells) * kCells, false);
    std::vector<std::pair<int32_t, int32_t>> stack = {{0, 0}};
    seen[0] = true;
    canvas.at(cellX(0), cellX(0)) = 0;
    qtxtest::FixtureRandom random(seed);
    const int32_t dx[4] = {1, -1, 0, 0};
    const int32_t dy[4] = {0, 0, 1, -1};
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        int32_t open[4];
        int32_t n = 0;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t ni = i + dx[k], nj = j + dy[k];
            if (ni >= 0 && nj >= 0 && ni < kCells && nj < kCells && !seen[size_t(nj) * kCells + ni])
                open[n++] = k;
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const int32_t k = open[random.Uniform(0, n - 1)];
        const int32_t ni = i + dx[k], nj = j + dy[k];
        seen[size_t(nj) * kCells + ni] = true;
        canvas.at(cellX(i) + dx[k], cellX(j) + dy[k]) = 0;
        canvas.at(cellX(ni), cellX(nj)) = 0;
        stack.push_back({ni, nj});
    }
    return canvas;
}

TEST(AOPFindContourScan, OnePixelMaze)
{
    const Canvas canvas = Maze(119);
    ContourRun run(AO_POINT_STORE_CAPACITY);
    ASSERT_EQ(run.Find(canvas), 0);
    // The wall's outer edge and the corridors' edge are far beyond the
    // length window: nothing is filed.
    EXPECT_EQ(run.outerTable.count, 0);
    EXPECT_EQ(run.innerTable.count, 0);
    EXPECT_EQ(run.store.count, 0);
    // Every wall pixel with a corridor or the outside above it was traced.
    for (int32_t y = 1; y < kLast; ++y)
        for (int32_t x = 1; x < kLast; ++x)
            if (canvas.at(x, y) != 0 && canvas.at(x, y - 1) == 0) {
                ASSERT_EQ(run.Marked(x, y), 1) << x << ", " << y;
            }

    // The same walk with room for 100 points stores nothing past it.
    ContourRun small(100);
    ASSERT_EQ(small.Find(canvas), 0);
    EXPECT_EQ(small.store.count, 0);
    EXPECT_EQ(small.mark, run.mark);
    // The outer edge of the 597 x 597 wall: 4 x 596 pixels and the start again.
    EXPECT_EQ(AOP_MakeContour(1, 1, canvas.data(), AOP_START_OUTER, AOP_NEIGHBOUR_OFFSETS,
                              small.mark.data(), &small.store),
              4 * 596 + 1);
}

// The connected sets of a canvas by flood fill: ink sets 8-connected,
// background sets 4-connected (the holes, and the outside around the frame).
class Topology {
public:
    explicit Topology(const Canvas& canvas) : picture_(AO_CANVAS_SIZE, AO_CANVAS_SIZE)
    {
        for (int32_t y = 0; y < AO_CANVAS_SIZE; ++y)
            for (int32_t x = 0; x < AO_CANVAS_SIZE; ++x)
                if (canvas.at(x, y) != 0)
                    picture_.Set(x, y);
        objects_ = qtxtest::ObjectComponents(picture_);
        holes_ = qtxtest::EnclosedHoles(picture_);
    }

    int32_t Ink(int32_t x, int32_t y) const { return objects_.label[Index(x, y)]; }
    // The background set at (x, y): a hole's number, kOutside, or -1 on ink.
    int32_t Background(int32_t x, int32_t y) const
    {
        if (picture_.Get(x, y))
            return -1;
        const int32_t hole = holes_.label[Index(x, y)];
        return hole >= 0 ? hole : kOutside;
    }
    bool IsHole(int32_t background) const { return background >= 0 && background != kOutside; }
    // The pixels (canvas offsets, ascending) of ink set `ink` with a
    // 4-neighbour in background set `background`; they lie in the ink set's
    // box, and for a hole also within one pixel of the hole's box.
    std::vector<int32_t> Border(int32_t ink, int32_t background) const
    {
        qtxtest::Component box = objects_.components[size_t(ink)];
        if (IsHole(background)) {
            const qtxtest::Component& h = holes_.components[size_t(background)];
            box = {std::max(box.minX, h.minX - 1), std::max(box.minY, h.minY - 1),
                   std::min(box.maxX, h.maxX + 1), std::min(box.maxY, h.maxY + 1), 0};
        }
        std::vector<int32_t> border;
        for (int32_t y = box.minY; y <= box.maxY; ++y)
            for (int32_t x = box.minX; x <= box.maxX; ++x)
                if (Ink(x, y) == ink &&
                    (Background(x - 1, y) == background || Background(x + 1, y) == background ||
                     Background(x, y - 1) == background || Background(x, y + 1) == background))
                    border.push_back(y * AO_CANVAS_SIZE + x);
        return border;
    }

private:
    static constexpr int32_t kOutside = 1 << 30;
    static size_t Index(int32_t x, int32_t y) { return size_t(y) * AO_CANVAS_SIZE + x; }

    qtxtest::BitPicture picture_;
    qtxtest::ComponentMap objects_;
    qtxtest::ComponentMap holes_;
};

// The contour's distinct points as canvas offsets, ascending.
std::vector<int32_t> PointSet(const AOPContour& c)
{
    std::vector<int32_t> points;
    for (int32_t i = 0; i < c.pointCount; ++i)
        points.push_back(c.points[i].y * AO_CANVAS_SIZE + c.points[i].x);
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

// Every filed contour visits exactly the pixels of its ink set that touch
// one background set: an outer contour the set around its start's top, an
// inner contour a hole above or below its start. No border is filed twice.
TEST(AOPFindContourScan, RandomCanvasesAgainstFloodFill)
{
    struct Noise {
        int32_t density;
        uint64_t seed;
    };
    for (const Noise noise : {Noise{35, 2}, Noise{55, 3}}) {
        SCOPED_TRACE(testing::Message() << "density " << noise.density);
        const qtxtest::BitPicture picture =
            qtxtest::RandomBitPicture(AO_CANVAS_SIZE, AO_CANVAS_SIZE, noise.density, noise.seed);
        Canvas canvas;
        for (int32_t y = 1; y < kLast; ++y)
            for (int32_t x = 1; x < kLast; ++x)
                canvas.at(x, y) = picture.Get(x, y) ? kInk : 0;
        const Topology topology(canvas);

        ContourRun run(AO_POINT_STORE_CAPACITY);
        ASSERT_EQ(run.Find(canvas), 0);
        EXPECT_GT(run.outerTable.count, 0);
        EXPECT_LE(run.store.count, run.store.capacity);

        std::set<std::pair<int32_t, int32_t>> borders;  // ink set, background set
        for (int32_t i = 0; i < run.outerTable.count; ++i) {
            const AOPContour& c = run.outerTable.contours[i];
            const int32_t x = c.points[0].x, y = c.points[0].y;
            ASSERT_EQ(y, c.minY);
            const int32_t ink = topology.Ink(x, y);
            const int32_t around = topology.Background(x, y - 1);
            ASSERT_GE(ink, 0);
            EXPECT_TRUE(PointSet(c) == topology.Border(ink, around)) << "outer " << i;
            EXPECT_TRUE(borders.insert({ink, around}).second) << "outer " << i << " twice";
        }
        int32_t inner = 0;
        for (int32_t i = 0; i < run.innerTable.count; ++i) {
            const AOPContour& c = run.innerTable.contours[i];
            const int32_t x = c.points[0].x, y = c.points[0].y;
            const int32_t ink = topology.Ink(x, y);
            int32_t hole = -1;
            for (const int32_t h : {topology.Background(x, y + 1), topology.Background(x, y - 1)})
                if (topology.IsHole(h) && PointSet(c) == topology.Border(ink, h))
                    hole = h;
            ASSERT_GE(hole, 0) << "inner " << i << " from " << x << ", " << y;
            EXPECT_TRUE(borders.insert({ink, hole}).second) << "inner " << i << " twice";
            ++inner;
        }
        EXPECT_GT(inner, 0);
    }
}

}  // namespace
