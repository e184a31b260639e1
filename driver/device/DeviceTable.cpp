// The device table of this build, device names and record matching.
//
// The table has one entry: the brand's USB vendor id with the build's
// product id, served by CFalk. Names and descriptions also cover the link
// kinds this driver has no transport for (SCSI, Firewire, dual USB,
// TCP/IP, virtual), so names of any kind compare and match alike.
#include "device/DeviceTable.h"

#include "support/BuildIdentity.h"
#include "support/DriverLine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// 256 bytes, the bound for every device-name comparison.
constexpr size_t kDeviceNameSize = sizeof(KwDrvDeviceInformation::szDeviceName);

// The text of a field of size bytes, which need not end in a NUL.
size_t BoundedLength(const char *text, size_t size)
{
    // A field with no NUL in its size bytes counts as full: an 8-byte vendor "ABCDEFGH" has length
    // 8.
    const void *end = std::memchr(text, '\0', size);
    return end ? static_cast<size_t>(static_cast<const char *>(end) - text) : size;
}

bool SameText(const char *a, size_t aSize, const char *b, size_t bSize)
{
    const size_t aLength = BoundedLength(a, aSize);
    // Lengths must match before the case-blind compare, so "abc" equals "ABC" but not "abcd".
    return aLength == BoundedLength(b, bSize) && strncasecmp(a, b, aLength) == 0;
}

void CopyText(char *dest, size_t size, const char *src)
{
    // The whole buffer is zeroed and at most size - 1 bytes are copied, so the result always ends
    // in NUL. A null source leaves all zeros.
    std::memset(dest, 0, size);
    if (src)
        std::memcpy(dest, src, std::min(std::strlen(src), size - 1));
}

// Field n (from 1) of a name split at every ':', or "" when it has fewer.
struct NameFields {
    // The eighth field keeps any further colons, since splitting stops there.
    static constexpr int kMaxFields = 8;
    char text[256];
    const char *field[kMaxFields + 1];
    int count = 0;

    explicit NameFields(const char *name)
    {
        CopyText(text, sizeof text, name);
        char *at = text;
        while (count < kMaxFields) {
            // Fields are stored from index 1, and field[0] is never set. Example:
            // "usb:0x12:0x34:S1" gives "usb", "0x12", "0x34" and "S1", with count 4. An empty name
            // gives one empty field.
            field[++count] = at;
            char *colon = std::strchr(at, ':');
            if (!colon)
                break;
            *colon = '\0';
            at = colon + 1;
        }
    }
    // A field past the count reads as "", so a short name just leaves later parts empty.
    const char *operator[](int n) const { return n >= 1 && n <= count ? field[n] : ""; }
    // Base 0 takes "0x" as hex, a leading 0 as octal and anything else as decimal, so "0x1A" is
    // 26. The result is cut to 16 bits (0x12345 becomes 0x2345), and text that is not a number
    // gives 0.
    uint16_t Id(int n) const { return static_cast<uint16_t>(std::strtoul((*this)[n], nullptr, 0)); }
};

bool IsScsiKind(uint32_t kind)
{
    // Firewire matches like SCSI, by vendor and product strings.
    return kind == KW_LINK_SCSI || kind == KW_LINK_FIREWIRE;
}

} // namespace

// The default entry has link type KW_LINK_NONE and ends the table for FindDeviceDescription, so it
// must stay last.
const CDeviceDescription DeviceConfigurationArray[] = {
    CDeviceDescription(KW_LINK_USB, "CFalk", &CFalk::Create, kBuildUsbVendorId, kBuildUsbProductId),
    CDeviceDescription(),
};

CDeviceDescription::CDeviceDescription()
    : m_szModelClass(), m_Id(), m_szSerialNumber(), m_LinkType(KW_LINK_NONE), m_pfnCreate(nullptr)
{
    // The default has no link, no factory and kNoModelClass as its class.
    SetModelClass(nullptr);
}

CDeviceDescription::CDeviceDescription(const char *pszDeviceName) : CDeviceDescription()
{
    // The field positions match the names FillDeviceName builds. For example, TCP/IP is
    // "tcpip:address:port:vendor:model:serial", and virtual has an empty second field. The kind
    // compares with case ignored.
    const NameFields f(pszDeviceName ? pszDeviceName : "");
    const char *kind = f[1];
    const char *serial = "";
    if (strcasecmp(kind, "usb") == 0) {
        m_LinkType = KW_LINK_USB;
        m_Id.usb.wVID = f.Id(2);
        m_Id.usb.wPID = f.Id(3);
        serial = f[4];
    } else if (strcasecmp(kind, "scsi") == 0) {
        m_LinkType = KW_LINK_SCSI;
        SetStrings(f[2], f[3]);
        serial = f[4];
    } else if (strcasecmp(kind, "tcpip") == 0) {
        m_LinkType = KW_LINK_TCPIP;
        SetStrings(f[4], f[5]); // the address and the port are not kept
        serial = f[6];
    } else if (strcasecmp(kind, "dualusb") == 0) {
        m_LinkType = KW_LINK_DUAL_USB;
        m_Id.usb.wVID = f.Id(2);
        m_Id.usb.wPID = f.Id(3);
        m_Id.usb.wVID2 = f.Id(4);
        m_Id.usb.wPID2 = f.Id(5);
        serial = f[6];
    } else if (strcasecmp(kind, "virtual") == 0) {
        m_LinkType = KW_LINK_VIRTUAL;
        SetStrings(f[3], f[4]);
        serial = f[5];
    }
    // An unknown kind keeps KW_LINK_NONE and stores no serial number.
    if (m_LinkType != KW_LINK_NONE)
        CopyText(m_szSerialNumber, sizeof m_szSerialNumber, serial);
}

CDeviceDescription::CDeviceDescription(uint32_t linkType, const char *pszModelClass,
                                       ModelFactory pfnCreate, const char *pszFirst,
                                       const char *pszSecond)
    : CDeviceDescription()
{
    m_LinkType = linkType;
    m_pfnCreate = pfnCreate;
    SetModelClass(pszModelClass);
    SetStrings(pszFirst, pszSecond);
}

CDeviceDescription::CDeviceDescription(uint32_t linkType, const char *pszModelClass,
                                       ModelFactory pfnCreate, uint16_t vid, uint16_t pid,
                                       uint16_t vid2, uint16_t pid2)
    : CDeviceDescription(linkType, pszModelClass, pfnCreate, vid, pid)
{
    m_Id.usb.wVID2 = vid2;
    m_Id.usb.wPID2 = pid2;
}

CDeviceDescription::CDeviceDescription(uint32_t linkType, const char *pszModelClass,
                                       ModelFactory pfnCreate, uint16_t vid, uint16_t pid)
    : CDeviceDescription()
{
    m_LinkType = linkType;
    m_pfnCreate = pfnCreate;
    SetModelClass(pszModelClass);
    m_Id.usb.wVID = vid;
    m_Id.usb.wPID = pid;
}

void CDeviceDescription::SetModelClass(const char *pszModelClass)
{
    // A null or empty class name becomes kNoModelClass.
    CopyText(m_szModelClass, sizeof m_szModelClass,
             pszModelClass && *pszModelClass ? pszModelClass : kNoModelClass);
}

void CDeviceDescription::SetStrings(const char *pszFirst, const char *pszSecond)
{
    // CopyText keeps the last byte for NUL, so at most 7 vendor and 119 product characters are
    // stored.
    CopyText(m_Id.scsi.szVendor, sizeof m_Id.scsi.szVendor, pszFirst);
    CopyText(m_Id.scsi.szProduct, sizeof m_Id.scsi.szProduct, pszSecond);
}

// A serial number on both sides must be the same; then the kinds decide:
// USB and dual USB by their ids; SCSI and Firewire by vendor or product
// (either suffices); TCP/IP by the vendor name unless the entry names
// none; virtual by its name. Texts compare with case ignored.
bool CDeviceDescription::CheckMatch(const KwDrvDeviceInformation &record) const
{
    // The serial numbers are compared with strncmp, so their case counts, unlike the other texts.
    if (m_szSerialNumber[0] != '\0' && record.szSerialNumber[0] != '\0' &&
        std::strncmp(m_szSerialNumber, record.szSerialNumber, sizeof m_szSerialNumber) != 0)
        return false;

    const KwDeviceIdentification &id = record.Id;
    const char *first = m_Id.scsi.szVendor;
    const size_t firstSize = sizeof m_Id.scsi.szVendor;
    switch (record.LinkType) {
    case KW_LINK_USB:
        return m_LinkType == KW_LINK_USB && m_Id.usb.wVID == id.usb.wVID &&
               m_Id.usb.wPID == id.usb.wPID;
    case KW_LINK_SCSI:
    case KW_LINK_FIREWIRE:
        return IsScsiKind(m_LinkType) &&
               (SameText(first, firstSize, id.scsi.szVendor, sizeof id.scsi.szVendor) ||
                SameText(m_Id.scsi.szProduct, sizeof m_Id.scsi.szProduct, id.scsi.szProduct,
                         sizeof id.scsi.szProduct));
    case KW_LINK_DUAL_USB:
        return m_LinkType == KW_LINK_DUAL_USB && m_Id.usb.wVID == id.usb.wVID &&
               m_Id.usb.wPID == id.usb.wPID && m_Id.usb.wVID2 == id.usb.wVID2 &&
               m_Id.usb.wPID2 == id.usb.wPID2;
    case KW_LINK_TCPIP:
        return (m_LinkType == KW_LINK_TCPIP || m_LinkType == KW_LINK_VIRTUAL) &&
               (first[0] == '\0' ||
                SameText(first, firstSize, record.szVendorName, sizeof record.szVendorName));
    case KW_LINK_VIRTUAL:
        return m_LinkType == KW_LINK_VIRTUAL &&
               SameText(first, firstSize, id.szVirtual, sizeof id.szVirtual);
    default:
        return false;
    }
}

bool CDeviceDescription::CheckMatch(const CDeviceDescription &other) const
{
    // Only the other's kind and identification are copied; the serial and vendor name stay empty.
    // A TCP/IP description therefore matches only an entry whose vendor is empty.
    KwDrvDeviceInformation record = {};
    record.LinkType = other.m_LinkType;
    record.Id = other.m_Id;
    return CheckMatch(record);
}

void CDeviceDescription::FillDeviceName(uint8_t busy, KwDrvDeviceInformation &record) const
{
    ::FillDeviceName(record, busy);
}

int CDeviceDescription::GetDescriptionString(char *pBuffer, size_t size) const
{
    // A null buffer or zero size writes nothing and returns 0.
    if (!pBuffer || size == 0)
        return 0;
    const KwDeviceIdentification &id = m_Id;
    int length = 0;
    switch (m_LinkType) {
    case KW_LINK_NONE:
        length = std::snprintf(pBuffer, size, "None");
        break;
    case KW_LINK_USB:
        length = std::snprintf(pBuffer, size, "USB %04X:%04X", id.usb.wVID, id.usb.wPID);
        break;
    case KW_LINK_SCSI:
        length = std::snprintf(pBuffer, size, "SCSI %.8s %.120s", id.scsi.szVendor, id.scsi.szProduct);
        break;
    case KW_LINK_FIREWIRE:
        length = std::snprintf(pBuffer, size, "Firewire %.8s %.120s", id.scsi.szVendor,
                               id.scsi.szProduct);
        break;
    case KW_LINK_DUAL_USB:
        length = std::snprintf(pBuffer, size, "Dual USB %04X:%04X+%04X:%04X", id.usb.wVID,
                               id.usb.wPID, id.usb.wVID2, id.usb.wPID2);
        break;
    case KW_LINK_TCPIP:
        length = std::snprintf(pBuffer, size, "TCPIP %.8s %.120s", id.scsi.szVendor, id.scsi.szProduct);
        break;
    case KW_LINK_VIRTUAL:
        length = std::snprintf(pBuffer, size, "Virtual %.8s", id.scsi.szVendor);
        break;
    default:
        length = std::snprintf(pBuffer, size, "???");
        break;
    }
    // snprintf reports the length it would have written, so the result is clamped to what fits.
    // With size 8, "USB 1234:5678" (13 characters) is written as 7 characters and 7 is returned.
    return std::min(length, static_cast<int>(size - 1));
}

void FillDeviceName(KwDrvDeviceInformation &record, [[maybe_unused]] uint8_t busy)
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
        // %.8s and %.120s bound fields that need not end in NUL.
        std::snprintf(name, size, "scsi:%.8s:%.120s", id.scsi.szVendor, id.scsi.szProduct);
        break;
    case KW_LINK_DUAL_USB:
        std::snprintf(name, size, "dualusb:0x%04X:0x%04X:0x%04X:0x%04X", id.usb.wVID, id.usb.wPID,
                      id.usb.wVID2, id.usb.wPID2);
        break;
    case KW_LINK_TCPIP: {
        uint8_t address[4];
        // The address bytes are printed in memory order as a dotted quad.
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
        if constexpr (kListsBusyDevices)
            return;
        break;
    }
    // Any suffix is written after the text already there, within the bytes that are left.
    const size_t used = std::strlen(name);
    if constexpr (kListsBusyDevices) {
        if (busy) {
            // The busy text need not end within its block.
            const size_t length = BoundedLength(record.szReserved, sizeof record.szReserved);
            std::snprintf(name + used, size - used, ":%.*s", static_cast<int>(length), record.szReserved);
            return;
        }
    }
    if (record.szSerialNumber[0] != '\0')
        std::snprintf(name + used, size - used, ":%.127s", record.szSerialNumber);
}

bool SameDeviceName(const char *pszName, const char *pszOther)
{
    // Compares at most 256 characters with case ignored.
    return strncasecmp(pszName, pszOther, kDeviceNameSize) == 0;
}

const CDeviceDescription *FindDeviceDescription(const KwDrvDeviceInformation &record)
{
    // The first matching entry wins, so the table's order decides between overlapping entries.
    for (const CDeviceDescription *entry = DeviceConfigurationArray;
         entry->LinkType() != KW_LINK_NONE; ++entry)
        if (entry->CheckMatch(record))
            return entry;
    return nullptr;
}

bool MatchDefaultDeviceArray(const KwDrvDeviceInformation *pRecord)
{
    // A null record gives false.
    return pRecord && FindDeviceDescription(*pRecord) != nullptr;
}

CScanner *CreateMatchingModel(const KwDrvDeviceInformation &record)
{
    const CDeviceDescription *entry = FindDeviceDescription(record);
    // Null when no entry serves the record or the entry has no factory; otherwise whatever the
    // factory returns.
    return entry && entry->Factory() ? entry->Factory()() : nullptr;
}
