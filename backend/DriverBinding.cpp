/*
 * Loads the driver library for a model token and fills one of two sets of function pointers: the
 * KW set when the library exports KWInitializeDriver, otherwise the legacy set. Each name table
 * pairs an exported symbol with the pointer it fills, so BindAll and UnbindAll walk a table rather
 * than each pointer. LoadLLD unbinds both sets before binding one, so the set that is not chosen
 * keeps nothing from an earlier load. FreeLLD clears both sets again once the library is closed.
 */
#include "DriverBinding.h"

#include "BackendDebug.h"
#include "LegacyDriver.h"
#include "LibraryLoading.h"
#include "mardosk_qtxseries.h"

// Null until LoadLLD binds it; CallKW treats a null pointer as unbound and answers unknown error
// without calling.
decltype(&::KWInitializeDriver) pfnKWInitializeDriver = nullptr;
decltype(&::KWTerminateDriver) pfnKWTerminateDriver = nullptr;
decltype(&::KWInitializeDevice) pfnKWInitializeDevice = nullptr;
decltype(&::KWTerminateDevice) pfnKWTerminateDevice = nullptr;
decltype(&::KWGetDeviceList) pfnKWGetDeviceList = nullptr;
decltype(&::KWGetDeviceAbility) pfnKWGetDeviceAbility = nullptr;
decltype(&::KWSensorStatus) pfnKWSensorStatus = nullptr;
decltype(&::KWSetParameter) pfnKWSetParameter = nullptr;
decltype(&::KWSetGamma) pfnKWSetGamma = nullptr;
decltype(&::KWStartJob) pfnKWStartJob = nullptr;
decltype(&::KWStopJob) pfnKWStopJob = nullptr;
decltype(&::KWStartScan) pfnKWStartScan = nullptr;
decltype(&::KWStopScan) pfnKWStopScan = nullptr;
decltype(&::KWSetHWProcess) pfnKWSetHWProcess = nullptr;
decltype(&::KWRequestImageInfo) pfnKWRequestImageInfo = nullptr;
decltype(&::KWDeviceStatus) pfnKWDeviceStatus = nullptr;
decltype(&::KWReadNVMData) pfnKWReadNVMData = nullptr;
decltype(&::KWWriteNVMData) pfnKWWriteNVMData = nullptr;
decltype(&::KWGeneralOperation) pfnKWGeneralOperation = nullptr;
decltype(&::KWReleasePaper) pfnKWReleasePaper = nullptr;

namespace {

// Every binding of the driver library, KW and legacy alike.
const BoundName kKwNames[] = {
    {"KWInitializeDriver", BindingSlot(pfnKWInitializeDriver)},
    {"KWTerminateDriver", BindingSlot(pfnKWTerminateDriver)},
    {"KWInitializeDevice", BindingSlot(pfnKWInitializeDevice)},
    {"KWTerminateDevice", BindingSlot(pfnKWTerminateDevice)},
    {"KWGetDeviceList", BindingSlot(pfnKWGetDeviceList)},
    {"KWGetDeviceAbility", BindingSlot(pfnKWGetDeviceAbility)},
    {"KWSensorStatus", BindingSlot(pfnKWSensorStatus)},
    {"KWSetParameter", BindingSlot(pfnKWSetParameter)},
    {"KWSetGamma", BindingSlot(pfnKWSetGamma)},
    {"KWStartJob", BindingSlot(pfnKWStartJob)},
    {"KWStopJob", BindingSlot(pfnKWStopJob)},
    {"KWStartScan", BindingSlot(pfnKWStartScan)},
    {"KWStopScan", BindingSlot(pfnKWStopScan)},
    {"KWSetHWProcess", BindingSlot(pfnKWSetHWProcess)},
    {"KWRequestImageInfo", BindingSlot(pfnKWRequestImageInfo)},
    {"KWDeviceStatus", BindingSlot(pfnKWDeviceStatus)},
    {"KWReadNVMData", BindingSlot(pfnKWReadNVMData)},
    {"KWWriteNVMData", BindingSlot(pfnKWWriteNVMData)},
    {"KWGeneralOperation", BindingSlot(pfnKWGeneralOperation)},
    {"KWReleasePaper", BindingSlot(pfnKWReleasePaper)},
};

// The legacy exports have names of their own, without the KW prefix, and only one of the two
// tables is bound to a given library.
const BoundName kLegacyNames[] = {
    {"InitializeDriver", BindingSlot(pfnInitializeDriver)},
    {"InitializeScanner", BindingSlot(pfnInitializeScanner)},
    {"TerminateDriver", BindingSlot(pfnTerminateDriver)},
    {"GetScannerAbility", BindingSlot(pfnGetScannerAbility)},
    {"GetScannerAbilityEx", BindingSlot(pfnGetScannerAbilityEx)},
    {"ResetScanner", BindingSlot(pfnResetScanner)},
    {"GetLastStatusCode", BindingSlot(pfnGetLastStatusCode)},
    {"StartScanJob", BindingSlot(pfnStartScanJob)},
    {"EndScanJob", BindingSlot(pfnEndScanJob)},
    {"GetADFStatus", BindingSlot(pfnGetADFStatus)},
    {"SetScanParameter", BindingSlot(pfnSetScanParameter)},
    {"SetGammaTable", BindingSlot(pfnSetGammaTable)},
    {"SwitchStrip", BindingSlot(pfnSwitchStrip)},
    {"TuneScanLength", BindingSlot(pfnTuneScanLength)},
    {"StartScan", BindingSlot(pfnStartScan)},
    {"StopScan", BindingSlot(pfnStopScan)},
    {"GetBackgroundRaster", BindingSlot(pfnGetBackgroundRaster)},
    {"ReadScan", BindingSlot(pfnReadScan)},
    {"ReadScanEx", BindingSlot(pfnReadScanEx)},
    {"ReadScanEx2", BindingSlot(pfnReadScanEx2)},
    {"DoCancel", BindingSlot(pfnDoCancel)},
    {"GetEOPStatus", BindingSlot(pfnGetEOPStatus)},
    {"SetBatchScanParameter", BindingSlot(pfnSetBatchScanParameter)},
    {"SendPowerOffTime", BindingSlot(pfnSendPowerOffTime)},
    {"SetPowerSavingTime", BindingSlot(pfnSetPowerSavingTime)},
    {"GetDeviceList", BindingSlot(pfnGetDeviceList)},
    {"DestroyDeviceList", BindingSlot(pfnDestroyDeviceList)},
    {"SelectDevice", BindingSlot(pfnSelectDevice)},
    {"ReadNVMData", BindingSlot(pfnReadNVMData)},
    {"WriteNVMData", BindingSlot(pfnWriteNVMData)},
    {"GeneralOperation", BindingSlot(pfnGeneralOperation)},
};

}  // namespace

int LoadLLD(const char *modelToken)
{
    std::string fileName;
    // A token that FormatLibraryFileName refuses loads nothing, and g_hDLL keeps whatever it held
    // before.
    if (!FormatLibraryFileName(modelToken, &fileName))
        return 0;
    // g_hDLL takes the result, which is null when no library folder yields the file.
    g_hDLL = OpenFromLibraryFolders(fileName, "LLD");
    DBG(DBG_ENTRY, "dlopen(g_hDLL<%p>)\n", g_hDLL);
    if (g_hDLL == nullptr)
        return 0;

    UnbindAll(kKwNames);
    UnbindAll(kLegacyNames);
    // The API is chosen by this one symbol alone. Its presence binds the KW table and sets
    // g_bNewKwApi to 1, and its absence binds the legacy table and sets it to 0.
    if (LookUp(g_hDLL, "KWInitializeDriver") != nullptr) {
        g_bNewKwApi = 1;
        BindAll(g_hDLL, kKwNames);
    } else {
        g_bNewKwApi = 0;
        BindAll(g_hDLL, kLegacyNames);
    }
    return 1;
}

void FreeLLD()
{
    // The bindings are cleared only when CloseLibrary reports that it closed a library, so with
    // nothing loaded the pointers are left as they are.
    if (CloseLibrary(&g_hDLL, "g_hDLL")) {
        UnbindAll(kKwNames);
        UnbindAll(kLegacyNames);
    }
}
