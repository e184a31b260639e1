// The device a KWInitializeDevice opens, in the second line: a busy node,
// or a node whose device is gone, is replaced by a fresh enumeration of
// the device asked for, which also finds a device attached after the last
// full enumeration.
#include "api/DeviceLookup.h"

#include "api/ScannerManager.h"
#include "device/IoObject.h"

KWLONG LookUpDeviceToOpen(const char* pszDeviceName, uint32_t* pHandle)
{
    CScannerManager& manager = *pManager;
    uint32_t handle = 0;
    DeviceHandleLookup found = manager.FindDeviceHandle(pszDeviceName, &handle);
    if (found == kHandleFound) {
        const CScannerManagerScannerItem* item = manager.GetTargetScannerItem(handle);
        if (item && item->pIoObject && item->pIoObject->CheckDevice()) {
            *pHandle = handle;
            return 0;
        }
    }
    if (found != kHandleNotFound)
        manager.RemoveFromDeviceHandleMap(handle);  // deletes the item: no other export uses it

    manager.UpdateTargetItem(pszDeviceName);
    found = manager.FindDeviceHandle(pszDeviceName, &handle);
    if (found == kHandleNotFound)
        return DeviceNotFoundStatus(pszDeviceName);
    *pHandle = handle;
    return found == kHandleFoundBusy ? -QUIB_SCANNER_BUSY : 0;
}
