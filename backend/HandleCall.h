// A call of the handle from its first step to its last: counted as a call
// in flight (CallsInFlight.h) and, when it is its thread's outermost call,
// followed by the close or the exit that a signal handler asked for while
// it ran, so that the handle is closed before the call returns to its
// caller. Every entry point of the handle, sane_cancel included, runs in
// one.
#pragma once

#include "CallsInFlight.h"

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

private:
    CallInFlight call_;
};
