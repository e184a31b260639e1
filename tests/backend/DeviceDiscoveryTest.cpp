// Device discovery: the device list file, usb.ids and the device list that
// sane_get_devices builds from the USB walk.
#include "BackendPathsFixture.h"
#include "DeviceDiscovery.h"
#include "FakeUsbBus.h"
#include "mardosk_qtxseries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The found flag and the two strings copied out of GetConnectedScannerName's buffers.
struct LookupResult {
    int found;
    std::string model;
    std::string type;
};

// The buffers start zeroed, so a lookup that writes nothing reads back as empty strings, which is
// what the miss cases expect.
LookupResult Lookup(unsigned vid, unsigned pid)
{
    char model[kDiscoveryTextSize] = {};
    char type[kDiscoveryTextSize] = {};
    int found = GetConnectedScannerName(model, type, vid, pid);
    return {found, model, type};
}

// One device list file's contents and what looking up 3F1D/0A01 in it should give. The name
// becomes the test name.
struct DeviceListCase {
    const char *name;
    std::string file;
    int found;
    const char *model;
    const char *type;
};

// Adds parameters to the path fixture, so each case writes its own file into its own temporary
// folder.
class DeviceListFile : public BackendPathsTest, public ::testing::WithParamInterface<DeviceListCase> {};

TEST_P(DeviceListFile, LooksUpVendorAndProductId)
{
    const DeviceListCase &c = GetParam();
    WriteDeviceList(c.file);
    LookupResult r = Lookup(0x3F1D, 0x0A01);
    EXPECT_EQ(r.found, c.found);
    // On a miss, neither model nor type may have been written.
    if (c.found) {
        EXPECT_EQ(r.model, c.model);
        EXPECT_EQ(r.type, c.type);
    } else {
        EXPECT_EQ(r.model, "");
        EXPECT_EQ(r.type, "");
    }
}

// The 200-character token is longer than a model token may be. The 300-character type is longer
// than the type buffer.
const std::string kLongToken(200, 'a');
const std::string kLongType(300, 't');

// The table fixes the parsing rules. The first matching line wins. A line with only a token and
// ids gets the type "Scanner", and trailing blanks and CR are not part of the type. A line must
// start at column 0 and not with '#'. Ids read as hex with or without 0x or 0X, in either case. A
// token of 127 characters is kept and 128 is refused. '/' or '..' refuses a token, while single
// dots do not. An overlong type is cut, and a 100000-character line is skipped without losing the
// line after it.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceListFile,
    ::testing::Values(
        DeviceListCase{"Plain", "qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner\n", 1, "qtx-lld-a", "Sheetfed scanner"},
        DeviceListCase{"DuplicateIdsFirstLineWins",
                       "first 0x3F1D 0x0A01 One\nsecond 0x3F1D 0x0A01 Two\n", 1, "first", "One"},
        DeviceListCase{"OnlyTokenAndIdsIsAScanner", "qtx-lld-a 0x3F1D 0x0A01\n", 1, "qtx-lld-a", "Scanner"},
        DeviceListCase{"TrailingBlanksAreNoType", "qtx-lld-a 0x3F1D 0x0A01   \n", 1, "qtx-lld-a", "Scanner"},
        DeviceListCase{"LastLineWithoutNewline", "qtx-lld-a 0x3F1D 0x0A01 Sheetfed", 1, "qtx-lld-a", "Sheetfed"},
        DeviceListCase{"CrLfLineEnd", "qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner\r\n", 1, "qtx-lld-a",
                       "Sheetfed scanner"},
        DeviceListCase{"TrailingBlanks", "qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner \t \n", 1, "qtx-lld-a",
                       "Sheetfed scanner"},
        DeviceListCase{"IndentedLineIgnored", " qtx-lld-a 0x3F1D 0x0A01 Sheetfed\n", 0, "", ""},
        DeviceListCase{"CommentIgnored", "#qtx-lld-a 0x3F1D 0x0A01 Sheetfed\n", 0, "", ""},
        DeviceListCase{"IdsWithoutPrefix", "tok 3f1d a01 T\n", 1, "tok", "T"},
        DeviceListCase{"IdsInUpperCase", "tok 3F1D 0A01 T\n", 1, "tok", "T"},
        DeviceListCase{"IdsWithUpperCasePrefix", "tok 0X3F1D 0XA01 T\n", 1, "tok", "T"},
        DeviceListCase{"OtherProduct", "tok 0x3F1D 0x0A02 T\n", 0, "", ""},
        DeviceListCase{"MissingProductIdNeverMatches", "tok 0x3F1D\n", 0, "", ""},
        DeviceListCase{"LongTokenRefusedWholeLine", kLongToken + " 0x3F1D 0x0A01 T\n", 0, "", ""},
        DeviceListCase{"LongTokenDoesNotHideALaterLine",
                       kLongToken + " 0x3F1D 0x0A01 T\nok 0x3F1D 0x0A01 Later\n", 1, "ok", "Later"},
        DeviceListCase{"Token127Accepted", std::string(127, 'b') + " 0x3F1D 0x0A01 T\n", 1,
                       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
                       "bbbbbbbbbbbbbbbbbbbbbbbbbbbb",
                       "T"},
        DeviceListCase{"Token128Refused", std::string(128, 'b') + " 0x3F1D 0x0A01 T\n", 0, "", ""},
        DeviceListCase{"TokenWithSlashRefused", "a/b 0x3F1D 0x0A01 T\n", 0, "", ""},
        DeviceListCase{"TokenWithDotDotRefused", "a..b 0x3F1D 0x0A01 T\n", 0, "", ""},
        DeviceListCase{"TokenWithDotsAccepted", "Falk-0.9.2015.415 0x3F1D 0x0A01 T\n", 1, "Falk-0.9.2015.415", "T"},
        DeviceListCase{"LongTypeIsCut", "tok 0x3F1D 0x0A01 " + kLongType + "\n", 1, "tok",
                       "ttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttttt"
                       "tttttttttttttttttttttttttttttttt"},
        DeviceListCase{"HugeLineIsRead", std::string(100000, '#') + "\ntok 0x3F1D 0x0A01 T\n", 1, "tok", "T"}),
    [](const ::testing::TestParamInfo<DeviceListCase> &info) { return std::string(info.param.name); });

// With only the second path's file present, that file is read. Once the fixture's own device list
// file is written, it is read instead, so that path takes priority.
TEST_F(BackendPathsTest, DeviceListFallsBackToTheSecondPath)
{
    qtxtest::WriteFile(ActiveBackendPaths().deviceListFiles[1], "etc-token 0x3F1D 0x0A01 T\n");
    EXPECT_EQ(Lookup(0x3F1D, 0x0A01).model, "etc-token");
    WriteDeviceList("local-token 0x3F1D 0x0A01 T\n");
    EXPECT_EQ(Lookup(0x3F1D, 0x0A01).model, "local-token");
}

// With no file at any of the paths, every lookup misses.
TEST_F(BackendPathsTest, NoDeviceListFileMatchesNothing)
{
    EXPECT_EQ(Lookup(0x3F1D, 0x0A01).found, 0);
}

// Reads the vendor name into a buffer of the discovery text size; the tests show "Unknown" is
// written when nothing matches.
std::string Vendor(unsigned vid)
{
    char vendor[kDiscoveryTextSize];
    GetVendorName(vendor, sizeof vendor, vid);
    return vendor;
}

TEST_F(BackendPathsTest, VendorNameFromUsbIds)
{
    EXPECT_EQ(Vendor(0x3F1D), "Unknown");  // no usb.ids at all

    // A vendor line is four lower-case hex digits at column 0, two spaces, then the name. Comment
    // lines, tab-indented device lines and class lines never match.
    WriteUsbIds("# comment 3f1d\n"
                "3f1d  Test Vendor\n"
                "\t0a01  A device line\n"
                "1234  Other\n"
                "3f1d  Later Vendor\n"
                "C 3f  class line\n");
    EXPECT_EQ(Vendor(0x3F1D), "Later Vendor");  // the last matching line wins
    EXPECT_EQ(Vendor(0x1234), "Other");
    EXPECT_EQ(Vendor(0x0001), "Unknown");
    // Upper-case digits are not vendor lines.
    WriteUsbIds("3F1D  Upper\n");
    EXPECT_EQ(Vendor(0x3F1D), "Unknown");
}

TEST_F(BackendPathsTest, VendorNameIsCutToItsBuffer)
{
    WriteUsbIds("3f1d  " + std::string(500, 'v') + "\n3f1e  x\n");
    std::string name = Vendor(0x3F1D);
    // The line is read to 254 characters; the name fits 127 and a NUL.
    EXPECT_EQ(name, std::string(127, 'v'));
    // The line after the overlong one is still read as a vendor line of its own.
    EXPECT_EQ(Vendor(0x3F1E), "x");

    // The size argument bounds the copy, so an 8-byte buffer gets 7 characters and a NUL.
    char small[8];
    GetVendorName(small, sizeof small, 0x3F1D);
    EXPECT_STREQ(small, "vvvvvvv");
}

// The third path is used only while the second has no file; once the second path's file exists,
// its name wins.
TEST_F(BackendPathsTest, VendorNameTakesTheSecondAndThirdPaths)
{
    qtxtest::WriteFile(ActiveBackendPaths().usbIdsFiles[2], "3f1d  From hwdata\n");
    EXPECT_EQ(Vendor(0x3F1D), "From hwdata");
    qtxtest::WriteFile(ActiveBackendPaths().usbIdsFiles[1], "3f1d  From misc\n");
    EXPECT_EQ(Vendor(0x3F1D), "From misc");
}

// TearDown runs BackendExit first, so the global list a test built is freed before the fixture
// puts the real paths back.
class DeviceListBuild : public BackendPathsTest {
protected:
    void TearDown() override
    {
        BackendExit();
        BackendPathsTest::TearDown();
    }

    // Copies the first g_NumOfDevices entries of the global list into rows of name, vendor, model
    // and type.
    std::vector<std::vector<std::string>> Entries() const
    {
        std::vector<std::vector<std::string>> out;
        for (uint32_t i = 0; i < g_NumOfDevices; ++i) {
            const SANE_Device *d = g_pDeviceList[i];
            out.push_back({d->name, d->vendor, d->model, d->type});
        }
        return out;
    }
};

// The hub's ids are not in the device list file, so it is left out. Each kept device is named
// "libusb:" plus its bus and device numbers. The vendor comes from usb.ids, and the file line
// without a type gives "Scanner". The entries are followed by a null terminator.
TEST_F(DeviceListBuild, KeepsListedDevicesNamedByBusAndFile)
{
    WriteDeviceList("qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner\nqtx-lld-b 0x3F1D 0x0A02\n");
    WriteUsbIds("3f1d  Test Vendor\n");
    FakeUsbBus usb;
    usb.Add("001", "001", 0x1D6B, 0x0002);  // a hub: not listed
    usb.Add("001", "005", 0x3F1D, 0x0A01);
    usb.Add("002", "003", 0x3F1D, 0x0A02);
    ASSERT_EQ(BuildDeviceList(usb.head()), SANE_STATUS_GOOD);
    using Row = std::vector<std::string>;
    EXPECT_EQ(Entries(), (std::vector<Row>{{"libusb:001:005", "Test Vendor", "qtx-lld-a", "Sheetfed scanner"},
                                           {"libusb:002:003", "Test Vendor", "qtx-lld-b", "Scanner"}}));
    EXPECT_EQ(g_pDeviceList[2], nullptr);
}

// With no usb.ids the vendor is "Unknown" for both, and only the device numbers in the names tell
// the two apart.
TEST_F(DeviceListBuild, TwoIdenticalScannersDifferOnlyInName)
{
    WriteDeviceList("qtx-lld-a 0x3F1D 0x0A01 Sheetfed scanner\n");
    FakeUsbBus usb;
    usb.Add("001", "005", 0x3F1D, 0x0A01);
    usb.Add("001", "006", 0x3F1D, 0x0A01);
    ASSERT_EQ(BuildDeviceList(usb.head()), SANE_STATUS_GOOD);
    using Row = std::vector<std::string>;
    EXPECT_EQ(Entries(), (std::vector<Row>{{"libusb:001:005", "Unknown", "qtx-lld-a", "Sheetfed scanner"},
                                           {"libusb:001:006", "Unknown", "qtx-lld-a", "Sheetfed scanner"}}));
}

// Even with no match the list is allocated and holds only its null terminator, so a front-end
// always gets a list it can walk.
TEST_F(DeviceListBuild, NothingMatchedGivesAnEmptyList)
{
    FakeUsbBus usb;
    usb.Add("001", "005", 0x3F1D, 0x0A01);  // no device list file
    ASSERT_EQ(BuildDeviceList(usb.head()), SANE_STATUS_GOOD);
    ASSERT_NE(g_pDeviceList, nullptr);
    EXPECT_EQ(g_pDeviceList[0], nullptr);
    EXPECT_EQ(g_NumOfDevices, 0u);
}

TEST_F(DeviceListBuild, EachCallReplacesTheWholeList)
{
    // The previous entries are freed (the leak check of the sanitizer
    // build sees any that are not); the new list shows the new bus.
    WriteDeviceList("qtx-lld-a 0x3F1D 0x0A01 T\n");
    FakeUsbBus two;
    two.Add("001", "005", 0x3F1D, 0x0A01);
    two.Add("001", "006", 0x3F1D, 0x0A01);
    ASSERT_EQ(BuildDeviceList(two.head()), SANE_STATUS_GOOD);
    ASSERT_EQ(g_NumOfDevices, 2u);

    FakeUsbBus one;
    one.Add("003", "009", 0x3F1D, 0x0A01);
    // The second build holds only the one new device, and its terminator sits right after it at
    // index 1.
    ASSERT_EQ(BuildDeviceList(one.head()), SANE_STATUS_GOOD);
    ASSERT_EQ(g_NumOfDevices, 1u);
    EXPECT_STREQ(g_pDeviceList[0]->name, "libusb:003:009");
    EXPECT_EQ(g_pDeviceList[1], nullptr);
}

// A 200-character bus number would not fit the device name, so that device is left out while the
// device after it is still listed.
TEST_F(DeviceListBuild, OverlongBusNamesAreLeftOut)
{
    WriteDeviceList("qtx-lld-a 0x3F1D 0x0A01 T\n");
    FakeUsbBus usb;
    usb.Add(std::string(200, '1'), "005", 0x3F1D, 0x0A01);
    usb.Add("001", "006", 0x3F1D, 0x0A01);
    ASSERT_EQ(BuildDeviceList(usb.head()), SANE_STATUS_GOOD);
    ASSERT_EQ(g_NumOfDevices, 1u);
    EXPECT_STREQ(g_pDeviceList[0]->name, "libusb:001:006");
}

// BackendExit frees the list and resets both the pointer and the count; the fixture's TearDown
// then calls it a second time on that emptied state.
TEST_F(DeviceListBuild, SaneExitFreesTheList)
{
    WriteDeviceList("qtx-lld-a 0x3F1D 0x0A01 T\n");
    FakeUsbBus usb;
    usb.Add("001", "005", 0x3F1D, 0x0A01);
    ASSERT_EQ(BuildDeviceList(usb.head()), SANE_STATUS_GOOD);
    BackendExit();
    EXPECT_EQ(g_pDeviceList, nullptr);
    EXPECT_EQ(g_NumOfDevices, 0u);
}

}  // namespace
