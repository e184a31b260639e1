// The start of the second line's I/O bracket: a device that fails its
// presence check is closed and the bracket refused with -2019, where the
// first line opens it again.
#include "device/IoObject.h"

#include "support/DebugLog.h"

bool IoObject::IoLockStart()
{
    DbgPrintf(2, "=>IoObject::IoLockStart()");
    SetLastStatus(0);
    const bool present = CheckDevice();
    if (!present) {
        IoLockEnd();
        TerminateDevice();
        SetLastStatus(-QUIB_NOT_FOUND_SCANNER);
    }
    DbgPrintf(2, "<=IoObject::IoLockStart() ret=%d", present ? 1 : 0);
    return present;
}
