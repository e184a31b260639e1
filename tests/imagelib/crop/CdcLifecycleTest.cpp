// The library's first InitializeLib and the TerminateLib that ends its
// count reset the crop engine and free its busy mark (a caller that died
// inside the engine leaves them set); the calls in between do not.
#include "CropTestSupport.h"
#include "EngineCalls.h"
#include "StartUpFolder.h"

#include "crop/CdcFront.h"
#include "crop/carrier/CdcsFront.h"
#include "crop/records/CdcCarrierSheet.h"
#include "crop/records/CdcRecordSets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the engine as a caller in the middle of a page would: busy mark,
// one-shot modes, a learnt background in the normal set.
void HoldEngine(qtxtest::RawImage& image)
{
    ASSERT_FALSE(cdcIsRunning());
    cdcRun();
    croptest::FrontAnalysis a(image);
    ASSERT_EQ(a.Call(), ERR_SUCCESS);
    cdcPageMode(1);
    cdcSwitchBgMode(1);
    ASSERT_EQ(cdcGetCDCBackground()->nIsBgReady[0], 1);
}

bool EngineHeld()
{
    return cdcIsRunning() && cdcGetPageMode() == 1 && cdcGetSwitchBgMode() == 1 &&
           cdcGetCDCBackground()->nIsBgReady[0] == 1;
}

bool EngineClear()
{
    return !cdcIsRunning() && cdcGetPageMode() == 0 && cdcGetSwitchBgMode() == 0 &&
           cdcGetCDCBackground()->nIsBgReady[0] == 0;
}

TEST(CropEngineLifecycle, StartUpAndShutDownClearIt)
{
    qtxtest::ScannerPage page = croptest::SmallPage(2.0, 2.5);
    HoldEngine(page.image);
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_TRUE(EngineClear());

    HoldEngine(page.image);
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_TRUE(EngineHeld()) << "a second InitializeLib leaves the engine alone";
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_TRUE(EngineHeld()) << "the count is not yet 0";
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_TRUE(EngineClear());
}

// A merged duplex sheet whose front was analysed and is held, waiting for
// its rear, as a caller that died between the two sides leaves it.
void HoldCarrierFront(std::vector<uint8_t>& side)
{
    constexpr int kWidth = 60, kHeight = 40;
    side.assign(static_cast<size_t>(kWidth) * kHeight * 3, 0x80);
    int32_t width = -1, height = -1, lines = 0, status = 1;
    ASSERT_EQ(m2sCarrierSheet(0, 0, side.data(), 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                              1, 0, 0, 0, 0, 0, 0, 24, kWidth, kHeight, kWidth * 3, 150, 150, 300,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, nullptr, &lines, &width,
                              &height, &status),
              ERR_SUCCESS);
    ASSERT_EQ(status, SS_SUCCESS);
    ASSERT_EQ(width, 0) << "the front of a merged sheet has no image of its own";
    ASSERT_NE(csImageA.pBlock, nullptr);
}

TEST(CropEngineLifecycle, StartUpAndShutDownDropTheCarrierSheet)
{
    std::vector<uint8_t> side;
    HoldCarrierFront(side);
    m2sSetCarrierSheetType(1, 5);
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_EQ(csImageA.pBlock, nullptr);
    EXPECT_EQ(csImageInfo.lBytesPerPixel, 0);
    EXPECT_EQ(m2sSetCarrierSheetType(0, 0), 0) << "the product setting's type is 0";

    HoldCarrierFront(side);
    m2sSetCarrierSheetType(1, 5);
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_NE(csImageA.pBlock, nullptr) << "a second InitializeLib leaves the sheet alone";
    EXPECT_EQ(m2sSetCarrierSheetType(0, 0), 0) << "but hands over the type again";
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_NE(csImageA.pBlock, nullptr) << "the count is not yet 0";
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_EQ(csImageA.pBlock, nullptr);
    EXPECT_EQ(m2sIsCarrierSheet(), 0);
}

// With logging on from the start-up's INI file, the start-up logs the
// sheet type it hands over.
class CropEngineStartUpLog : public StartUpFolderTest {};

TEST_F(CropEngineStartUpLog, StartUpLogsTheSheetTypeItHandsOver)
{
    WriteIni("DEBUGLEVEL=2\nDEBUGPATH=" + folder.path() + "\n");
    m2sSetCarrierSheetType(1, 5);
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_EQ(m2sSetCarrierSheetType(0, 0), 0);
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("m2sSetCarrierSheetType : CarrierSheetType=0\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("CarrierSheetType=5"), std::string::npos);
}

}  // namespace
