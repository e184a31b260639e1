// Entry points whose work is not built yet: scanning. They refuse cleanly
// until then.
#include "BackendDebug.h"
#include "mardosk_qtxseries.h"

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
