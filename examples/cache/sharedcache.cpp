// SPDX-License-Identifier: LGPL-2.1-or-later
// Two processes share one cache: this program stores a value, then starts a second copy of
// itself that finds the value in the same cache.
#include <VSharedDataCache>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qprocess.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString name = QStringLiteral("tessel-example-%1").arg(
            app.arguments().size() > 2 ? app.arguments().at(2) : QString::number(app.applicationPid()));

    //! [reader]
    if (app.arguments().value(1) == QLatin1String("--read")) {
        VSharedDataCache cache(name, 1 << 20); // attaches to the file the writer created
        QByteArray value;
        if (!cache.find(QStringLiteral("greeting"), &value))
            return 1;
        std::printf("reader %lld found: %s\n", app.applicationPid(), value.constData());
        return 0;
    }
    //! [reader]

    //! [writer]
    VSharedDataCache cache(name, 1 << 20); // 1 MiB, in a file below the cache directory
    if (!cache.insert(QStringLiteral("greeting"), QByteArrayLiteral("hello from another process")))
        return 1;
    std::printf("writer %lld stored a value; %u of %u bytes free\n", app.applicationPid(),
            cache.freeSize(), cache.totalSize());
    //! [writer]

    std::fflush(stdout); // keep the two processes' lines in order
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedChannels);
    reader.start(app.applicationFilePath(),
            { QStringLiteral("--read"), QString::number(app.applicationPid()) });
    const bool ok = reader.waitForFinished(30000) && reader.exitCode() == 0;
    VSharedDataCache::deleteCache(name);
    return ok ? 0 : 1;
}
