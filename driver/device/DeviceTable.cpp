// Until the device table and the model classes are built, no device
// matches: the enumeration keeps no record.
#include "device/DeviceTable.h"

#include <cstdio>
#include <cstring>

void FillDeviceName(KwDrvDeviceInformation &record)
{
    char *name = record.szDeviceName;
    const size_t size = sizeof record.szDeviceName;
    const KwDeviceIdentification &id = record.Id;
    switch (record.LinkType) {
    case KW_LINK_USB:
        std::snprintf(name, size, "usb:0x%04X:0x%04X", id.usb.wVID, id.usb.wPID);
        break;
    case KW_LINK_SCSI:
    case KW_LINK_FIREWIRE:
        std::snprintf(name, size, "scsi:%.8s:%.120s", id.scsi.szVendor, id.scsi.szProduct);
        break;
    case KW_LINK_DUAL_USB:
        std::snprintf(name, size, "dualusb:0x%04X:0x%04X:0x%04X:0x%04X", id.usb.wVID, id.usb.wPID,
                      id.usb.wVID2, id.usb.wPID2);
        break;
    case KW_LINK_TCPIP: {
        uint8_t address[4];
        std::memcpy(address, &id.tcpip.dwAddress, sizeof address);
        std::snprintf(name, size, "tcpip:%d.%d.%d.%d:%d:%.64s:%.64s", address[0], address[1],
                      address[2], address[3], id.tcpip.wPort, record.szVendorName,
                      record.szModelName);
        break;
    }
    case KW_LINK_VIRTUAL:
        std::snprintf(name, size, "virtual::%.8s:%.120s", id.scsi.szVendor, id.scsi.szProduct);
        break;
    default:
        std::snprintf(name, size, "???");
        break;
    }
    if (record.szSerialNumber[0] != '\0') {
        const size_t used = std::strlen(name);
        std::snprintf(name + used, size - used, ":%.127s", record.szSerialNumber);
    }
}

bool MatchDefaultDeviceArray(const KwDrvDeviceInformation *)
{
    return false;
}

CScanner *CreateMatchingModel(const KwDrvDeviceInformation &)
{
    return nullptr;
}
