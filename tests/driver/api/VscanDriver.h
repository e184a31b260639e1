// A fixture for tests that run the driver's exports against the virtual
// scanner: the test program links the stand-in libusb, so the driver's
// usb_ calls reach the scanners of the profile. Each test starts the
// driver on a bus that holds only its profile's scanners.
#pragma once

#include "api/ScannerManager.h"
#include "kwdriver.h"
#include "support/ByteOrder.h"
#include "VscanBus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class VscanDriver : public ::testing::Test {
public:
    static constexpr DWORD kAppId = 0x00001234;

protected:
    void TearDown() override
    {
        KWTerminateDriver(kAppId);
        vscan_reset();
    }

    static void UseProfile(const std::string &profile) { UseVscanProfile(profile); }

    // UseProfile, then the driver started on that bus.
    static void StartDriver(const std::string &profile)
    {
        UseProfile(profile);
        ASSERT_EQ(KWInitializeDriver(kAppId), 0);
        vscan_transcript_clear();
    }

    // StartDriver, then the first device opened; its handle.
    static DWORD OpenFirst(const std::string &profile)
    {
        StartDriver(profile);
        DWORD handle = 0;
        EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), 0);
        return handle;
    }

    static std::vector<vscan_exchange> Exchanges() { return VscanExchanges(); }

    // The READ or SEND exchanges of a data type.
    static std::vector<vscan_exchange> Transfers(uint8_t opcode, uint16_t dataType)
    {
        std::vector<vscan_exchange> found;
        for (const vscan_exchange &e : Exchanges())
            if (e.command[0] == opcode && GetDeviceWORD(e.command + 3) == dataType)
                found.push_back(e);
        return found;
    }

    static std::vector<uint8_t> DataOut(size_t index)
    {
        std::vector<uint8_t> data(64 * 1024);
        data.resize(vscan_exchange_data_out(index, data.data(), data.size()));
        return data;
    }

    // Transcript indices of the exchanges with this opcode (and data type,
    // when not -1, for READ and SEND), in order.
    static std::vector<size_t> Indices(uint8_t opcode, int dataType = -1)
    {
        std::vector<size_t> found;
        const std::vector<vscan_exchange> all = Exchanges();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].command[0] == opcode && (dataType < 0 || GetDeviceWORD(all[i].command + 3) == dataType))
                found.push_back(i);
        return found;
    }

    // Index in the transcript of the last exchange of opcode and data type.
    static size_t LastIndex(uint8_t opcode, uint16_t dataType)
    {
        const std::vector<size_t> found = Indices(opcode, dataType);
        return found.empty() ? SIZE_MAX : found.back();
    }

    static CScannerManagerScannerItem *Item(DWORD handle)
    {
        return pManager ? pManager->GetTargetScannerItem(handle) : nullptr;
    }

    static constexpr uint8_t kRead = 0xA8;
    static constexpr uint8_t kSend = 0xAA;
};
