// Run-time loading of the driver library named by a device list line, and
// its bound functions. The pointers have names of their own, never the
// names they bind (those belong to the driver library).
#pragma once

#include "BackendDebug.h"
#include "WatchedDriverCall.h"

#include <kwdriver.h>

extern decltype(&::KWInitializeDriver) pfnKWInitializeDriver;
extern decltype(&::KWTerminateDriver) pfnKWTerminateDriver;
extern decltype(&::KWInitializeDevice) pfnKWInitializeDevice;
extern decltype(&::KWTerminateDevice) pfnKWTerminateDevice;
extern decltype(&::KWGetDeviceList) pfnKWGetDeviceList;
extern decltype(&::KWGetDeviceAbility) pfnKWGetDeviceAbility;
extern decltype(&::KWSensorStatus) pfnKWSensorStatus;
extern decltype(&::KWSetParameter) pfnKWSetParameter;
extern decltype(&::KWSetGamma) pfnKWSetGamma;
extern decltype(&::KWStartJob) pfnKWStartJob;
extern decltype(&::KWStopJob) pfnKWStopJob;
extern decltype(&::KWStartScan) pfnKWStartScan;
extern decltype(&::KWStopScan) pfnKWStopScan;
extern decltype(&::KWSetHWProcess) pfnKWSetHWProcess;
extern decltype(&::KWRequestImageInfo) pfnKWRequestImageInfo;
extern decltype(&::KWDeviceStatus) pfnKWDeviceStatus;
extern decltype(&::KWReadNVMData) pfnKWReadNVMData;
extern decltype(&::KWWriteNVMData) pfnKWWriteNVMData;
extern decltype(&::KWGeneralOperation) pfnKWGeneralOperation;
extern decltype(&::KWReleasePaper) pfnKWReleasePaper;

// Loads "<model token>.so" from the library folders (first that opens) and
// binds the KW names, or the legacy names when KWInitializeDriver is
// missing (g_bNewKwApi tells which). 1 when loaded, 0 otherwise.
int LoadLLD(const char *modelToken);

// Unloads the driver library and forgets its bindings.
void FreeLLD();

// Calls a bound driver function between the "=>Name()" and "<=Name(), ret"
// debug lines. An unbound function answers -2999 (unknown error). Inside a
// page call the function runs watching for a cancel (WatchedDriverCall.h).
template <typename Fn, typename... Args>
KWLONG CallKW(const char *name, Fn fn, Args... args)
{
    DBG(DBG_DETAIL, "=>%s()\n", name);
    KWLONG ret;
    if (fn != nullptr) {
        Kwellan_Scanner *watched = WatchedHandle();
        ret = watched != nullptr ? RunWatchingCancel(watched, [&] { return fn(args...); }) : fn(args...);
    } else {
        DBG(1, "%s is not bound\n", name);
        ret = -QUIB_UNKNOW_ERROR;
    }
    DBG(DBG_DETAIL, "<=%s(), ret = %ld\n", name, static_cast<long>(ret));
    return ret;
}
