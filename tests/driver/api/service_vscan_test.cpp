// The service exports on a device opened through the USB transport against
// the virtual scanner: what the scanner's profile holds arrives in the
// caller's buffer, and the calibration exchange goes over the wire.
#include "VscanDriver.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using ServiceVscan = VscanDriver;

constexpr uint16_t kRawDataType = 0x9A;
constexpr uint16_t kUltrasonicType = 0x9C;

} // namespace

TEST_F(ServiceVscan, RawAndUltrasonicDataArriveAsTheScannerSendsThem)
{
    // Raw data without the id echo: the profile's bytes from offset 0. The
    // ultrasonic data echoes the id first, then the profile's bytes.
    DWORD handle = OpenFirst("[scanner]\n"
                             "reply.0x9A = @0 0x11 0x22 0x33 0x44 0x55\n"
                             "reply.0x9C = 0xA1 0xA2 0xA3\n");
    ASSERT_NE(handle, 0u);

    std::vector<BYTE> raw(64, 0xEE);
    ASSERT_EQ(KWReadRawData(kAppId, &handle, raw.data(), static_cast<DWORD>(raw.size())), 0);
    const std::vector<BYTE> rawHead = {0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(std::vector<BYTE>(raw.begin(), raw.begin() + 5), rawHead);

    std::vector<BYTE> flash(64, 0xEE);
    ASSERT_EQ(KWReadFlashRAMData(kAppId, &handle, flash.data(), static_cast<DWORD>(flash.size())), 0);
    EXPECT_EQ(flash, raw);

    std::vector<BYTE> sonic(10, 0xEE);
    ASSERT_EQ(KWReadUltraSonicRawData(kAppId, &handle, sonic.data(), static_cast<DWORD>(sonic.size())), 0);
    const std::vector<BYTE> sonicHead = {0x12, 0x34, 0xA1, 0xA2, 0xA3};
    EXPECT_EQ(std::vector<BYTE>(sonic.begin(), sonic.begin() + 5), sonicHead);

    // One READ each, of the caller's size.
    const std::vector<vscan_exchange> rawReads = Transfers(kRead, kRawDataType);
    ASSERT_EQ(rawReads.size(), 2u);
    const std::vector<vscan_exchange> sonicReads = Transfers(kRead, kUltrasonicType);
    ASSERT_EQ(sonicReads.size(), 1u);
    EXPECT_EQ(GetDeviceDWORD(sonicReads[0].command + 7), 10u);
}

TEST_F(ServiceVscan, AJamDuringTheRawReadIsTheResultAndTheItemsStatus)
{
    DWORD handle = OpenFirst("[scanner]\n"
                             "[fault]\ncommand = READ\ntype = 0x9A\nsense = jam\n");
    ASSERT_NE(handle, 0u);
    std::vector<BYTE> raw(16);
    EXPECT_EQ(KWReadRawData(kAppId, &handle, raw.data(), 16), -QUIB_PAPER_JAM);
    ASSERT_NE(Item(handle), nullptr);
    EXPECT_EQ(Item(handle)->lStatus, -QUIB_PAPER_JAM);
}

TEST_F(ServiceVscan, ShadingCalibrationReachesTheScannerAndFeedsTheFlashInformation)
{
    // The control reply's first value: 800.
    DWORD handle = OpenFirst("[scanner]\nreply.0x99 = @4 0x03 0x20 0x00 0x07\n");
    ASSERT_NE(handle, 0u);

    RAWDATACONTROL_VER200 control = {};
    control.Version = 200;
    control.Size = sizeof control;
    control.Value = 0x0102;
    control.CalibrationMode = 1;
    control.CalibrationTarget = 5;
    ASSERT_EQ(KWSendRawDataControl(kAppId, &handle, &control), 0);
    ASSERT_EQ(KWShadingCalibration(kAppId, &handle, 2), 0);

    const std::vector<vscan_exchange> sends = Transfers(kSend, 0x93);
    ASSERT_EQ(sends.size(), 1u);
    const size_t sendIndex = LastIndex(kSend, 0x93);
    const std::vector<uint8_t> block = DataOut(sendIndex);
    const std::vector<uint8_t> expected = {0, 0, 1, 20, 0x01, 0x02, 0, 0, 0, 0,
                                           0, 0, 1, 2, 1, 5, 0, 0, 0, 0};
    EXPECT_EQ(block, expected);
    EXPECT_GT(LastIndex(kRead, 0x99), sendIndex); // the reply is read after the block

    FLASHRAMINFO_VER200 info = {};
    ASSERT_EQ(KWReadFlashRAMInfo(kAppId, &handle, &info), 0);
    EXPECT_EQ(WORD{info.CalibrationValue}, 100); // 800 / 8 in mode 1
    ASSERT_NE(Item(handle), nullptr);
    EXPECT_EQ(WORD{Item(handle)->CalibrationResult.Values[1]}, 7);
}
