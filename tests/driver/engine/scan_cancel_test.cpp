// The cancel shared by KWStopScan(1) and the read thread: the flag only
// once pages were started, and in page mode a release of the I/O thread's
// wait, never a wait for it.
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

}  // namespace
