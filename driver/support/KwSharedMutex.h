// A shared/exclusive lock over a POSIX read-write lock: many holders of
// the shared side at once, or one holder of the exclusive side. It is not
// recursive: a holder never takes it a second time.
#pragma once

#include <pthread.h>

#include <new>

class KwSharedMutex {
public:
    KwSharedMutex()
    {
        if (pthread_rwlock_init(&m_lock, nullptr) != 0)
            throw std::bad_alloc();
    }
    ~KwSharedMutex() { pthread_rwlock_destroy(&m_lock); }
    KwSharedMutex(const KwSharedMutex&) = delete;
    KwSharedMutex& operator=(const KwSharedMutex&) = delete;

    void LockShared() { pthread_rwlock_rdlock(&m_lock); }
    void LockExclusive() { pthread_rwlock_wrlock(&m_lock); }
    void Unlock() { pthread_rwlock_unlock(&m_lock); }

private:
    pthread_rwlock_t m_lock;
};

// Holds the shared side for the lifetime of a scope.
class KwSharedLock {
public:
    explicit KwSharedLock(KwSharedMutex& mutex) : m_mutex(mutex) { m_mutex.LockShared(); }
    ~KwSharedLock() { m_mutex.Unlock(); }
    KwSharedLock(const KwSharedLock&) = delete;
    KwSharedLock& operator=(const KwSharedLock&) = delete;

private:
    KwSharedMutex& m_mutex;
};

// Holds the exclusive side for the lifetime of a scope.
class KwExclusiveLock {
public:
    explicit KwExclusiveLock(KwSharedMutex& mutex) : m_mutex(mutex) { m_mutex.LockExclusive(); }
    ~KwExclusiveLock() { m_mutex.Unlock(); }
    KwExclusiveLock(const KwExclusiveLock&) = delete;
    KwExclusiveLock& operator=(const KwExclusiveLock&) = delete;

private:
    KwSharedMutex& m_mutex;
};
