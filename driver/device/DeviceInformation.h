// KwDrvDeviceInformation: the record of one device as a transport's
// enumeration found it. Each scanner item and each transport object keeps
// a copy. Where busy devices are listed, the record ends with a busy flag.
#pragma once

#include "support/DriverLine.h"

#include <cstddef>
#include <cstdint>

// Link kinds (LinkType).
enum KwLinkType : uint32_t {
    KW_LINK_NONE = 0,
    KW_LINK_USB = 1,
    KW_LINK_SCSI = 2,
    KW_LINK_FIREWIRE = 3,
    KW_LINK_DUAL_USB = 0x101,
    KW_LINK_TCPIP = 0x201,
    KW_LINK_VIRTUAL = 0xF01,
};

// The identification block, read according to the link kind.
union KwDeviceIdentification {
    struct {
        uint16_t wVID;
        uint16_t wPID;
        uint16_t wVID2; // dual USB only
        uint16_t wPID2;
    } usb;
    struct {
        char szVendor[8];    // SCSI, Firewire: vendor string
        char szProduct[120]; // product string from the ninth byte on
    } scsi;
    struct {
        uint32_t dwAddress; // the four address bytes in memory order
        uint16_t wPort;
    } tcpip;
    char szVirtual[128];
    uint8_t bytes[128];
};
static_assert(sizeof(KwDeviceIdentification) == 128, "identification block is 128 bytes");

struct KwDrvDeviceInformation {
    char szDeviceName[256];
    char szVendorName[64];
    char szModelName[64];
    char szSerialNumber[128];
    char szReserved[128];
    KwDeviceIdentification Id;
    uint32_t LinkType;
    // The transport's own data: first the INQUIRY device-type word.
    uint16_t wDeviceType;
    uint8_t TransportData[1406];
#if QTX_LISTS_BUSY_DEVICES
    // 1: the device is listed but cannot be opened. The 128-byte block
    // after szSerialNumber then holds the text its busy name ends with.
    uint8_t blBusy;
#endif
};
static_assert(offsetof(KwDrvDeviceInformation, TransportData) + 1406 == 2180,
              "the first line's device record is 2180 bytes");
#if QTX_LISTS_BUSY_DEVICES
static_assert(offsetof(KwDrvDeviceInformation, blBusy) == 2180,
              "the busy flag follows the first line's record");
#else
static_assert(sizeof(KwDrvDeviceInformation) == 2180, "the device record is 2180 bytes");
#endif

// The busy flag of a record; a record without one is never busy.
inline uint8_t DeviceRecordBusy([[maybe_unused]] const KwDrvDeviceInformation &record)
{
#if QTX_LISTS_BUSY_DEVICES
    return record.blBusy;
#else
    return 0;
#endif
}
