#include "vsdclock_p.h"

#include <QtCore/qatomic.h>

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <unistd.h>

static constexpr long PosixVersion = 200112L;

VSDCCorrupted::VSDCCorrupted()
{
    qCWarning(lcTessel).noquote() << "Error detected in cache!";
}

VSDCCorrupted::VSDCCorrupted(const char *message)
{
    qCWarning(lcTessel).noquote() << QLatin1String(message);
}

VSDCCorrupted::VSDCCorrupted(const QString &message)
{
    qCWarning(lcTessel).noquote() << message;
}

VSDCLock::~VSDCLock() = default;

bool VSDCLock::setUp(bool &shared)
{
    shared = false;
    return false;
}

bool VSDCLock::acquire()
{
    return false;
}

void VSDCLock::release() { }

static timespec lockDeadline()
{
    timespec deadline {};
    deadline.tv_sec = time(nullptr) + 10;
    return deadline;
}

bool pthreadLock::setUp(bool &shared)
{
    shared = false;
    pthread_mutexattr_t attr;
    if (sysconf(_SC_THREAD_PROCESS_SHARED) >= PosixVersion && pthread_mutexattr_init(&attr) == 0) {
        // Robust, so that a process killed while holding the lock does not wedge the others.
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        if (pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0
                && pthread_mutex_init(mutex, &attr) == 0)
            shared = true;
        pthread_mutexattr_destroy(&attr);
    }
    if (!shared && pthread_mutex_init(mutex, nullptr) != 0)
        return false;
    return true;
}

bool pthreadLock::lockFailed(int rc)
{
    died = false;
    broken = false;
    if (rc == EOWNERDEAD) {
        qCWarning(lcTessel) << "A process died while holding the cache lock";
        if (pthread_mutex_consistent(mutex) == 0) {
            died = true;
            return true;
        }
        pthread_mutex_unlock(mutex);
        broken = true;
        return false;
    }
    if (rc == ENOTRECOVERABLE)
        broken = true;
    return false;
}

bool pthreadLock::acquire()
{
    return lockResult(pthread_mutex_lock(mutex));
}

void pthreadLock::release()
{
    pthread_mutex_unlock(mutex);
}

static inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

bool pthreadTimedLock::acquire()
{
    // The cache holds its lock for a fraction of a microsecond, far less than going to sleep
    // and being woken costs; spin briefly before blocking.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int rc = pthread_mutex_trylock(mutex);
        if (rc != EBUSY)
            return lockResult(rc);
        for (int i = 0; i < 8; ++i)
            cpuRelax();
    }
    const timespec deadline = lockDeadline();
    return lockResult(pthread_mutex_timedlock(mutex, &deadline));
}

bool semaphoreLock::setUp(bool &shared)
{
    shared = false;
    if (sysconf(_SC_SEMAPHORES) < PosixVersion)
        return false;
    if (sem_init(semaphore, 1, 1) == 0) {
        shared = true;
        return true;
    }
    return sem_init(semaphore, 0, 1) == 0;
}

bool semaphoreLock::acquire()
{
    return sem_wait(semaphore) == 0;
}

void semaphoreLock::release()
{
    sem_post(semaphore);
}

bool semaphoreTimedLock::acquire()
{
    const timespec deadline = lockDeadline();
    return sem_timedwait(semaphore, &deadline) == 0;
}

static QBasicAtomicInt *spinWord(int *word)
{
    static_assert(sizeof(QBasicAtomicInt) == sizeof(int));
    return reinterpret_cast<QBasicAtomicInt *>(word);
}

bool simpleSpinLock::setUp(bool &shared)
{
    spinWord(word)->storeRelaxed(0);
    shared = true;
    return true;
}

bool simpleSpinLock::acquire()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (spinWord(word)->testAndSetAcquire(0, 1))
            return true;
        sched_yield();
    }
    return false;
}

void simpleSpinLock::release()
{
    spinWord(word)->testAndSetRelease(1, 0);
}

LockKind chooseLockKind()
{
    const bool timeouts = sysconf(_SC_TIMEOUTS) >= PosixVersion;
    bool mutexShared = false;
    {
        pthread_mutex_t scratch;
        pthreadLock *lock = timeouts ? new pthreadTimedLock(&scratch) : new pthreadLock(&scratch);
        if (lock->setUp(mutexShared))
            pthread_mutex_destroy(&scratch);
        delete lock;
    }
    if (timeouts && mutexShared)
        return LockMutex;

    bool semaphoreShared = false;
    {
        sem_t scratch;
        semaphoreLock *lock =
                timeouts ? new semaphoreTimedLock(&scratch) : new semaphoreLock(&scratch);
        if (lock->setUp(semaphoreShared))
            sem_destroy(&scratch);
        delete lock;
    }
    if (timeouts && semaphoreShared)
        return LockSemaphore;
    if (mutexShared)
        return LockMutex;
    if (semaphoreShared)
        return LockSemaphore;
    return LockSpin;
}

VSDCLock *makeLock(qint32 kind, void *area)
{
    switch (kind) {
    case LockMutex: {
        auto *mutex = static_cast<pthread_mutex_t *>(area);
        if (sysconf(_SC_TIMEOUTS) >= PosixVersion)
            return new pthreadTimedLock(mutex);
        return new pthreadLock(mutex);
    }
    case LockSemaphore: {
        auto *semaphore = static_cast<sem_t *>(area);
        if (sysconf(_SC_SEMAPHORES) >= PosixVersion)
            return new semaphoreTimedLock(semaphore);
        return new semaphoreLock(semaphore);
    }
    case LockSpin:
        return new simpleSpinLock(area);
    default:
        qCCritical(lcTessel) << "Creating shell of a lock!";
        return new VSDCLock;
    }
}

bool lockKindUsable(qint32 kind)
{
    switch (kind) {
    case LockMutex:
        return sysconf(_SC_THREAD_PROCESS_SHARED) >= PosixVersion;
    case LockSemaphore:
        return sysconf(_SC_SEMAPHORES) >= PosixVersion;
    case LockSpin:
        return true;
    default:
        return false;
    }
}
