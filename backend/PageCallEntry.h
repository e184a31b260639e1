// One page call at a time: sane_start, sane_read, sane_cancel and
// sane_close take the handle before they work. SANE lets a front-end call
// sane_cancel at any time, from a signal handler too, also while another
// of these calls runs (on another thread, or in the code the handler
// interrupted). Such a cancel only raises the request, with atomic stores:
// it frees nothing and takes no lock. The call under way sees the request
// (its waits end), and the job end the request owes is done when that call
// gives the handle back, if the call has not done it itself.
#pragma once

#include "mardosk_qtxseries.h"

// Takes the handle, or answers false when another page call holds it.
bool EnterPageCall(Kwellan_Scanner* s);

// Gives the handle back; a cancel requested meanwhile and not yet served
// ends the page and the job here.
void LeavePageCall(Kwellan_Scanner* s);

// Async-signal-safe: raises the cancel request for the call under way;
// its driver calls pass it on to the driver (WatchedDriverCall.h).
void RequestCancel(Kwellan_Scanner* s);

// sane_close's page call, which never gives the handle back, ends here:
// the driver calls after it no longer watch the handle, and the watching
// thread ends.
void ClosePageCall();

// Takes the owed job end: true when a cancel request waited for it.
bool TakeOwedCancel(Kwellan_Scanner* s);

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
