// The region lists before the edge detection: boxes from the region map,
// removal with its three sets of lists, regions inside others, and dark
// stripes along the test area's edges, on crafted maps and records.
#include "McdRegionTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace mcdtest;

TEST(McdRegionBounds, BoxesFromTheRegionMap)
{
    // Region 0 (label 3, started at (5, 5)) has an outline pixel above its
    // start, first in the scan: it only opens the box, at the start point.
    // Region 1 (label 8, started at (14, 12)). A pixel carrying no region's
    // label becomes 255.
    constexpr int32_t W = 20, H = 16;
    std::vector<uint8_t> map(W * H, kMcdNoOutline);
    const auto put = [&](int32_t x, int32_t y, uint8_t v) { map[y * W + x] = v; };
    put(9, 2, 3);
    put(5, 5, 3);
    put(12, 8, 3);
    put(3, 10, 3);
    put(14, 12, 8);
    put(16, 13, 8);
    put(18, 1, 77);
    McdStarts starts;
    starts.x[0] = 5;
    starts.y[0] = 5;
    starts.label[0] = 3;
    starts.x[1] = 14;
    starts.y[1] = 12;
    starts.label[1] = 8;

    RegionTable t({MapBox(-1, -1, -1, -1), MapBox(-1, -1, -1, -1)});
    std::vector<int32_t> flag2(2, 9);
    mcdBoundRegions(map.data(), W, H, starts, t.view, flag2.data());
    EXPECT_EQ(t.area_label, (std::vector<int32_t>{3, 8}));
    EXPECT_EQ(BoxOf(t.Row(0)), (std::vector<int32_t>{3, 5, 12, 10}));
    EXPECT_EQ(BoxOf(t.Row(1)), (std::vector<int32_t>{14, 12, 16, 13}));
    EXPECT_EQ(flag2, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(map[1 * W + 18], kMcdNoOutline);
    EXPECT_EQ(map[2 * W + 9], 3);
}

TEST(McdRegionBounds, RemovalMovesItsListsOnly)
{
    struct Row {
        McdCompaction lists;
        bool labels, frames;
    };
    const Row rows[] = {
        {McdCompaction::BoundsAndLabels, true, false},
        {McdCompaction::Frames, false, true},
        {McdCompaction::FramesAndLabels, true, true},
    };
    for (const Row& r : rows) {
        std::vector<RegionRow> rs;
        for (int32_t i = 0; i < 3; ++i) {
            RegionRow row = Frame(10 * i, 10 * i + 1, 10 * i + 2, 10 * i + 3, 0.1 * i);
            row.label = i + 1;
            rs.push_back(row);
        }
        RegionTable t(rs);
        mcdRemoveRegion(t.view, 0, r.lists);
        ASSERT_EQ(t.Count(), 2);
        EXPECT_EQ(t.min_x[0], 10);  // the bounds move in every set
        EXPECT_EQ(t.max_y[1], 23);
        EXPECT_EQ(t.area_label[0], r.labels ? 2 : 1);
        EXPECT_EQ(t.str_x[0], r.frames ? 10 : 0);
        EXPECT_EQ(t.end_y[1], r.frames ? 23 : 13);
        EXPECT_EQ(t.theta[0], r.frames ? 0.1 : 0.0);
    }
}

TEST(McdRegionBounds, RegionsInsideOthers)
{
    struct Row {
        const char* what;
        std::vector<RegionRow> in;
        std::vector<int32_t> kept;  // labels
    };
    const Row rows[] = {
        {"later inside earlier", {MapBox(10, 10, 100, 80, 1), MapBox(20, 20, 50, 50, 2)}, {1}},
        {"earlier inside later", {MapBox(20, 20, 50, 50, 1), MapBox(10, 10, 100, 80, 2)}, {2}},
        {"one pixel past every side", {MapBox(10, 10, 100, 80, 1), MapBox(9, 9, 101, 81, 2)}, {1}},
        {"two pixels past one side",
         {MapBox(10, 10, 100, 80, 1), MapBox(12, 12, 102, 70, 2)},
         {1, 2}},
        {"apart", {MapBox(10, 10, 100, 80, 1), MapBox(200, 10, 300, 80, 2)}, {1, 2}},
        // Region 1 lies in 3 and is removed; the pass goes on at index 2,
        // now past the end, so 2 (also in 3) is not paired with 3 again.
        {"after a removal the pass goes on at the same index",
         {MapBox(20, 20, 30, 30, 1), MapBox(40, 40, 50, 50, 2), MapBox(10, 10, 100, 100, 3)},
         {2, 3}},
        // Region 3 lies in 1 and goes; index 2 then holds 4, which is
        // paired with 1 from the start.
        {"a later region moves to the index",
         {MapBox(10, 10, 100, 100, 1), MapBox(200, 10, 300, 100, 2), MapBox(20, 20, 30, 30, 3),
          MapBox(220, 20, 230, 30, 4)},
         {1, 2}},
    };
    for (const Row& r : rows) {
        RegionTable t(r.in);
        mcdRemoveNested(t.view, McdCompaction::BoundsAndLabels);
        EXPECT_EQ(std::vector<int32_t>(t.area_label.begin(), t.area_label.begin() + t.Count()),
                  r.kept)
            << r.what;
    }
}

TEST(McdRegionBounds, UnfollowedRegionsAreDropped)
{
    // The edge detector marks a region it gave up on with a frame from
    // (-1000, -1000) to (-10000, -10000); a frame ending one row before it
    // starts goes too, an empty one stays. Labels keep their numbering.
    std::vector<RegionRow> rows = {Frame(10, 10, 20, 20, 0.1),
                                   Frame(-1000, -1000, -10000, -10000, 0.2),
                                   Frame(30, 30, 30, 30, 0.3), Frame(40, 40, 50, 39, 0.4)};
    for (int32_t i = 0; i < 4; ++i)
        rows[i].label = i + 1;
    RegionTable t(rows);
    mcdDropUnfollowed(t.view);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(t.theta[0], 0.1);
    EXPECT_EQ(t.theta[1], 0.3);
    EXPECT_EQ(t.min_x[1], 30);
    EXPECT_EQ(t.area_label[1], 2);
}

namespace {

// A map of 200 x 300 at 300 dpi (ratio 3): the band is trunc(300 x 7 /
// 25.4 / 3) = 27 pixels. The grey page is exactly the map less its frame
// and the cuts, so any read past it shows under the address sanitizer.
struct StripeBench {
    StripeBench(double cutLeft = 0.0, double cutTop = 0.0, uint8_t level = 40)
        : scaleW(198 + static_cast<int32_t>(cutLeft)), scaleH(298 + static_cast<int32_t>(cutTop)),
          grey(static_cast<size_t>(scaleW) * scaleH, level)
    {
        probe.mapWidth = 200;
        probe.mapHeight = 300;
        probe.bandX = mcdEdgeBand(300, 3.0);
        probe.bandY = mcdEdgeBand(300, 3.0);
        probe.scale_image = grey.data();
        probe.scale_Width = scaleW;
        probe.scale_Height = scaleH;
        probe.left_reduce_px = cutLeft;
        probe.up_reduce_px = cutTop;
    }
    // The grey pixel under map pixel (x, y).
    uint8_t& At(int32_t x, int32_t y)
    {
        const int32_t sx = x - 1 + static_cast<int32_t>(probe.left_reduce_px);
        const int32_t sy = y - 1 + static_cast<int32_t>(probe.up_reduce_px);
        return grey.at(static_cast<size_t>(sy) * scaleW + sx);
    }
    bool Kept(const RegionRow& region)
    {
        RegionTable t({region});
        mcdDropDarkStripes(t.view, probe);
        return t.Count() == 1;
    }

    int32_t scaleW, scaleH;
    std::vector<uint8_t> grey;
    McdStripeProbe probe;
};

}  // namespace

TEST(McdDarkStripes, BandAndProbes)
{
    EXPECT_EQ(mcdEdgeBand(300, 3.0), 27);
    EXPECT_EQ(mcdEdgeBand(100, 1.0), 27);
    EXPECT_EQ(mcdEdgeBand(600, 6.0), 27);
    EXPECT_EQ(mcdEdgeBand(200, 1.0), 55);

    // A stripe in the left band, columns 2 to 20, rows 50 to 150: its middle
    // row is 100, its middle column 11; probes end a pixel short of the
    // box's right and bottom.
    const RegionRow left = MapBox(2, 50, 20, 150);
    struct Row {
        const char* what;
        int32_t x, y;  // the one pixel of 41; -1: none
        bool kept;
    };
    const Row rows[] = {
        {"all 40", -1, -1, false},
        {"41 on the middle row", 7, 100, true},
        {"41 on the middle column", 11, 60, true},
        {"41 off both probes", 7, 60, false},
        {"41 at the row probe's end", 20, 100, false},
        {"41 at the column probe's end", 11, 150, false},
        {"41 at the row probe's start", 2, 100, true},
    };
    for (const Row& r : rows) {
        StripeBench b;
        if (r.x >= 0)
            b.At(r.x, r.y) = 41;
        EXPECT_EQ(b.Kept(left), r.kept) << r.what;
    }
}

TEST(McdDarkStripes, WhichRegionsAreProbed)
{
    // Dark everywhere: a region is removed exactly when it lies in a band.
    struct Row {
        const char* what;
        RegionRow box;
        bool kept;
    };
    const Row rows[] = {
        {"left band", MapBox(3, 100, 26, 200), false},
        {"reaches column 27", MapBox(3, 100, 27, 200), true},
        {"right band", MapBox(173, 100, 190, 200), false},
        {"reaches column 172", MapBox(172, 100, 190, 200), true},
        {"top band", MapBox(40, 2, 160, 26), false},
        {"bottom band", MapBox(40, 273, 160, 290), false},
        {"reaches row 272", MapBox(40, 272, 160, 290), true},
        {"across the page", MapBox(3, 100, 190, 200), true},
    };
    for (const Row& r : rows) {
        StripeBench b;
        EXPECT_EQ(b.Kept(r.box), r.kept) << r.what;
    }

    // With cuts of 8 and 5 map pixel (10, 120), on the middle row, is grey
    // pixel (17, 124).
    for (bool shifted : {true, false}) {
        StripeBench cut(8.0, 5.0);
        const size_t at = shifted ? static_cast<size_t>(124) * cut.scaleW + 17
                                  : static_cast<size_t>(119) * cut.scaleW + 9;
        cut.grey[at] = 200;
        EXPECT_EQ(cut.Kept(MapBox(2, 50, 20, 190)), shifted);
    }
}

TEST(McdDarkStripes, ProbesOffTheGreyPageCountForNothing)
{
    // Cuts of 0 and regions on the map's frame: map column 0 is grey column
    // -1 and the last map column or row one past the grey page.
    struct Row {
        const char* what;
        RegionRow box;
        int32_t x, y;  // the one bright pixel; -1: none
        bool kept;
    };
    const Row rows[] = {
        {"left frame, dark inside", MapBox(0, 40, 10, 100), -1, -1, false},
        {"left frame, bright inside", MapBox(0, 40, 10, 100), 1, 70, true},
        {"top frame, bright inside", MapBox(60, 0, 100, 12), 80, 1, true},
        {"top frame, dark inside", MapBox(60, 0, 100, 12), -1, -1, false},
        {"one column on the right frame", MapBox(199, 40, 199, 100), -1, -1, false},
        {"one row on the bottom frame", MapBox(60, 299, 100, 299), -1, -1, false},
        {"one pixel on the left frame", MapBox(0, 40, 0, 40), -1, -1, false},
    };
    for (const Row& r : rows) {
        StripeBench b(0.0, 0.0, 40);
        if (r.x >= 0)
            b.At(r.x, r.y) = 41;
        EXPECT_EQ(b.Kept(r.box), r.kept) << r.what;
    }
}
