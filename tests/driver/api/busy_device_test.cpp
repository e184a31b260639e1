// Busy devices of the second line, reached through a transport table that
// marks chosen records of the virtual scanner's bus busy: their items and
// nodes, their names, the handle lookup, the device list, KWInitializeDevice
// on them, and their removal and return while another device is in use.
#include "BusyTransportTable.h"
#include "VscanDriver.h"

#include "support/BuildIdentity.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// "usb:0x%04X:0x%04X" with the build's ids, then each part after a ":".
std::string UsbName(const char* tail = nullptr)
{
    char name[64];
    std::snprintf(name, sizeof name, "usb:0x%04X:0x%04X%s%s", kBuildUsbVendorId, kBuildUsbProductId,
                  tail ? ":" : "", tail ? tail : "");
    return name;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class BusyDevices : public VscanDriver {
protected:
    void TearDown() override
    {
        BusyMarks().clear();
        VscanDriver::TearDown();
    }

    // The driver started on the profile's bus with the busy marks; its
    // manager walks the marking table.
    static void StartWithMarks(const std::string& profile, std::vector<BusyMark> marks)
    {
        BusyMarks() = std::move(marks);
        StartDriver(profile);
        delete pManager;
        pManager = new CScannerManager(kBusyTransports);
        vscan_transcript_clear();
    }

    static const KwDrvDeviceHandleMapNode* Node(uint32_t handle)
    {
        for (const KwDrvDeviceHandleMapNode* n = pManager->FirstMapNode(); n; n = n->pNext)
            if (n->dwHandle == handle)
                return n;
        return nullptr;
    }

    static DeviceHandleLookup Find(const char* name, uint32_t* handle)
    {
        *handle = 0;
        return pManager->FindDeviceHandle(name, handle);
    }
};

TEST_F(BusyDevices, ABusyDeviceIsListedAndAnsweredBusyUnderItsBusyName)
{
    StartWithMarks("[scanner]\nserial = SN0001\n", {{"SN0001", ""}});
    const std::string busyName = UsbName("");
    ASSERT_EQ(busyName.back(), ':');

    CScannerManagerScannerItem* item = Item(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->pIoObject, nullptr);
    EXPECT_EQ(item->pScanner, nullptr);
    EXPECT_EQ(item->DeviceInformation.blBusy, 1);
    const KwDrvDeviceHandleMapNode* node = Node(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->blBusy, 1);
    EXPECT_EQ(node->szDeviceName, busyName);
    EXPECT_EQ(node->szSecondName, busyName);

    DEVLISTSTORE* store = nullptr;
    DWORD count = 0;
    ASSERT_EQ(KWGetDeviceList(kAppId, &store, &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(store->pFirst->DeviceName, busyName);

    // The node is removed, the device enumerated again, and, still busy,
    // it comes back with the smallest free handle.
    DWORD handle = 77;
    EXPECT_EQ(KWInitializeDevice(kAppId, busyName.c_str(), &handle), -2001);
    EXPECT_EQ(handle, 1u);
    EXPECT_EQ(pManager->ItemCount(), 1);
    ASSERT_NE(Node(1), nullptr);
    EXPECT_EQ(Node(1)->blBusy, 1);
    EXPECT_GE(VscanExchanges().size(), 1u) << "the re-enumeration asked the bus again";
    for (const vscan_exchange& e : VscanExchanges())
        EXPECT_EQ(e.command[0], 0xE2) << "only the enumeration's INQUIRY reaches the device";
}

TEST_F(BusyDevices, TheLookupSkipsBusyNodesAndAcceptsBusyNames)
{
    const char* profile =
        "[scanner]\nserial = SNB1\n[scanner]\nserial = SNB2\n[scanner]\nserial = SN0001\n";
    StartWithMarks(profile, {{"SNB1", "BUSY1"}, {"SNB2", "BUSY2"}});
    ASSERT_EQ(Node(3)->szDeviceName, UsbName("SN0001"));
    EXPECT_EQ(Node(3)->szSecondName, UsbName(""));
    EXPECT_EQ(Node(2)->szDeviceName, UsbName("BUSY2"));

    const struct {
        std::string name;  // "-": no name
        DeviceHandleLookup result;
        uint32_t handle;
    } cases[] = {
        {"-", kHandleFound, 3},
        {Lower(UsbName("SN0001")), kHandleFound, 3},
        {Upper(UsbName("SN0001")), kHandleFound, 3},
        {UsbName(""), kHandleFound, 3},
        {Lower(UsbName("BUSY2")), kHandleFoundBusy, 2},
        {UsbName("BUSY3"), kHandleNotFound, 0},
        {UsbName(), kHandleNotFound, 0},
    };
    for (const auto& c : cases) {
        uint32_t handle = 0;
        EXPECT_EQ(Find(c.name == "-" ? nullptr : c.name.c_str(), &handle), c.result) << c.name;
        EXPECT_EQ(handle, c.handle) << c.name;
    }

    // Without a name, KWInitializeDevice opens the device that is not busy.
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), 0);
    EXPECT_EQ(handle, 3u);
    KWTerminateDriver(kAppId);

    // Only busy nodes: the last one, found busy.
    StartWithMarks(profile, {{"SNB1", "BUSY1"}, {"SNB2", "BUSY2"}, {"SN0001", "BUSY3"}});
    uint32_t found = 0;
    EXPECT_EQ(Find(nullptr, &found), kHandleFoundBusy);
    EXPECT_EQ(found, 3u);
    handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), -2001);
}

// Known limit: with the empty busy text every openable node carries the
// busy name of its model, so that name reaches the first such node in map
// order, busy or not.
TEST_F(BusyDevices, TheEmptyBusyNameReachesTheFirstNodeThatCarriesIt)
{
    StartWithMarks("[scanner]\nserial = SN0001\n[scanner]\nserial = SN0002\n", {{"SN0002", ""}});
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, UsbName("").c_str(), &handle), 0);
    EXPECT_EQ(handle, 1u);
    EXPECT_TRUE(Item(1)->blDeviceOpened);
}

// One thread keeps asking an open device while another opens a busy device
// again and again, whose node and item go and come back each time.
TEST_F(BusyDevices, ABusyNodeComesAndGoesWhileAnOpenDeviceIsInUse)
{
    StartWithMarks("[scanner]\nserial = SN0001\n[scanner]\nserial = SNB1\n", {{"SNB1", "BUSY1"}});
    DWORD open = 0;
    ASSERT_EQ(KWInitializeDevice(kAppId, UsbName("SN0001").c_str(), &open), 0);
    ASSERT_EQ(open, 1u);
    const std::string busyName = UsbName("BUSY1");

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int> rounds{0};
    std::thread user([&] {
        DWORD handle = open;
        while (!stop.load()) {
            IMAGEINFORMATION_VER200* info = nullptr;
            KWLONG sensor = 0;
            BYTE paper = 0;
            if (KWRequestImageInfo(kAppId, &handle, &info) != 0 || info == nullptr)
                ++failures;
            if (KWSensorStatus(kAppId, &handle, &sensor, &paper, 0) != 0)
                ++failures;
            ++rounds;
        }
    });
    for (int i = 0; i < 40; ++i) {
        DWORD busy = 0;
        EXPECT_EQ(KWInitializeDevice(kAppId, busyName.c_str(), &busy), -2001);
        EXPECT_EQ(busy, 2u);
    }
    // The other thread has been at work throughout.
    while (rounds.load() < 2)
        std::this_thread::yield();
    stop = true;
    user.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pManager->ItemCount(), 2);
    EXPECT_NE(Item(open)->pIoObject, nullptr);
    EXPECT_EQ(vscan_error_count(), 0u);
}

}  // namespace
