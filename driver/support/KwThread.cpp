// Thin wrappers over POSIX threads, mutexes and conditions.
#include "support/KwThread.h"

#include <csignal>
#include <initializer_list>
#include <unistd.h>

namespace {

// The signals a started thread blocks: all but the faults a thread causes
// itself, which go to that thread whatever its mask and, blocked, would end
// the process without the handler the application set for them.
sigset_t StartedThreadMask()
{
    sigset_t mask;
    sigfillset(&mask);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        sigdelset(&mask, fault);
    return mask;
}

}  // namespace

bool CreateKwThread(pthread_t *phThread, KwThreadEntry entry, void *argument,
                    unsigned long *pThreadId)
{
    if (pThreadId)
        *pThreadId = 0;
    // A new thread takes its creator's mask: the creator blocks the signals
    // for the moment of the start and then takes its own mask back.
    const sigset_t blocked = StartedThreadMask();
    sigset_t callers;
    if (pthread_sigmask(SIG_BLOCK, &blocked, &callers) != 0)
        return false;
    pthread_t thread;
    const bool started = pthread_create(&thread, nullptr, entry, argument) == 0;
    pthread_sigmask(SIG_SETMASK, &callers, nullptr);
    if (!started)
        return false;
    *phThread = thread;
    return true;
}

bool WaitKwThread(pthread_t *phThread)
{
    return pthread_join(*phThread, nullptr) == 0;
}

void ExitKwThread(void)
{
    pthread_exit(nullptr);
}

bool DestroyKwThread(pthread_t *phThread)
{
    *phThread = 0;
    return true;
}

pthread_t *InitialInvalidKwThread(pthread_t *phThread)
{
    *phThread = 0;
    return phThread;
}

bool IsValidKwThread(const pthread_t *phThread)
{
    return *phThread != 0;
}

unsigned long GetCurrentKwThreadId(void)
{
    return static_cast<unsigned long>(pthread_self());
}

int GetCurrentKwProcessId(void)
{
    return static_cast<int>(getpid());
}

bool CreateKwMutex(pthread_mutex_t *pMutex)
{
    return pthread_mutex_init(pMutex, nullptr) == 0;
}

bool DestroyKwMutex(pthread_mutex_t *pMutex)
{
    return pthread_mutex_destroy(pMutex) == 0;
}

int LockKwMutex(pthread_mutex_t *pMutex)
{
    return pthread_mutex_lock(pMutex);
}

int UnlockKwMutex(pthread_mutex_t *pMutex)
{
    return pthread_mutex_unlock(pMutex);
}

void InitialInvalidKwMutex(pthread_mutex_t *)
{
}

bool IsValidKwMutex(pthread_mutex_t *)
{
    return true;
}

bool CreateKwCriticalSection(pthread_mutex_t *pSection)
{
    return CreateKwMutex(pSection);
}

bool DestroyKwCriticalSection(pthread_mutex_t *pSection)
{
    return DestroyKwMutex(pSection);
}

int EnterKwCriticalSection(pthread_mutex_t *pSection)
{
    return pthread_mutex_lock(pSection);
}

int LeaveKwCriticalSection(pthread_mutex_t *pSection)
{
    return pthread_mutex_unlock(pSection);
}

void InitialInvalidKwCriticalSection(pthread_mutex_t *)
{
}

bool IsValidKwCriticalSection(pthread_mutex_t *)
{
    return true;
}

bool CreateKwCondition(pthread_cond_t *pCondition)
{
    return pthread_cond_init(pCondition, nullptr) == 0;
}

bool DestroyKwCondition(pthread_cond_t *pCondition)
{
    return pthread_cond_destroy(pCondition) == 0;
}

int SignalKwCondition(pthread_cond_t *pCondition)
{
    return pthread_cond_signal(pCondition);
}

int WaitKwCondition(pthread_cond_t *pCondition, pthread_mutex_t *pMutex)
{
    return pthread_cond_wait(pCondition, pMutex);
}

void InitialInvalidKwCondition(pthread_cond_t *)
{
}

bool IsValidKwCondition(pthread_cond_t *)
{
    return true;
}
