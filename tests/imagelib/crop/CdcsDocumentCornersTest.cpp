// Carrier-sheet document corners: least extents, extra crops, the merge
// margin, source pixels, request lines and the rear that takes its front's
// corners. Expected points follow the engine's rules worked by hand: the
// sample image is 100 dpi, the source 3 pixels a sample pixel, and the
// engine rounds by adding 0.5 and truncating toward zero.
#include "CropTestSupport.h"

#include "crop/carrier/CdcsDocumentCorners.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

namespace {

// Checks how cdcsSetCSParameters turns the carrier-sheet border in the shared CDCInfo record into
// the final document corners. SetUp gives a 400 by 1000 sample at 100 dpi, scaled by 3 into the
// source. Place writes the four border points, and each call rewrites them in source pixels.
// ExpectBorder compares them with hand-worked sample points passed through Source. The call's
// result also moves nNeedReset[0], dBottomGap and the requested line count. The last test stores a
// front's corners in CDCInfo and reads them back for the rear.
struct Point {
    int x, y;
};

struct Border {
    Point t, l, r, b;
};

// Rounds the way the engine does: add 0.5, then truncate toward zero. Negative values therefore
// round up: -150 * 3 = -450 gives -449.5, which becomes -449, not -450.
int EngineRound(double v)
{
    return static_cast<int>(v + 0.5);
}

// Both coordinates use one factor; the tests pass 3, matching fScaleX and fScaleY.
Point Source(Point p, double scale)
{
    return {EngineRound(p.x * scale), EngineRound(p.y * scale)};
}

class CdcsSetCSParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        croptest::ResetEngineRecords();
        carrier.Reselect();
        CDCInfo& info = *cdcGetCDCInfo();
        info.SampleResolution = 100;
        info.SampleWidth = 400;
        info.SampleHeight = 1000;
        // Three source pixels per sample pixel, so an expected sample point of 97 becomes
        // EngineRound(291.0) = 291.
        info.fScaleX = 3.0f;
        info.fScaleY = 3.0f;
        info.nSmpOriginLine = 0;
        // Baseline bottom gap in inches; a bottom extra crop of 0.1 is expected to lower it to
        // 0.4.
        info.dBottomGap = 0.5;
    }
    void TearDown() override { croptest::ResetEngineRecords(); }

    static void Place(const Border& b)
    {
        CDCInfo& info = *cdcGetCDCInfo();
        info.nBorderPos_T_X = b.t.x;
        info.nBorderPos_T_Y = b.t.y;
        info.nBorderPos_L_X = b.l.x;
        info.nBorderPos_L_Y = b.l.y;
        info.nBorderPos_R_X = b.r.x;
        info.nBorderPos_R_Y = b.r.y;
        info.nBorderPos_B_X = b.b.x;
        info.nBorderPos_B_Y = b.b.y;
    }
    static void ExpectBorder(const Border& want)
    {
        const CDCInfo& info = *cdcGetCDCInfo();
        EXPECT_EQ(info.nBorderPos_T_X, want.t.x);
        EXPECT_EQ(info.nBorderPos_T_Y, want.t.y);
        EXPECT_EQ(info.nBorderPos_L_X, want.l.x);
        EXPECT_EQ(info.nBorderPos_L_Y, want.l.y);
        EXPECT_EQ(info.nBorderPos_R_X, want.r.x);
        EXPECT_EQ(info.nBorderPos_R_Y, want.r.y);
        EXPECT_EQ(info.nBorderPos_B_X, want.b.x);
        EXPECT_EQ(info.nBorderPos_B_Y, want.b.y);
    }

    CdcCarrierSetScope carrier;
};

constexpr Border kDocument{{200, 100}, {50, 500}, {350, 500}, {200, 900}};

TEST_F(CdcsSetCSParameters, ExtentsExtraCropsMarginAndSourcePixels)
{
    struct Case {
        const char* name;
        int sheetType, merge;
        double margin;
        Border in;
        double extraT, extraB, extraL, extraR;
        int result;
        // Extra crops widen the border outward. In the "extra crops" case, extraT 0.03 moves the
        // top from 100 to 97, extraL 0.2 moves the left from 50 to 30, extraR 0.07 moves the right
        // from 350 to 357, and extraB 0.1 moves the bottom from 900 to 910. The merge margin of 2
        // inches moves every side out by 200, unclamped, and lowers the gap to 0.5 - 2.0 = -1.5.
        Border sample;  // expected, sample pixels before the scaling
        double gap;
    };
    const Case cases[] = {
        {"unchanged", 17, 0, 2.0, kDocument, 0, 0, 0, 0, 1, kDocument, 0.5},
        {"margin of a merged sheet",
         17,
         1,
         2.0,
         kDocument,
         0,
         0,
         0,
         0,
         1,
         {{200, -100}, {-150, 500}, {550, 500}, {200, 1100}},
         -1.5},
        {"extra crops",
         17,
         0,
         0.0,
         kDocument,
         0.03,
         0.1,
         0.2,
         0.07,
         1,
         {{200, 97}, {30, 500}, {357, 500}, {200, 910}},
         0.4},
        {"extra crops clamped to the image",
         1,
         0,
         0.0,
         {{200, 2}, {3, 500}, {398, 500}, {200, 995}},
         0.05,
         0.1,
         0.1,
         0.1,
         1,
         {{200, 0}, {0, 500}, {399, 500}, {200, 999}},
         0.4},
        {"an extra crop below the least height is not applied",
         1,
         0,
         0.0,
         {{200, 100}, {50, 150}, {350, 150}, {200, 195}},
         0,
         -0.1,
         0,
         0,
         1,
         {{200, 100}, {50, 150}, {350, 150}, {200, 195}},
         0.5},
        {"too short on a sheet",
         17,
         0,
         0.0,
         {{200, 100}, {50, 150}, {350, 150}, {200, 185}},
         0.1,
         0.1,
         0.1,
         0,
         2,
         {{200, 100}, {40, 150}, {350, 150}, {200, 185}},
         0.5},
        {"as short without a sheet",
         0,
         0,
         0.0,
         {{200, 100}, {50, 150}, {350, 150}, {200, 185}},
         0,
         0,
         0,
         0,
         1,
         {{200, 100}, {50, 150}, {350, 150}, {200, 185}},
         0.5},
        {"too narrow on a sheet",
         3,
         0,
         0.0,
         {{200, 100}, {150, 500}, {240, 500}, {200, 900}},
         0,
         0.1,
         0.1,
         0,
         2,
         {{200, 100}, {150, 500}, {240, 500}, {200, 910}},
         0.4},
        {"as narrow without a sheet",
         0,
         0,
         0.0,
         {{200, 100}, {150, 500}, {240, 500}, {200, 900}},
         0,
         0,
         0,
         0,
         1,
         {{200, 100}, {150, 500}, {240, 500}, {200, 900}},
         0.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CDCInfo& info = *cdcGetCDCInfo();
        info.dBottomGap = 0.5;
        info.ExtraCropT = k.extraT;
        info.ExtraCropB = k.extraB;
        info.ExtraCropL = k.extraL;
        info.ExtraCropR = k.extraR;
        info.nNeedReset[0] = k.result == 1 ? 1 : 0;
        Place(k.in);
        int lines = -1;
        EXPECT_EQ(cdcsSetCSParameters(0, k.sheetType, 0, k.merge, 1200, 3000, &lines, k.margin),
                  k.result);
        EXPECT_EQ(info.nNeedReset[0], k.result == 1 ? 0 : 1);
        // None of these documents is skewed, so no extra lines are ever requested.
        EXPECT_EQ(lines, 0);
        EXPECT_DOUBLE_EQ(info.dBottomGap, k.gap);
        ExpectBorder({Source(k.sample.t, 3), Source(k.sample.l, 3), Source(k.sample.r, 3),
                      Source(k.sample.b, 3)});
    }
}

TEST_F(CdcsSetCSParameters, SkewedDocumentReachingPastTheStripRequestsLines)
{
    // With scale 1 the expected points are sample pixels as they stand.
    CDCInfo& info = *cdcGetCDCInfo();
    info.fScaleX = info.fScaleY = 1.0f;
    info.SampleHeight = 300;
    // The 3.0 skew swings the lower left corner below the strip's last line, so the call asks for
    // more lines.
    info.dAngleLast[0] = 3.0;
    const Border skewed{{200, 10}, {20, 150}, {380, 150}, {200, 290}};
    Place(skewed);
    int lines = 0;
    EXPECT_EQ(cdcsSetCSParameters(0, 17, 0, 0, 400, 300, &lines, 0.0), CDC_SUCCESS);
    // The lower left corner lies near row 309 of a 300-line strip.
    EXPECT_EQ(lines, 11);

    // The same skew on a document too short for a sheet asks for nothing.
    Place({{200, 10}, {20, 150}, {380, 150}, {200, 90}});
    lines = -1;
    // A document 80 lines tall is refused for sheet type 17 even when skewed: a warning,
    // nNeedReset set, and no lines asked.
    EXPECT_EQ(cdcsSetCSParameters(0, 17, 0, 0, 400, 300, &lines, 0.0), CDC_WARNING);
    EXPECT_EQ(info.nNeedReset[0], 1);
    EXPECT_EQ(lines, 0);
}

TEST_F(CdcsSetCSParameters, RearReferringToItsFrontTakesTheMirroredCorners)
{
    CDCInfo& info = *cdcGetCDCInfo();
    info.DoCropReferFront = 1;
    info.fScaleX = info.fScaleY = 1.0f;
    info.SampleHeight = 3000;
    info.SampleWidth = 1200;
    const Border front{{600, 300}, {150, 1500}, {1050, 1480}, {590, 2700}};
    Place(front);
    info.dBottomGap = 0.25;
    int frontLines = -1;
    // The front's pass stores its corners, bottom gap and request lines in the nCSFront fields for
    // its rear.
    ASSERT_EQ(cdcsSetCSParameters(0, 17, 0, 0, 1200, 3000, &frontLines, 0.0), CDC_SUCCESS);
    EXPECT_EQ(info.nCSFront_T_X, 600);
    EXPECT_EQ(info.nCSFront_L_Y, 1500);
    EXPECT_EQ(info.nCSFront_R_Y, 1480);
    EXPECT_EQ(info.nCSFront_B_Y, 2700);
    EXPECT_DOUBLE_EQ(info.dCSFrontBottomGap, 0.25);
    info.nCSFrontRequestLines = 7;  // as a skewed front would have left

    // The rear, right after its front, whatever its own analysis found.
    info.nCSTerminateState = 0;
    info.nNeedReset[0] = 0;
    info.nNeedReset[1] = 1;
    info.dBottomGap = 0.9;
    Place({{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    int rearLines = -1;
    // The rear ignores the junk border placed for it and mirrors the front across the 1200-pixel
    // width. Left X is 1200 - 1050 = 150 and right X is 1200 - 150 = 1050. The left and right Y
    // values swap (1500 and 1480). Bottom X becomes 1200 - 590 = 610.
    EXPECT_EQ(cdcsSetCSParameters(1, 17, 0, 0, 1200, 3000, &rearLines, 0.0), CDC_SUCCESS);
    ExpectBorder({{600, 300}, {150, 1480}, {1050, 1500}, {610, 2700}});
    EXPECT_DOUBLE_EQ(info.dBottomGap, 0.25);
    // The rear also takes the front's bottom gap and its 7 request lines, and it clears its own
    // nNeedReset[1].
    EXPECT_EQ(rearLines, 7);
    EXPECT_EQ(info.nNeedReset[1], 0);
    // the rear keeps nothing for a later side
    EXPECT_EQ(info.nCSFrontRequestLines, 7);
    EXPECT_EQ(info.nCSFront_T_X, 600);
}

}  // namespace
