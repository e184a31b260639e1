// The device a KWInitializeDevice opens: the devices of the last full
// enumeration only.
#include "api/DeviceLookup.h"

#include "api/ScannerManager.h"

KWLONG LookUpDeviceToOpen(const char* pszDeviceName, uint32_t* pHandle)
{
    if (pManager->FindDeviceHandle(pszDeviceName, pHandle) == kHandleNotFound)
        return DeviceNotFoundStatus(pszDeviceName);
    return 0;
}
