/*
 * Lets one page call hold the scanner handle at a time through an atomic busy flag. A cancel only
 * sets flags, and the owed job end runs once the holder leaves.
 */
#include "PageCallEntry.h"

#include "BackendDebug.h"
#include "JobEnd.h"
#include "WatchedDriverCall.h"

bool EnterPageCall(Kwellan_Scanner* s)
{
    if (s->bEntryBusy.exchange(true, std::memory_order_acq_rel))
        return false;
    SetWatchedHandle(s);
    return true;
}

void LeavePageCall(Kwellan_Scanner* s)
{
    // Loops because the job end runs with the handle retaken, and another cancel may be raised
    // before it is released again.
    for (;;) {
        SetWatchedHandle(nullptr);
        s->bEntryBusy.store(false, std::memory_order_release);
        // A request raised after the holder last looked: served by whoever
        // takes the handle first, this thread or the next call.
        if (!s->bCancelOwed.load(std::memory_order_acquire) || !EnterPageCall(s))
            return;
        if (TakeOwedCancel(s)) {
            DBG(DBG_ENTRY, "the cancel requested during the call ends the job\n");
            EndScanAndFreeBuff(s);
        }
    }
}

void RequestCancel(Kwellan_Scanner* s)
{
    s->scanning.store(SANE_FALSE);
    s->bCancelRequested.store(true);
    s->bCancelOwed.store(true, std::memory_order_release);
}

bool TakeOwedCancel(Kwellan_Scanner* s)
{
    return s->bCancelOwed.exchange(false, std::memory_order_acq_rel);
}

void ClosePageCall()
{
    SetWatchedHandle(nullptr);
    StopWatchingCalls();
}

PageCallEntry::~PageCallEntry()
{
    if (!entered_)
        return;
    try {
        LeavePageCall(s_);
    } catch (...) {
        // If the job end throws, the handle is still released so that later page calls can enter.
        SetWatchedHandle(nullptr);
        s_->bEntryBusy.store(false, std::memory_order_release);
        DBG(1, "the job end of a cancel request failed\n");
    }
}
