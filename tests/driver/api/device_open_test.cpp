// Device list, device names and opening, and the ability record, against
// the virtual scanner.
#include "TestLine.h"
#include "VscanDriver.h"

#include "device/Scanner.h"
#include "support/BuildIdentity.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using DeviceOpening = VscanDriver;

// The device name of a scanner of the build under test, with ":" and the
// serial number when one is given.
std::string BuildDeviceName(const char *serial = nullptr)
{
    char name[64];
    std::snprintf(name, sizeof name, "usb:0x3F1D:0x%04X%s%s", kBuildUsbProductId, serial ? ":" : "",
                  serial ? serial : "");
    return name;
}

std::vector<std::string> ListedNames(DWORD *pCount = nullptr)
{
    DEVLISTSTORE *store = nullptr;
    DWORD count = 99;
    EXPECT_EQ(KWGetDeviceList(VscanDriver::kAppId, &store, &count), 0);
    std::vector<std::string> names;
    if (!store)
        return names;
    EXPECT_EQ(store->wReserved, 0);
    for (const DEVLIST *e = store->pFirst; e; e = e->next)
        names.push_back(e->DeviceName);
    EXPECT_EQ(names.size(), count);
    if (pCount)
        *pCount = count;
    return names;
}

TEST_F(DeviceOpening, ListOpenAndAbilityOfTheDefaultScanner)
{
    StartDriver("[scanner]\nserial = SN0001\n");
    DEVLISTSTORE *store = nullptr;
    DWORD count = 0;
    ASSERT_EQ(KWGetDeviceList(kAppId, &store, &count), 0);
    ASSERT_EQ(count, 1u);
    const DEVLIST &entry = *store->pFirst;
    EXPECT_EQ(entry.DeviceName, BuildDeviceName("SN0001"));
    EXPECT_STREQ(entry.VendorName, "QTX");
    EXPECT_STREQ(entry.ModelName, "Virtual Scanner");
    EXPECT_STREQ(entry.SerialNumber, "SN0001");
    EXPECT_STREQ(entry.Interface, "usb");
    EXPECT_STREQ(entry.Address, "");
    EXPECT_EQ(entry.VID, 0x3F1Du);
    EXPECT_EQ(entry.PID, kBuildUsbProductId);
    EXPECT_EQ(entry.next, nullptr);

    // The listed name, in capitals, opens the device.
    std::string upper = entry.DeviceName;
    for (char &c : upper)
        c = static_cast<char>(toupper(c));
    DWORD handle = 0;
    ASSERT_EQ(KWInitializeDevice(kAppId, upper.c_str(), &handle), 0);
    EXPECT_EQ(handle, 1u);
    EXPECT_TRUE(Item(handle)->blDeviceOpened);
    EXPECT_EQ(Transfers(kRead, 0x69).size(), 2u); // NVM probe, then the record

    DEVICEABILITY_VER200 *ability = nullptr;
    ASSERT_EQ(KWGetDeviceAbility(kAppId, &handle, &ability), 0);
    ASSERT_NE(ability, nullptr);
    EXPECT_EQ(ability->Version, 200);
    EXPECT_EQ(ability->Size, sizeof(DEVICEABILITY_VER200));
    EXPECT_STREQ(ability->pVendorName, "QTX");
    EXPECT_STREQ(ability->pModelName, "Virtual Scanner");
    EXPECT_STREQ(ability->pFWVersion, "1.00");
    EXPECT_STREQ(ability->pPortType, "USB");
    EXPECT_STREQ(ability->pPortAddress, "USB");
    EXPECT_EQ(uint32_t{ability->BaseRes}, 300u);
    EXPECT_EQ(uint32_t{ability->ADFMaxWidth}, 2550u);
    EXPECT_EQ(uint32_t{ability->ADFMaxLength}, 4200u);
    EXPECT_EQ(uint32_t{ability->FlatbedMaxLength}, 3508u);
    EXPECT_EQ(uint32_t{ability->OpticalRes}, 600u);
    EXPECT_EQ(uint32_t{ability->MinimumRes}, 100u);
    EXPECT_EQ(uint32_t{ability->ScanMethod}, 0xC4u);
    EXPECT_EQ(uint32_t{ability->ImageType}, (1u << 12) | (1u << 16));
    EXPECT_EQ(ability->GrayPixelBound, 8);
    EXPECT_EQ(ability->FrontADFBackground_R, 230);
    EXPECT_EQ(ability->FlatbedBackground_B, 250);
    EXPECT_EQ(ability->YCbCrCapability, 0x08);
    // NVM operations (byte 89 = 0x1F) and both overscan support bits.
    EXPECT_EQ(uint32_t{ability->ScannerCapability0}, 0x1u);
    EXPECT_EQ(uint32_t{ability->ScannerCapability1}, 0x780u | 0x80000u | 0x100000u);
    EXPECT_FALSE(Item(handle)->blHWImageProcess);

    // A second call hands out a new record; the first is freed.
    DEVICEABILITY_VER200 *again = nullptr;
    ASSERT_EQ(KWGetDeviceAbility(kAppId, &handle, &again), 0);
    if (QTX_TEST_LINE == 1) { // the second line frees the old one first
        EXPECT_NE(again, ability);
    }
    EXPECT_EQ(Item(handle)->pDeviceAbility, again);

    // The eight overscan limits the backend reads: 50 units at 300 dpi in
    // 600 dpi pixels, attach and truncate alike (mode 1). The second line
    // converts the whole word 0x4032 and gives truncate tags 120.
    for (DWORD tag = 1; tag <= 8; ++tag) {
        uint16_t limit = 0;
        ASSERT_EQ(KWGeneralOperation(kAppId, &handle, KW_GENERAL_READ, tag, 7, 1, &limit), 0);
        EXPECT_EQ(limit, tag % 2 == 1 ? ByLine(100, 32868) : ByLine(100, 120)) << tag;
    }
    EXPECT_EQ(vscan_error_count(), 0u);
}

TEST_F(DeviceOpening, ASecondOpeningResetsTheDevice)
{
    const DWORD first = OpenFirst("[scanner]\nserial = SN0001\n");
    ASSERT_EQ(first, 1u);
    vscan_transcript_clear();
    DWORD handle = 0;
    std::string lower = BuildDeviceName("SN0001");
    for (char &c : lower)
        c = static_cast<char>(tolower(c));
    ASSERT_EQ(KWInitializeDevice(kAppId, lower.c_str(), &handle), 0);
    EXPECT_EQ(handle, first);
    int inquiries = 0, resets = 0;
    for (const vscan_exchange &e : Exchanges()) {
        inquiries += e.command[0] == 0xE2;
        resets += e.command[0] == 0xFF;
    }
    EXPECT_GE(inquiries, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(Item(handle)->blDeviceOpened);
}

TEST_F(DeviceOpening, NamesHandlesAndUnknownDevices)
{
    StartDriver("[scanner]\nserial = SN0001\n[scanner]\nserial = SN0002\n");
    const std::vector<std::string> names = ListedNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], BuildDeviceName("SN0002"));

    // Opening by the second name reaches the second scanner.
    DWORD handle = 0;
    ASSERT_EQ(KWInitializeDevice(kAppId, names[1].c_str(), &handle), 0);
    EXPECT_EQ(handle, 2u);
    for (const vscan_exchange &e : Exchanges())
        EXPECT_EQ(e.scanner, 1);
    EXPECT_FALSE(Item(1)->blDeviceOpened);
    EXPECT_TRUE(Item(2)->blDeviceOpened);

    handle = 77;
    EXPECT_EQ(KWInitializeDevice(kAppId, BuildDeviceName().c_str(), &handle), -2019); // the serial is part of the name
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, nullptr), -2005);
    DWORD unknown = 9;
    DEVICEABILITY_VER200 *ability = nullptr;
    EXPECT_EQ(KWGetDeviceAbility(kAppId, &unknown, &ability), -2019);
    EXPECT_EQ(KWTerminateDevice(kAppId, &unknown), -2019);
    EXPECT_EQ(KWResetDevice(kAppId, &unknown, 0), -2019);
    DWORD two = 2;
    EXPECT_EQ(KWTerminateDevice(kAppId, &two), 0);
}

// Each build lists only the scanners of its own product id: the first
// line's test build qtx-lld-a's, the second line's Falk's.
TEST_F(DeviceOpening, TheBuildListsOnlyItsOwnProductId)
{
    char profile[160];
    std::snprintf(profile, sizeof profile,
                  "[scanner]\nproduct = 0x%04X\nserial = SNA\n"
                  "[scanner]\nproduct = 0x%04X\nserial = SNF\n"
                  "[scanner]\nproduct = 0x%04X\nserial = SNG\n",
                  QTX_PRODUCT_ID_A, QTX_PRODUCT_ID_FALK, QTX_PRODUCT_ID_GORM);
    StartDriver(profile);
    char expected[64];
    std::snprintf(expected, sizeof expected, "usb:0x3F1D:0x%04X:%s",
                  ByLine(QTX_PRODUCT_ID_A, QTX_PRODUCT_ID_FALK), ByLine("SNA", "SNF"));
    EXPECT_EQ(ListedNames(), std::vector<std::string>{expected});
}

// Known limit: without serial numbers two scanners share one name, and
// opening by that name reaches the first.
TEST_F(DeviceOpening, IdenticalScannersWithoutSerialNumbersShareOneName)
{
    StartDriver("[scanner]\nserial = \"\"\n[scanner]\nserial = \"\"\n");
    const std::vector<std::string> names = ListedNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], BuildDeviceName());
    EXPECT_EQ(names[1], names[0]);
    DWORD handle = 0;
    ASSERT_EQ(KWInitializeDevice(kAppId, names[1].c_str(), &handle), 0);
    EXPECT_EQ(handle, 1u);
}

TEST_F(DeviceOpening, UnsupportedInquiryVersionFailsAndNothingIsOpen)
{
    StartDriver("[scanner]\nserial = SN0001\ninquiry.version = 3\n");
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), -2019);
    EXPECT_EQ(handle, 1u); // the handle is written, the item stays unopened
    ASSERT_NE(Item(1), nullptr);
    EXPECT_FALSE(Item(1)->blDeviceOpened);
    EXPECT_EQ(Item(1)->pScanner->GetInquiryLength(), 0u);
    // Tried again, it fails again rather than counting as opened.
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), -2019);
    EXPECT_FALSE(Item(1)->blDeviceOpened);

    // The ability record of a device never opened is all zeros and empty
    // texts; the second line asks the device again and refuses version 3.
    DEVICEABILITY_VER200 *ability = nullptr;
    if (QTX_TEST_LINE == 2) {
        EXPECT_EQ(KWGetDeviceAbility(kAppId, &handle, &ability), -2005);
        EXPECT_EQ(Item(1)->pDeviceAbility, nullptr);
        return;
    }
    ASSERT_EQ(KWGetDeviceAbility(kAppId, &handle, &ability), 0);
    EXPECT_STREQ(ability->pVendorName, "");
    EXPECT_EQ(uint32_t{ability->BaseRes}, 0u);
    EXPECT_EQ(ability->HalftoneNum, 0);
}

TEST_F(DeviceOpening, OversizeNvmRecordFailsTheOpening)
{
    StartDriver("[scanner]\nserial = SN0001\nnvm.size = 600\n");
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), -2999);
    EXPECT_FALSE(Item(handle)->blDeviceOpened);
    EXPECT_EQ(Transfers(kRead, 0x69).size(), 1u); // only the probe
}

TEST_F(DeviceOpening, FailedInquiryGivesTheTransportStatus)
{
    StartDriver("[scanner]\nserial = SN0001\n");
    ASSERT_EQ(vscan_inject_fault("command = INQUIRY; sense = busy; times = 2"), 0);
    DWORD handle = 0;
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), -2001);
    EXPECT_FALSE(Item(handle)->blDeviceOpened);
    // Once the scanner answers, the opening succeeds.
    vscan_clear_faults();
    EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), 0);
}

// A scanner that is there but gets no item: opening it without a name
// answers why, from the failed libusb call; a name still has to match.
TEST_F(DeviceOpening, AScannerThatCannotBeOpenedSaysWhy)
{
    const struct {
        const char *profile;
        KWLONG status;
    } cases[] = {
        {"[scanner]\nfail = open:EACCES\n", -2004},
        {"[scanner]\nfail = claim-interface:EPERM\n", -2004},
        {"[scanner]\nfail = claim-interface:EBUSY\n", -2001},
        {"[scanner]\nfail = set-configuration:EIO\n", -2023},
        {"[scanner]\n[fault]\ncommand = INQUIRY\nnth = 0\nstall = yes\n", -2023},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        StartDriver(c.profile);
        EXPECT_TRUE(ListedNames().empty());
        DWORD handle = 0;
        EXPECT_EQ(KWInitializeDevice(kAppId, nullptr, &handle), c.status);
        EXPECT_EQ(KWInitializeDevice(kAppId, BuildDeviceName("SN0001").c_str(), &handle), -2019);
        KWTerminateDriver(kAppId);
    }
}

TEST_F(DeviceOpening, GammaStoreFollowsTheDeviceDepth)
{
    DWORD handle = OpenFirst("[scanner]\nserial = SN0001\n");
    CScannerManagerScannerItem *item = Item(handle);
    EXPECT_EQ(item->wGammaHeadSize, 1024);
    EXPECT_EQ(item->pGammaStore[255], 255);
    EXPECT_EQ(item->pGammaStore[256], 0);
    KWTerminateDriver(kAppId);

    handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry[120] = 0x10\n");
    item = Item(handle);
    EXPECT_EQ(item->wGammaHeadSize, 2048);
    EXPECT_EQ(item->pGammaStore[4095], 255);
}

TEST_F(DeviceOpening, AbilityTextsListsAndCapabilities)
{
    // Vendor text offset past the data, a halftone list of 12 patterns, a
    // diffusion list that runs past the data, capability bits, image
    // processing announced.
    const DWORD handle = OpenFirst("[scanner]\nserial = SN0001\ninquiry.length = 200\n"
                                   "inquiry[8] = 0x01 0x00\n"
                                   "inquiry[66] = 0 180 0 198\n"
                                   "inquiry[180] = 12 1 2 3 4 5 6 7 8 9 10 11 12\n"
                                   "inquiry[198] = 5 9 9 9 9 9\n"
                                   "inquiry[91] = 0x63\ninquiry[98] = 0xC0\ninquiry[102] = 0xA0\n");
    DEVICEABILITY_VER200 *ability = nullptr;
    DWORD h = handle;
    ASSERT_EQ(KWGetDeviceAbility(kAppId, &h, &ability), 0);
    EXPECT_STREQ(ability->pVendorName, "");
    EXPECT_STREQ(ability->pModelName, "Virtual Scanner");
    EXPECT_EQ(ability->HalftoneNum, 8);
    EXPECT_EQ(ability->HalftoneIndex[7], 8);
    EXPECT_EQ(ability->ErrorDiffusionNum, 1); // one pattern before the data ends
    EXPECT_EQ(ability->DiffusionIndex[0], 9);
    EXPECT_EQ(uint32_t{ability->ScannerCapability0} & 0xC, 0x8u);
    EXPECT_EQ(uint32_t{ability->ScannerCapability1} & 0x18000, 0x8000u);
    EXPECT_EQ(uint32_t{ability->ScannerCapability2}, 0xA00u);
    EXPECT_TRUE(Item(handle)->blHWImageProcess);
}

TEST_F(DeviceOpening, DeviceListWithoutADriverIsKeptUntilTheNextCall)
{
    UseProfile("[scanner]\nserial = SN0001\n");
    DEVLISTSTORE *store = nullptr;
    DWORD count = 0;
    ASSERT_EQ(KWGetDeviceList(kAppId, &store, &count), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(pManager, nullptr);
    EXPECT_EQ(store->pFirst->DeviceName, BuildDeviceName("SN0001"));
    // The next call frees the first store; LeakSanitizer checks the last
    // one is freed by KWTerminateDriver.
    ASSERT_EQ(KWGetDeviceList(kAppId, &store, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(KWGetDeviceList(kAppId, nullptr, &count), -2005);
}

} // namespace
