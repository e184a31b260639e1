// The crop inside a recognised carrier sheet on a drawn side: a long sheet
// (its border as the analysis found it) holding a document whose edges
// are in the edge map, at 100 dpi and a skew of 0. The sheet spans columns
// 30 to 930 from line 40; its header is 0.835 inch high, so its bottom
// reference lies at 40 + 84 + 1259 - 25 = 1358.
#include "AllocatorHooks.h"
#include "BorderScene.h"
#include "CropTestSupport.h"
#include "DebugFixture.h"

#include "crop/carrier/CdcsCropInSheet.h"
#include "crop/carrier/CdcsSheetBackground.h"
#include "crop/carrier/CdcsSheetEdges.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using croptest::BorderScene;

namespace {

constexpr uint8_t kSheetEdge = 0xC0;
constexpr int kSheetLeft = 30, kSheetRight = 930, kSheetTop = 40, kSheetBottom = 1358;
constexpr int kHeader = 84;  // 0.835 inch
constexpr int kHeaderLeft = 55, kHeaderRight = 905;

struct Doc {
    int left = 80, top = 190, right = 880, bottom = 1190;
};

class SheetSide {
public:
    explicit SheetSide(const Doc& doc = Doc{}, int height = 1400) : scene(1000, height)
    {
        croptest::ResetEngineRecords();
        cdcSetCarrierSheetMode(1);
        for (int x = doc.left; x <= doc.right; ++x) {
            scene.Edge(x, doc.top) = kSheetEdge;
            scene.Edge(x, doc.bottom) = kSheetEdge;
        }
        for (int y = doc.top; y <= doc.bottom; ++y) {
            scene.Edge(doc.left, y) = kSheetEdge;
            scene.Edge(doc.right, y) = kSheetEdge;
        }
        // The sheet's own sides and bottom.
        for (int y = kSheetTop; y < std::min(kSheetBottom, height); ++y)
            scene.Edge(kSheetLeft, y) = scene.Edge(kSheetRight, y) = kSheetEdge;
        if (kSheetBottom < height)
            for (int x = kSheetLeft; x <= kSheetRight; ++x)
                scene.Edge(x, kSheetBottom) = kSheetEdge;
        Install();
        CDCInfo& I = info();
        I.nBorderPos_T_X = I.nBorderPos_B_X = 480;
        I.nBorderPos_T_Y = kSheetTop;
        I.nBorderPos_B_Y = std::min(kSheetBottom, height - 1);
        I.nBorderPos_L_X = I.nSidePosTop_L = I.nSidePosMid_L_X = I.nSidePosBottom_L_X = kSheetLeft;
        I.nBorderPos_R_X = I.nSidePosTop_R = I.nSidePosMid_R_X = I.nSidePosBottom_R_X = kSheetRight;
        I.nBorderPos_L_Y = I.nBorderPos_R_Y = 700;
        I.nCSTerminateState = 1;
        cdcGetCDCInputInfo()->SzEOPGap = 0.08;
        cdcGetCDCBackground()->BackgroundLumDiff[0] = 20;
        cdcGetCDCBackground()->BackgroundLumDiff[1] = 20;
    }
    ~SheetSide()
    {
        *cdcGetCDCInfo() = CDCInfo{};
        cdcSetCarrierSheetMode(0);
    }
    void Install()
    {
        CDCInfo& I = *cdcGetCDCInfo();
        I = scene.info;
        I.pEdgeBlock = scene.edgeBlock.data();
        I.nEdgeBlockSize = static_cast<int32_t>(scene.edgeBlock.size());
    }
    CDCInfo& info() { return *cdcGetCDCInfo(); }
    std::vector<uint8_t> Map() const { return scene.edgeBlock; }

    int Crop(double* offset, int rear = 0, int pair = 0, int pass = 0, int dark = 0,
             int leftX = kHeaderLeft, int rightX = kHeaderRight, int a5 = 0)
    {
        return cdcsCSCropDeskew(offset, rear, pair, pass, dark, a5, 0, 1, 0, leftX, kSheetTop,
                                rightX, kSheetTop, 0.835);
    }

    BorderScene scene;
};

TEST(CdcsCropInSheet, DocumentInALongSheetIsFoundInsideIt)
{
    SheetSide side;
    const std::vector<uint8_t> before = side.Map();
    double offset = -1.0;
    ASSERT_EQ(side.Crop(&offset), CDC_SUCCESS);
    const CDCInfo& I = side.info();
    // Top: stepped straight down by the header (skew 0), then 0.04 inch in.
    EXPECT_EQ(I.nBorderPos_T_X, 480);
    EXPECT_EQ(I.nBorderPos_T_Y, kSheetTop + kHeader + 4);
    // The sides and bottom are the document's, 0.02 inch in.
    EXPECT_NEAR(I.nBorderPos_L_X, 80 + 2, 2);
    EXPECT_NEAR(I.nBorderPos_R_X, 880 - 2, 2);
    EXPECT_NEAR(I.nBorderPos_B_Y, 1190 - 2, 2);
    // The found border lay on the sheet's bottom line: no offset.
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(I.nNeedReset[0], 0);
    EXPECT_EQ(side.Map(), before);
}

TEST(CdcsCropInSheet, DocumentEndingInsideTheSheetReportsTheGap)
{
    Doc doc;
    SheetSide side(doc);
    side.info().nBorderPos_B_Y = 1190;
    double offset = -1.0;
    ASSERT_EQ(side.Crop(&offset), CDC_SUCCESS);
    EXPECT_DOUBLE_EQ(offset, (kSheetBottom - 1190) / 100.0);
    EXPECT_EQ(side.info().nBorderPos_B_Y, 1190);
    EXPECT_NEAR(side.info().nBorderPos_L_X, 82, 2);
    EXPECT_NEAR(side.info().nBorderPos_R_X, 878, 2);
}

TEST(CdcsCropInSheet, BorderBelowTheSheetBottomIsClampedAndSearchedAgain)
{
    SheetSide side(Doc{}, 1500);
    side.info().nBorderPos_B_Y = 1450;  // below the sheet's bottom line
    side.info().dBottomGap = 0.5;
    double offset = -1.0;
    ASSERT_EQ(side.Crop(&offset), CDC_SUCCESS);
    EXPECT_EQ(offset, 0.0);
    EXPECT_NEAR(side.info().nBorderPos_B_Y, 1188, 2);
    // The gap grows by the clamp (0.92 inch) and the 0.02-inch trim.
    EXPECT_NEAR(side.info().dBottomGap, 0.5 + 0.92 + 0.02, 1e-9);
}

// The short sheet's line lies 6.2 inch below the header: y62 = 124 + 620 =
// 744, a quarter inch (m = 25) either side of it decides. On a strip of 10
// inches the long sheet is not taken for its length alone.
TEST(CdcsCropInSheet, ShortOrLongSheetByWhereTheBorderEnds)
{
    struct Case {
        int height, bottom, a5;
        double offset;  // (sheet bottom reference - bottom) / 100, or 0 when clamped
    };
    const Case cases[] = {
        {1000, 700, 0, (719 - 700) / 100.0},   // short: 124 + 620 - 25
        {1000, 730, 1, 0.0},                   // near the line, A5: short, clamped
        {1000, 730, 0, (1358 - 730) / 100.0},  // near the line: long
        {1000, 780, 1, (1358 - 780) / 100.0},  // beyond it: long even for A5
        {1400, 700, 0, (1358 - 700) / 100.0},  // 6.56 inch of strip beyond: long
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.bottom << " A5 " << c.a5);
        SheetSide side(Doc{80, 190, 880, 690}, c.height);
        side.info().nBorderPos_B_Y = c.bottom;
        double offset = -1.0;
        ASSERT_EQ(side.Crop(&offset, 0, 0, 0, 0, kHeaderLeft, kHeaderRight, c.a5), CDC_SUCCESS);
        EXPECT_DOUBLE_EQ(offset, c.offset);
    }
}

TEST(CdcsCropInSheet, TooLittleBelowTheHeaderIsAWarning)
{
    Doc doc{80, 150, 880, 230};
    SheetSide side(doc);
    side.info().nBorderPos_B_Y = 240;  // 1.16 inch below the header top
    const std::vector<uint8_t> before = side.Map();
    double offset = -1.0;
    ASSERT_EQ(side.Crop(&offset), CDC_WARNING);
    const CDCInfo& I = side.info();
    EXPECT_EQ(I.nNeedReset[0], 1);
    EXPECT_EQ(I.nBorderPos_T_Y, kSheetTop);
    EXPECT_EQ(I.nBorderPos_B_Y, 240);
    EXPECT_EQ(I.nBorderPos_L_X, kSheetLeft);
    EXPECT_EQ(I.nBorderPos_R_X, kSheetRight);
    EXPECT_EQ(side.Map(), before);
}

class CdcsCropInSheetMemory : public FailingAllocator {};

TEST_F(CdcsCropInSheetMemory, FailedAllocationLeavesBorderAndMap)
{
    for (int request : {1, 2}) {
        SheetSide side;
        side.info().nBorderPos_L_X = 33;  // differs from the side positions
        const std::vector<uint8_t> before = side.Map();
        FailAllocation(request);
        double offset = -1.0;
        EXPECT_EQ(side.Crop(&offset), CDC_NO_MEMORY);
        const CDCInfo& I = side.info();
        EXPECT_EQ(I.nNeedReset[0], 1);
        EXPECT_EQ(I.nBorderPos_T_Y, kSheetTop);
        EXPECT_EQ(I.nBorderPos_B_Y, kSheetBottom);
        EXPECT_EQ(I.nBorderPos_L_X, 33);
        EXPECT_EQ(I.nBorderPos_R_X, kSheetRight);
        EXPECT_EQ(offset, 0.0);
        EXPECT_EQ(side.Map(), before);
    }
    // Every allocation failing in turn: the map always comes back.
    for (int request = 3; request < 12; ++request) {
        SheetSide side;
        const std::vector<uint8_t> before = side.Map();
        FailAllocation(request);
        double offset = -1.0;
        const int result = side.Crop(&offset);
        EXPECT_TRUE(result == CDC_SUCCESS || result == CDC_NO_MEMORY) << result;
        EXPECT_EQ(side.Map(), before);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
}

class CdcsCropInSheetLog : public DebugFolderTest {
protected:
    std::string Run(SheetSide& side, int rear, int pair, int pass, int dark,
                    int leftX = kHeaderLeft, int rightX = kHeaderRight)
    {
        std::remove(folder.file("DebugLog.Log").c_str());
        nDebugLevel = 0x80000005u;
        double offset = 0.0;
        result = side.Crop(&offset, rear, pair, pass, dark, leftX, rightX);
        nDebugLevel = 0;
        return Text("DebugLog.Log");
    }
    static bool Has(const std::string& log, const char* text)
    {
        return log.find(text) != std::string::npos;
    }
    int result = 0;
};

TEST_F(CdcsCropInSheetLog, SideEdgesLeftOfTheHeaderEndsAreSearchedAgain)
{
    struct Case {
        int sideLeft, sideRight;  // the found side points
        int pass, dark;
        bool left, right;
    };
    // Half an inch inside the header ends: 105 and 855.
    const Case cases[] = {
        {30, 930, 0, 0, true, true},   {104, 856, 0, 0, true, true}, {105, 854, 0, 0, false, false},
        {30, 930, 1, 1, false, false}, {30, 930, 1, 0, true, true},  {30, 930, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sideLeft << " " << c.sideRight << " pass " << c.pass
                                        << " dark " << c.dark);
        SheetSide side;
        side.info().nSidePosBottom_L_X = c.sideLeft;
        side.info().nSidePosBottom_R_X = c.sideRight;
        side.info().nBorderPos_B_Y = 1190;  // ends inside the sheet: bottom kept
        const std::string log = Run(side, 0, 0, c.pass, c.dark);
        EXPECT_EQ(result, CDC_SUCCESS);
        EXPECT_TRUE(Has(log, c.left ? "Out: nDoCropLeft=1\n" : "Out: nDoCropLeft=0\n"));
        EXPECT_TRUE(Has(log, c.right ? "Out: nDoCropRight=1\n" : "Out: nDoCropRight=0\n"));
        if (!c.left) {
            // Not searched: only the lower corner may move it out, to the
            // bottom edge's first column left after clearing what lies
            // 0.2 inch beyond the point.
            const int corner = std::max(Doc{}.left, c.sideLeft - 20 + 1);
            EXPECT_EQ(side.info().nBorderPos_L_X, std::min(corner, c.sideLeft));
        }
    }
}

TEST_F(CdcsCropInSheetLog, SidePointsOutsideTheSheetOrInItsHeader)
{
    // With the header-end test passed over (dark background), only a point
    // outside the sheet is searched again; one in the header (below 124 +
    // 42) moves down the edge by |130 - 124| + 42 = 48 lines.
    SheetSide side;
    side.info().nBorderPos_B_Y = 1190;
    side.info().nBorderPos_L_Y = 100;  // above the top line
    side.info().nBorderPos_R_Y = 130;  // in the header
    const std::string log = Run(side, 0, 0, 1, 1);
    EXPECT_EQ(result, CDC_SUCCESS);
    EXPECT_TRUE(Has(log, "Out: nDoCropLeft=1\n"));
    EXPECT_TRUE(Has(log, "Out: nDoCropRight=0\n"));
    EXPECT_EQ(side.info().nBorderPos_R_Y, 178);
    EXPECT_EQ(side.info().nBorderPos_R_X, kSheetRight);
    EXPECT_NEAR(side.info().nBorderPos_L_X, 82, 2);
}

TEST_F(CdcsCropInSheetLog, RearOfAPairComparesWithTheMirroredHeaderEnd)
{
    // Left edge at 130: in front of the header's left end 55 (+ 50 = 105)
    // it is kept; the rear compares with W - CSRightX = 1000 - 800 = 200.
    for (int rear : {0, 1}) {
        SheetSide side;
        side.info().nSidePosBottom_L_X = 130;
        side.info().nBorderPos_B_Y = 1190;
        const std::string log = Run(side, rear, 1, 0, 0, kHeaderLeft, 800);
        EXPECT_TRUE(Has(log, rear ? "Out: nDoCropLeft=1\n" : "Out: nDoCropLeft=0\n")) << rear;
    }
}

TEST_F(CdcsCropInSheetLog, LinePairsWithBackgroundLuminanceCropTheBottom)
{
    for (int useLum : {0, 1}) {
        SheetSide side;
        side.info().nBorderPos_B_Y = 1190;
        cdcGetCDCBackground()->IsLinePair[0] = 1;
        cdcGetCDCBackground()->DoUseBackgroundLum = useLum;
        const std::string log = Run(side, 0, 0, 0, 0);
        EXPECT_EQ(result, CDC_SUCCESS);
        EXPECT_EQ(Has(log, "cdcCroppingBottom In"), useLum == 1);
        EXPECT_EQ(Has(log, "cdcDetectBottomCorner In"), useLum == 0);
        EXPECT_TRUE(Has(log, "[CDCSCropDeskew:"));
        EXPECT_TRUE(Has(log, "cdcsCSCropDeskew Out: Cropping-Info->nBorderPos_T_Y=128\n"));
    }
}

TEST(CdcsCropInSheet, RearWhoseFrontWasHandedOutTakesTheFrontsOffset)
{
    SheetSide side;
    CDCInfo& I = side.info();
    I.DoCropReferFront = 1;
    I.nCSTerminateState = 0;
    I.dCSFrontOffset = 0.75;
    I.nNeedReset[0] = 0;
    double offset = 0.0;
    EXPECT_EQ(side.Crop(&offset, 1, 1), CDC_SUCCESS);
    EXPECT_EQ(offset, 0.75);
    // The front keeps its offset for the rear.
    I.nCSTerminateState = 1;
    I.nBorderPos_B_Y = 1190;
    EXPECT_EQ(side.Crop(&offset, 0, 1), CDC_SUCCESS);
    EXPECT_DOUBLE_EQ(I.dCSFrontOffset, 1.68);
}

TEST(CdcsCheckCSBackground, BandsBesideTheSidePointsAgainstTheLevel)
{
    BorderScene scene(200, 50);
    CDCInfo& I = scene.info;
    I.nBorderPos_L_X = 40;
    I.nBorderPos_L_Y = 10;
    I.nBorderPos_R_X = 160;
    I.nBorderPos_R_Y = 10;
    // Inside the left point the sample is 250; outside the right one 150.
    for (int y = 10; y < 15; ++y) {
        for (int x = 46; x < 51; ++x)
            scene.Sample(x, y) = 250;
        for (int x = 166; x < 171; ++x)
            scene.Sample(x, y) = 150;
    }
    struct Case {
        int threshold;
        int left, right, outLeft, outRight;
    };
    // |250 - 200| = 50 and |150 - 200| = 50 against the threshold.
    const Case cases[] = {{50, 0, 1, 1, 0}, {51, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        int left = 1, right = 1, outLeft = 1, outRight = 1;
        cdcsCheckCSBackground(&I, 1, 200, c.threshold, &left, &right, &outLeft, &outRight, 6, 5);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(outLeft, c.outLeft);
        EXPECT_EQ(outRight, c.outRight);
    }
    int left = 1, right = 1;
    cdcsCheckCSBackground(&I, 0, 200, 1, &left, &right, nullptr, nullptr, 6, 5);
    EXPECT_EQ(left + right, 2);
    // Bands wholly outside the sample change nothing.
    I.nBorderPos_L_Y = I.nBorderPos_R_Y = 60;
    cdcsCheckCSBackground(&I, 1, 0, 1, &left, &right, nullptr, nullptr, 6, 5);
    EXPECT_EQ(left + right, 2);
}

TEST(CdcsRemoveEdge, ClearsOutsideTheSheetsDocumentArea)
{
    BorderScene scene(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            scene.Edge(x, y) = 0xF0;
    CDCInfo& I = scene.info;
    I.nBorderPos_T_X = I.nBorderPos_B_X = 100;
    I.nBorderPos_T_Y = 20;
    I.nBorderPos_B_Y = 180;
    I.nBorderPos_L_X = 30;
    I.nBorderPos_R_X = 170;
    I.nBorderPos_L_Y = I.nBorderPos_R_Y = 100;
    // Left searched again (line at 36), right not (line at 190), bottom
    // cleared below 176; top above 24.
    cdcsCSRemoveEdge(&I, 0.0, 1, 0, 1, 0, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool kept = y >= 24 && y <= 176 && x > 36 && x < 190;
            ASSERT_EQ(scene.Edge(x, y), kept ? 0xF0 : 0) << x << "," << y;
        }
    EXPECT_TRUE(scene.MarginClear());
    // With the background: only pixels near its grey go; between the side
    // lines and the middle those lose bits 0x30.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            scene.Edge(x, y) = 0xF0;
            scene.Sample(x, y) = x < 20 ? 30 : 200;
        }
    cdcsCSRemoveEdge(&I, 0.0, 1, 1, 0, 1, 200, 45);
    EXPECT_EQ(scene.Edge(10, 100), 0xF0);  // beyond the line, not background
    EXPECT_EQ(scene.Edge(30, 100), 0);     // beyond the line, background
    EXPECT_EQ(scene.Edge(60, 100), 0xC0);  // between the line and the middle
    EXPECT_EQ(scene.Edge(150, 100), 0xC0);
    EXPECT_EQ(scene.Edge(180, 100), 0);
    EXPECT_EQ(scene.Edge(100, 10), 0);  // above the top line
}

}  // namespace
