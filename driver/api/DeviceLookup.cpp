// The device a KWInitializeDevice opens: the devices of the last full
// enumeration only. The second line replaces this file
// (variant/api/DeviceLookup.cpp: busy and vanished devices enumerated
// again).
#include "api/DeviceLookup.h"

#include "api/ScannerManager.h"

KWLONG LookUpDeviceToOpen(const char* pszDeviceName, uint32_t* pHandle)
{
    if (pManager->FindDeviceHandle(pszDeviceName, pHandle) == kHandleNotFound)
        return DeviceNotFoundStatus(pszDeviceName);
    return 0;
}
