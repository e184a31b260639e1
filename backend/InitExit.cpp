// sane_init and sane_exit.
#include "BackendDebug.h"
#include "DeviceDiscovery.h"
#include "HandleCall.h"
#include "Status.h"
#include "mardosk_qtxseries.h"
#include "sanei/SaneiUsb.h"

SANE_Status BackendInit(SANE_Int *version_code, SANE_Auth_Callback /*authorize*/)
{
    // A handler's sane_exit during the call ends the backend again when it
    // returns.
    HandleCall call;
    InitBackendDebug();
    DBG(DBG_ENTRY, "=>sane_init()\n");
    qtxsanei_usb_init();
    DBG(DBG_ENTRY, "sane_init: (Version: %i.%i Build: %i)\n", kBackendVersionMajor, kBackendVersionMinor,
        kBackendBuild);
    if (version_code != nullptr)
        *version_code = SANE_VERSION_CODE(kBackendVersionMajor, kBackendVersionMinor, kBackendBuild);
    MarkBackendEnded(false);
    DBG(DBG_ENTRY, "<=sane_init(), status = %s\n", get_error_string(SANE_STATUS_GOOD));
    return SANE_STATUS_GOOD;
}

void BackendExit()
{
    // A close of the open handle under way on another thread is waited for:
    // the device record and the lists it may still read are freed after it,
    // and after every call of another thread that may read them.
    for (bool logged = false;;) {
        HandleCall call;
        if (call.Interrupts()) {
            // A signal handler that interrupted a call of this thread: the
            // call ends the job, closes the handle and ends the backend once
            // it returns.
            call.OweToInterruptedCall(kExitOwed, g_pCurrentScanner.load());
            return;
        }
        if (!logged)
            DBG(DBG_ENTRY, "=>sane_exit()\n");
        logged = true;
        CloseMark mark;
        if (!mark.Taken()) {
            call.StepAsideWhileClosing();
            continue;
        }
        // From here on a call that lists or opens finds the backend ended.
        MarkBackendEnded(true);
        // An open handle is closed first, so no driver thread outlives it.
        if (Kwellan_Scanner* open = g_pCurrentScanner.load())
            CloseHoldingMark(open);
        WaitForOtherCalls();
        FreeCurrentDevice();
        FreeDeviceList();
        DBG(DBG_ENTRY, "<=sane_exit()\n");
        return;
    }
}
