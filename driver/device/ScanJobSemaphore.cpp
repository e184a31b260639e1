// The scan-job semaphore hooks of IoObject, which the second line's
// KWStartJob and KWStopJob call (the first line's never do). No semaphore
// guards a job in this system: the wait reports that none was taken and the
// release does nothing, so KWStartJob and KWStopJob keep their results.
// Both lines build the hooks, so a caller compiles and links in either.
#include "device/IoObject.h"

#include "support/DebugLog.h"
#include "support/EntryExitLog.h"

#include <cstdio>

bool IoObject::WaitSemaphoreInScanJob()
{
    return false;
}

void IoObject::ReleaseSemaphoreInScanJob() {}

void IoObject::GetSemaphoreName(const char* pName, char* pBuffer, size_t size)
{
    EntryExitLog log("=>IoObject::GetSemaphoreName()", "<=IoObject::GetSemaphoreName()",
                     EntryExitLog::Result::kNone, 2);
    if (pName && pBuffer && size != 0) {
        std::snprintf(pBuffer, size, "%s_sem", pName);
        DbgPrintf(2, " GetSemaphoreName, Input=%s , Output=%s", pName, pBuffer);
    }
}
