// The device table: which devices this driver serves and the model class
// that serves each, the device names by which callers address a device,
// and the matching of the transports' device records against the table.
#pragma once

#include "device/DeviceInformation.h"
#include "device/ScannerModels.h"

#include <cstddef>
#include <cstdint>

// One entry of the device table.
class CDeviceDescription {
public:
    static constexpr size_t kFirstStringSize = 8; // SCSI vendor, TCP/IP vendor, virtual name
    static constexpr char kNoModelClass[] = "?";

    // Kind 0, "?", no factory, empty blocks.
    CDeviceDescription();
    // From a device name such as "usb:0x3F1D:0x0A01[:serial]"; the kind
    // comes from the first field (case ignored). Missing fields read as
    // empty or 0; an unknown first field gives kind 0.
    explicit CDeviceDescription(const char *pszDeviceName);
    // Kind with two strings (SCSI, Firewire, TCP/IP, virtual).
    CDeviceDescription(uint32_t linkType, const char *pszModelClass, ModelFactory pfnCreate,
                       const char *pszFirst, const char *pszSecond);
    // Dual USB: four ids.
    CDeviceDescription(uint32_t linkType, const char *pszModelClass, ModelFactory pfnCreate,
                       uint16_t vid, uint16_t pid, uint16_t vid2, uint16_t pid2);
    // USB: vendor and product id.
    CDeviceDescription(uint32_t linkType, const char *pszModelClass, ModelFactory pfnCreate,
                       uint16_t vid, uint16_t pid);

    // True when the record is a device of this entry (see the .cpp).
    bool CheckMatch(const KwDrvDeviceInformation &record) const;
    // Matches a record of the other entry's kind and identification.
    bool CheckMatch(const CDeviceDescription &other) const;
    // Writes the record's device name into its szDeviceName; with a busy
    // flag (second line) its busy name.
    void FillDeviceName(uint8_t busy, KwDrvDeviceInformation &record) const;
    // Writes the description text ("USB 3F1D:0A01", ...) into buffer (at
    // most size bytes) and returns its length; 0 without a buffer.
    int GetDescriptionString(char *pBuffer, size_t size) const;

    uint32_t LinkType() const { return m_LinkType; }
    const char *ModelClass() const { return m_szModelClass; }
    const char *SerialNumber() const { return m_szSerialNumber; }
    const KwDeviceIdentification &Identification() const { return m_Id; }
    ModelFactory Factory() const { return m_pfnCreate; }

private:
    void SetModelClass(const char *pszModelClass);
    void SetStrings(const char *pszFirst, const char *pszSecond);

    char m_szModelClass[64];
    KwDeviceIdentification m_Id;
    char m_szSerialNumber[128];
    uint32_t m_LinkType;
    ModelFactory m_pfnCreate;
};

// The table, ended by an entry of kind 0.
extern const CDeviceDescription DeviceConfigurationArray[];

// Writes the device name of the record's link kind into szDeviceName, as
// in "usb:0x%04X:0x%04X", with ":" and the serial number appended when the
// record has one. In the second line a busy flag gives the busy name
// instead: ":" and the text of the block after szSerialNumber appended
// (none after "???"). Cut at 255 characters.
void FillDeviceName(KwDrvDeviceInformation &record, uint8_t busy = 0);

// Device names compare with case ignored, within their 256-character field.
bool SameDeviceName(const char *pszName, const char *pszOther);

// The first entry that matches the record, or none.
const CDeviceDescription *FindDeviceDescription(const KwDrvDeviceInformation &record);

// True when an entry of the device table matches the record.
bool MatchDefaultDeviceArray(const KwDrvDeviceInformation *pRecord);

// A new model object for the first entry that matches the record, or none
// when no entry matches. Throws std::bad_alloc when the object cannot be had.
CScanner *CreateMatchingModel(const KwDrvDeviceInformation &record);
