// The calls under way, so that sane_close frees the handle, and sane_exit
// the device lists, only once none is left, and never under one.
//
// A call counts from its first step, before it first reads the handle or
// the lists, to after it last touches them: every entry point (sane_init,
// sane_get_devices, sane_open, sane_get_option_descriptor, the page calls
// and the calls that read or set what a page call uses, sane_close,
// sane_exit) and, apart, sane_cancel.
//
// One close at a time (CloseMark): sane_close and sane_exit take the
// closing mark for their whole run; another close that finds it taken
// leaves the handle to that one and, once it no longer counts as a call,
// waits for it to end (WaitWhileClosing).
//
// The order that keeps a call from reading a freed handle: a call counts
// itself first, then looks at the mark, then at the open handle
// (HandleForCall). The close takes the mark, then looks at the calls
// counted (WaitForOtherCalls: those of other threads, which the cancel
// request it raised ends soon); it clears the open handle, then waits for
// the cancels counted (a cancel reads only the open handle), and gives the
// mark back last, after the handle is freed. The counts, the mark, the
// open handle and their looks are sequentially consistent, so of a call
// and a close that begin together at least one sees the other: the close
// waits for the call, or the call sees the mark (or, once the mark is
// given back, no open handle).
//
// The lists go the same way: sane_exit, holding the mark, marks the
// backend ended (BackendEnded) before it waits for the calls of other
// threads and frees the lists; a call that lists or opens counts first,
// then looks whether the backend has ended, and touches no list once it
// has (until sane_init starts it again).
//
// A thread's calls share one slot, with a count of calls and one of
// cancels: a signal handler that calls while it interrupted a call of its
// own thread nests inside it (Interrupts). Such a handler's sane_close or
// sane_exit cannot wait for the call it interrupted: it raises the cancel
// request and leaves the close (and the exit) owed to the thread's
// outermost call (Owe), which carries it out once it no longer counts
// as a call (HandleCall.h). A thread that finds every slot taken by other
// threads waits for one. Everything here is async-signal-safe but for the
// waits.
#pragma once

#include "mardosk_qtxseries.h"

#include <cstdint>

enum class CallKind { kHandleCall, kCancel };

// What a handler asked of a call it interrupted: carried out when the
// thread's outermost call ends.
enum OwedWork : uint32_t {
    kNothingOwed = 0,
    kCloseOwed = 1,  // sane_close of the handle
    kExitOwed = 2,   // sane_exit
};

// Threads with calls under way at once before a further one waits for a
// slot.
const int kCallSlots = 32;

class CallInFlight {
public:
    explicit CallInFlight(CallKind kind = CallKind::kHandleCall);
    ~CallInFlight();
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;

    // The thread had a call or a cancel under way when this one began: a
    // signal handler interrupted it.
    bool Interrupts() const { return interrupts_; }
    // A handler asked this thread's calls for a close (or an exit).
    bool CloseOwed() const;
    // For a handler's close or exit (`work`) while it interrupted a call of
    // its own thread: owed to the thread's outermost call.
    void Owe(uint32_t work, SANE_Handle handle);
    // No longer counts as a call (the destructor does it if not done):
    // what handlers owe the thread when this was its outermost call.
    uint32_t Leave();

private:
    CallKind kind_;
    std::atomic<uint64_t>* slot_;
    bool interrupts_;
};

// For a call in flight: `handle` when it is the open handle and no close is
// under way, else nullptr; *closing tells whether a close is under way.
Kwellan_Scanner* HandleForCall(SANE_Handle handle, bool* closing);
Kwellan_Scanner* HandleForCall(SANE_Handle handle);

// The handle an owed close is for, taken.
SANE_Handle TakeHandleToClose();

// sane_exit has ended the backend and no sane_init has started it since.
bool BackendEnded();
void MarkBackendEnded(bool ended);

// sane_close and sane_exit, as calls in flight: the closing mark for the
// scope, when no other close holds it; given back once the close has freed
// what it closed, or has failed.
class CloseMark {
public:
    CloseMark();
    ~CloseMark();
    CloseMark(const CloseMark&) = delete;
    CloseMark& operator=(const CloseMark&) = delete;
    bool Taken() const { return taken_; }

private:
    bool taken_;
};
// For a close that found the mark taken, once it no longer counts as a
// call: returns when that close has ended.
void WaitWhileClosing();
// A close is under way.
bool Closing();

// The close, holding the mark: waits for the calls under way on other
// threads.
void WaitForOtherCalls();
// The close, once the handle is no longer the open one: waits for the
// cancels on other threads that may have found it open.
void WaitForOtherCancels();

// Where a call stands, for tests that hold it there or act from its thread
// as a signal handler would: its first step, before it counts as under
// way; its first step as a call under way, before it reads the handle;
// between its looks at the closing mark and at the open handle; sane_close
// about to end the job (the other calls waited for); inside the device
// list's build (sane_get_devices, or sane_open without a list), its array
// grown and not yet stored; its last step, after it has given the handle
// back.
enum class CallEdge {
    kFirstStep,
    kBeforeHandle,
    kBetweenLooks,
    kCloseEndsJob,
    kInListBuild,
    kAfterHandle
};

// Tests hold a call (not a cancel) at its edges: called there when set.
extern void (*g_CallEdgeHook)(CallEdge edge);
void PassCallEdge(CallEdge edge);
