// The start of the second line's I/O bracket: a device that fails its
// presence check is closed and the bracket refused with -2019, where the
// first line opens it again.
#include "device/IoObject.h"

#include "support/EntryExitLog.h"

bool IoObject::IoLockStart()
{
    EntryExitLog log("=>IoObject::IoLockStart()", "<=IoObject::IoLockStart()",
                     EntryExitLog::Result::kRet, 2);
    SetLastStatus(0);
    const bool present = CheckDevice();
    if (!present) {
        IoLockEnd();
        TerminateDevice();
        SetLastStatus(-QUIB_NOT_FOUND_SCANNER);
    }
    return log.Return(present);
}
