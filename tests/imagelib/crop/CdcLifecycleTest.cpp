// The library's first InitializeLib and the TerminateLib that ends its
// count reset the crop engine and free its busy mark (a caller that died
// inside the engine leaves them set); the calls in between do not.
#include "CropTestSupport.h"
#include "EngineCalls.h"

#include <gtest/gtest.h>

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

}  // namespace
