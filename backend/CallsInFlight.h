// The calls of the open handle under way, so that sane_close frees the
// handle only once none is left.
//
// A call counts from before it first reads the handle to after it last
// touches it: sane_start, sane_read, sane_close, the calls that read or set
// what a page call uses (sane_get_parameters, sane_set_io_mode,
// sane_get_select_fd, sane_control_option) and, apart, sane_cancel.
// sane_close marks the handle closing first: a call that begins after the
// mark finds no handle to work on (HandleForCall) and ends at once; then it
// waits for the calls of other threads, which a cancel request raised
// with the mark ends soon. Cancels only raise that request, so the close
// waits for them last, once the handle is no longer the open one and a
// cancel that begins finds nothing to raise.
//
// A signal handler that closes the handle (or ends the backend) while it
// interrupted a call on its own thread cannot wait for that call: it only
// raises the cancel request (CallInFlightHere), and the call, once it
// goes on, ends the job.
//
// Each call holds a slot with its thread's id (with every slot taken, a
// count, which CallInFlightHere cannot see). The slots, the closing mark
// and their looks are sequentially consistent, so of a call and a close
// that begin together, at least one sees the other. Everything here is
// async-signal-safe but for the waits.
#pragma once

#include "mardosk_qtxseries.h"

enum class CallKind { kHandleCall, kCancel };

class CallInFlight {
public:
    explicit CallInFlight(CallKind kind = CallKind::kHandleCall);
    ~CallInFlight();
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;

private:
    CallKind kind_;
    std::atomic<pid_t>* slot_ = nullptr;
};

// For a call in flight: `handle` when it is the open handle and its close
// has not begun, else nullptr; *closing tells whether the close of the open
// handle `handle` has begun.
Kwellan_Scanner* HandleForCall(SANE_Handle handle, bool* closing);
Kwellan_Scanner* HandleForCall(SANE_Handle handle);

// A call or a cancel of the handle runs on this thread (the caller is a
// signal handler that interrupted it).
bool CallInFlightHere();

// sane_close: calls that begin from now on find no handle to work on.
void BeginClose();

// sane_close, once it has raised the cancel request: waits for the calls
// under way on other threads.
void WaitForOtherCalls();

// sane_close, once the handle is no longer the open one: waits for the
// cancels on other threads that may have found it open; then a close is no
// longer under way.
void EndClose();

// Where a call stands at its edges, for tests that hold it there: its first
// step, before it reads the handle, and its last, after it has given the
// handle back.
enum class CallEdge { kBeforeHandle, kAfterHandle };

// Tests hold a call (not a cancel) at its edges: called there when set.
extern void (*g_CallEdgeHook)(CallEdge edge);
