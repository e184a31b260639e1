// The stage-variable dump against the real driver log. The program runs in
// a private mount namespace whose /tmp/DrvLog is a fresh test folder
// (run-with-drvlog.sh); outside one every test skips.
#include "pipeline/GeometryStages.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/PixelFormatStages.h"
#include "pipeline/ScaleParameter.h"
#include "pipeline/SensorPackingStages.h"
#include "pipeline/StageVariableDump.h"
#include "support/DebugLog.h"

#include "DrvLogTest.h"
#include "StageTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace drvlogtest;

// Only the dump's own lines (the log's start-up banner is left out).
std::vector<std::string> DumpLines(const std::vector<std::string>& messages)
{
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& m : messages) {
        started = started || m.rfind("ImageProcess Stage", 0) == 0;
        if (started)
            out.push_back(m);
    }
    return out;
}

class StageDump : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InPrivateDrvLog())
            GTEST_SKIP() << "needs the private /tmp/DrvLog of run-with-drvlog.sh";
    }
};

TEST_F(StageDump, ListsEveryStageWithItsFieldsAtLevelOne)
{
    // Colour, lines by SL -> DL; the rate is shown all the same.
    CImageProcess_Parameter_Scale scale = ScaleRecord(2480, 3508, 1654, 2339, 4, 24);
    scale.dwYRateFraction[0] = 2;
    scale.dwYRateFraction[1] = 3;
    const CImageProcess_Parameter_ColorToGray grey{1654, 0.212671, 0.71516, 0.072169, 0};
    const CImageProcess_Parameter_G8ToHalftone halftone{1654, 0, 3, {}};
    const CImageProcess_Parameter_R2YCCToC24 ycc{1654, 0.299, 0.587, 0.114, 1, {}};
    const CImageProcess_Parameter_LineDifference lineDifference{1654, {0, 4, 8}};
    const CImageProcess_Parameter_ModifyWidth width{1654, 1656, 0};
    const CImageProcess_Parameter_SWGamma gamma{1, 1654, {}};
    const CImageProcess_Parameter_Pixel pixel{1654};
    const CImageProcess_InitializeParameter list[] = {
        {kStageNearestScale, &scale}, {kStageC24ToG8, &grey},   {kStageG8ToHalftone, &halftone},
        {kStageR2YCCToC24, &ycc},     {kStageLineDifference, &lineDifference},
        {kStageModifyWidth, &width},  {kStageSWGamma, &gamma},  {0x24, &pixel},
        {kStageNoProcessing, &pixel},
    };
    const std::vector<std::string> lines =
        DumpLines(LoggedMessages(1, [&] { DumpImageProcessVariables(1, 9, list); }));
    const std::vector<std::string> expected = {
        "ImageProcess Stage 0 : Nearest Scale",
        " -> dwSrcWidth : 2480",
        " -> dwSrcLength : 3508",
        " -> dwDestWidth : 1654",
        " -> dwDestLength : 2339",
        " -> dwYRateFraction : 2/3",
#if QTX_TEST_LINE == 2
        // The depth flags in place of a bit count; the bi-level flag is not shown.
        " -> blColor : 1",
        " -> blYByRate : 0",
#else
        " -> dwBitsPerPixel : 24",
#endif
        "ImageProcess Stage 1 : Color 24 to Gray 8",
        " -> Pixel : 1654",
        " -> CofficientR : 0.213",
        " -> CofficientG : 0.715",
        " -> CofficientB : 0.072",
        " -> ColorFilter : 0",
        "ImageProcess Stage 2 : Gray 8 to Halftone",
        " -> Pixel : 1654",
        " -> blCustomHalftoneTable : 0",
        " -> bTableIndex : 3",
        "ImageProcess Stage 3 : R2 YCC to Color 24",
        " -> Pixel : 1654",
        " -> fYCCRPart : 0.299",
        " -> fYCCGPart : 0.587",
        " -> fYCCBPart : 0.114",
        " -> blApplyGamma : 1",
        "ImageProcess Stage 4 : Line Difference",
        " -> Pixel : 1654",
        " -> dwSkipLines[0] : 0",
        " -> dwSkipLines[1] : 4",
        " -> dwSkipLines[2] : 8",
        "ImageProcess Stage 5 : Modify Width",
        " -> dwSrcBytesPerLine : 1654",
        " -> dwDstBytesPerLine : 1656",
        " -> bPaddingValue : 0",
        "ImageProcess Stage 6 : Software gamma",
        "ImageProcess Stage 7 : ?",
        "ImageProcess Stage 8 : No Processing",
        " -> Pixel : 1654",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(StageDump, WritesNothingBelowItsLevel)
{
    const CImageProcess_Parameter_Pixel pixel{8};
    const CImageProcess_InitializeParameter list[] = {{kStageNoProcessing, &pixel}};
    EXPECT_TRUE(DumpLines(LoggedMessages(0, [&] { DumpImageProcessVariables(1, 1, list); })).empty());
    // A level-2 dump at debug level 1 is dropped as well.
    EXPECT_TRUE(DumpLines(LoggedMessages(1, [&] { DumpImageProcessVariables(2, 1, list); })).empty());
    // The same list at its level is written.
    EXPECT_EQ(DumpLines(LoggedMessages(1, [&] { DumpImageProcessVariables(1, 1, list); })),
              (std::vector<std::string>{"ImageProcess Stage 0 : No Processing", " -> Pixel : 8"}));
}

}  // namespace
