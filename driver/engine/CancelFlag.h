// CancelFlag: the cancel of a scan job. The application's cancel, the
// read-out and the I/O thread set it; the worker threads poll it; the page
// start and the job end clear it. The cancel section guards the flag and
// dwAPEndPage, which the page ends and the I/O thread's loop control read
// and write together with it. The scanner item derives from the flag, so
// blCancel and CancelSection are plain members of the item.
#pragma once

#include "support/DriverLine.h"
#include "support/KwThread.h"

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
};
