// Merge2Side's process-wide state: the carrier-sheet type set once per
// process and the first scan of the process. Each case runs in a child
// process forked before any call, so it meets the state as a freshly
// loaded library has it.
#include "DebugFixture.h"
#include "MergeCapture.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lftest::MergeCaptureScope;

// Checks inside the child: each failure is printed, the count is the exit code.
struct ChildChecks {
    int failures = 0;
    void Equal(long got, long want, const char* what)
    {
        if (got == want)
            return;
        std::fprintf(stderr, "%s: %ld, expected %ld\n", what, got, want);
        ++failures;
    }
};

class Merge2SideProcess : public DebugFolderTest {
public:
    // One call on a duplex page of the model 1A2Bc3d4; the merge's first
    // scan flag and switch-background setting, or -1 when it was not called.
    void Page(uint16_t page, ChildChecks& checks, int wantFirst, int wantSwitch)
    {
        NIDATA ni = lftest::MakePageRecord(24, 8, 4, 200);
        std::memcpy(ni.Model, "1A2Bc3d4", 8);
        ni.InImage.ScanType = 2;
        ni.InImage.CurPages = page;
        ni.OutImage.Merge2Side = 0x01;
        ni.OutImage.Rotate = 1;
        std::vector<uint8_t> side(8 * 4 * 3, 0x80);
        void* out = nullptr;
        MergeCaptureScope::calls.clear();
        Merge2Side(side.data(), &out, &ni, side.data(), nullptr);
        const bool called = MergeCaptureScope::calls.size() == 1;
        const std::string what = "page " + std::to_string(page);
        checks.Equal(called ? MergeCaptureScope::calls[0].nIsFirstScan : -1, wantFirst,
                     (what + " nIsFirstScan").c_str());
        checks.Equal(called ? MergeCaptureScope::calls[0].nDoSwitchBackground : -1, wantSwitch,
                     (what + " nDoSwitchBackground").c_str());
    }
    int CarrierTypeLines() const
    {
        const std::string log = Text("DebugLog.Log");
        int n = 0;
        for (size_t at = log.find("CarrierSheetType=0\n"); at != std::string::npos;
             at = log.find("CarrierSheetType=0\n", at + 1))
            ++n;
        return n;
    }
};

// The first call of the process is a first scan even on page 5, but only
// pages 1 and 2 read the job settings (a matching product here); later
// pages keep them. The carrier-sheet type is set by the first call alone.
int FirstCallsOfTheProcess(Merge2SideProcess& t)
{
    MergeCaptureScope capture;
    lftest::UseMatchingDefaults();
    nDebugLevel = 0x80000002;
    ChildChecks checks;
    t.Page(5, checks, 1, 0);
    t.Page(3, checks, 0, 0);
    t.Page(2, checks, 1, 1);
    t.Page(4, checks, 0, 1);
    checks.Equal(t.CarrierTypeLines(), 1, "CarrierSheetType lines");
    return checks.failures;
}

// A first call that fails still ends the process's first scan.
int FailedFirstCall(Merge2SideProcess& t)
{
    MergeCaptureScope capture;
    nDebugLevel = 0x80000002;
    ChildChecks checks;
    checks.Equal(Merge2Side(nullptr, nullptr, nullptr, nullptr, nullptr), ERR_BADVALUE,
                 "no NIDATA");
    t.Page(3, checks, 0, 0);
    checks.Equal(t.CarrierTypeLines(), 1, "CarrierSheetType lines");
    return checks.failures;
}

TEST_F(Merge2SideProcess, FirstCallsOfTheProcess)
{
    EXPECT_EXIT(std::exit(FirstCallsOfTheProcess(*this)), testing::ExitedWithCode(0), "");
}

TEST_F(Merge2SideProcess, FailedFirstCall)
{
    EXPECT_EXIT(std::exit(FailedFirstCall(*this)), testing::ExitedWithCode(0), "");
}

}  // namespace
