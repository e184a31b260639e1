// When DeskewCrop and SwitchBackground reset the crop engines: on the
// first call of the process that reaches the engine, whatever CurPages
// says, and then on every job's first page. Each function keeps its own
// count, so this program's only test makes the process's first calls.
#include "CropEngineFake.h"
#include "TestPage.h"

#include <gtest/gtest.h>

namespace {

struct Resets {
    int cdc;
    int m2s;
};

// The calls' resets on a feeder page numbered curPages.
Resets Call(LF_MSG (*f)(void*, void**, NIDATA*, void*, LF_STATUS*), uint16_t curPages,
            uint8_t scanType = 1)
{
    lftest::CropEngineFake fake;
    lftest::TestPage page(8, 40, 30, 255, 300);
    page.ni.InImage.ScanType = scanType;
    page.ni.InImage.CurPages = curPages;
    page.ni.OutImage.AutoCrop = 0x11;
    void* out = nullptr;
    LF_STATUS status = 0;
    f(page.data(), &out, &page.ni, nullptr, &status);
    if (scanType == 0)
        FreeMemory(out);  // the multi-document crop's output (here the page)
    return {fake.resetCDCCount, fake.resetM2SCount};
}

TEST(WholePageCropResets, FirstCallOfTheProcessThenEachJobsFirstPage)
{
    // A flatbed page does not count as a first call.
    EXPECT_EQ(Call(DeskewCrop, 5, 0).cdc, 0);

    const Resets first = Call(DeskewCrop, 5);
    EXPECT_EQ(first.cdc, 1);
    EXPECT_EQ(first.m2s, 1);
    EXPECT_EQ(Call(DeskewCrop, 6).cdc, 0);
    const Resets newJob = Call(DeskewCrop, 1);
    EXPECT_EQ(newJob.cdc, 1);
    EXPECT_EQ(newJob.m2s, 1);
    EXPECT_EQ(Call(DeskewCrop, 0).cdc, 1);
    EXPECT_EQ(Call(DeskewCrop, 2).cdc, 0);

    // DeskewCrop's calls do not count for SwitchBackground.
    const Resets switchFirst = Call(SwitchBackground, 7);
    EXPECT_EQ(switchFirst.cdc, 1);
    EXPECT_EQ(switchFirst.m2s, 1);
    EXPECT_EQ(Call(SwitchBackground, 8).cdc, 0);
    EXPECT_EQ(Call(SwitchBackground, 1).cdc, 1);
}

}  // namespace
