// The device table: the build's one entry, device names of every link
// kind, names parsed back into entries, and record matching.
#include "device/DeviceTable.h"
#include "support/BuildIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Returns a zeroed record for a USB link. strncpy copies at most one byte less than the field, so
// the zeroed last byte always ends the serial number.
KwDrvDeviceInformation UsbRecord(uint16_t vid, uint16_t pid, const char *serial = "")
{
    KwDrvDeviceInformation record = {};
    record.LinkType = KW_LINK_USB;
    record.Id.usb.wVID = vid;
    record.Id.usb.wPID = pid;
    std::strncpy(record.szSerialNumber, serial, sizeof record.szSerialNumber - 1);
    return record;
}

// Also checks that GetDescriptionString returns the length of the text it wrote.
std::string Description(const CDeviceDescription &entry)
{
    char text[64];
    const int length = entry.GetDescriptionString(text, sizeof text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    return text;
}

TEST(DeviceTable, OneFalkEntryForTheBuildsIds)
{
    // Entry 0 is the build's USB entry for CFalk; entry 1 reads as no link with model class "?".
    const CDeviceDescription &entry = DeviceConfigurationArray[0];
    EXPECT_EQ(entry.LinkType(), uint32_t{KW_LINK_USB});
    EXPECT_STREQ(entry.ModelClass(), "CFalk");
    EXPECT_EQ(DeviceConfigurationArray[1].LinkType(), uint32_t{KW_LINK_NONE});
    EXPECT_STREQ(DeviceConfigurationArray[1].ModelClass(), "?");

    const KwDrvDeviceInformation ours = UsbRecord(kBuildUsbVendorId, kBuildUsbProductId, "SN1");
    EXPECT_TRUE(MatchDefaultDeviceArray(&ours)); // the entry names no serial: any matches
    // CreateMatchingModel returns a new model owned by the caller, here a CFalk.
    std::unique_ptr<CScanner> model(CreateMatchingModel(ours));
    ASSERT_NE(model, nullptr);
    EXPECT_NE(dynamic_cast<CFalk *>(model.get()), nullptr);

    const KwDrvDeviceInformation other =
        UsbRecord(kBuildUsbVendorId, static_cast<uint16_t>(kBuildUsbProductId + 1));
    EXPECT_FALSE(MatchDefaultDeviceArray(&other));
    EXPECT_EQ(CreateMatchingModel(other), nullptr);
    EXPECT_FALSE(MatchDefaultDeviceArray(nullptr));
}

TEST(DeviceTable, NamesOfEveryLinkKind)
{
    KwDrvDeviceInformation usb = UsbRecord(0x3F1D, 0x0A01);
    // Ids print as 0x followed by four upper-case hex digits. The serial part is added only once
    // the serial is non-empty.
    FillDeviceName(usb);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0A01");
    std::strcpy(usb.szSerialNumber, "SN0001");
    FillDeviceName(usb);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0A01:SN0001");

    KwDrvDeviceInformation dual = {};
    dual.LinkType = KW_LINK_DUAL_USB;
    // A dual link names all four ids in the same form.
    dual.Id.usb = {1, 2, 3, 4};
    FillDeviceName(dual);
    EXPECT_STREQ(dual.szDeviceName, "dualusb:0x0001:0x0002:0x0003:0x0004");

    KwDrvDeviceInformation tcp = {};
    tcp.LinkType = KW_LINK_TCPIP;
    const uint8_t address[4] = {192, 168, 1, 20};
    // The address bytes are printed in memory order, followed by the decimal port, the vendor and
    // the model.
    std::memcpy(&tcp.Id.tcpip.dwAddress, address, 4);
    tcp.Id.tcpip.wPort = 9100;
    std::strcpy(tcp.szVendorName, "QTX");
    std::strcpy(tcp.szModelName, "M1");
    FillDeviceName(tcp);
    EXPECT_STREQ(tcp.szDeviceName, "tcpip:192.168.1.20:9100:QTX:M1");

    KwDrvDeviceInformation unknown = {};
    unknown.LinkType = 7;
    FillDeviceName(unknown);
    EXPECT_STREQ(unknown.szDeviceName, "???");
}

// Names are built within their 256-character field: a SCSI name of long
// texts is cut at 255 characters, whatever follows.
TEST(DeviceTable, NamesAreCutToTheirField)
{
    KwDrvDeviceInformation scsi = {};
    scsi.LinkType = KW_LINK_SCSI;
    // The vendor field is filled with no NUL, yet only its 8 characters appear; product and serial
    // each end in their own NUL.
    std::memset(scsi.Id.scsi.szVendor, 'V', sizeof scsi.Id.scsi.szVendor);
    std::memset(scsi.Id.scsi.szProduct, 'P', sizeof scsi.Id.scsi.szProduct - 1);
    std::memset(scsi.szSerialNumber, 'S', sizeof scsi.szSerialNumber - 1);
    FillDeviceName(scsi);
    // The serial takes what is left of 255 characters: 255 minus 5 for "scsi:", 8, 1, 119 and 1
    // leaves 121 'S' characters.
    const std::string expected = "scsi:" + std::string(8, 'V') + ":" + std::string(119, 'P') + ":" +
                                 std::string(255 - 5 - 8 - 1 - 119 - 1, 'S');
    EXPECT_EQ(std::string(scsi.szDeviceName), expected);
}

#if QTX_DRIVER_LINE == 2
// The second line's busy names: the link form, ":" and the text of the
// 128-byte block after the serial number, which need not end in a NUL;
// the serial number is left out, and an unknown link kind stays "???".
TEST(DeviceTable, BusyNames)
{
    KwDrvDeviceInformation usb = UsbRecord(0x3F1D, 0x0B01, "SN0001");
    // Mode 1 puts the reserved block's text where the serial went; an empty block still leaves the
    // trailing ":".
    FillDeviceName(usb, 1);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0B01:");
    std::strcpy(usb.szReserved, "BUSY1");
    FillDeviceName(usb, 1);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0B01:BUSY1");
    // A full block: the identification block after it (ids 0x3F1D ...) is
    // not part of the text.
    std::memset(usb.szReserved, 'B', sizeof usb.szReserved);
    FillDeviceName(usb, 1);
    // All 128 bytes are taken, and reading stops at the end of the block.
    EXPECT_EQ(std::string(usb.szDeviceName), "usb:0x3F1D:0x0B01:" + std::string(128, 'B'));
    // Mode 0 goes back to the serial form.
    FillDeviceName(usb, 0);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0B01:SN0001");

    KwDrvDeviceInformation scsi = {};
    scsi.LinkType = KW_LINK_SCSI;
    std::memset(scsi.Id.scsi.szVendor, 'V', sizeof scsi.Id.scsi.szVendor);
    std::memset(scsi.Id.scsi.szProduct, 'P', sizeof scsi.Id.scsi.szProduct - 1);
    std::memset(scsi.szReserved, 'B', sizeof scsi.szReserved);
    // The same 255-character cut applies: 121 of the reserved 'B' bytes fit after vendor and
    // product.
    FillDeviceName(scsi, 1);
    EXPECT_EQ(std::string(scsi.szDeviceName),
              "scsi:" + std::string(8, 'V') + ":" + std::string(119, 'P') + ":" + std::string(121, 'B'));

    KwDrvDeviceInformation unknown = UsbRecord(0, 0, "SN0001");
    unknown.LinkType = 7;
    std::strcpy(unknown.szReserved, "BUSY1");
    // Busy mode does not change the name of an unknown link kind.
    FillDeviceName(unknown, 1);
    EXPECT_STREQ(unknown.szDeviceName, "???");
    FillDeviceName(unknown, 0);
    EXPECT_STREQ(unknown.szDeviceName, "???");
}
#endif

TEST(DeviceTable, EntriesFromNames)
{
    // The link word is read without regard to case and the ids as hex. An entry parsed from a name
    // has model class "?" and no factory.
    const CDeviceDescription usb("USB:0x3f1d:0x0A01:SN7");
    EXPECT_EQ(usb.LinkType(), uint32_t{KW_LINK_USB});
    EXPECT_EQ(usb.Identification().usb.wVID, 0x3F1D);
    EXPECT_EQ(usb.Identification().usb.wPID, 0x0A01);
    EXPECT_STREQ(usb.SerialNumber(), "SN7");
    EXPECT_STREQ(usb.ModelClass(), "?");
    EXPECT_EQ(usb.Factory(), nullptr);
    // The description shows the ids as four upper-case hex digits without 0x and leaves out the
    // serial.
    EXPECT_EQ(Description(usb), "USB 3F1D:0A01");

    // Ids given without 0x read the same, and the two pairs are joined with "+".
    const CDeviceDescription dual("dualusb:1:2:0x10:0x20:S");
    EXPECT_EQ(Description(dual), "Dual USB 0001:0002+0010:0020");
    EXPECT_STREQ(dual.SerialNumber(), "S");
    EXPECT_EQ(Description(CDeviceDescription("scsi:ACME:Box")), "SCSI ACME Box");
    EXPECT_EQ(Description(CDeviceDescription("tcpip:10.0.0.1:80:QTX:M1:S")), "TCPIP QTX M1");
    EXPECT_EQ(Description(CDeviceDescription("virtual::Sim:Two")), "Virtual Sim");
    // An unknown link word gives the description "None".
    EXPECT_EQ(Description(CDeviceDescription("parallel:1")), "None");
    // Missing fields read as 0 or empty.
    const CDeviceDescription shortName("usb");
    EXPECT_EQ(shortName.Identification().usb.wVID, 0);
    EXPECT_EQ(Description(CDeviceDescription()), "None");
    char tiny[4];
    // A 4-byte buffer takes 3 characters and its NUL, and 3 is returned; a null buffer returns 0.
    EXPECT_EQ(usb.GetDescriptionString(tiny, sizeof tiny), 3);
    EXPECT_EQ(usb.GetDescriptionString(nullptr, 10), 0);
}

TEST(DeviceTable, MatchingRules)
{
    const CDeviceDescription entry("usb:0x3F1D:0x0A01:SN1");
    // The same ids match when the record's serial is equal or empty; a different serial or product
    // id does not match.
    EXPECT_TRUE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A01, "SN1")));
    EXPECT_TRUE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A01))); // no serial on the record
    EXPECT_FALSE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A01, "SN2")));
    EXPECT_FALSE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A02, "SN1")));
    // Two entries compare by parsed value, so hex digit case does not matter, while a dual link
    // does not match a single USB entry.
    EXPECT_TRUE(entry.CheckMatch(CDeviceDescription("usb:0x3f1d:0x0a01")));
    EXPECT_FALSE(entry.CheckMatch(CDeviceDescription("dualusb:0x3f1d:0x0a01:0:0")));

    // SCSI and Firewire: vendor or product suffices, case ignored.
    const CDeviceDescription scsi(KW_LINK_FIREWIRE, "X", nullptr, "ACME", "Box");
    KwDrvDeviceInformation record = {};
    record.LinkType = KW_LINK_SCSI;
    std::strcpy(record.Id.scsi.szVendor, "acme");
    std::strcpy(record.Id.scsi.szProduct, "Other");
    EXPECT_TRUE(scsi.CheckMatch(record));
    std::strcpy(record.Id.scsi.szVendor, "none");
    EXPECT_FALSE(scsi.CheckMatch(record));
    std::strcpy(record.Id.scsi.szProduct, "BOX");
    EXPECT_TRUE(scsi.CheckMatch(record));

    // TCP/IP: an entry without a vendor takes any; a virtual entry too.
    KwDrvDeviceInformation tcp = {};
    tcp.LinkType = KW_LINK_TCPIP;
    std::strcpy(tcp.szVendorName, "QTX");
    // A TCP/IP entry with an empty vendor accepts the record, and a virtual entry matches its
    // vendor without regard to case.
    EXPECT_TRUE(CDeviceDescription(KW_LINK_TCPIP, "X", nullptr, "", "").CheckMatch(tcp));
    EXPECT_TRUE(CDeviceDescription(KW_LINK_VIRTUAL, "X", nullptr, "qtx", "").CheckMatch(tcp));
    EXPECT_FALSE(CDeviceDescription(KW_LINK_TCPIP, "X", nullptr, "Other", "").CheckMatch(tcp));
    // A USB entry does not match a TCP/IP record.
    EXPECT_FALSE(CDeviceDescription(KW_LINK_USB, "X", nullptr, uint16_t{0}, uint16_t{0}).CheckMatch(tcp));

    KwDrvDeviceInformation none = {};
    none.LinkType = 9;
    // Link kind 9 matches no entry.
    EXPECT_FALSE(entry.CheckMatch(none));
}

} // namespace
