// FilterCommon - the filters' allocation wrapper and the core's log lines.
#include "background/filters/FilterCore.h"

#include "frame/Public.h"
#include "frame/debug.h"

void* fAllocateRetry(void* pBlock, uint64_t size)
{
    return LFAllocateSize(pBlock, size, 0);
}

// Writes at kFilterCoreLogLevel the unit, line and function on entry, matching fLogOut's line on
// exit.
void fLogIn(const char* pUnit, int nLine, const char* pFunction)
{
    MDBG(kFilterCoreLogLevel, "", "", "[%s:%d] %s In\n", pUnit, nLine, pFunction);
}

int32_t fLogOut(const char* pUnit, int nLine, const char* pFunction, int32_t lResult)
{
    MDBG(kFilterCoreLogLevel, "", "", "[%s:%d] %s MSGOut: %d\n", pUnit, nLine, pFunction, lResult);
    // Handing back lResult unchanged lets a caller log and return in one statement.
    return lResult;
}
