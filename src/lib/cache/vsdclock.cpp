// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vsdclock_p.h"

#include <QtCore/qatomic.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

// Implements the lock of a cache as a pthread mutex, a semaphore or a spin word, each living in a
// memory area that the caller supplies. chooseLockKind() probes what the system offers, makeLock()
// wraps an area in the matching object, setUp() initialises the area, and acquire() and release()
// then bracket the use of the cache. The timed kinds wait in short slices and let holderGone()
// check the recorded owner in between. Where waiting is limited, broken separates an unusable lock
// from one that is merely busy.
static constexpr long PosixVersion = 200112L;

VSDCCorrupted::VSDCCorrupted()
{
    qCWarning(lcTessel).noquote() << "Error detected in cache!";
}

VSDCCorrupted::VSDCCorrupted(const char *message)
{
    qCWarning(lcTessel).noquote() << QLatin1String(message);
}

// QDebug would put a QString in quotes without noquote().
VSDCCorrupted::VSDCCorrupted(const QString &message)
{
    qCWarning(lcTessel).noquote() << message;
}

VSDCLock::~VSDCLock() = default;

// The base class is a lock that can be neither set up nor taken; makeLock() hands it out for an
// unknown kind.
bool VSDCLock::setUp(bool &shared)
{
    shared = false;
    return false;
}

bool VSDCLock::acquire()
{
    broken = true; // a lock of no known kind never works
    return false;
}

void VSDCLock::release() { }

// An absolute CLOCK_REALTIME time, as the timed waits expect. time() drops the fraction, so the
// wait is between 9 and 10 seconds: at 100.7 the deadline is 110.0.
static timespec lockDeadline()
{
    timespec deadline {};
    deadline.tv_sec = time(nullptr) + 10;
    return deadline;
}

// Waits are cut into slices so that a lock nobody holds any more is noticed well before the
// deadline: a file copied or saved while locked, or a semaphore whose holder was killed.
static constexpr long SliceNanoseconds = 40 * 1000 * 1000;
// With slices of 40 ms, an unrecorded holder is given up after roughly 120 ms.
static constexpr int UnclaimedSlicesLimit = 3;

static timespec sliceEnd(const timespec &deadline)
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    t.tv_nsec += SliceNanoseconds;
    // tv_nsec must stay below one second or the timed waits fail with EINVAL. From 5.98 s the sum
    // is 1,020,000,000 ns, which becomes 6.02 s; a slice is shorter than a second, so one carry is
    // enough.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    if (t.tv_sec > deadline.tv_sec || (t.tv_sec == deadline.tv_sec && t.tv_nsec > deadline.tv_nsec))
        return deadline;
    return t;
}

static bool reached(const timespec &deadline)
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec > deadline.tv_sec
            || (t.tv_sec == deadline.tv_sec && t.tv_nsec >= deadline.tv_nsec);
}

static quint32 cachedPid = 0;

quint32 vsdcProcessId()
{
    if (Q_UNLIKELY(cachedPid == 0)) {
        static const bool once = [] {
            // A forked child inherits the parent's cached number, so the handler refreshes it in
            // the child. The static makes sure the handler is registered only once.
            pthread_atfork(nullptr, nullptr, [] { cachedPid = quint32(getpid()); });
            return true;
        }();
        Q_UNUSED(once);
        cachedPid = quint32(getpid());
    }
    return cachedPid;
}

quint32 vsdcPidNamespace()
{
    static const quint32 inode = [] {
        struct stat st
        {
        };
        return stat("/proc/self/ns/pid", &st) == 0 ? quint32(st.st_ino) : 0u;
    }();
    return inode;
}

bool VSDCLock::holderGone()
{
    if (!owner)
        return false;
    const quint32 pid = owner->loadAcquire();
    if (pid == 0) {
        // A holder records itself right after taking the lock; one that stays unrecorded for
        // several slices is not there.
        if (++unclaimedSlices < UnclaimedSlicesLimit)
            return false;
    } else {
        unclaimedSlices = 0;
        // A pid taken in another pid namespace (a container, a sandboxed application) names
        // some other process here, or none: only the lock itself or the full bound can tell
        // that such a holder is gone.
        const quint32 space = ownerNamespace ? ownerNamespace->loadRelaxed() : 0;
        if (space == 0 || space != vsdcPidNamespace())
            return false;
        const bool gone = pid > 0x7FFFFFFFu || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
        if (!gone)
            return false;
    }
    qCWarning(lcTessel) << "The cache lock is held by a process that no longer exists";
    broken = true;
    return true;
}

// Tries a mutex shared between processes first and falls back to a private one, which still counts
// as success; the caller has to look at shared to tell them apart.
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

namespace {
// What pthread_mutex_init() writes into the fields that choose the C library's code path.
struct MutexKinds
{
    int shared = 0;
    int plain = 0;
    MutexKinds()
    {
#ifdef __GLIBC__
        pthread_mutex_t scratch;
        pthreadLock lock(&scratch);
        bool isShared = false;
        if (lock.setUp(isShared)) {
            shared = scratch.__data.__kind;
            pthread_mutex_destroy(&scratch);
        }
        pthread_mutex_init(&scratch, nullptr);
        plain = scratch.__data.__kind;
        pthread_mutex_destroy(&scratch);
#endif
    }
};
} // namespace

bool pthreadLock::bytesSane()
{
#ifdef __GLIBC__
    // The kind picks the code path (a garbage kind reaches assertions in priority-protocol
    // code); a normal mutex counts to one at most (a lock held); the owner is a thread id or a
    // marker.
    static const MutexKinds kinds;
    const auto &data = mutex->__data;
    const int kind = __atomic_load_n(&data.__kind, __ATOMIC_RELAXED);
    if ((kind == kinds.shared || kind == kinds.plain)
            && __atomic_load_n(&data.__count, __ATOMIC_RELAXED) <= 1
            && __atomic_load_n(&data.__owner, __ATOMIC_RELAXED) >= 0)
        return true;
    qCWarning(lcTessel) << "The cache lock's bytes are damaged";
    died = false;
    broken = true;
    return false;
#else
    return true;
#endif
}

// Returns true if the mutex is held after all. With EOWNERDEAD the caller already owns it and must
// mark it consistent before unlocking; otherwise it becomes permanently unusable. died then
// records that the lock was taken over from a dead holder.
bool pthreadLock::lockFailed(int rc)
{
    died = false;
    broken = false;
    unclaimedSlices = 0;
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
    // Anything but a timeout means the lock state itself is unusable.
    if (rc != ETIMEDOUT)
        broken = true;
    return false;
}

bool pthreadLock::acquire()
{
    if (!bytesSane())
        return false;
    return lockResult(pthread_mutex_lock(mutex));
}

void pthreadLock::release()
{
    // Bytes damaged while held stay as they are; the next operation sets the lock up again.
    if (bytesSane())
        pthread_mutex_unlock(mutex);
}

bool pthreadTimedLock::acquire()
{
    // The cache holds its lock for a fraction of a microsecond, far less than going to sleep
    // and being woken costs; spin briefly before blocking.
    if (Q_UNLIKELY(!bytesSane()))
        return false;
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int rc = pthread_mutex_trylock(mutex);
        if (rc != EBUSY)
            return lockResult(rc);
        for (int i = 0; i < 8; ++i)
            cpuRelax();
    }
    const timespec deadline = lockDeadline();
    unclaimedSlices = 0;
    for (;;) {
        const timespec slice = sliceEnd(deadline);
        const int rc = pthread_mutex_timedlock(mutex, &slice);
        if (rc != ETIMEDOUT || reached(deadline))
            return lockResult(rc);
        if (holderGone())
            return false;
    }
}

bool semaphoreLock::setUp(bool &shared)
{
    shared = false;
    if (sysconf(_SC_SEMAPHORES) < PosixVersion)
        return false;
    // Shared between processes, with a count of 1, meaning free.
    if (sem_init(semaphore, 1, 1) == 0) {
        shared = true;
        return true;
    }
    return sem_init(semaphore, 0, 1) == 0;
}

bool semaphoreLock::bytesSane()
{
#if defined(__GLIBC__) && defined(__LP64__)
    // The C library's layout with 64-bit atomics: value in the low half of the first word,
    // waiters in the high half, then the futex kind (0 or 128 as sem_init() writes it).
    struct Layout
    {
        quint64 data;
        int isPrivate;
    };
    static_assert(sizeof(Layout) <= sizeof(sem_t));
    const auto *bytes = reinterpret_cast<const Layout *>(semaphore);
    const quint64 data = __atomic_load_n(&bytes->data, __ATOMIC_RELAXED);
    const int kind = __atomic_load_n(&bytes->isPrivate, __ATOMIC_RELAXED);
    if ((kind == 0 || kind == 128) && quint32(data) <= 1 && (data >> 32) < (1u << 22))
        return true;
    qCWarning(lcTessel) << "The cache lock's bytes are damaged";
    broken = true;
    return false;
#else
    return true;
#endif
}

bool semaphoreLock::acquire()
{
    if (!bytesSane())
        return false;
    return sem_wait(semaphore) == 0;
}

void semaphoreLock::release()
{
    if (bytesSane())
        sem_post(semaphore);
}

bool semaphoreTimedLock::acquire()
{
    died = false;
    broken = false;
    unclaimedSlices = 0;
    if (!bytesSane())
        return false;
    const timespec deadline = lockDeadline();
    for (;;) {
        const timespec slice = sliceEnd(deadline);
        if (sem_timedwait(semaphore, &slice) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != ETIMEDOUT) {
            broken = true;
            return false;
        }
        if (reached(deadline) || holderGone())
            return false;
    }
}

static QBasicAtomicInt *spinWord(int *word)
{
    static_assert(sizeof(QBasicAtomicInt) == sizeof(int));
    return reinterpret_cast<QBasicAtomicInt *>(word);
}

// 0 means free and 1 taken. Atomic operations work across processes on shared memory, so shared is
// always true.
bool simpleSpinLock::setUp(bool &shared)
{
    spinWord(word)->storeRelaxed(0);
    shared = true;
    return true;
}

bool simpleSpinLock::acquire()
{
    broken = false;
    unclaimedSlices = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (spinWord(word)->testAndSetAcquire(0, 1))
            return true;
        sched_yield();
    }
    // Only a word that is neither 0 nor 1 or a holder that is gone makes the lock unusable;
    // a live holder just makes this operation fail.
    const int value = spinWord(word)->loadRelaxed();
    if (value != 0 && value != 1) {
        broken = true;
        return false;
    }
    for (int check = 0; check < UnclaimedSlicesLimit; ++check) {
        if (holderGone())
            return false;
        // A live, recorded holder, or no owner field to consult, ends the attempt at once; only an
        // unrecorded holder is worth another 40 ms sleep and a retry.
        if (!owner || owner->loadRelaxed() != 0)
            return false;
        usleep(SliceNanoseconds / 1000);
        if (spinWord(word)->testAndSetAcquire(0, 1))
            return true;
    }
    return false;
}

// The release ordering makes the holder's writes visible to whoever takes the lock next. A word
// that is not 1 is left unchanged.
void simpleSpinLock::release()
{
    spinWord(word)->testAndSetRelease(1, 0);
}

// Sets up scratch locks to see what really works. A process-shared kind with timeouts wins, the
// mutex before the semaphore; then come the same two without timeouts, and last the spin lock.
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

// Only wraps the area and does not call setUp(). The caller owns the returned object, which is
// never null.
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

// Asks the system only for the option the kind needs, without trying out a lock as
// chooseLockKind() does. sysconf() gives -1 for an unsupported option, which fails the comparison.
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
