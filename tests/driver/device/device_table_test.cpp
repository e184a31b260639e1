// The device table: the build's one entry, device names of every link
// kind, names parsed back into entries, and record matching.
#include "device/DeviceTable.h"
#include "support/BuildIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

KwDrvDeviceInformation UsbRecord(uint16_t vid, uint16_t pid, const char *serial = "")
{
    KwDrvDeviceInformation record = {};
    record.LinkType = KW_LINK_USB;
    record.Id.usb.wVID = vid;
    record.Id.usb.wPID = pid;
    std::strncpy(record.szSerialNumber, serial, sizeof record.szSerialNumber - 1);
    return record;
}

std::string Description(const CDeviceDescription &entry)
{
    char text[64];
    const int length = entry.GetDescriptionString(text, sizeof text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
    return text;
}

TEST(DeviceTable, OneFalkEntryForTheBuildsIds)
{
    const CDeviceDescription &entry = DeviceConfigurationArray[0];
    EXPECT_EQ(entry.LinkType(), uint32_t{KW_LINK_USB});
    EXPECT_STREQ(entry.ModelClass(), "CFalk");
    EXPECT_EQ(DeviceConfigurationArray[1].LinkType(), uint32_t{KW_LINK_NONE});
    EXPECT_STREQ(DeviceConfigurationArray[1].ModelClass(), "?");

    const KwDrvDeviceInformation ours = UsbRecord(kBuildUsbVendorId, kBuildUsbProductId, "SN1");
    EXPECT_TRUE(MatchDefaultDeviceArray(&ours)); // the entry names no serial: any matches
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
    FillDeviceName(usb);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0A01");
    std::strcpy(usb.szSerialNumber, "SN0001");
    FillDeviceName(usb);
    EXPECT_STREQ(usb.szDeviceName, "usb:0x3F1D:0x0A01:SN0001");

    KwDrvDeviceInformation dual = {};
    dual.LinkType = KW_LINK_DUAL_USB;
    dual.Id.usb = {1, 2, 3, 4};
    FillDeviceName(dual);
    EXPECT_STREQ(dual.szDeviceName, "dualusb:0x0001:0x0002:0x0003:0x0004");

    KwDrvDeviceInformation tcp = {};
    tcp.LinkType = KW_LINK_TCPIP;
    const uint8_t address[4] = {192, 168, 1, 20};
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

TEST(DeviceTable, EntriesFromNames)
{
    const CDeviceDescription usb("USB:0x3f1d:0x0A01:SN7");
    EXPECT_EQ(usb.LinkType(), uint32_t{KW_LINK_USB});
    EXPECT_EQ(usb.Identification().usb.wVID, 0x3F1D);
    EXPECT_EQ(usb.Identification().usb.wPID, 0x0A01);
    EXPECT_STREQ(usb.SerialNumber(), "SN7");
    EXPECT_STREQ(usb.ModelClass(), "?");
    EXPECT_EQ(usb.Factory(), nullptr);
    EXPECT_EQ(Description(usb), "USB 3F1D:0A01");

    const CDeviceDescription dual("dualusb:1:2:0x10:0x20:S");
    EXPECT_EQ(Description(dual), "Dual USB 0001:0002+0010:0020");
    EXPECT_STREQ(dual.SerialNumber(), "S");
    EXPECT_EQ(Description(CDeviceDescription("scsi:ACME:Box")), "SCSI ACME Box");
    EXPECT_EQ(Description(CDeviceDescription("tcpip:10.0.0.1:80:QTX:M1:S")), "TCPIP QTX M1");
    EXPECT_EQ(Description(CDeviceDescription("virtual::Sim:Two")), "Virtual Sim");
    EXPECT_EQ(Description(CDeviceDescription("parallel:1")), "None");
    // Missing fields read as 0 or empty.
    const CDeviceDescription shortName("usb");
    EXPECT_EQ(shortName.Identification().usb.wVID, 0);
    EXPECT_EQ(Description(CDeviceDescription()), "None");
    char tiny[4];
    EXPECT_EQ(usb.GetDescriptionString(tiny, sizeof tiny), 3);
    EXPECT_EQ(usb.GetDescriptionString(nullptr, 10), 0);
}

TEST(DeviceTable, MatchingRules)
{
    const CDeviceDescription entry("usb:0x3F1D:0x0A01:SN1");
    EXPECT_TRUE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A01, "SN1")));
    EXPECT_TRUE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A01))); // no serial on the record
    EXPECT_FALSE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A01, "SN2")));
    EXPECT_FALSE(entry.CheckMatch(UsbRecord(0x3F1D, 0x0A02, "SN1")));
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
    EXPECT_TRUE(CDeviceDescription(KW_LINK_TCPIP, "X", nullptr, "", "").CheckMatch(tcp));
    EXPECT_TRUE(CDeviceDescription(KW_LINK_VIRTUAL, "X", nullptr, "qtx", "").CheckMatch(tcp));
    EXPECT_FALSE(CDeviceDescription(KW_LINK_TCPIP, "X", nullptr, "Other", "").CheckMatch(tcp));
    EXPECT_FALSE(CDeviceDescription(KW_LINK_USB, "X", nullptr, uint16_t{0}, uint16_t{0}).CheckMatch(tcp));

    KwDrvDeviceInformation none = {};
    none.LinkType = 9;
    EXPECT_FALSE(entry.CheckMatch(none));
}

} // namespace
