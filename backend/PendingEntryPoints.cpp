// Entry points whose device work is not built yet: opening a device, its
// options and scanning. They refuse cleanly until then.
#include "BackendDebug.h"
#include "mardosk_qtxseries.h"

SANE_Status BackendOpen(SANE_String_Const devicename, SANE_Handle *handle)
{
    DBG(DBG_ENTRY, "=>sane_open(), %s\n", devicename != nullptr ? devicename : "(null)");
    if (handle != nullptr)
        *handle = nullptr;
    return SANE_STATUS_UNSUPPORTED;
}

void BackendClose(SANE_Handle) {}

const SANE_Option_Descriptor *BackendGetOptionDescriptor(SANE_Handle, SANE_Int) { return nullptr; }

SANE_Status BackendControlOption(SANE_Handle, SANE_Int, SANE_Action, void *, SANE_Int *)
{
    return SANE_STATUS_INVAL;
}

SANE_Status BackendGetParameters(SANE_Handle, SANE_Parameters *) { return SANE_STATUS_INVAL; }

SANE_Status BackendStart(SANE_Handle) { return SANE_STATUS_UNSUPPORTED; }

SANE_Status BackendRead(SANE_Handle, SANE_Byte *, SANE_Int, SANE_Int *length)
{
    if (length != nullptr)
        *length = 0;
    return SANE_STATUS_CANCELLED;
}

void BackendCancel(SANE_Handle) {}

SANE_Status BackendSetIoMode(SANE_Handle, SANE_Bool) { return SANE_STATUS_INVAL; }

SANE_Status BackendGetSelectFd(SANE_Handle, SANE_Int *) { return SANE_STATUS_INVAL; }
