// Driver calls that watch for a cancel. Inside a page call (sane_start,
// sane_read, sane_cancel, sane_close) a driver call may wait on the device
// for long: a command whose status is late, the job's closing release. A
// sane_cancel meanwhile, often from a signal handler that interrupted that
// very call, may only raise the handle's atomic request (PageCallEntry.h),
// which the driver cannot see. So such a call runs on a thread of its own
// while the page call's thread watches the request and, once it is raised,
// hands the driver its cancel (KWStopScan with control 1), which cuts the
// driver's waits; then it waits for the call to end as before.
#pragma once

#include "mardosk_qtxseries.h"

#include <functional>

// The handle whose page call runs on this thread, or none.
Kwellan_Scanner* WatchedHandle();

// Marks this thread as running a page call of `s` (none: no longer).
void SetWatchedHandle(Kwellan_Scanner* s);

// Runs `call` on a thread of its own and returns its result, telling the
// driver to cancel when the request of `s` rises meanwhile. Without a
// thread to be had the call runs here, unwatched.
KWLONG RunWatchingCancel(Kwellan_Scanner* s, const std::function<KWLONG()>& call);
