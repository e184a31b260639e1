// The edge detector's first phase on the page: map points placed on the
// page, refined against the grey values, the line angles and corner
// products, and the whole phase through the entry with its log lines (and
// those of the later phases).
#include "DebugFixture.h"
#include "McdEdgeBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using mcdtest::BoxPage;
using mcdtest::EdgeBench;
using mcdtest::kRegion;

namespace {


}  // namespace

TEST(McdEdgePlacement, OuterPointsArePushedOutByTheCutThenScaledAndClamped)
{
    struct Case {
        const char* name;
        int32_t mapWidth;
        double left, right;
        int32_t x, y, pageX, pageY;
    };
    // Ratio 3; a 310 x 250 page; top cut 3.9 and bottom cut 5.5 on an
    // 80-row map. x <= 2 loses trunc(left) first, x >= width - 3 gains
    // trunc(right); then trunc((x + left) x 3), likewise for y.
    const Case cases[] = {
        {"third column", 100, 4.7, 6.2, 2, 40, 8, 131},    // (2 - 4 + 4.7) x 3
        {"fourth column", 100, 4.7, 6.2, 3, 40, 23, 131},  // (3 + 4.7) x 3
        {"fourth column from the right", 100, 4.7, 6.2, 96, 40, 302, 131},
        {"third column from the right", 100, 4.7, 6.2, 97, 40, 309, 131},  // 323, clamped
        {"left of the map", 100, 4.7, 6.2, -5, 40, 0, 131},                // -12, clamped
        {"third row", 100, 4.7, 6.2, 50, 2, 164, 8},                       // (2 - 3 + 3.9) x 3
        {"fourth row", 100, 4.7, 6.2, 50, 3, 164, 20},
        {"fourth row from the bottom", 100, 4.7, 6.2, 50, 76, 164, 239},
        {"third row from the bottom", 100, 4.7, 6.2, 50, 77, 164, 249},  // 257, clamped
        // On a map 5 wide column 2 is both: 2 - 0, then 2 + 6.
        {"both ends at once", 5, 0.5, 6.2, 2, 40, 25, 131},  // (8 + 0.5) x 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeBench bench(c.mapWidth, 80);
        bench.UsePage({}, 310, 250, 300, 3.0, c.left, 3.9, c.right, 5.5);
        const MCDEdgeState s = bench.Begin();
        int32_t x = c.x, y = c.y;
        mcdPlaceOnPage(s, x, y);
        EXPECT_EQ(x, c.pageX);
        EXPECT_EQ(y, c.pageY);
    }
}

TEST(McdEdgeRefinement, PointsMoveOntoTheDocumentEdgeWithinOneMillimetre)
{
    // 300 dpi, no cuts: one millimetre is 11 pixels, the tolerance
    // trunc(300 x 1.5 / 25.4 + 1) = 18. Noise-free pages: a document of 200
    // on a backing of 10 across rows 303 ... 896 (points of the top and
    // bottom sides) or columns 303 ... 896 (left and right sides).
    const std::vector<uint8_t> rowsPage = BoxPage(1000, 1200, 10, 200, 0, 303, 999, 896);
    const std::vector<uint8_t> columnsPage = BoxPage(1200, 1000, 10, 200, 303, 0, 896, 999);
    // Level 50 is dark: no edge. 51 is not.
    const std::vector<uint8_t> dark50 = BoxPage(1000, 1200, 10, 50, 0, 303, 999, 896);
    const std::vector<uint8_t> dark51 = BoxPage(1000, 1200, 10, 51, 0, 303, 999, 896);
    // Below the bottom edge a bright speck: 2 edge positions in row 901,
    // then 6 in row 900, more than 2 above the row before.
    std::vector<uint8_t> speck = rowsPage;
    for (int32_t x = 445; x <= 450; ++x) {
        speck[899 * 1000 + x] = 200;
        speck[900 * 1000 + x] = 200;
    }
    speck[901 * 1000 + 445] = 200;
    speck[901 * 1000 + 446] = 200;
    // Below the bottom edge nine bright pixels two columns apart in rows
    // 899 and 900: row 900 has nine edge positions, exactly the target.
    std::vector<uint8_t> nine = rowsPage;
    for (int32_t x = 441; x <= 457; x += 2) {
        nine[899 * 1000 + x] = 200;
        nine[900 * 1000 + x] = 200;
    }

    struct Case {
        const char* name;
        const std::vector<uint8_t>* page;
        bool rows;
        int point;
        int32_t x, y, refinedX, refinedY;
    };
    const Case cases[] = {
        // The sixth edge position of the first document row, from the left.
        {"pt0", &rowsPage, true, kMcdPt0, 450, 300, 444, 303},
        {"pt2_0", &rowsPage, true, kMcdPt2_0, 450, 300, 456, 303},
        {"pt2", &rowsPage, true, kMcdPt2, 450, 900, 456, 896},
        // Counting: row 896's count reaches trunc(300 x 3 / 100) = 9; the
        // row's first edge position is kept.
        {"pt2_2", &rowsPage, true, kMcdPt2_2, 450, 900, 439, 896},
        {"pt1", &columnsPage, false, kMcdPt1, 900, 450, 896, 444},
        {"pt2_1", &columnsPage, false, kMcdPt2_1, 900, 450, 896, 456},
        {"pt3", &columnsPage, false, kMcdPt3, 300, 450, 303, 456},
        {"pt2_3", &columnsPage, false, kMcdPt2_3, 300, 450, 303, 444},
        {"pt0 on a document of 50", &dark50, true, kMcdPt0, 450, 300, 450, 300},
        {"pt0 on a document of 51", &dark51, true, kMcdPt0, 450, 300, 444, 303},
        {"pt2_2 below a speck", &speck, true, kMcdPt2_2, 450, 900, 445, 900},
        {"pt2_2 on nine scattered edge positions", &nine, true, kMcdPt2_2, 450, 900, 441, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeBench bench(20, 20);
        bench.DrawBox(5, 5, 14, 14);
        bench.UsePage(*c.page, c.rows ? 1000 : 1200, c.rows ? 1200 : 1000, 300, 3.0);
        const MCDEdgeState s = bench.Begin();
        ASSERT_EQ(s.dx, 11);
        ASSERT_EQ(s.dy, 11);
        ASSERT_EQ(s.tolX, 18);
        ASSERT_EQ(s.tolY, 18);
        int32_t x = c.x, y = c.y;
        mcdRefinePoint(s, c.point, x, y);
        EXPECT_EQ(x, c.refinedX);
        EXPECT_EQ(y, c.refinedY);
    }
}

TEST(McdEdgeRefinement, TheCutsWidenTheTolerance)
{
    EdgeBench bench(20, 20);
    bench.DrawBox(5, 5, 14, 14);
    bench.UsePage({}, 100, 100, 300, 3.0, 1.5, 2.0);
    const MCDEdgeState s = bench.Begin();
    EXPECT_EQ(s.tolX, 23);  // trunc(17.72 + 1 + 4.5)
    EXPECT_EQ(s.tolY, 24);  // trunc(17.72 + 1 + 6)
    EXPECT_EQ(s.cx, 9);     // trunc(5 + 9 x 0.5)
    EXPECT_EQ(s.cy, 9);
}

TEST(McdEdgeAngles, AnglesFoldIntoAQuarterTurnAndVanishBelowAMilliradian)
{
    struct Case {
        double slope, theta;
    };
    const Case cases[] = {
        {-std::tan(1.0), 1.0 - M_PI / 2}, {std::tan(1.0), -1.0 + M_PI / 2}, {-std::tan(0.0009), 0.0},
        {-std::tan(0.3), 0.3},           {kMcdVerticalSlope, 0.0},  // folds to 0.000999...
    };
    for (const Case& c : cases) {
        MCDEdgeState s;
        s.slope[2] = c.slope;
        mcdSideAngles(s);
        EXPECT_NEAR(s.theta[2], c.theta, 1e-12) << c.slope;
        if (c.theta == 0.0) {
            EXPECT_EQ(s.theta[2], 0.0) << c.slope;
        }
    }
}

TEST(McdEdgeAngles, CornerProducts)
{
    struct Case {
        double slopes[4];
        double multi[4];
    };
    const Case cases[] = {
        // A vertical line beside one flatter than 0.006 counts as square.
        {{1000.0, 0.005, 1000.0, 0.006}, {-1.0, -1.0, 6.0, 6.0}},
        {{0.5, -2.0, 0.25, 4.0}, {-1.0, -0.5, 1.0, 2.0}},
    };
    for (const Case& c : cases) {
        MCDEdgeState s;
        for (int k = 0; k < 4; ++k) {
            s.slope[k] = c.slopes[k];
            s.flag_theta_is_right[k] = 1;
        }
        mcdSideAngles(s);
        for (int k = 0; k < 4; ++k) {
            EXPECT_DOUBLE_EQ(s.multi[k], c.multi[k]) << "corner " << k;
            EXPECT_EQ(s.flag_theta_is_right[k], 0);
        }
    }
}

class McdEdgeFirstPhase : public DebugFolderTest {
protected:
    // A 100 x 80 box on the map; ratio 3 puts it on columns 30 ... 329 and
    // rows 24 ... 263 of a 360 x 300 page.
    void SetUp() override
    {
        DebugFolderTest::SetUp();
        bench.DrawBox(10, 8, 109, 87);
        bench.UsePage(BoxPage(360, 300, 10, 200, 30, 24, 329, 263), 360, 300, 300, 3.0);
    }
    std::string Run(uint32_t level)
    {
        nDebugLevel = level;
        EXPECT_EQ(bench.Detect(level == 3 ? 0 : 3), 0);
        nDebugLevel = 0;
        return Text("DebugLog.Log");
    }
    EdgeBench bench{120, 100};
};

TEST_F(McdEdgeFirstPhase, LogsPointsWidthsFitsAndTheHandOver)
{
    const std::string log = Run(3);
    mcdtest::ExpectInOrder(
        log,
        {
            "]  \n  (serial_num) : 1\n",
            "]  \n  ( pt_x[0]  , pt_y[0]  ) : ( 10 , 8 )\n  ( pt2_x[0] , pt2_y[0] ) : ( 109 , 8 )\n"
            "  ( pt_x[1]  , pt_y[1]  ) : ( 109 , 8 )\n",
            "  edge_width[9]  : 0\n  edge_width[10]  : 0\n  edge_width[11]  : 79\n",
            "]  \n  flag_pt : 2\n",
            "]  \n  LST : pt_x[0] -> pt2_x[0]\n",
            "]  \n  LST : pt2_x[3] -> pt_x[3]\n",
            // Placed at (30, 24) and (327, 261); refined to the sixth edge
            // position of the document's first and last rows.
            "]  \n  coordinate based on raw_image:  \n  ( pt_x[0]  , pt_y[0]  ) : ( 35 , 24 )\n",
            "  ( pt_x[2]  , pt_y[2]  ) : ( 324 , 263 )\n",
            "]  \n  multi[0]: -1.000000\n  multi[1]: -1.000000\n  multi[2]: -1.000000\n",
            "]  \n  theta[0]: 0.000000\n",
            "]  \n  slope[0]: 0.000000\n  slope[1]: 1000.000000\n",
            "]  \n  error[0]: 0.000000\n",
            // The upright box: angle 0, its corners the box found on the page.
            "]  \n  angle(1): 0.000000 (0.000000)\n",
            "]  \n  flag_theta_is_right[0]: ",
            "]  \n  after translation range:\n  str_x :  30 \n  end_x :  330 \n  srt_y :  24 \n"
            "  end_y :  264 \n",
            "\n  <=Out MCDDetectEdgePartition <MCDDetect> \n [MCDDetectEdgePartition:",
            "] Time=",
        });
    EXPECT_EQ(log.find("<MCDLS>"), std::string::npos);
    // The later phases write the region: its angle (an upright box ties
    // with every angle that keeps its sides' samples within a band of five
    // frame columns; the largest wins) and its bounds on the page.
    EXPECT_GE(bench.theta[kRegion], 0.0);
    EXPECT_LE(bench.theta[kRegion], 5.5 / 300);
    EXPECT_NEAR(bench.min_x[kRegion], 30, 5);
    EXPECT_NEAR(bench.max_x[kRegion], 329, 5);
    EXPECT_NEAR(bench.min_y[kRegion], 24, 5);
    EXPECT_NEAR(bench.max_y[kRegion], 263, 5);
}

TEST_F(McdEdgeFirstPhase, FitTextsFollowTheDebugWordNotTheArgument)
{
    // Level 4: the fit logs its steps, but 4 & 3 is 0, so the detector
    // leaves out the fit texts, whatever its debug_level argument says.
    const std::string log = Run(4);
    EXPECT_NE(log.find("]  \n  flag_pt : 4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n   =>In MCDLeastSquare <MCDLS> \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("LST :"), std::string::npos) << log;
}
