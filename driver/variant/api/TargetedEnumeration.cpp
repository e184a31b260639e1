// The second line's busy names and its targeted re-enumeration, which adds
// the item and node of one device without touching the others.
#include "api/ScannerManager.h"

#include "device/DeviceTable.h"
#include "device/IoObjectTable.h"
#include "device/UsbIo.h"

#include <cstring>

namespace {

constexpr uint8_t kBusyName = 1;

// Whether the record is the device asked for (the first one served when no
// name is given): a busy record by its busy name, any other by its device
// name, which is written into the record, or by its busy name.
bool IsTarget(KwDrvDeviceInformation& record, const char* pszDeviceName)
{
    char busyName[sizeof record.szDeviceName];
    CScannerManager::FillBusyDeviceName(record, busyName);
    const bool busy = DeviceRecordBusy(record) != 0;
    if (!busy)
        FillDeviceName(record);
    if (!pszDeviceName)
        return true;
    return SameDeviceName(busyName, pszDeviceName) ||
           (!busy && SameDeviceName(record.szDeviceName, pszDeviceName));
}

}  // namespace

void CScannerManager::FillBusyDeviceName(KwDrvDeviceInformation record, char* pszName)
{
    std::memset(pszName, 0, sizeof record.szDeviceName);
    ::FillDeviceName(record, kBusyName);
    std::memcpy(pszName, record.szDeviceName,
                strnlen(record.szDeviceName, sizeof record.szDeviceName - 1));
}

void CScannerManager::UpdateTargetItem(const char* pszDeviceName)
{
    CUsbIO::TakeOpenFailure();
    bool handled = false;
    for (const IoObjectTableRow* row = m_pTransports; row->GetDeviceList && !handled; ++row) {
        int32_t count = 0;
        const std::unique_ptr<KwDrvDeviceInformation[]> records = EnumerateTransport(*row, &count);
        for (int32_t i = 0; i < count && !handled; ++i) {
            KwDrvDeviceInformation& record = records[i];
            for (const CDeviceDescription* entry = DeviceConfigurationArray;
                 entry->LinkType() != KW_LINK_NONE && !handled; ++entry) {
                if (entry->CheckMatch(record) && IsTarget(record, pszDeviceName)) {
                    AddEnumeratedDevice(*row, *entry, record);  // handled, added or not
                    handled = true;
                }
            }
        }
    }
    m_lOpenFailure = CUsbIO::TakeOpenFailure();
}
