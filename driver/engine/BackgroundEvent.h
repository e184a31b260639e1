// BackgroundEvent: the event of the background capture. The capture on the
// I/O thread sets it, also after a failed capture or a failed job, and
// wakes a waiter that registered itself; the job's buffer set-up resets it.
// The scanner item derives from the event, so its flags are plain members
// of the item.
#pragma once

#include "support/KwThread.h"

class BackgroundEvent {
public:
    // The capture is done (under the event's lock).
    bool blBackgroundReady = false;
    // A waiter is to be woken when the capture is done (under the lock).
    bool blBackgroundWaiter = false;

    void SetBackgroundReady()
    {
        KwSectionLock lock(m_mutex);
        blBackgroundReady = true;
        if (blBackgroundWaiter) {
            blBackgroundWaiter = false;
            m_condition.Signal();
        }
    }

    // A new job: not ready, nobody waiting.
    void ResetBackgroundEvent()
    {
        KwSectionLock lock(m_mutex);
        blBackgroundReady = false;
        blBackgroundWaiter = false;
    }

private:
    KwMutex m_mutex;
    KwCondition m_condition;
};
