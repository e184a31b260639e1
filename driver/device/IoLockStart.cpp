// The start of the command object's I/O bracket: the device's presence
// check and what a device that fails it gets. The second line replaces
// this file (variant/device/IoLockStart.cpp: no reopening, -2019).
#include "device/IoObject.h"

#include "support/EntryExitLog.h"

bool IoObject::IoLockStart()
{
    EntryExitLog log("=>IoObject::IoLockStart()", "<=IoObject::IoLockStart()",
                     EntryExitLog::Result::kRet, 2);
    SetLastStatus(0);
    if (!CheckDevice()) {
        // The device went away: open it again from the kept record.
        IoLockEnd();
        TerminateDevice();
        const KwDrvDeviceInformation record = m_DeviceRecord;
        if (!InitializeDevice(&record) || !IoLockStart()) {
            IoLockEnd();
            return log.Return(false);
        }
    }
    return log.Return(true);
}
