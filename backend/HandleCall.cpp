// A call of the handle and the close a handler owed it (see HandleCall.h).
#include "HandleCall.h"

#include "BackendDebug.h"
#include "JobLifecycle.h"

namespace {

// What a handler owed the thread's outermost call, now that it has ended.
OwedWorkDone CarryOut(uint32_t owed)
{
    OwedWorkDone done;
    if (owed == kNothingOwed)
        return done;
    const SANE_Handle handle = TakeHandleToClose();
    done.exited = (owed & kExitOwed) != 0;
    done.closed = handle;
    try {
        if (done.exited)
            BackendExit();
        else
            BackendClose(handle);
    } catch (...) {
        DBG(1, "the close a signal handler asked for failed\n");
    }
    return done;
}

}  // namespace

HandleCall::~HandleCall()
{
    CarryOut(call_.Leave());
}

void HandleCall::OweToInterruptedCall(uint32_t work, SANE_Handle handle)
{
    if (Kwellan_Scanner* s = HandleForCall(handle))
        RaiseCancel(s);
    call_.Owe(work, handle);
}

void HandleCall::StepAsideWhileClosing()
{
    CarryOut(call_.Leave());
    WaitWhileClosing();
}

OwedWorkDone HandleCall::End()
{
    return CarryOut(call_.Leave());
}
