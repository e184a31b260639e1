// Thread, mutex, critical-section and condition wrappers over POSIX threads.
//
// Everything above this layer starts threads and takes locks only through
// these functions. A thread handle is a pthread_t; 0 marks a handle that
// holds no thread. Mutexes and critical sections are both plain default
// (non-recursive) pthread mutexes: a thread that enters a section it already
// holds blocks. Conditions are default pthread conditions; a waiter holds
// the mutex and loops on its predicate, since a wait can return spuriously.
#pragma once

#include "kwdriver.h"

#include <pthread.h>

#include <new>

typedef void *(*KwThreadEntry)(void *argument);

extern "C" {
// Threads. The thread-id argument is set to 0 whether or not the thread
// starts (the handle identifies the thread). A thread starts with every
// signal blocked but those of the faults it may cause itself, so that a
// signal sent to the process lands on a thread of the application's own.
KW_API bool CreateKwThread(pthread_t *phThread, KwThreadEntry entry, void *argument,
                           unsigned long *pThreadId);
KW_API bool WaitKwThread(pthread_t *phThread); // joins, discarding the exit value
KW_API void ExitKwThread(void) __attribute__((noreturn));
KW_API bool DestroyKwThread(pthread_t *phThread); // forgets the handle; no stop, no join
KW_API pthread_t *InitialInvalidKwThread(pthread_t *phThread);
KW_API bool IsValidKwThread(const pthread_t *phThread);
KW_API unsigned long GetCurrentKwThreadId(void);
KW_API int GetCurrentKwProcessId(void);

// Mutexes and critical sections. Lock and unlock answer the thread
// library's result (0 on success).
KW_API bool CreateKwMutex(pthread_mutex_t *pMutex);
KW_API bool DestroyKwMutex(pthread_mutex_t *pMutex);
KW_API int LockKwMutex(pthread_mutex_t *pMutex);
KW_API int UnlockKwMutex(pthread_mutex_t *pMutex);
KW_API void InitialInvalidKwMutex(pthread_mutex_t *pMutex);
KW_API bool IsValidKwMutex(pthread_mutex_t *pMutex);

KW_API bool CreateKwCriticalSection(pthread_mutex_t *pSection);
KW_API bool DestroyKwCriticalSection(pthread_mutex_t *pSection);
KW_API int EnterKwCriticalSection(pthread_mutex_t *pSection);
KW_API int LeaveKwCriticalSection(pthread_mutex_t *pSection);
KW_API void InitialInvalidKwCriticalSection(pthread_mutex_t *pSection);
KW_API bool IsValidKwCriticalSection(pthread_mutex_t *pSection);

// Conditions.
KW_API bool CreateKwCondition(pthread_cond_t *pCondition);
KW_API bool DestroyKwCondition(pthread_cond_t *pCondition);
KW_API int SignalKwCondition(pthread_cond_t *pCondition); // wakes one waiter
KW_API int WaitKwCondition(pthread_cond_t *pCondition, pthread_mutex_t *pMutex);
KW_API void InitialInvalidKwCondition(pthread_cond_t *pCondition);
KW_API bool IsValidKwCondition(pthread_cond_t *pCondition);
}

// A mutex owned by its holder: created with it, destroyed with it. A mutex
// the thread library cannot create fails its holder's construction.
class KwMutex {
public:
    KwMutex()
    {
        if (!CreateKwMutex(&m_mutex))
            throw std::bad_alloc();
    }
    ~KwMutex() { DestroyKwMutex(&m_mutex); }
    KwMutex(const KwMutex &) = delete;
    KwMutex &operator=(const KwMutex &) = delete;
    pthread_mutex_t *Native() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// A condition owned by its holder; a waiter holds the mutex and loops on
// its predicate. Creation fails as the mutex's does.
class KwCondition {
public:
    KwCondition()
    {
        if (!CreateKwCondition(&m_condition))
            throw std::bad_alloc();
    }
    ~KwCondition() { DestroyKwCondition(&m_condition); }
    KwCondition(const KwCondition &) = delete;
    KwCondition &operator=(const KwCondition &) = delete;
    void Signal() { SignalKwCondition(&m_condition); }
    void Wait(KwMutex &mutex) { WaitKwCondition(&m_condition, mutex.Native()); }

private:
    pthread_cond_t m_condition;
};

// Holds a critical section (or mutex) for the lifetime of a scope.
class KwSectionLock {
public:
    explicit KwSectionLock(pthread_mutex_t *section) : m_section(section)
    {
        EnterKwCriticalSection(m_section);
    }
    explicit KwSectionLock(KwMutex &mutex) : KwSectionLock(mutex.Native()) {}
    ~KwSectionLock() { LeaveKwCriticalSection(m_section); }
    KwSectionLock(const KwSectionLock &) = delete;
    KwSectionLock &operator=(const KwSectionLock &) = delete;

private:
    pthread_mutex_t *m_section;
};
