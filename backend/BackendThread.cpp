/*
 * Blocks every signal on the calling thread except the fault signals a thread raises itself, and
 * restores the previous mask when the scope ends.
 */
#include "BackendThread.h"

#include <pthread.h>

ProcessSignalsBlocked::ProcessSignalsBlocked()
{
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

ProcessSignalsBlocked::~ProcessSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}
