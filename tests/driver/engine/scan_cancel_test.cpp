// The cancel shared by KWStopScan(1) and the read thread: the flag only
// once pages were started, and in page mode a release of the I/O thread's
// wait, never a wait for it; and the span of a driver call it cuts.
#include "engine/ScanCancel.h"

#include "FakeModel.h"
#include "device/DeviceFeatures.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"

#include <gtest/gtest.h>

namespace {

struct CancelItem {
    CScannerManagerScannerItem item;
    FakeModel model;
    CancelItem() { item.pScanner = &model; }
};

TEST(DoCancel, RaisesTheFlagOncePagesWereStarted)
{
    CancelItem c;
    DoCancel(&c.item);
    EXPECT_FALSE(c.item.blCancel);
    c.item.lPagesStarted = 1;
    DoCancel(&c.item);
    EXPECT_TRUE(c.item.blCancel);
    EXPECT_FALSE(c.item.blPageModeReleasePending) << "no page mode: nothing to release";
}

TEST(DoCancel, ReleasesAPageModeWait)
{
    const struct {
        uint16_t ctrlMode;
        bool feature;
        bool released;
    } cases[] = {{0x1, true, true}, {0x3, true, true}, {0x1, false, false}, {0x2, true, false}};
    for (const auto &k : cases) {
        CancelItem c;
        c.model.SetCtrlMode(k.ctrlMode);
        if (k.feature)
            c.model.features.insert(kFeaturePageMode);
        c.item.lPagesStarted = 2;
        DoCancel(&c.item);
        EXPECT_TRUE(c.item.blCancel);
        EXPECT_EQ(c.item.blPageModeReleasePending, k.released) << k.ctrlMode << " " << k.feature;
    }
}

// Outside a job a cancel cuts the transport's waits of the calls under way
// and no other: a call that starts later finds them resumed, one that
// starts while a cut call runs does not undo its cut.
TEST(CallCancelScope, ACancelOutsideAJobCutsTheCallsUnderWayAlone)
{
    CancelItem c;
    DoCancel(&c.item);
    {
        CallCancelScope call(c.item);
        EXPECT_FALSE(c.item.DeviceWaitsCancelled()) << "a cancel before the call is not its";
        DoCancel(&c.item);
        EXPECT_TRUE(c.item.DeviceWaitsCancelled());
        {
            CallCancelScope nested(c.item);
            EXPECT_TRUE(c.item.DeviceWaitsCancelled()) << "a call under way keeps its cut";
        }
        EXPECT_TRUE(c.item.DeviceWaitsCancelled());
    }
    CallCancelScope next(c.item);
    EXPECT_FALSE(c.item.DeviceWaitsCancelled());
}

// From the job's start to its end (EndJob clears the flag and the page
// count before its closing release) the cut is the job's: a call leaves it.
TEST(CallCancelScope, ACallDuringAJobLeavesTheJobsCut)
{
    const struct {
        const char *what;
        bool started, active;
        int32_t pages;
    } cases[] = {
        {"job started, no page yet", true, true, 0},
        {"engine ended the job, pages not yet ended", false, false, 1},
        {"job active", false, true, 0},
    };
    for (const auto &k : cases) {
        CancelItem c;
        c.item.blJobStarted = k.started;
        c.item.blJobActive = k.active;
        c.item.lPagesStarted = k.pages;
        DoCancel(&c.item);
        c.item.ClearCancel();
        CallCancelScope call(c.item);
        EXPECT_TRUE(c.item.DeviceWaitsCancelled()) << k.what;
    }
}

}  // namespace
