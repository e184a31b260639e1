// The USB transport against the virtual scanner: this program links the
// stand-in libusb, so the driver's usb_ calls reach its scanners, whose
// transcript shows what went over the wire.
#include "device/DeviceTable.h"
#include "device/UsbIo.h"
#include "support/BuildIdentity.h"
#include "support/ByteOrder.h"
#include "VscanBus.h"
#include "vscan.h"

#include <usb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kCtrlId = 0x1234;
constexpr uint16_t kLampType = 0xA0;
constexpr uint16_t kTaggedValueType = 0x9D;

class UsbTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        vscan_reset();
        IoObject::bInquiryCommand[1] = kCtrlId >> 8;
        IoObject::bInquiryCommand[2] = kCtrlId & 0xFF;
    }
    void TearDown() override { vscan_reset(); }

    // A bus with the profile's scanners only; the previous test's devices
    // are searched away first.
    static void Load(const std::string &profile)
    {
        UseVscanProfile(profile);
        vscan_transcript_clear();
    }

    static std::vector<KwDrvDeviceInformation> List()
    {
        KwDrvDeviceInformation *records = nullptr;
        int32_t count = 0;
        CUsbIO::GetDeviceList(&records, &count);
        std::vector<KwDrvDeviceInformation> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(records[i]);
        delete[] records;
        return out;
    }

    static std::unique_ptr<IoObject> Open(const KwDrvDeviceInformation &record)
    {
        return std::unique_ptr<IoObject>(CUsbIO::Create(&record));
    }

    static std::unique_ptr<IoObject> OpenFirst()
    {
        const std::vector<KwDrvDeviceInformation> records = List();
        if (records.empty())
            return nullptr;
        return Open(records[0]);
    }
};

} // namespace

TEST_F(UsbTransport, EnumerationIdentifiesMatchingDevicesAndDropsAFailedInquiry)
{
    Load("[scanner]\nserial = SN0001\n"
         "[scanner]\nserial = SN0002\n"
         "[scanner]\nvendor = 0x1234\nproduct = 0x5678\nserial = OTHER\n"
         "[fault]\nscanner = 1\ncommand = INQUIRY\nstatus = 1\n");
    const std::vector<KwDrvDeviceInformation> records = List();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(MatchDefaultDeviceArray(&records[0]));
    EXPECT_EQ(records[0].LinkType, 1u);
    EXPECT_STREQ(records[0].szSerialNumber, "SN0001");
    EXPECT_NE(records[0].szVendorName[0], '\0');
    EXPECT_NE(records[0].szModelName[0], '\0');
    EXPECT_NE(records[0].wDeviceType, 0);
    // The device of another vendor stays with its ids only.
    EXPECT_EQ(records[1].Id.usb.wVID, 0x1234);
    EXPECT_EQ(records[1].Id.usb.wPID, 0x5678);
    EXPECT_STREQ(records[1].szSerialNumber, "");

    // Two INQUIRY commands per identified device, with the control id.
    int inquiries = 0;
    for (const vscan_exchange &e : VscanExchanges()) {
        if (e.command[0] != 0xE2)
            continue;
        ++inquiries;
        EXPECT_EQ(GetDeviceWORD(e.command + 1), kCtrlId);
    }
    EXPECT_EQ(inquiries, 3); // scanner 0 twice, scanner 1 once (it failed)
    EXPECT_EQ(vscan_error_count(), 0u);
}

// Every record the enumeration builds is cleared before its fields are
// set: no busy flag and an empty block after szSerialNumber. The program
// runs with MALLOC_PERTURB_, so memory left unset would not read as zero.
TEST_F(UsbTransport, EnumeratedRecordsAreClearBeyondTheirFields)
{
    ASSERT_NE(std::getenv("MALLOC_PERTURB_"), nullptr) << "the test environment sets it";
    Load("[scanner]\nserial = SN0001\n[scanner]\nserial = SN0002\n");
    KwDrvDeviceInformation *records = nullptr;
    int32_t count = 0;
    CUsbIO::GetDeviceList(&records, &count);
    ASSERT_EQ(count, 2);
    for (int32_t i = 0; i < count; ++i) {
        const KwDrvDeviceInformation &record = records[i];
        EXPECT_EQ(DeviceRecordBusy(record), 0) << i;
        EXPECT_TRUE(std::all_of(std::begin(record.szReserved), std::end(record.szReserved),
                                [](char c) { return c == 0; }))
            << i;
        EXPECT_EQ(record.szSerialNumber, "SN000" + std::to_string(i + 1));
    }
    delete[] records;
}

TEST_F(UsbTransport, TypedReadRoundTripsWithTheControlIdEcho)
{
    Load("[scanner]\nserial = SN0001\n");
    std::unique_ptr<IoObject> io = OpenFirst();
    ASSERT_NE(io, nullptr);
    EXPECT_STREQ(io->PortType(), "USB");
    EXPECT_STREQ(io->PortAddress(), "USB");

    uint8_t lamp[5] = {};
    ASSERT_TRUE(io->Read(lamp, sizeof lamp, kLampType));
    EXPECT_EQ(GetDeviceWORD(lamp), kCtrlId);
    const std::vector<vscan_exchange> all = VscanExchanges();
    ASSERT_FALSE(all.empty());
    const vscan_exchange &read = all.back();
    const uint8_t expected[12] = {0xA8, 0x12, 0x34, 0x00, 0xA0, 0, 0, 0, 0, 0, 5, 0};
    EXPECT_EQ(std::memcmp(read.command, expected, 12), 0);
    EXPECT_EQ(read.data_in_read, 5u);
    EXPECT_TRUE(read.status_read);

    uint8_t inquiry[256] = {};
    ASSERT_TRUE(io->Inquiry(inquiry, sizeof inquiry));
    EXPECT_EQ(inquiry[2], 2);
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(UsbTransport, FailuresOfTheExchange)
{
    const struct {
        const char *name;
        const char *fault;
        int32_t status;
        bool senseRequested;
    } cases[] = {
        {"wrong id in the data", "wrong-id = data", -2023, false},
        {"wrong id in the status", "wrong-id = status", -2023, false},
        {"status 1", "status = 1", -2023, false},
        {"stall", "stall = yes", -2023, false},
        // The short piece ends the data phase; the status that follows is
        // read as the status, not waited for as the missing data.
        {"data phase 4 bytes short", "short = 4", -2023, false},
        {"check condition: jam", "sense = jam", -2013, true},
        {"check condition: end of file", "sense = end-of-file", -2038, true},
        {"check condition: busy", "sense = busy", -2001, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Load("[scanner]\nserial = SN0001\n");
        std::unique_ptr<IoObject> io = OpenFirst();
        ASSERT_NE(io, nullptr);
        ASSERT_EQ(vscan_inject_fault((std::string("command = READ; type = 0xA0; ") + c.fault).c_str()), 0)
            << vscan_last_error();
        vscan_transcript_clear();
        const auto start = std::chrono::steady_clock::now();
        uint8_t lamp[5];
        EXPECT_FALSE(io->Read(lamp, sizeof lamp, kLampType));
        EXPECT_EQ(io->GetLastStatus(), c.status);
        // No transfer waited without limit, and none waited for long.
        EXPECT_EQ(vscan_has_error("infinite wait"), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

        int senses = 0;
        for (const vscan_exchange &e : VscanExchanges())
            senses += e.command[0] == 0xE3;
        EXPECT_EQ(senses, c.senseRequested ? 1 : 0);
        if (std::string(c.fault) == "short = 4") {
            const std::vector<vscan_exchange> all = VscanExchanges();
            ASSERT_EQ(all.size(), 1u);
            EXPECT_EQ(all[0].data_in_read, 1u);
            EXPECT_TRUE(all[0].status_read);
        }

        // The next exchange works again.
        vscan_clear_faults();
        if (std::string(c.name) != "stall") {
            EXPECT_TRUE(io->Read(lamp, sizeof lamp, kLampType));
        }
    }
}

TEST_F(UsbTransport, ChunkedBulkInStillAssemblesTheReply)
{
    Load("chunk = 1\n[scanner]\nserial = SN0001\n");
    std::unique_ptr<IoObject> io = OpenFirst();
    ASSERT_NE(io, nullptr);
    uint8_t inquiry[256] = {};
    ASSERT_TRUE(io->Inquiry(inquiry, sizeof inquiry));
    EXPECT_EQ(GetDeviceWORD(inquiry), kCtrlId);
    EXPECT_EQ(inquiry[2], 2);
    uint8_t lamp[5] = {};
    EXPECT_TRUE(io->Read(lamp, sizeof lamp, kLampType));
    // Longer than a packet: it comes one packet a read, then the rest.
    uint8_t values[1300] = {};
    vscan_transcript_clear();
    ASSERT_TRUE(io->Read(values, sizeof values, kTaggedValueType));
    EXPECT_EQ(GetDeviceWORD(values), kCtrlId);
    const std::vector<vscan_exchange> all = VscanExchanges();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].data_in_read, sizeof values);
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(UsbTransport, OpeningBySerialNumberAndEndpointVariants)
{
    Load("[scanner]\nserial = SN0001\n[scanner]\nserial = SN0002\n");
    const std::vector<KwDrvDeviceInformation> records = List();
    ASSERT_EQ(records.size(), 2u);
    std::unique_ptr<IoObject> second = Open(records[1]);
    ASSERT_NE(second, nullptr);
    vscan_transcript_clear();
    uint8_t lamp[5];
    ASSERT_TRUE(second->Read(lamp, sizeof lamp, kLampType));
    const std::vector<vscan_exchange> all = VscanExchanges();
    ASSERT_FALSE(all.empty());
    EXPECT_STREQ(all.back().device, "001:006");
    second.reset();

    // A record without a serial number opens the first device that opens.
    KwDrvDeviceInformation any = records[1];
    any.szSerialNumber[0] = '\0';
    std::unique_ptr<IoObject> first = Open(any);
    ASSERT_NE(first, nullptr);
    vscan_transcript_clear();
    ASSERT_TRUE(first->Read(lamp, sizeof lamp, kLampType));
    EXPECT_STREQ(VscanExchanges().back().device, "001:005");
    first.reset();

    // A serial number that no device has opens nothing.
    KwDrvDeviceInformation missing = records[0];
    std::snprintf(missing.szSerialNumber, sizeof missing.szSerialNumber, "NOPE");
    EXPECT_EQ(Open(missing), nullptr);

    // Without an interrupt endpoint the device still opens; bulk endpoints
    // whose attribute byte has extra bits are not recognised.
    Load("[scanner]\nserial = SN0001\ninterrupt-endpoint = no\n");
    EXPECT_NE(OpenFirst(), nullptr);
    Load("[scanner]\nserial = SN0001\nbulk-attributes = 0x42\n");
    KwDrvDeviceInformation record = {};
    record.LinkType = 1;
    record.Id.usb.wVID = QTX_USB_VENDOR_ID;
    record.Id.usb.wPID = kBuildUsbProductId;
    EXPECT_EQ(Open(record), nullptr);
    const std::vector<KwDrvDeviceInformation> unidentified = List();
    ASSERT_EQ(unidentified.size(), 1u);
    EXPECT_STREQ(unidentified[0].szSerialNumber, ""); // kept with its ids only
}

TEST_F(UsbTransport, OpenFailuresLeaveTheDeviceOut)
{
    for (const char *failure : {"open", "set-configuration", "claim-interface"}) {
        SCOPED_TRACE(failure);
        Load(std::string("[scanner]\nserial = SN0001\nfail = ") + failure + "\n");
        const std::vector<KwDrvDeviceInformation> records = List();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_STREQ(records[0].szSerialNumber, "");
        EXPECT_EQ(Open(records[0]), nullptr);
    }
}

namespace {

std::atomic<bool> g_cancelled{false};

bool Cancelled(void*)
{
    return g_cancelled.load();
}

// The packet size the bulk-in endpoint descriptor of the device at
// "bus:device" declares; 0 when there is none.
unsigned BulkInPacketSize(const std::string& device)
{
    for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next) {
        for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next) {
            if (std::string(bus->dirname) + ":" + dev->filename != device || dev->config == nullptr)
                continue;
            const usb_interface_descriptor& setting = dev->config[0].interface[0].altsetting[0];
            for (int i = 0; i < setting.bNumEndpoints; ++i) {
                const usb_endpoint_descriptor& ep = setting.endpoint[i];
                if ((ep.bEndpointAddress & USB_ENDPOINT_DIR_MASK) == USB_ENDPOINT_IN &&
                    (ep.bmAttributes & USB_ENDPOINT_TYPE_MASK) == USB_ENDPOINT_TYPE_BULK)
                    return ep.wMaxPacketSize;
            }
        }
    }
    return 0;
}

// The most bytes a timed-out bulk read of the exchange asked for, from its
// note; 0 when no read timed out.
unsigned long MostAskedByATimedOutRead(const vscan_exchange& exchange)
{
    const char kPart[] = "bulk read timed out (asked at most ";
    const char* part = std::strstr(exchange.note, kPart);
    return part != nullptr ? std::strtoul(part + sizeof kPart - 1, nullptr, 10) : 0;
}

}  // namespace

// A data phase that comes only after several read slices have timed out:
// the transfer goes on waiting and hands over every byte, the same bytes
// as without the delay. While the device is silent each read asks for one
// packet: on USB a larger read that times out part-way loses what came.
TEST_F(UsbTransport, SlowDataPhaseIsReadWholeAcrossSlices)
{
    Load("[scanner]\nserial = SN0001\n");
    std::unique_ptr<IoObject> io = OpenFirst();
    ASSERT_NE(io, nullptr);
    uint8_t expected[1300] = {};
    ASSERT_TRUE(io->Read(expected, sizeof expected, kTaggedValueType));

    g_cancelled = false;
    io->SetCancelCheck(Cancelled, nullptr);
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0x9D; delay-ms = 2500"), 0)
        << vscan_last_error();
    vscan_transcript_clear();
    uint8_t values[1300] = {};
    ASSERT_TRUE(io->Read(values, sizeof values, kTaggedValueType));
    EXPECT_EQ(std::vector<uint8_t>(values, values + sizeof values),
              std::vector<uint8_t>(expected, expected + sizeof expected));
    const std::vector<vscan_exchange> all = VscanExchanges();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].data_in_read, sizeof values);
    EXPECT_TRUE(all[0].status_read);
    EXPECT_NE(std::string(all[0].note).find("bulk read timed out"), std::string::npos)
        << all[0].note;
    const unsigned packet = BulkInPacketSize(all[0].device);
    ASSERT_GT(packet, 0u);
    const unsigned long mostAsked = MostAskedByATimedOutRead(all[0]);
    EXPECT_GT(mostAsked, 0u) << all[0].note;
    EXPECT_LE(mostAsked, packet) << all[0].note;
    EXPECT_EQ(vscan_error_count(), 0u);
}

// A cancel while the device sends nothing ends the transfer at the next
// slice, not after the data timeout; the transport works again afterwards.
TEST_F(UsbTransport, CancelEndsAWaitOnASilentDevice)
{
    Load("[scanner]\nserial = SN0001\n");
    std::unique_ptr<IoObject> io = OpenFirst();
    ASSERT_NE(io, nullptr);
    g_cancelled = false;
    io->SetCancelCheck(Cancelled, nullptr);
    ASSERT_EQ(vscan_inject_fault("command = READ; type = 0xA0; delay-ms = 600000"), 0)
        << vscan_last_error();
    std::thread canceller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        g_cancelled = true;
    });
    const auto start = std::chrono::steady_clock::now();
    uint8_t lamp[5];
    EXPECT_FALSE(io->Read(lamp, sizeof lamp, kLampType));
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_EQ(io->GetLastStatus(), -2023);
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(vscan_has_error("infinite wait"), 0);

    g_cancelled = false;
    vscan_clear_faults();
    EXPECT_TRUE(io->Read(lamp, sizeof lamp, kLampType));
}
