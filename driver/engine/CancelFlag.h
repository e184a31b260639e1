// CancelFlag: the cancel of a scan job. The application's cancel, the
// read-out and the I/O thread set it; the worker threads poll it; the page
// start, the job end and the next job's start clear it. Apart from it,
// every application cancel also cuts the transport's waits
// (DeviceWaitsCancelled), also one that comes before the first page or
// while the job ends, so that a command whose status is late cannot hold
// the application; the end of the job ends that. Outside a job a cancel is
// meant for the driver calls under way: it cuts them, and the next call
// starts with the waits resumed (EnterCallOutsideJob). The cancel section
// guards the flag, the count of those calls and dwAPEndPage, which the page
// ends and the I/O thread's loop control read and write together with it.
// The scanner item derives from the flag, so blCancel and CancelSection are
// plain members of the item.
#pragma once

#include "support/DriverLine.h"
#include "support/KwThread.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <pthread.h>

class CancelFlag {
public:
    // Set: the job is cancelled (under CancelSection).
    bool blCancel = false;
    // Taken by address, as a critical section, where dwAPEndPage changes
    // with the flag.
    pthread_mutex_t CancelSection;

    CancelFlag()
    {
        if (!CreateKwCriticalSection(&CancelSection))
            throw std::bad_alloc();
    }
    ~CancelFlag() { DestroyKwCriticalSection(&CancelSection); }
    CancelFlag(const CancelFlag&) = delete;
    CancelFlag& operator=(const CancelFlag&) = delete;

    bool IsCancelled()
    {
        KwSectionLock lock(&CancelSection);
        return blCancel;
    }

    // A worker's cancel copy at an end-of-cycle packet: the flag as it
    // stands, or what the worker read at its start.
    bool CancelAtCycleEnd(bool atThreadStart)
    {
        KwSectionLock lock(&CancelSection);
        return kWorkersKeepStartCancel ? atThreadStart : blCancel;
    }

    void SetCancel()
    {
        KwSectionLock lock(&CancelSection);
        blCancel = true;
    }

    void ClearCancel()
    {
        KwSectionLock lock(&CancelSection);
        blCancel = false;
    }

    // The transport gives up a wait for late data or a late status once
    // either the job's cancel or this one is raised.
    void CancelDeviceWaits() { m_deviceWaitsCancelled.store(true, std::memory_order_release); }
    void ResumeDeviceWaits() { m_deviceWaitsCancelled.store(false, std::memory_order_release); }
    bool DeviceWaitsCancelled()
    {
        return m_deviceWaitsCancelled.load(std::memory_order_acquire) || IsCancelled();
    }

    // A driver call outside a job, from its start to its end. The first of
    // the calls under way resumes the waits: a cut left after the calls it
    // was meant for is not this call's. A cancel after that cuts the call,
    // and no later call's start undoes the cut while one of them runs.
    void EnterCallOutsideJob()
    {
        KwSectionLock lock(&CancelSection);
        if (m_callsOutsideJob++ == 0)
            ResumeDeviceWaits();
    }
    void LeaveCallOutsideJob()
    {
        KwSectionLock lock(&CancelSection);
        --m_callsOutsideJob;
    }

private:
    std::atomic<bool> m_deviceWaitsCancelled{false};
    // Driver calls outside a job under way (under CancelSection).
    uint32_t m_callsOutsideJob = 0;
};
