// sane_init and sane_exit.
#include "BackendDebug.h"
#include "DeviceDiscovery.h"
#include "JobLifecycle.h"
#include "Status.h"
#include "mardosk_qtxseries.h"
#include "sanei/SaneiUsb.h"

SANE_Status BackendInit(SANE_Int *version_code, SANE_Auth_Callback /*authorize*/)
{
    InitBackendDebug();
    DBG(DBG_ENTRY, "=>sane_init()\n");
    qtxsanei_usb_init();
    DBG(DBG_ENTRY, "sane_init: (Version: %i.%i Build: %i)\n", kBackendVersionMajor, kBackendVersionMinor,
        kBackendBuild);
    if (version_code != nullptr)
        *version_code = SANE_VERSION_CODE(kBackendVersionMajor, kBackendVersionMinor, kBackendBuild);
    DBG(DBG_ENTRY, "<=sane_init(), status = %s\n", get_error_string(SANE_STATUS_GOOD));
    return SANE_STATUS_GOOD;
}

void BackendExit()
{
    Kwellan_Scanner *open = g_pCurrentScanner.load();
    if (open != nullptr && RaiseCancelForInterruptedCall(open))
        return;
    DBG(DBG_ENTRY, "=>sane_exit()\n");
    // An open handle is closed first, so no driver thread outlives it.
    if (open != nullptr)
        BackendClose(open);
    FreeCurrentDevice();
    FreeDeviceList();
    DBG(DBG_ENTRY, "<=sane_exit()\n");
}
