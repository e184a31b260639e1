// The first estimate of the document's extent on drawn edge maps; expected
// extents follow from the drawings by the estimate's rules (20 columns at
// 100 dpi, trims 8 columns inward, 50 rows above the top edge, bands of 10
// rows at the bottom).
#include "AllocatorHooks.h"
#include "BorderScene.h"
#include "DebugFixture.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcInitPositions.h"

#include <gtest/gtest.h>

#include <string>

using croptest::BorderScene;

namespace {

void Fill(BorderScene& s, int x0, int x1, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            s.Edge(x, y) = 0x80;
}

TEST(CdcInitPositions, OutlinedDocument)
{
    BorderScene s(400, 300);     // coarse step 20
    Fill(s, 50, 349, 80, 81);    // top
    Fill(s, 50, 349, 249, 250);  // bottom
    Fill(s, 50, 51, 80, 250);    // left
    Fill(s, 348, 349, 80, 250);  // right
    ASSERT_EQ(cdcFindInitPositions(&s.info), CDC_SUCCESS);
    EXPECT_EQ(s.info.nDocPos_Top, 30);      // 80 - 50
    EXPECT_EQ(s.info.nDocPos_Left, 40);     // column 60 - 20
    EXPECT_EQ(s.info.nDocPos_Right, 360);   // column 340 + 20
    EXPECT_EQ(s.info.nDocPos_Bottom, 270);  // band 250 .. 260 holds the bottom edge: 260 + 10
}

TEST(CdcInitPositions, EdgesInTwoColumnsOnly)
{
    BorderScene s(400, 300);
    Fill(s, 100, 100, 120, 130);
    Fill(s, 200, 200, 120, 130);
    EXPECT_EQ(cdcFindInitPositions(&s.info), CDC_NO_EDGE);
    EXPECT_EQ(s.info.nDocPos_Top, 1);
    EXPECT_EQ(s.info.nDocPos_Left, 1);
    EXPECT_EQ(s.info.nDocPos_Right, 399);
    EXPECT_EQ(s.info.nDocPos_Bottom, 299);
}

// Sampled columns 30, 150 and 270 (step 15) meet their first edge at the
// given rows; the outer two are blocks wide enough to survive the trims.
// A bottom edge in unsampled columns keeps the extent tall.
TEST(CdcInitPositions, TopFollowsTheFirstEdgeRows)
{
    struct Case {
        int left, middle, right;
        bool busyTop;  // more than 50 edge pixels in the top ten rows
        int top;
    } cases[] = {
        {20, 5, 30, true, 1},    // mean 18 and a busy top: the top stays
        {20, 5, 30, false, 0},   // max(20 - 50, 0)
        {80, 70, 90, true, 20},  // mean 80: 70 - 50 whatever the top holds
        {80, 70, 90, false, 20},
    };
    for (const Case& c : cases) {
        BorderScene s(300, 300);
        Fill(s, 22, 38, c.left, c.left + 9);
        Fill(s, 150, 150, c.middle, c.middle + 1);
        Fill(s, 262, 278, c.right, c.right + 9);
        for (int x = 0; x < 300; ++x)
            if (x % 15 != 0)
                s.Edge(x, 250) = 0x80;
        if (c.busyTop)
            Fill(s, 181, 194, 0, 4);  // 70 pixels
        ASSERT_EQ(cdcFindInitPositions(&s.info), CDC_SUCCESS) << c.middle;
        EXPECT_EQ(s.info.nDocPos_Top, c.top) << c.middle << " busy " << c.busyTop;
        EXPECT_EQ(s.info.nDocPos_Left, 15);
        EXPECT_EQ(s.info.nDocPos_Right, 285);
        EXPECT_EQ(s.info.nDocPos_Bottom, 270);  // band 250 .. 260, + 10
    }
}

TEST_F(FailingAllocator, InitPositionsWithoutMemoryKeepTheWholeSample)
{
    BorderScene s(400, 300);
    Fill(s, 50, 349, 80, 81);
    FailAllocation(1);
    EXPECT_EQ(cdcFindInitPositions(&s.info), CDC_NO_MEMORY);
    EXPECT_EQ(s.info.nDocPos_Top, 1);
    EXPECT_EQ(s.info.nDocPos_Left, 1);
    EXPECT_EQ(s.info.nDocPos_Right, 399);
    EXPECT_EQ(s.info.nDocPos_Bottom, 299);
}

class CdcInitPositionsDump : public DebugFolderTest {};

// The whole block, margins included, is dumped at level 5 and not below.
TEST_F(CdcInitPositionsDump, EdgeBlockAtLevelFive)
{
    BorderScene s(400, 300);
    Fill(s, 50, 349, 80, 81);
    Fill(s, 50, 51, 80, 250);
    s.Edge(399, 299) = 0x40;  // the last map pixel
    nDebugLevel = LF_DEBUG_DUMPS | 4;
    cdcFindInitPositions(&s.info);
    EXPECT_FALSE(Exists("LFDeskewCropCont_edgeWhole.tif"));
    nDebugLevel = LF_DEBUG_DUMPS | 5;
    cdcFindInitPositions(&s.info);
    const std::string tif = Text("LFDeskewCropCont_edgeWhole.tif");
    ASSERT_EQ(s.edgeBlock.size(), 432u * 332u);
    EXPECT_NE(tif.find(std::string(s.edgeBlock.begin(), s.edgeBlock.end())), std::string::npos)
        << "the block's bytes, row after row";
}

}  // namespace
