// The scan-control exports' own steps on an item whose command object
// follows a script: the job reset, the stop and cancel controls without a
// running job, the page-mode release of a cancel.
#include "FakeModel.h"
#include "ManagedDevice.h"
#include "ScriptedIo.h"
#include "api/ScannerManager.h"
#include "device/Scanner.h"
#include "device/ScanParameter.h"
#include "kwdriver.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kAppId = 0x00001234;

class ScanControlExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KWInitializeDriver(kAppId), 0);
        io = new ScriptedIo;
        model = new FakeModel;
        item = AddManagedDevice(io, model, &handle);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(handle, 0u);
    }
    void TearDown() override { KWTerminateDriver(kAppId); }

    ScriptedIo *io = nullptr;
    FakeModel *model = nullptr;
    CScannerManagerScannerItem *item = nullptr;
    DWORD handle = 0;
};

TEST_F(ScanControlExports, UnknownHandle)
{
    DWORD unknown = 77;
    EXPECT_EQ(KWStartJob(kAppId, &unknown), -2019);
    EXPECT_EQ(KWStartScan(kAppId, &unknown, nullptr, 0), -2019);
    EXPECT_EQ(KWStopScan(kAppId, &unknown, 0), -2019);
    EXPECT_EQ(KWStopScan(kAppId, &unknown, 1), -2019);
    EXPECT_EQ(KWStopJob(kAppId, &unknown), -2019);
    EXPECT_TRUE(io->blocks.empty());
}

// Without image processing in the scanner the job reset sends nothing;
// with it, a cleared image-process block goes out.
TEST_F(ScanControlExports, StartJobResetsTheJobState)
{
    item->blPageModeArmed = true;
    item->blIOThreadWoken = true;
    item->JobByte0 = 5;
    EXPECT_EQ(KWStartJob(kAppId, &handle), 0);
    EXPECT_TRUE(io->blocks.empty());
    EXPECT_FALSE(item->blPageModeArmed);
    EXPECT_FALSE(item->blIOThreadWoken);
    EXPECT_EQ(item->JobByte0, 0);
    EXPECT_EQ(std::count(item->JobTable, item->JobTable + sizeof item->JobTable, 0xFF), 200);

    item->blHWImageProcess = true;
    model->SetHWImageProcessSet(true);
    io->QueueData({});
    EXPECT_EQ(KWStartJob(kAppId, &handle), 0);
    ASSERT_EQ(io->blocks.size(), 1u);
    EXPECT_EQ(io->blocks[0][0], 0xAA);
    EXPECT_EQ(GetDeviceWORD(io->blocks[0].data() + 3), 0x98);
    ASSERT_EQ(io->written.size(), 1u);
    std::vector<uint8_t> expected(68, 0);
    expected[2] = 100;
    expected[3] = 68;
    EXPECT_EQ(io->written[0], expected);
    EXPECT_FALSE(model->IsHWImageProcessSet());

    ScriptedIo::Reply broken;
    broken.transportFails = true;
    io->Queue(broken);
    EXPECT_EQ(KWStartJob(kAppId, &handle), -2023);
}

TEST_F(ScanControlExports, StopWithoutAJob)
{
    EXPECT_EQ(KWStopScan(kAppId, &handle, 0), 0);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 2), 0);
    EXPECT_EQ(KWStopScan(kAppId, &handle, -1), 0);
    EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
    EXPECT_FALSE(item->blCancel);
    EXPECT_TRUE(io->blocks.empty());
}

// A cancel raises the flag once pages were started and, in page mode,
// releases the I/O thread's wait without waiting for it.
TEST_F(ScanControlExports, CancelRaisesTheFlagAndReleasesAPageModeWait)
{
    EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
    EXPECT_FALSE(item->blCancel) << "no page was started";

    item->lPagesStarted = 1;
    EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
    EXPECT_TRUE(item->blCancel);
    EXPECT_FALSE(item->blPageModeReleasePending);

    model->SetCtrlMode(0x1);
    model->features.insert(60);
    EXPECT_EQ(KWStopScan(kAppId, &handle, 1), 0);
    EXPECT_TRUE(item->blPageModeReleasePending);
}

}  // namespace
