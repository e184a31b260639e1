// A call of the backend from its first step to its last: counted as a call
// in flight (CallsInFlight.h) and, when it is its thread's outermost call,
// followed by the close or the exit that a signal handler asked for while
// it ran, so that the handle is closed (and the backend ended) before the
// call returns to its caller. Every entry point, sane_cancel included,
// runs in one.
#pragma once

#include "CallsInFlight.h"

// What the work a call owed freed when it was carried out.
struct OwedWorkDone {
    bool exited = false;           // the backend ended: its lists and the open handle freed
    SANE_Handle closed = nullptr;  // the handle an owed close was for

    // `handle` no longer exists.
    bool Freed(SANE_Handle handle) const
    {
        return exited || (handle != nullptr && closed == handle);
    }
};

class HandleCall {
public:
    explicit HandleCall(CallKind kind = CallKind::kHandleCall) : call_(kind) {}
    ~HandleCall();
    HandleCall(const HandleCall&) = delete;
    HandleCall& operator=(const HandleCall&) = delete;

    // A signal handler's call that interrupted a call of its own thread.
    bool Interrupts() const { return call_.Interrupts(); }
    // A handler asked for a close (or an exit) meanwhile.
    bool CloseOwed() const { return call_.CloseOwed(); }

    // For a handler's sane_close or sane_exit (`work`) that interrupted a
    // call of its own thread: the cancel request of the open handle raised
    // (unless a close is under way, which raised it), the work owed to the
    // thread's outermost call.
    void OweToInterruptedCall(uint32_t work, SANE_Handle handle);

    // For a close that found another one under way: no longer a call (what
    // handlers owed is carried out), then returns once that close has ended.
    void StepAsideWhileClosing();

    // For a call that hands something out (a list, a handle, a
    // descriptor): no longer a call, what handlers owed carried out, before
    // the call answers. What that freed is not handed out; a handler that
    // lands after this step runs whole, as after the call's return.
    OwedWorkDone End();

private:
    CallInFlight call_;
};
