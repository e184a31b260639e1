// The region finder as a whole on crafted masks: a grey page at 100 dpi
// (so the 100-dpi page is the page itself, ratio 1.0, no cuts) with bright
// documents on a dark backing, and the mask drawn from the same boxes
// inside its one-pixel frame. At 100 dpi an outline must take more than
// 5 x 100 = 500 moves, 7 mm is 27 pixels and 10 mm 39.
#include "DebugFixture.h"
#include "McdAnalysis.h"
#include "McdEdgeBench.h"

#include "AllocatorHooks.h"
#include "multicrop/regions/McdRegionFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kBacking = 15, kPaper = 200;
// How far an upright document's page box may lie off its edges.
constexpr int32_t kBoxReach = 6;

class FinderBench : public mcdtest::FinderLists {
public:
    FinderBench(int32_t w, int32_t h)
        : width(w), height(h), page(static_cast<size_t>(w) * h, kBacking),
          mask(static_cast<size_t>(w + 2) * (h + 2), 0), labels(mask.size(), 0)
    {}

    // Page pixels [x0, x1] x [y0, y1] at level, and the mask there 255
    // (or 0 for a level at backing).
    void Document(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t level = kPaper)
    {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                page[static_cast<size_t>(y) * width + x] = level;
                MaskAt(x + 1, y + 1) = level > 40 ? kMcdObject : 0;
            }
    }
    uint8_t& MaskAt(int32_t mx, int32_t my)
    {
        return mask[static_cast<size_t>(my) * (width + 2) + mx];
    }
    uint8_t LabelAt(int32_t mx, int32_t my) const
    {
        return labels[static_cast<size_t>(my) * (width + 2) + mx];
    }

    // The page at 100 dpi is its own 100-dpi page: ratio 1.0, no cuts.
    int32_t Run()
    {
        Call c;
        c.mask = mask.data();
        c.labels = labels.data();
        c.width = width + 2;
        c.height = height + 2;
        c.grey = c.scaled = page.data();
        c.xsize = c.scaleW = width;
        c.ysize = c.scaleH = height;
        return Find(c);
    }

    int32_t width, height;
    std::vector<uint8_t> page, mask, labels;
};

// Region i's page box against the document's [l, r] x [t, b].
void ExpectPageBox(const FinderBench& f, int32_t i, int32_t l, int32_t t, int32_t r, int32_t b)
{
    EXPECT_NEAR(f.min_x[i], l, kBoxReach);
    EXPECT_NEAR(f.min_y[i], t, kBoxReach);
    EXPECT_NEAR(f.max_x[i], r, kBoxReach);
    EXPECT_NEAR(f.max_y[i], b, kBoxReach);
}

// Bytes of the trace's point list: 12 x (width + height) + 10 entries.
uint32_t PointListBytes(int32_t mapW, int32_t mapH)
{
    return static_cast<uint32_t>((12 * (mapW + mapH) + 10) * 4);
}

}  // namespace

TEST(McdRegionFinder, NoStartFindsNothing)
{
    FinderBench b(300, 200);
    b.Document(50, 50, 52, 150);  // three columns wide: no start has three to its right
    b.memory = b.peak = 1000;
    EXPECT_EQ(b.Run(), 1);
    EXPECT_EQ(b.count, 0);
    for (int32_t* list : b.IntLists())
        EXPECT_EQ(list, nullptr);
    for (double* list : b.DoubleLists())
        EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(std::all_of(b.labels.begin(), b.labels.end(),
                            [](uint8_t v) { return v == kMcdNoOutline; }));
    // The point list came and went.
    EXPECT_EQ(b.memory, 1000u);
    EXPECT_EQ(b.peak, 1000u + PointListBytes(302, 202));
}

TEST(McdRegionFinder, TwoDocumentsWithTheirRecordsAndBytes)
{
    // Two upright documents: 200 x 120 and 160 x 140 page pixels.
    FinderBench b(500, 300);
    b.Document(40, 30, 239, 149);
    b.Document(300, 100, 459, 239);
    b.memory = 64;
    b.peak = 64;
    ASSERT_EQ(b.Run(), 0);
    ASSERT_EQ(b.count, 2);
    struct Truth {
        int32_t l, t, r, btm;
    };
    const Truth truth[] = {{40, 30, 239, 149}, {300, 100, 459, 239}};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(b.theta[i], 0.0, 0.03);
        // The frame holds the document within a few pixels; the page box is
        // the frame turned back, wider by up to the side times the small
        // tilt an upright document may come out with (5 / side at most).
        ExpectPageBox(b, i, truth[i].l, truth[i].t, truth[i].r, truth[i].btm);
        EXPECT_NEAR(b.end_x[i] - b.str_x[i], truth[i].r - truth[i].l + 1, 4);
        EXPECT_NEAR(b.end_y[i] - b.str_y[i], truth[i].btm - truth[i].t + 1, 4);
        EXPECT_EQ(b.area_label[i], i + 1);
    }
    // The outlines are labelled in the order found, on the map (the page
    // one pixel right and down); the interiors stay 255.
    EXPECT_EQ(b.LabelAt(41, 31), 1);
    EXPECT_EQ(b.LabelAt(301, 101), 2);
    EXPECT_EQ(b.LabelAt(140, 90), kMcdNoOutline);
    // Bytes: 4 a region for area_label, the four bounds and the flags, 8
    // for theta, 32 for each of the four corner and line lists, 4 for each
    // frame list; the flags go again at the end. The peak is the point list.
    const uint32_t perRegion = 6 * 4 + 8 + 4 * 32 + 4 * 4;
    EXPECT_EQ(b.memory, 64u + 2 * perRegion - 2 * 4);
    EXPECT_EQ(b.peak, 64u + PointListBytes(502, 302));
}

TEST(McdRegionFinder, WindowGivesAnInnerRegionRemovedAsNested)
{
    // A 260 x 200 document with a 160 x 120 window. On the window's first
    // row the document pixel right of the window meets the start rule; the trace round the window
    // (the ring of document pixels about it, some 560 moves) is accepted as
    // region 2, which lies inside region 1 and goes in the first pass.
    FinderBench b(400, 300);
    b.Document(60, 40, 319, 239);
    b.Document(110, 80, 269, 199, kBacking);
    ASSERT_EQ(b.Run(), 0);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(b.area_label[0], 1);
    EXPECT_EQ(b.LabelAt(61, 41), 1);
    // The ring on the map: rows 80 and 201, columns 110 and 271.
    EXPECT_EQ(b.LabelAt(190, 80), 2);
    EXPECT_EQ(b.LabelAt(190, 201), 2);
    EXPECT_EQ(b.LabelAt(110, 140), 2);
    EXPECT_EQ(b.LabelAt(271, 140), 2);
    ExpectPageBox(b, 0, 60, 40, 319, 239);
}

TEST(McdRegionFinder, RegionsLaterRemovedKeepTheirLabelsAndCorners)
{
    // A thin document 30 pixels wide (its outline long enough, its frame
    // not above 10 mm) between two others: the size filter removes it
    // after the edge detection. The frame lists close up; area_label and
    // the corner and line lists keep the numbering of the detector's calls.
    FinderBench b(600, 300);
    b.Document(30, 30, 229, 149);
    b.Document(280, 40, 309, 269);
    b.Document(360, 50, 559, 179);
    ASSERT_EQ(b.Run(), 0);
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(b.area_label[0], 1);
    EXPECT_EQ(b.area_label[1], 2);
    EXPECT_EQ(b.area_label[2], 3);
    ExpectPageBox(b, 0, 30, 30, 229, 149);
    ExpectPageBox(b, 1, 360, 50, 559, 179);
    // Corners of the thin document (call 1) lie on it.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(b.point_x[4 + k], 295, 20);
        EXPECT_NEAR(b.point_x[8 + k], 460, 110);
    }
}

TEST(McdRegionFinder, ARegionLeftInsideAnotherGoesInTheSecondPass)
{
    // A frame-shaped document whose posts are 3 pixels wide and whose top
    // bar is 2 rows high has no start until its bottom bar, so the two
    // documents inside it are found first: [A, B, frame]. The first pass
    // removes A (inside the frame) and goes on at index 2, past the end: B
    // stays. After the edge detection the second pass removes B, moving
    // the labels too.
    FinderBench b(500, 350);
    b.Document(50, 20, 52, 299);
    b.Document(447, 20, 449, 299);
    b.Document(50, 20, 449, 21);
    b.Document(50, 240, 449, 299);
    b.Document(70, 40, 219, 149);
    b.Document(260, 60, 419, 179);
    ASSERT_EQ(b.Run(), 0);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.area_label[0], 3);
    EXPECT_EQ(b.LabelAt(51, 241), 3);
    ExpectPageBox(b, 0, 50, 20, 449, 299);
}

TEST(McdRegionFinder, DarkStripesOnTheMapsFrameReadNothingOffThePage)
{
    // Document pixels on the mask's frame with cuts of 0: dark stripes on
    // the top frame row and the left frame column (the left one notched at
    // its top so that a start has backing on its left) reach grey row and
    // column -1 with their probes; stripes along the right and bottom edges
    // reach the last grey column and row. Nothing off the grey page may be
    // read, and only the document remains.
    FinderBench b(300, 300);
    b.Document(80, 60, 239, 199);
    for (int32_t my = 30; my <= 280; ++my)
        for (int32_t mx = 0; mx <= 14; ++mx) {
            b.MaskAt(mx, my) = kMcdObject;
            b.MaskAt(301 - mx, my) = kMcdObject;
        }
    b.MaskAt(0, 30) = 0;
    for (int32_t mx = 30; mx <= 270; ++mx)
        for (int32_t k = 0; k <= 13; ++k) {
            b.MaskAt(mx, k) = kMcdObject;
            b.MaskAt(mx, 301 - k) = kMcdObject;
        }
    ASSERT_EQ(b.Run(), 0);
    EXPECT_EQ(b.count, 1);
    ExpectPageBox(b, 0, 80, 60, 239, 199);
    // Found in row order: the top stripe, the left one, the right one (a
    // row later), the document, the bottom stripe.
    EXPECT_EQ(b.LabelAt(100, 0), 1);
    EXPECT_EQ(b.LabelAt(0, 100), 2);
    EXPECT_EQ(b.LabelAt(301, 100), 3);
    EXPECT_EQ(b.LabelAt(81, 61), 4);
    EXPECT_EQ(b.LabelAt(100, 301), 5);
    EXPECT_EQ(b.area_label[0], 4);
}

class McdRegionFinderAllocation : public FailingAllocator {};

TEST_F(McdRegionFinderAllocation, EveryFailureTakesBackWhatThisCallAllocated)
{
    // Fail the n-th allocation for n = 1, 2, ... until a run needs fewer.
    // A list the caller hands in (theta here) is written, never released.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        FinderBench b(500, 300);
        b.Document(40, 30, 239, 149);
        b.Document(300, 100, 459, 239);
        double* own = static_cast<double*>(AllocateMemory(nullptr, 2 * sizeof(double), 0x40));
        ASSERT_NE(own, nullptr);
        b.theta = own;
        const int before = Allocations();
        FailAllocation(n);
        const int32_t result = b.Run();
        const int made = Allocations() - before;
        FailAllocation(0);
        EXPECT_EQ(b.theta, own);
        b.theta = nullptr;
        const std::vector<int32_t*> ints = b.IntLists();
        std::vector<void*> lists(ints.begin(), ints.end());
        for (double* list : {b.point_x, b.point_y, b.slope, b.intercept})
            lists.push_back(list);
        if (result == -2) {
            EXPECT_EQ(b.count, 0);
            for (void* list : lists)
                EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(b.count, 2);
            for (void* list : lists)
                EXPECT_NE(list, nullptr);
        }
        b.Release();
        FreeMemory(own);
        EXPECT_EQ(LiveBlocks(), 0u);
        if (made < n) {
            EXPECT_EQ(result, 0);
            EXPECT_GT(n, 10);
            break;
        }
        EXPECT_EQ(result, -2);
    }
}

class McdRegionFinderLog : public DebugFolderTest {};

TEST_F(McdRegionFinderLog, LinesInOrder)
{
    FinderBench b(500, 300);
    b.Document(40, 30, 239, 149);
    b.Document(300, 100, 459, 239);
    nDebugLevel = 2;
    ASSERT_EQ(b.Run(), 0);
    nDebugLevel = 0;
    const std::string log = Text("DebugLog.Log");
    const std::string unit = "[MCDBoundaryFollowingAlgorithm:";
    mcdtest::ExpectInOrder(
        log,
        {"\t\n =>In MCDBoundaryFollowingAlgorithm <MCDBFA> \n " + unit, "\t\n " + unit,
         "] \n (*area_num): 2\n", "\t\n " + unit, "] \n start_point_x: 41\n start_point_y: 31\n",
         "] \n start_point_x: 301\n start_point_y: 101\n",
         "] \n flag2: 1\n min_x: 41\n min_y: 31\n max_x: 240\n max_y: 150\n",
         "] \n Find doc cantain to another 1 : \n (*area_num): 2\n",
         "\n[MCDDetectEdgePartition:", "\n[MCDDetectEdgePartition:",
         "] \n Find doc. that may be the same one! : \n (*area_num): 2\n",
         "] \n *(*str_x+0): ", "\n *(*theta+0): ", "] \n *(*str_x+1): ",
         "] \n Find doc cantain to another 2 : \n (*area_num): 2\n", "] \n *(*str_x+1): ",
         "\t\n <=Out MCDBoundaryFollowingAlgorithm <MCDBFA> \n " + unit, "\t\n" + unit, "] Time="});
    EXPECT_EQ(log.find("Didn't find out any doc!:"), std::string::npos);
}

TEST_F(McdRegionFinderLog, NothingFoundEndsWithoutExitLines)
{
    // At level 1 none of the finder's lines are written; at 2 the two ends
    // without a document differ by a trailing blank.
    FinderBench none(300, 200);
    nDebugLevel = 2;
    EXPECT_EQ(none.Run(), 1);
    std::string log = Text("DebugLog.Log");
    mcdtest::ExpectInOrder(log, {"] \n (*area_num): 0\n",
                                 "] \n Find doc cantain to another 1 : \n (*area_num): 0\n",
                                 "] \n Didn't find out any doc!: \n "});
    EXPECT_EQ(log.find("<=Out MCDBoundaryFollowingAlgorithm"), std::string::npos);
    EXPECT_EQ(log.find("Time="), std::string::npos);

    // A document too small for the size filter: found, then removed.
    FinderBench small(300, 200);
    small.Document(20, 20, 279, 50);  // 31 high: not above 39
    const size_t before = log.size();
    EXPECT_EQ(small.Run(), 1);
    nDebugLevel = 0;
    log = Text("DebugLog.Log").substr(before);
    mcdtest::ExpectInOrder(log, {"] \n Find doc cantain to another 2 : \n (*area_num): 1\n",
                                 "] \n Didn't find out any doc!: \n"});
    EXPECT_EQ(log.find("Didn't find out any doc!: \n "), std::string::npos);
    EXPECT_EQ(log.find("<=Out MCDBoundaryFollowingAlgorithm"), std::string::npos);
    EXPECT_EQ(small.count, 0);
    EXPECT_EQ(small.area_label, nullptr);
    EXPECT_EQ(small.min_x, nullptr);
    EXPECT_NE(small.str_x, nullptr);  // allocated after the first filter, the caller's
}
