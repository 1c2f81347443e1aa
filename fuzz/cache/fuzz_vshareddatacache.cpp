// SPDX-License-Identifier: LGPL-2.1-or-later
// Opens a cache over a file whose bytes the fuzzer chose and runs a few operations on it.

#include "cachefuzzing.h"

#include "private/vshareddatacache_p.h"

#include <VSharedDataCache>

#include <QtCore/qfile.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qstandardpaths.h>

#include <cstring>
#include <unistd.h>

// The lock area holds live lock state that no reader can validate; garbage there only makes
// waits run into their bound. It is rebuilt for the chosen kind so that runs stay fast, and a
// set-up left half done (which waits two seconds by design) is read as not set up. The boot id
// is made this boot's, or every input would be rebuilt before its tables are read.
static void normaliseLockState(QByteArray &bytes)
{
    if (bytes.size() < 96)
        bytes.append(96 - bytes.size(), '\0');
    char *segment = bytes.data();
    qint32 state;
    memcpy(&state, segment, 4);
    state = (state & 1) ? 2 : 0;
    memcpy(segment, &state, 4);
    if (bytes.size() >= 112)
        memcpy(segment + 96, currentBootId().constData(), 16);
    qint32 stored;
    memcpy(&stored, segment + 72, 4);
    const qint32 kind = lockKindOf(stored);
    memset(segment + 8, 0, 64);
    if (kind == LockMutex) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutex_init(reinterpret_cast<pthread_mutex_t *>(segment + 8), &attr);
        pthread_mutexattr_destroy(&attr);
    } else if (kind == LockSemaphore) {
        sem_init(reinterpret_cast<sem_t *>(segment + 8), 1, 1);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUpCacheFuzzing();
    if (size > 4 * 1024 * 1024)
        return 0;
    const QString name = QStringLiteral("fuzz-vsdc-%1").arg(getpid());
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    normaliseLockState(bytes);
    {
        QFile file(cacheFilePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(bytes) != bytes.size())
            return 0;
    }
    {
        VSharedDataCache cache(name, 0, 512);
        QByteArray value;
        // Twice: a value found again may be handed out from this object's copy.
        for (int round = 0; round < 2; ++round) {
            for (const char *key : { "k0", "k1", "k2", "k3" })
                cache.find(QLatin1String(key), &value);
        }
        cache.contains(QStringLiteral("absent"));
        cache.insert(QStringLiteral("small"), QByteArray(100, 's'));
        cache.insert(QStringLiteral("large"), QByteArray(3000, 'l'));
        cache.find(QStringLiteral("small"), &value);
        cache.insert(QStringLiteral("kept"), QByteArray(5000, 'k'));
        for (int i = 0; i < 3; ++i)
            cache.find(QStringLiteral("kept"), &value);
        cache.remove(QStringLiteral("k1"));
        cache.contains(QStringLiteral("k1"));
        cache.totalSize();
        cache.freeSize();
        cache.itemCount();
        cache.clear();
        cache.insert(QStringLiteral("k0"), QByteArray(700, '0'));
    }
    VSharedDataCache::deleteCache(name);
    return 0;
}
