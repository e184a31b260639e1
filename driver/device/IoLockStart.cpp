// The start of the command object's I/O bracket: the device's presence
// check and what a device that fails it gets.
#include "device/IoObject.h"

#include "support/DebugLog.h"

bool IoObject::IoLockStart()
{
    DbgPrintf(2, "=>IoObject::IoLockStart()");
    SetLastStatus(0);
    if (!CheckDevice()) {
        // The device went away: open it again from the kept record.
        IoLockEnd();
        TerminateDevice();
        const KwDrvDeviceInformation record = m_DeviceRecord;
        if (!InitializeDevice(&record) || !IoLockStart()) {
            IoLockEnd();
            DbgPrintf(2, "<=IoObject::IoLockStart() ret=%d", 0);
            return false;
        }
    }
    DbgPrintf(2, "<=IoObject::IoLockStart() ret=%d", 1);
    return true;
}
