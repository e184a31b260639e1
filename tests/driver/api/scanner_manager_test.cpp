// The scanner manager's handle map and items, the control id, the status
// rule and the export frame.
#include "FakeModel.h"
#include "ScriptedIo.h"
#include "api/ExportFrame.h"
#include "api/ScannerManager.h"
#include "device/IoObject.h"
#include "device/Scanner.h"
#include "pipeline/JpegStandardTables.h"
#include "support/KwThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

// Builds a USB record with a fixed vendor id and the given product id, all else zero, so later
// checks can tell items apart by wPID alone.
KwDrvDeviceInformation UsbRecord(uint16_t pid)
{
    KwDrvDeviceInformation record = {};
    record.LinkType = KW_LINK_USB;
    record.Id.usb.wVID = 0x3F1D;
    record.Id.usb.wPID = pid;
    return record;
}

// Creates an item with no command object and no model, then maps it under a name built from the
// pid. AddInDeviceHandleMap answers 0 when no handle is free, and the item is deleted then, so a
// refused device leaves ItemCount unchanged; the 128th-device check relies on the count staying at
// 127.
uint32_t AddDevice(CScannerManager &manager, uint16_t pid)
{
    CScannerManagerScannerItem *item = manager.AddItem(nullptr, nullptr, UsbRecord(pid));
    KwDrvDeviceHandleMapNode node = {};
    std::snprintf(node.szDeviceName, sizeof node.szDeviceName, "usb:0x3F1D:0x%04X", pid);
    node.pItem = item;
    const uint32_t handle = manager.AddInDeviceHandleMap(node);
    if (handle == 0)
        manager.DeleteItem(item);
    return handle;
}

// Objects whose destruction the item's deletion must reach.
int g_destroyed = 0;
// Counts its own destruction in g_destroyed, the same counter FakeModel gets through its destroyed
// pointer, so a deletion that reaches both objects leaves the counter at 2.
struct CountedIo : ScriptedIo {
    ~CountedIo() override { ++g_destroyed; }
};

} // namespace

// Each case pairs an application id with the expected control id: 0x12345678 keeps its low half
// 0x5678, 0x56780000 yields 0x5678 from its high half, and 0 stays 0. The inquiry command template
// carries that id high byte first in bytes 1 and 2, after a first byte of 0xE2.
TEST(ControlId, DerivedFromTheApplicationId)
{
    const struct {
        DWORD appId;
        uint16_t ctrlId;
    } cases[] = {{0x12345678, 0x5678}, {0x56780000, 0x5678}, {0, 0}, {0x0000FFFF, 0xFFFF}};
    for (const auto &c : cases) {
        // From the second round on, a manager from the previous round still exists, so this also
        // expects re-initialisation to replace the control id and keep pManager set.
        ASSERT_EQ(KWInitializeDriver(c.appId), 0);
        EXPECT_EQ(CScannerManager::GetCtrlID(), c.ctrlId) << std::hex << c.appId;
        EXPECT_EQ(IoObject::bInquiryCommand[0], 0xE2);
        EXPECT_EQ(IoObject::bInquiryCommand[1], c.ctrlId >> 8);
        EXPECT_EQ(IoObject::bInquiryCommand[2], c.ctrlId & 0xFF);
        EXPECT_NE(pManager, nullptr);
    }
    // A second terminate finds no manager and still answers 0.
    EXPECT_EQ(KWTerminateDriver(0), 0);
    // The first terminate clears the global manager; the second then finds none and must still
    // answer 0.
    EXPECT_EQ(pManager, nullptr);
    EXPECT_EQ(KWTerminateDriver(0), 0);
}

// Handles run from 1 to 127, a freed number is handed out again before any higher one, and lookups
// of 0 and 128 find nothing.
TEST(HandleMap, SmallestFreeHandleFirstAndThe128thDeviceRefused)
{
    CScannerManager manager; // no transport lists a device yet
    EXPECT_EQ(manager.ItemCount(), 0);
    EXPECT_EQ(manager.FirstMapNode(), nullptr);

    EXPECT_EQ(AddDevice(manager, 1), 1u);
    EXPECT_EQ(AddDevice(manager, 2), 2u);
    EXPECT_EQ(AddDevice(manager, 3), 3u);
    CScannerManagerScannerItem *second = manager.GetTargetScannerItem(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->DeviceInformation.Id.usb.wPID, 2);

    // Removing handle 1 also drops its item, so ItemCount goes from 3 to 2.
    manager.RemoveFromDeviceHandleMap(1);
    EXPECT_EQ(manager.GetTargetScannerItem(1), nullptr);
    EXPECT_EQ(manager.ItemCount(), 2);
    // The device with pid 4 gets handle 1, the smallest free number, rather than 4.
    EXPECT_EQ(AddDevice(manager, 4), 1u); // handle 1 is reused
    EXPECT_EQ(manager.GetTargetScannerItem(1)->DeviceInformation.Id.usb.wPID, 4);

    // Fills handles 4 through 127, which is 124 more devices; with the three already mapped there
    // are 127 items and no number is left.
    for (uint32_t expected = 4; expected <= 127; ++expected)
        ASSERT_EQ(AddDevice(manager, static_cast<uint16_t>(expected + 100)), expected);
    EXPECT_EQ(AddDevice(manager, 999), 0u); // no handle 128
    EXPECT_EQ(manager.ItemCount(), 127);
    EXPECT_EQ(manager.GetTargetScannerItem(0), nullptr);
    EXPECT_EQ(manager.GetTargetScannerItem(128), nullptr);

    // The map keeps the order of addition.
    std::vector<uint32_t> order;
    // The walk follows insertion order: handle 1 was freed and mapped again after 2 and 3, so the
    // list reads 2, 3, 1, 4, 5 and onward.
    for (const KwDrvDeviceHandleMapNode *n = manager.FirstMapNode(); n; n = n->pNext)
        order.push_back(n->dwHandle);
    ASSERT_EQ(order.size(), 127u);
    EXPECT_EQ(order[0], 2u);
    EXPECT_EQ(order[2], 1u);

    // Empties both the item list and the map, so numbering starts at 1 again.
    manager.DeleteAllItem();
    EXPECT_EQ(manager.ItemCount(), 0);
    EXPECT_EQ(manager.FirstMapNode(), nullptr);
    EXPECT_EQ(AddDevice(manager, 5), 1u);
}

// A fresh item carries the standard luma weights, padding of 220 for four bytes and 0 for two,
// background values of -1 and JPEG tables copied from the standard tables.
TEST(ScannerItem, CreatedWithItsDefaultsAndDeletedWithItsObjects)
{
    CScannerManager manager;
    g_destroyed = 0;
    FakeModel *model = new FakeModel;
    model->destroyed = &g_destroyed;
    CScannerManagerScannerItem *item = manager.AddItem(new CountedIo, model, UsbRecord(0x0A01));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fYCCRPart, 0.299);
    EXPECT_EQ(item->fYCCGPart, 0.587);
    EXPECT_EQ(item->fYCCBPart, 0.114);
    const uint8_t padding[6] = {220, 220, 220, 220, 0, 0};
    EXPECT_EQ(std::memcmp(item->PaddingValues, padding, 6), 0);
    for (int32_t v : item->BackgroundValues)
        EXPECT_EQ(v, -1);
    EXPECT_EQ(std::memcmp(item->DQT_Y, bDQT_Y, 64), 0);
    EXPECT_EQ(std::memcmp(item->DHT_C_DC.Counts, bDHT_C_DC_L, 16), 0);
    EXPECT_EQ(std::memcmp(item->DHT_Y_AC.Symbols, bDHT_Y_AC_V, 256), 0);
    // The byte after the 20-byte button record is inside the item and zero.
    EXPECT_EQ(item->Button.bytes[20], 0);
    EXPECT_EQ(item->lStatus, 0);
    // The cancel section is set up when the item is created, so entering and leaving it both
    // succeed.
    EXPECT_EQ(EnterKwCriticalSection(&item->CancelSection), 0);
    EXPECT_EQ(LeaveKwCriticalSection(&item->CancelSection), 0);

    // A gamma store is attached so deletion runs with one present; g_destroyed reaching 2 shows
    // the CountedIo and the FakeModel were both destroyed.
    item->pGammaStore = new uint8_t[2048];
    manager.DeleteItem(item);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(manager.ItemCount(), 0);
}

// GetLastStatusCode prefers lStatus over lMessage: with lStatus 0 it answers -2022 from the
// message and sets the flag; with lStatus -2023 it answers that and clears the flag. A null flag
// pointer is accepted.
TEST(LastStatus, StatusBeforeMessage)
{
    CScannerManagerScannerItem item;
    bool message = true;
    int32_t status = 1;
    item.lMessage = -2022;
    EXPECT_TRUE(GetLastStatusCode(&item, &message, &status));
    EXPECT_EQ(status, -2022);
    EXPECT_TRUE(message);

    item.lStatus = -2023;
    EXPECT_TRUE(GetLastStatusCode(&item, &message, &status));
    EXPECT_EQ(status, -2023);
    EXPECT_FALSE(message);
    EXPECT_TRUE(GetLastStatusCode(&item, nullptr, &status));
    EXPECT_EQ(status, -2023);
}

// RunDeviceExport turns every outcome of the body into a result: an unknown or null handle gives
// -2019, a returned value passes through, FailExport with a code gives that code, and bad_alloc
// gives -2006.
TEST(ExportFrame, ResultRules)
{
    ASSERT_EQ(KWInitializeDriver(0x1234), 0);
    const uint32_t handle = AddDevice(*pManager, 0x0A01);
    ASSERT_EQ(handle, 1u);
    DWORD hDevice = handle;
    DWORD unknown = 7;
    auto run = [](DWORD *ph, auto body) {
        return RunDeviceExport("=> KWTest", "<= KWTest", ExitLine::Ret, ph, body);
    };

    EXPECT_EQ(run(&unknown, [](CScannerManagerScannerItem &) -> KWLONG { return 5; }), -2019);
    EXPECT_EQ(run(nullptr, [](CScannerManagerScannerItem &) -> KWLONG { return 5; }), -2019);
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { return 0; }), 0);
    // FailExport leaves the body without returning, which is why the lambda has no return
    // statement of its own.
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { FailExport(-2005); }), -2005);
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { throw std::bad_alloc(); }),
              -2006);
    // A failed transport step reports the transport's status, and the item
    // keeps it for later failures without a code of their own.
    EXPECT_EQ(run(&hDevice,
                  [](CScannerManagerScannerItem &item) -> KWLONG {
                      // FailFromTransport puts the transport's -2023 into the item and ends the
                      // body with it.
                      ScriptedIo transport;
                      transport.SetLastStatus(-2023);
                      FailFromTransport(item, transport);
                  }),
              -2023);
    // FailExport without a code falls back to the item's lStatus, still -2023 from the transport
    // failure.
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { FailExport(); }), -2023);
    // With lStatus cleared, the fallback takes lMessage, the same order GetLastStatusCode follows.
    pManager->GetTargetScannerItem(handle)->lStatus = 0;
    pManager->GetTargetScannerItem(handle)->lMessage = -2038;
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { FailExport(); }), -2038);
    // An exception other than bad_alloc gives -2023 even though the item now holds lStatus 0 and
    // lMessage -2038.
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { throw 1; }), -2023);

    // A second KWInitializeDriver re-enumerates: the old handle is gone.
    ASSERT_EQ(KWInitializeDriver(0x1234), 0);
    // Re-initialising re-enumerates without the hand-added device, so handle 1 no longer resolves.
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { return 0; }), -2019);
    EXPECT_EQ(KWTerminateDriver(0), 0);
    // With no manager at all, the frame still answers -2019.
    EXPECT_EQ(run(&hDevice, [](CScannerManagerScannerItem &) -> KWLONG { return 0; }), -2019);
}
