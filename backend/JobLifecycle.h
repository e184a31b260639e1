// The job's lifecycle in one place: who works on the job, its start on the
// device, the cancel request and the job's end.
//
// Page calls: one sane_start, sane_read or sane_close works on the job at a
// time (PageCallEntry), holding the handle for its whole run; each is also a
// call in flight from its first step to its last (CallsInFlight.h), so the
// handle outlives it.
//
// Start: the device's part of every page's start runs on the device-start
// thread, which owns the job's driver state until the next page call joins
// it (FinishDeviceStart); sane_start waits only a short while for the
// device's answer (AwaitDeviceAnswer).
//
// Request: SANE lets a front-end call sane_cancel at any time, from a
// signal handler too (which may have interrupted a page call on its own
// thread), or from another thread while a page call or sane_close runs.
// So sane_cancel only raises the request (RequestCancel): atomic stores and
// one write to the page-ready pipe; it frees nothing, takes no lock and
// logs nothing. The page call under way sees the request: its waits end,
// and a driver call that waits on the device is handed the driver's cancel
// (WatchedDriverCall.h).
//
// End: the job's end that a request owes runs in the next page call
// (sane_start, sane_read, or the close of sane_close and sane_exit), when
// that call takes the handle or gives it back, never in the caller of
// sane_cancel. Every job end runs with the request raised, so a late
// command of the end is cut instead of waited for.
#pragma once

#include "mardosk_qtxseries.h"

#include <chrono>

// How long the job's start repeats a request while the driver answers that
// the lamp is off (being switched on) or warming up; then the first
// sane_read answers DEVICE_BUSY. Tests shorten it.
extern std::chrono::milliseconds g_LampWaitLimit;

// ---- page calls

// Takes the handle for this thread, or answers false when another page
// call holds it.
bool EnterPageCall(Kwellan_Scanner* s);

// Gives the handle back; a cancel requested meanwhile and not yet served
// ends the job here.
void LeavePageCall(Kwellan_Scanner* s);

// sane_close's page call, which never gives the handle back, ends here:
// the driver calls after it no longer watch the handle, and the watching
// thread ends.
void ClosePageCall();

// The handle taken for the scope of a page call, when it is free.
class PageCallEntry {
public:
    explicit PageCallEntry(Kwellan_Scanner* s) : s_(s), entered_(EnterPageCall(s)) {}
    ~PageCallEntry();
    PageCallEntry(const PageCallEntry&) = delete;
    PageCallEntry& operator=(const PageCallEntry&) = delete;
    bool Entered() const { return entered_; }

private:
    Kwellan_Scanner* s_;
    bool entered_;
};

// ---- the request

// Async-signal-safe: raises the cancel request of `handle` when it is the
// open handle, and does nothing otherwise (also while sane_close frees it).
void RequestCancel(SANE_Handle handle);

// The same for the open handle `s`, from a close or from a call under way.
// The request clears `scanning` first and marks the job end owed last: a
// page call on another thread may find the one done and not the other.
void RaiseCancel(Kwellan_Scanner* s);

// Takes the owed job end: true when a cancel request waited for it.
bool TakeOwedCancel(Kwellan_Scanner* s);

// ---- the start

// The device's part of a page's start, in order: the previous page
// stopped, the feeder checked, on the job's first page the job's first
// commands (with the wait for the lamp), then the page started.
struct DeviceStartSteps {
    bool stopPrevious;
    bool checkFeeder;
    bool startJob;
};

// sane_start's limit, taken at its entry: just under a second from now.
// Everything the call does counts against it: a job end that a cancel
// owes, the last page's stop, the feeder check.
std::chrono::steady_clock::time_point StartDeadlineFromNow();

// Starts the device-start thread; false when there is no thread to be had.
bool LaunchDeviceStart(Kwellan_Scanner* s, const DeviceStartSteps& steps);

// sane_start waits for the device's answer: for the whole start
// (`whole`), or for the feeder's answer (on the job's first page, whose job
// start may wait for the lamp); three quarters of a second from when the
// device start asked for it (after the last page's stop), and never past
// sane_start's limit (startDeadline).
// A failure answered in time is sane_start's status; a later answer is the
// first sane_read's. GOOD when the answer is late or a cancel was
// requested meanwhile.
SANE_Status AwaitDeviceAnswer(Kwellan_Scanner* s, bool whole);

// Joins the device-start thread, if one runs or ran: its status (GOOD when
// there was none).
SANE_Status FinishDeviceStart(Kwellan_Scanner* s);

// ---- the end

// Ends the job with the request raised: waits for the device start, stops
// a started page (as a cancel when output is unread; a page still arriving
// is cancelled and then stopped, so the driver's read thread has ended on
// return) and a started job, frees the page buffer and leaves the
// page-ready descriptor readable. The driver's results are only logged.
void EndJob(Kwellan_Scanner* s);

// Frees the page buffer and clears its record.
void FreeDriverBuffer(Kwellan_Scanner* s);
