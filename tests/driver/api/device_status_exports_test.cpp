// The status exports of a scan (image information, sensors, device status,
// release paper) on an item whose command object follows a script.
#include "ManagedDevice.h"
#include "ScriptedIo.h"
#include "TestLine.h"
#include "api/ScannerManager.h"
#include "device/Scanner.h"
#include "kwdriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr DWORD kAppId = 0x00001234;

class DeviceStatusExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KWInitializeDriver(kAppId), 0);
        io = new ScriptedIo;
        item = AddManagedDevice(io, new CScanner, &handle);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(handle, 0u);
    }
    void TearDown() override { KWTerminateDriver(kAppId); }

    ScriptedIo *io = nullptr;
    CScannerManagerScannerItem *item = nullptr;
    DWORD handle = 0;
};

TEST_F(DeviceStatusExports, UnknownHandle)
{
    DWORD unknown = 77;
    KWLONG sensor = 0;
    BYTE status = 0;
    IMAGEINFORMATION_VER200 *info = nullptr;
    EXPECT_EQ(KWRequestImageInfo(kAppId, &unknown, &info), -2019);
    EXPECT_EQ(KWSensorStatus(kAppId, &unknown, &sensor, &status, 0), -2019);
    EXPECT_EQ(KWDeviceStatus(kAppId, &unknown), -2019);
    EXPECT_EQ(KWReleasePaper(kAppId, &unknown, 0, 0, 0), -2019);
    EXPECT_EQ(KWReleasePaper(kAppId, nullptr, 0, 0, 0), -2019);
    EXPECT_TRUE(io->blocks.empty());
}

// The record is filled from the page information; its ScanMode from the
// mode bits.
TEST_F(DeviceStatusExports, ImageInformation)
{
    const struct {
        uint32_t bits, scanMode;
    } cases[] = {{0x001, 0}, {0x002, 1}, {0x004, 5}, {0x008, 2}, {0x010, 2}, {0x020, 2},
                 {0x040, 4}, {0x080, 4}, {0x100, 4}, {0x200, 4},
                 // IR and UV pages: the second line has none.
                 {0x400, ByLine(6u, 0u)}, {0x800, ByLine(7u, 0u)},
                 {0x003, 0}, {0, 0}};
    for (const auto &c : cases) {
        item->dwPageWidth = 2480;
        item->dwPageHeight = 3508;
        item->dwPageImageSize = 123456;
        item->dwPageBytesPerLine = 7440;
        item->dwPageModeBits = c.bits;
        item->wPageJPEGDRI = 310;
        std::memset(&item->ImageInformation, 0x77, sizeof item->ImageInformation);
        IMAGEINFORMATION_VER200 *info = nullptr;
        ASSERT_EQ(KWRequestImageInfo(kAppId, &handle, &info), 0);
        ASSERT_EQ(info, &item->ImageInformation);
        IMAGEINFORMATION_VER200 copy;
        std::memcpy(&copy, info, sizeof copy);
        EXPECT_EQ(copy.Version, 200);
        EXPECT_EQ(copy.Size, 64);
        EXPECT_EQ(copy.Width, 2480u);
        EXPECT_EQ(copy.Height, 3508u);
        EXPECT_EQ(copy.ImageSize, 123456u);
        EXPECT_EQ(copy.BytesPerLine, 7440u);
        EXPECT_EQ(copy.ScanMode, c.scanMode) << "mode bits " << c.bits;
        EXPECT_EQ(copy.JPEGDRI, 310);
        EXPECT_EQ(std::count(copy.Reserved, copy.Reserved + sizeof copy.Reserved, 0), 38);
    }
    EXPECT_TRUE(io->blocks.empty()) << "nothing is sent";
}

TEST_F(DeviceStatusExports, FeederSensor)
{
    KWLONG sensor = 0;
    BYTE status = 0xEE;
    io->QueueData({0, 0, 0, 0, 0x01});
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x01);
    ASSERT_EQ(io->blocks.size(), 1u);
    EXPECT_EQ(io->blocks[0][0], KW_OP_MEDIA_CHECK);

    // During a job the last answer comes back without talking to the device.
    item->blJobActive = true;
    status = 0xEE;
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x01);
    EXPECT_EQ(io->blocks.size(), 1u);
    item->blJobActive = false;

    // An empty feeder, then a failed exchange.
    io->QueueData({0, 0, 0, 0, 0x00});
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x00);
    ScriptedIo::Reply broken;
    broken.transportFails = true;
    io->Queue(broken);
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), -2023);
    EXPECT_EQ(item->lStatus, -2023);
}

// The I/O thread ended the job on its media check finding the feeder
// empty: the first check after the page's stop answers from it, the next
// asks the device; KWStopJob forgets it, and so does a kept status that
// says there is paper.
TEST_F(DeviceStatusExports, FeederSensorAfterAJobEndedOnAnEmptyFeeder)
{
    KWLONG sensor = 0;
    BYTE status = 0xEE;
    item->bSensorADFStatus = 0x00;
    item->blJobEndedOnEmptyFeeder = true;
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x00);
    EXPECT_TRUE(io->blocks.empty()) << "nothing is sent";
    io->QueueData({0, 0, 0, 0, 0x01});
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x01);
    ASSERT_EQ(io->blocks.size(), 1u);
    EXPECT_EQ(io->blocks[0][0], KW_OP_MEDIA_CHECK);

    item->bSensorADFStatus = 0x00;
    item->blJobEndedOnEmptyFeeder = true;
    EXPECT_EQ(KWStopJob(kAppId, &handle), 0);
    io->QueueData({0, 0, 0, 0, 0x01});
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x01);
    EXPECT_EQ(io->blocks.size(), 2u);

    item->bSensorADFStatus = 0x01;
    item->blJobEndedOnEmptyFeeder = true;
    io->QueueData({0, 0, 0, 0, 0x00});
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    EXPECT_EQ(status, 0x00);
    EXPECT_EQ(io->blocks.size(), 3u);
}

TEST_F(DeviceStatusExports, OtherSensorsAndDeviceStatus)
{
    KWLONG sensor = 1;
    BYTE status = 0;
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), 0);
    ASSERT_EQ(io->blocks.size(), 1u);
    EXPECT_EQ(io->blocks[0][0], KW_OP_REQUEST_SENSE);

    sensor = 5;
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), -2005);
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, nullptr, &status, 0), -2005);
    EXPECT_EQ(io->blocks.size(), 1u);

    EXPECT_EQ(KWDeviceStatus(kAppId, &handle), 0);
    EXPECT_EQ(io->blocks.size(), 2u);
    item->blJobActive = true;
    EXPECT_EQ(KWDeviceStatus(kAppId, &handle), -2001);
    EXPECT_EQ(io->blocks.size(), 2u);
    item->blJobActive = false;

    EXPECT_EQ(KWReleasePaper(kAppId, &handle, 1, 2, 3), 0);
    EXPECT_EQ(io->blocks.size(), 2u);
}

// A command object whose device fails its presence check a number of times
// (-1: every time), counting the calls that open and close it.
class AbsentDeviceIo : public ScriptedIo {
public:
    int absentChecks = 0;
    int initializeCalls = 0;
    int terminateCalls = 0;
    int lockEndCalls = 0;

    bool CheckDevice() override
    {
        if (absentChecks == 0)
            return true;
        if (absentChecks > 0)
            --absentChecks;
        return false;
    }
    bool InitializeDevice(const KwDrvDeviceInformation *pRecord) override
    {
        ++initializeCalls;
        return IoObject::InitializeDevice(pRecord);
    }
    bool TerminateDevice() override
    {
        ++terminateCalls;
        return IoObject::TerminateDevice();
    }
    bool IoLockEnd() override
    {
        ++lockEndCalls;
        return IoObject::IoLockEnd();
    }
};

// A device that fails its presence check: the second line closes it and
// refuses the I/O bracket with -2019, so the export that asked for the
// bracket fails; the first line opens it again from the kept record and
// goes on. (The first line's device comes back after one failed check: one
// that never does would be re-opened without end.)
TEST(IoBracketStart, ADeviceThatFailsItsPresenceCheck)
{
    ASSERT_EQ(KWInitializeDriver(kAppId), 0);
    auto *io = new AbsentDeviceIo;
    DWORD handle = 0;
    ASSERT_NE(AddManagedDevice(io, new CScanner, &handle), nullptr);
    io->initializeCalls = io->terminateCalls = io->lockEndCalls = 0;

    io->absentChecks = ByLine(1, -1);
    EXPECT_EQ(io->IoLockStart(), ByLine(true, false));
    EXPECT_EQ(io->GetLastStatus(), ByLine(0, -2019));
    EXPECT_EQ(io->lockEndCalls, 1);
    EXPECT_EQ(io->terminateCalls, 1);
    EXPECT_EQ(io->initializeCalls, ByLine(1, 0));
    io->IoLockEnd();

    io->absentChecks = ByLine(1, -1);
    io->QueueData({0, 0, 0, 0, 0x01});
    KWLONG sensor = 0;
    BYTE status = 0xEE;
    EXPECT_EQ(KWSensorStatus(kAppId, &handle, &sensor, &status, 0), ByLine(0, -2019));
    EXPECT_EQ(io->blocks.size(), ByLine(1u, 0u)) << "the media check goes out only after a re-open";
    EXPECT_EQ(status, ByLine(0x01, 0xEE));
    KWTerminateDriver(kAppId);
}

}  // namespace
