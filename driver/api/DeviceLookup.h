// Which item a KWInitializeDevice opens: the lookup of the device name (or
// of the first device when none is given) in the handle map.
#pragma once

#include "api/ScannerManager.h"
#include "kwdriver.h"

#include <cstdint>

// The handle of the device to open: 0 with *pHandle set, or the status
// that ends the opening; *pHandle is set whenever a handle was found.
// Runs under the manager's list mutex.
KWLONG LookUpDeviceToOpen(const char* pszDeviceName, uint32_t* pHandle);

// The answer when no device has the name: -2019, or, asked without a
// name, why the last enumeration could not open a scanner it found (a
// scanner that is there but cannot be opened is what the caller asked for).
inline KWLONG DeviceNotFoundStatus(const char* pszDeviceName)
{
    const int32_t failure = pszDeviceName ? 0 : pManager->OpenFailure();
    return failure != 0 ? failure : -QUIB_NOT_FOUND_SCANNER;
}
