// Driver calls that watch for a cancel. Inside a page call (sane_start,
// sane_read, sane_close) or the device start a driver call may wait on the
// device for long: a command whose status is late, the job's closing
// release. A sane_cancel meanwhile, often from a signal handler that
// interrupted that very call, may only raise the handle's atomic request
// (JobLifecycle.h), which the driver cannot see; a job's end raises it
// too. So one watching thread of the process looks
// at the request of every such call while it runs on the page call's
// thread and, once the request is raised and the call has waited a while,
// hands the driver its cancel (KWStopScan with control 1), which cuts the
// driver's waits; the call returns once that cancel has been handed on.
#pragma once

#include "mardosk_qtxseries.h"

#include <functional>

// The handle whose page call runs on this thread, or none.
Kwellan_Scanner* WatchedHandle();

// Marks this thread as running a page call of `s` (none: no longer).
void SetWatchedHandle(Kwellan_Scanner* s);

// Runs `call` here and returns its result, the watching thread telling the
// driver to cancel when the request of `s` rises meanwhile. Without a
// thread to be had the call runs unwatched.
KWLONG RunWatchingCancel(Kwellan_Scanner* s, const std::function<KWLONG()>& call);

// Ends the watching thread once no page call is left (the handle closes),
// before the driver that it would call is unloaded.
void StopWatchingCalls();
