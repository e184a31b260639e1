// KWGetDeviceAbility on a scripted device opened with one INQUIRY: the
// first line builds the record from the copy the model kept at the
// opening; the second asks the device again, accepts version 2 only and
// leaves the kept copy (which the tagged values read) as it was.
#include "ManagedDevice.h"
#include "ScriptedIo.h"
#include "TestLine.h"
#include "api/ScannerManager.h"
#include "device/Scanner.h"
#include "kwdriver.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kAbilityAppId = 0x00001234;
constexpr uint32_t kInquiryLength = 128;

// INQUIRY version 2 with three texts, base resolution 300, optical
// resolution 600, the head-attach word at 80 and overscan flag bit 0.
std::vector<uint8_t> Inquiry(const char* model, uint16_t headWord, uint8_t version = 2)
{
    std::vector<uint8_t> d(kInquiryLength, 0);
    d[2] = version;
    PutDeviceWORD(&d[3], kInquiryLength);
    PutDeviceWORD(&d[8], 100);
    PutDeviceWORD(&d[10], 104);
    PutDeviceWORD(&d[12], 122);
    PutDeviceWORD(&d[16], 300);
    PutDeviceWORD(&d[58], 600);
    PutDeviceWORD(&d[80], headWord);
    d[91] = 0x01;
    std::memcpy(&d[100], "QTX", 3);
    std::memcpy(&d[104], model, std::strlen(model));
    std::memcpy(&d[122], "1.0", 3);
    return d;
}

class DeviceAbility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KWInitializeDriver(kAbilityAppId), 0);
        io = new ScriptedIo;
        CScanner* model = new CScanner;
        const std::vector<uint8_t> opened = Inquiry("Old Model", 0x0064);
        ASSERT_TRUE(model->SetInquiryData(opened.data(), opened.size()));
        item = AddManagedDevice(io, model, &handle);
        ASSERT_NE(item, nullptr);
    }
    void TearDown() override { KWTerminateDriver(kAbilityAppId); }

    // INQUIRY's two phases: the 5-byte head, then the stated length.
    void QueueInquiry(const std::vector<uint8_t>& data)
    {
        io->QueueData(data);
        io->QueueData(data);
    }
    uint16_t HeadAttach()
    {
        uint16_t value = 0xEEEE;
        EXPECT_EQ(KWGeneralOperation(kAbilityAppId, &handle, KW_GENERAL_READ, 1, 7, 1, &value), 0);
        return value;
    }

    ScriptedIo* io = nullptr;
    CScannerManagerScannerItem* item = nullptr;
    DWORD handle = 0;
};

TEST_F(DeviceAbility, ReflectsTheDeviceWhileTheTagsKeepTheOpeningsCopy)
{
    QueueInquiry(Inquiry("New Model", 0x0032));
    DEVICEABILITY_VER200* ability = nullptr;
    ASSERT_EQ(KWGetDeviceAbility(kAbilityAppId, &handle, &ability), 0);
    ASSERT_NE(ability, nullptr);
    EXPECT_STREQ(ability->pModelName, ByLine("Old Model", "New Model"));
    EXPECT_STREQ(ability->pFWVersion, "1.0");
    EXPECT_EQ(ability->OpticalRes, 600);
    EXPECT_EQ(io->blocks.size(), ByLine<size_t>(0, 2));
    for (const auto& block : io->blocks)
        EXPECT_EQ(block[0], KW_OP_INQUIRY);
    // 100 base units of the opening's word; the new word would give 100.
    EXPECT_EQ(HeadAttach(), 200);
}

TEST_F(DeviceAbility, AnInquiryThatFailsOrIsNotVersion2LeavesNoRecord)
{
    if (QTX_TEST_LINE == 1)
        GTEST_SKIP() << "the first line sends no INQUIRY";
    DEVICEABILITY_VER200* ability = nullptr;
    QueueInquiry(Inquiry("New Model", 0));
    ASSERT_EQ(KWGetDeviceAbility(kAbilityAppId, &handle, &ability), 0);
    ASSERT_NE(item->pDeviceAbility, nullptr);

    QueueInquiry(Inquiry("Version 3", 0, 3));
    EXPECT_EQ(KWGetDeviceAbility(kAbilityAppId, &handle, &ability), -2005);
    EXPECT_EQ(item->pDeviceAbility, nullptr) << "the old record is freed";

    // The head came (it says version 2), the rest did not.
    io->QueueData(Inquiry("Half", 0));
    ScriptedIo::Reply broken;
    broken.transportFails = true;
    io->Queue(broken);
    EXPECT_EQ(KWGetDeviceAbility(kAbilityAppId, &handle, &ability), -2005);
    EXPECT_EQ(item->pDeviceAbility, nullptr);
    EXPECT_TRUE(io->replies.empty());
}

TEST_F(DeviceAbility, DuringAJobTheSecondLineSendsNothing)
{
    item->blJobActive = true;
    DEVICEABILITY_VER200* ability = nullptr;
    EXPECT_EQ(KWGetDeviceAbility(kAbilityAppId, &handle, &ability), ByLine(0, -2001));
    EXPECT_TRUE(io->blocks.empty());
    item->blJobActive = false;
}

}  // namespace
