// The page-mode gate between the page starts and the I/O thread: a release
// that comes first is kept for the next wait, the job's reset drops it, and
// a cancel in page mode ends a wait.
#include "engine/PageModeGate.h"

#include "FakeModel.h"
#include "device/DeviceFeatures.h"
#include "device/Scanner.h"
#include "engine/ScanCancel.h"
#include "engine/ScannerItem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Polls until pred holds; a generous bound only keeps a broken gate from
// hanging the run.
template <typename Pred>
bool Eventually(Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(PageModeGate, TheFirstArmPassesAndLaterOnesReportTheGateArmed)
{
    PageModeGate gate;
    EXPECT_FALSE(gate.ArmPageMode());
    EXPECT_TRUE(gate.blPageModeArmed);
    EXPECT_TRUE(gate.ArmPageMode());
    gate.ResetPageModeFlags();
    EXPECT_FALSE(gate.ArmPageMode()) << "a new job's first page passes again";
}

TEST(PageModeGate, AReleaseBeforeTheWaitIsKeptAndTakenOnce)
{
    PageModeGate gate;
    gate.ReleasePageMode();
    gate.ReleasePageMode();  // a second early release is no second page
    std::thread waiter([&] { gate.WaitPageMode(); });
    ASSERT_TRUE(Eventually([&] { return gate.blIOThreadWoken.load(); }));
    waiter.join();
    EXPECT_FALSE(gate.blPageModeReleasePending) << "the wait took the release";

    gate.blIOThreadWoken = false;
    std::thread second([&] { gate.WaitPageMode(); });
    ASSERT_TRUE(Eventually([&] { return gate.blIOThreadWaiting.load(); }));
    EXPECT_FALSE(gate.blIOThreadWoken) << "no release left for a second wait";
    gate.ReleasePageMode();
    second.join();
    EXPECT_TRUE(gate.blIOThreadWoken);
    EXPECT_FALSE(gate.blIOThreadWaiting);
}

TEST(PageModeGate, ClearingThePendingReleaseDropsIt)
{
    PageModeGate gate;
    gate.ReleasePageMode();
    gate.ClearPageModePending();
    EXPECT_FALSE(gate.blPageModeReleasePending);
    std::thread waiter([&] { gate.WaitPageMode(); });
    ASSERT_TRUE(Eventually([&] { return gate.blIOThreadWaiting.load(); }));
    EXPECT_FALSE(gate.blIOThreadWoken) << "the dropped release let the wait pass";
    gate.ReleasePageMode();
    waiter.join();
    EXPECT_TRUE(gate.blIOThreadWoken);
}

TEST(PageModeGate, ACancelInPageModeEndsAWait)
{
    CScannerManagerScannerItem item;
    FakeModel model;
    model.features = {kFeaturePageMode};
    item.pScanner = &model;
    model.SetCtrlMode(0x1);
    item.lPagesStarted = 2;

    std::thread ioThread([&] { item.WaitPageMode(); });
    ASSERT_TRUE(Eventually([&] { return item.blIOThreadWaiting.load(); }));
    DoCancel(&item);
    ioThread.join();
    EXPECT_TRUE(item.blIOThreadWoken);
    EXPECT_TRUE(item.blCancel) << "the woken thread sees the cancel";
}

}  // namespace
