// A scanner attached after KWInitializeDriver: the second line finds it
// when KWInitializeDevice asks for it (by name, or without a name when no
// device is known), the first line answers -2019. Found while another
// scanner runs a job, it opens without a word to the scanning device.
#include "ScanJobFixture.h"
#include "TestLine.h"

#include "support/BuildIdentity.h"

#include <usb.h>

#include <cstdio>
#include <string>

namespace {

std::string NameWithSerial(const char* serial)
{
    char name[64];
    std::snprintf(name, sizeof name, "usb:0x%04X:0x%04X:%s", kBuildUsbVendorId, kBuildUsbProductId,
                  serial);
    return name;
}

// What a front-end's device search does between the driver's start and
// the opening; the transport's bus snapshot takes the library's list.
void SearchTheBusAgain()
{
    usb_find_busses();
    usb_find_devices();
}

size_t InquiriesTo(int scanner, size_t from)
{
    size_t count = 0;
    const std::vector<vscan_exchange> all = VscanExchanges();
    for (size_t i = from; i < all.size(); ++i)
        count += all[i].scanner == scanner && all[i].command[0] == 0xE2;
    return count;
}

using LateDevice = VscanDriver;
using LateDeviceDuringAJob = ScanJob;

TEST_F(LateDevice, OpensByNameAndLeavesTheKnownDevicesAsTheyWere)
{
    StartDriver("[scanner]\nserial = SN0001\n[scanner]\nserial = SN0002\nappears-after = 1\n");
    DWORD first = 0;
    ASSERT_EQ(KWInitializeDevice(kAppId, nullptr, &first), 0);
    ASSERT_EQ(first, 1u);
    CScannerManagerScannerItem* const firstItem = Item(1);
    ASSERT_EQ(pManager->ItemCount(), 1);

    SearchTheBusAgain();
    const size_t mark = vscan_exchange_count();
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, NameWithSerial("SN0002").c_str(), &handle),
              ByLine(-2019, 0));
    if (QTX_TEST_LINE == 2) {
        EXPECT_EQ(handle, 2u);
        ASSERT_NE(Item(2), nullptr);
        EXPECT_TRUE(Item(2)->blDeviceOpened);
        EXPECT_STREQ(Item(2)->DeviceInformation.szSerialNumber, "SN0002");
        EXPECT_EQ(InquiriesTo(0, mark), 0u) << "the re-enumeration left the open scanner alone";
    }
    // The known device keeps its item, its handle and its opened state.
    EXPECT_EQ(Item(1), firstItem);
    EXPECT_TRUE(firstItem->blDeviceOpened);
    EXPECT_STREQ(firstItem->DeviceInformation.szSerialNumber, "SN0001");
    EXPECT_EQ(pManager->ItemCount(), ByLine(1, 2));
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(LateDevice, OpensWithoutANameWhenNoDeviceIsKnown)
{
    StartDriver("[scanner]\nserial = SN0002\nappears-after = 1\n");
    ASSERT_EQ(pManager->ItemCount(), 0);
    SearchTheBusAgain();
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), ByLine(-2019, 0));
    EXPECT_EQ(handle, ByLine(0u, 1u));
    if (QTX_TEST_LINE == 2) {
        ASSERT_NE(Item(1), nullptr);
        EXPECT_STREQ(Item(1)->DeviceInformation.szSerialNumber, "SN0002");
    }
}

TEST_F(LateDeviceDuringAJob, OpeningItLeavesTheScanningDeviceAndItsPagesAlone)
{
    handle = OpenFirst("[scanner]\nserial = SN0001\nsheets = 2\n"
                       "[scanner]\nserial = SN0002\nappears-after = 1\n");
    ASSERT_EQ(handle, 1u);
    StartJob(Request(kJpegGrey, kFeederFront, 400, 500));

    // The job runs: the status export answers busy without device I/O.
    const size_t mark = vscan_exchange_count();
    EXPECT_EQ(KWDeviceStatus(kAppId, &handle), -2001);

    SearchTheBusAgain();
    DWORD second = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, NameWithSerial("SN0002").c_str(), &second),
              ByLine(-2019, 0));
    EXPECT_EQ(second, ByLine(0u, 2u));
    EXPECT_EQ(InquiriesTo(0, mark), 0u);

    EXPECT_EQ(ScanToEmptyFeeder(), 2);
    EndJob();
    EXPECT_EQ(vscan_sheets_left(0), 0);
    EXPECT_EQ(vscan_error_count(), 0u);
}

}  // namespace
