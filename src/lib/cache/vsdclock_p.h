// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSDCLOCK_P_H
#define VSDCLOCK_P_H

//  W A R N I N G: not API. Internal to the library and its tests; may change at any time.

#include "private/vtesselglobal_p.h"

#include <QtCore/qatomic.h>
#include <QtCore/qstring.h>

#include <pthread.h>
#include <semaphore.h>

// A pause between spins on a word another process is about to change.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Raised wherever the cache finds its segment damaged or unusable; every public operation
// catches it. Constructing it logs the reason once, where it was detected.
class TESSEL_AUTOTEST_EXPORT VSDCCorrupted
{
public:
    VSDCCorrupted();
    explicit VSDCCorrupted(const char *message);
    explicit VSDCCorrupted(const QString &message);
};

enum LockKind : qint32 { LockNone = 0, LockMutex = 1, LockSemaphore = 2, LockSpin = 3 };

// A lock working on storage inside the segment. Destroying it leaves that storage alone.
class TESSEL_AUTOTEST_EXPORT VSDCLock
{
public:
    virtual ~VSDCLock();
    // Writes the initial lock state; @p shared tells whether it works across processes.
    virtual bool setUp(bool &shared);
    virtual bool acquire();
    virtual void release();

    // Set by a successful acquire() when the previous holder died holding the lock: whatever it
    // was writing may be half done.
    bool ownerDied() const { return died; }
    // Set by a failed acquire() when the lock can never be taken again: its state is invalid,
    // or its holder is gone without releasing it.
    bool unrecoverable() const { return broken; }

    // The words in which holders record their process id and pid namespace; a wait whose
    // holder turns out to be gone ends early instead of running into the full bound.
    void setOwnerWords(QBasicAtomicInteger<quint32> *pid, QBasicAtomicInteger<quint32> *pidNamespace)
    {
        owner = pid;
        ownerNamespace = pidNamespace;
    }

protected:
    // Called between slices of a wait: true (and broken set) when the holder no longer exists
    // or nobody has claimed the lock for several slices.
    bool holderGone();
    bool died = false;
    bool broken = false;
    int unclaimedSlices = 0;
    QBasicAtomicInteger<quint32> *owner = nullptr;
    QBasicAtomicInteger<quint32> *ownerNamespace = nullptr;
};

// This process's id, without a system call per lock.
TESSEL_AUTOTEST_EXPORT quint32 vsdcProcessId();
// The inode of this process's pid namespace (/proc/self/ns/pid), 0 when it cannot be read. A
// process id means something only in the namespace it was taken in.
TESSEL_AUTOTEST_EXPORT quint32 vsdcPidNamespace();

class TESSEL_AUTOTEST_EXPORT pthreadLock : public VSDCLock
{
public:
    explicit pthreadLock(pthread_mutex_t *mutex) : mutex(mutex) { }
    bool setUp(bool &shared) override;
    bool acquire() override;
    void release() override;

protected:
    bool lockResult(int rc)
    {
        if (Q_LIKELY(rc == 0)) {
            died = false;
            broken = false;
            return true;
        }
        return lockFailed(rc);
    }
    bool lockFailed(int rc);
    // Whether the mutex's bytes are what pthread_mutex_init() and later lock calls leave there.
    // Garbage must never reach the C library: some versions abort on it instead of failing.
    bool bytesSane();
    pthread_mutex_t *mutex;
};

class TESSEL_AUTOTEST_EXPORT pthreadTimedLock : public pthreadLock
{
public:
    using pthreadLock::pthreadLock;
    bool acquire() override;
};

class TESSEL_AUTOTEST_EXPORT semaphoreLock : public VSDCLock
{
public:
    explicit semaphoreLock(sem_t *semaphore) : semaphore(semaphore) { }
    bool setUp(bool &shared) override;
    bool acquire() override;
    void release() override;

protected:
    // As for a mutex: the value of a binary semaphore and the word that picks the futex
    // operations must be what sem_init() and later calls leave there.
    bool bytesSane();
    sem_t *semaphore;
};

class TESSEL_AUTOTEST_EXPORT semaphoreTimedLock : public semaphoreLock
{
public:
    using semaphoreLock::semaphoreLock;
    bool acquire() override;
};

class TESSEL_AUTOTEST_EXPORT simpleSpinLock : public VSDCLock
{
public:
    explicit simpleSpinLock(void *word) : word(static_cast<int *>(word)) { }
    bool setUp(bool &shared) override;
    bool acquire() override;
    void release() override;

private:
    int *word;
};

TESSEL_AUTOTEST_EXPORT LockKind chooseLockKind();
TESSEL_AUTOTEST_EXPORT VSDCLock *makeLock(qint32 kind, void *area);
// Whether this process can use a lock of @p kind that another process set up.
TESSEL_AUTOTEST_EXPORT bool lockKindUsable(qint32 kind);

#endif
