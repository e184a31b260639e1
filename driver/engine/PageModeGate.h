// PageModeGate: the page-mode handshake between the page starts and the
// I/O thread. In page mode the I/O thread waits before every page after the
// job's first until that page's start (or a cancel) releases it. A release
// that comes before the wait is kept and taken by the next wait; the job's
// reset clears it. The scanner item derives from the gate, so its flags
// are plain members of the item.
//
// Which page starts release the wait, and what they log, is the release
// rule, one unit per build line: engine/PageModeRelease.cpp, and
// variant/engine/PageModeRelease.cpp in the second line.
#pragma once

#include "support/KwThread.h"

#include <atomic>
#include <cstdint>

class PageModeGate {
public:
    // Set once the job's first page passed; until then no page waits.
    std::atomic<bool> blPageModeArmed{false};
    // The I/O thread is inside the wait, polled without the lock.
    std::atomic<bool> blIOThreadWaiting{false};
    // The I/O thread took a release since the job's reset.
    std::atomic<bool> blIOThreadWoken{false};
    // A release that no wait has taken yet (under the gate's lock).
    bool blPageModeReleasePending = false;

    // True when the gate was armed before; the first call arms it.
    bool ArmPageMode()
    {
        if (blPageModeArmed)
            return true;
        blPageModeArmed = true;
        return false;
    }

    // What the release rule reads of a page start.
    struct PageStart {
        bool duplexSheets = false;      // ScanMethod 4: a sheet's front and rear page
        uint32_t pagesStarted = 0;      // the job's page starts, this one included
        uint32_t endOfFilePages = 0;    // the page ends the page-end rule counted
        bool endOfFileStreams = false;  // the rear side comes in packets of its own
    };

    // A page start's release, unless it is the rear page of a duplex sheet,
    // which its front's release already covers.
    void ReleaseForPageStart(const PageStart &start);

    // A cancel's release, so that a waiting I/O thread sees the cancel.
    void ReleaseForCancel();

    // Lets the current or the next wait pass.
    void ReleasePageMode()
    {
        KwSectionLock lock(m_mutex);
        blPageModeReleasePending = true;
        blIOThreadWaiting = false;
        m_condition.Signal();
    }

    // Waits until a release is pending and takes it.
    void WaitPageMode()
    {
        KwSectionLock lock(m_mutex);
        blIOThreadWaiting = true;
        while (!blPageModeReleasePending)
            m_condition.Wait(m_mutex);
        blPageModeReleasePending = false;
        blIOThreadWaiting = false;
        blIOThreadWoken = true;
    }

    // Drops a release no wait has taken.
    void ClearPageModePending()
    {
        KwSectionLock lock(m_mutex);
        blPageModeReleasePending = false;
    }

    // A new job: not armed, nobody waiting or woken (a pending release is
    // cleared separately).
    void ResetPageModeFlags()
    {
        blPageModeArmed = false;
        blIOThreadWaiting = false;
        blIOThreadWoken = false;
    }

private:
    KwMutex m_mutex;
    KwCondition m_condition;
};
