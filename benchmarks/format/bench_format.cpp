// SPDX-License-Identifier: LGPL-2.1-or-later
// formatByteSize against QLocale::formattedDataSize on the same sizes: nanoseconds per call and
// the ratio, for an explicit dialect and for the configured one (read from "vornglobals").

#include <VFormat>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qlocale.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qthread.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const double sizes[] = { 0, 512, 1023, 1024, 1536, 65536, 1.5e6, 2.25e7, 3.0e8, 4.4e9, 5.5e10,
    6.6e11, 7.7e12, 8.8e13, 9.9e14, 1.2e16 };
constexpr int Rounds = 7;
constexpr int CallsPerRound = 200000;
constexpr int AfterWriteRounds = 400;

// Median over several rounds of the time per call, in nanoseconds.
double nsPerCall(const std::function<qsizetype(double)> &call, int rounds = Rounds,
        int callsPerRound = CallsPerRound)
{
    std::vector<double> times;
    volatile qsizetype sink = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < callsPerRound; ++i)
            sink = sink + call(sizes[i % std::size(sizes)]);
        times.push_back(double(timer.nsecsElapsed()) / callsPerRound);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void writeConfig(const QString &path, int dialect)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("[Locale]\nBinaryUnitDialect=" + QByteArray::number(dialect) + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    // A configuration search path of two existing directories of our own, as on a usual
    // system (the user's and the system's), so the user's real settings play no part.
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary directory");
    const QString userConfig = dir.filePath(QStringLiteral("config"));
    const QString systemConfig = dir.filePath(QStringLiteral("xdg"));
    QDir().mkpath(userConfig);
    QDir().mkpath(systemConfig);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(systemConfig));
    QCoreApplication app(argc, argv);

    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const VFormat format(locale);
    const QString configPath = userConfig + QStringLiteral("/vornglobals");

    const double qt = nsPerCall([&](double s) {
        return locale.formattedDataSize(qint64(s), 1, QLocale::DataSizeIecFormat).size();
    });
    const double explicitIec = nsPerCall([&](double s) {
        return format.formatByteSize(s, 1, VFormat::IECBinaryDialect).size();
    });
    const double defaultNoFile = nsPerCall(
            [&](double s) { return format.formatByteSize(s, 1, VFormat::DefaultDialect).size(); });

    // Without watches a file changed within the last seconds is parsed on each call; measure
    // within that time.
    writeConfig(configPath, 0);
    const double defaultFresh = nsPerCall(
            [&](double s) { return format.formatByteSize(s, 1, VFormat::DefaultDialect).size(); },
            3, 5000);
    // A file is reused only once its change lies a few seconds back.
    QThread::sleep(4);
    const double defaultSettled = nsPerCall(
            [&](double s) { return format.formatByteSize(s, 1, VFormat::DefaultDialect).size(); });

    // The call that looks at the configuration again after another program wrote a file of its
    // own in the watched directory, as happens all the time in the user's one.
    const auto afterUnrelatedWrite = [&](VFormat::BinaryUnitDialect dialect, bool spin) {
        std::vector<double> afterWrite;
        const QString unrelated = userConfig + QStringLiteral("/otherprogramrc");
        volatile qsizetype sink = 0;
        for (int i = 0; i < AfterWriteRounds; ++i) {
            QFile f(unrelated);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                qFatal("cannot write %s", qPrintable(unrelated));
            f.write("[General]\nvalue=" + QByteArray::number(i) + '\n');
            f.close();
            // Past the reuse window, so this call is the one that looks.
            // Sleeping lets the core cool down and its caches go cold, which costs any call
            // tens of microseconds; spinning keeps it as busy as a GUI thread at work.
            if (spin) {
                QElapsedTimer wait;
                wait.start();
                while (wait.nsecsElapsed() < 11'000'000) {
                }
            } else {
                QThread::usleep(11000);
            }
            QElapsedTimer timer;
            timer.start();
            sink = sink + format.formatByteSize(sizes[i % std::size(sizes)], 1, dialect).size();
            afterWrite.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
        std::sort(afterWrite.begin(), afterWrite.end());
        return afterWrite;
    };
    const std::vector<double> afterWrite = afterUnrelatedWrite(VFormat::DefaultDialect, true);
    const std::vector<double> afterWriteSleep = afterUnrelatedWrite(VFormat::DefaultDialect, false);
    // The same calls with an explicit dialect: what a call costs after the sleep anyway.
    const std::vector<double> afterWriteExplicit =
            afterUnrelatedWrite(VFormat::IECBinaryDialect, false);
    const std::vector<double> afterWriteExplicitBusy =
            afterUnrelatedWrite(VFormat::IECBinaryDialect, true);
    const auto percentile = [](const std::vector<double> &v, double p) {
        return v[std::min(v.size() - 1, size_t(p * v.size()))];
    };

    std::printf("formatByteSize against QLocale::formattedDataSize, %zu sizes, median of %d x %d "
                "calls\n",
            std::size(sizes), Rounds, CallsPerRound);
    std::printf("%-48s %9.0f ns/call\n", "QLocale::formattedDataSize (IEC)", qt);
    const auto row = [&](const char *name, double ns, const char *target) {
        std::printf("%-48s %9.0f ns/call  %5.2fx  %s\n", name, ns, ns / qt, target);
    };
    row("formatByteSize, IECBinaryDialect", explicitIec, "(target 1.5x)");
    row("formatByteSize, DefaultDialect, no file", defaultNoFile, "(target 3x)");
    row("formatByteSize, DefaultDialect, settled file", defaultSettled, "(target 3x)");
    row("formatByteSize, DefaultDialect, just-written file", defaultFresh, "");
    std::printf("%-48s %9.2fx  (target 1.6x)\n", "DefaultDialect (settled file) / IECBinaryDialect",
            defaultSettled / explicitIec);
    std::printf("%-48s p50 %.1f us, p99 %.1f us, max %.1f us over %d  (target p99 50 us)\n",
            "first call after an unrelated write in the dir", percentile(afterWrite, 0.5),
            percentile(afterWrite, 0.99), afterWrite.back(), AfterWriteRounds);
    std::printf("%-48s p50 %.1f us, p99 %.1f us, max %.1f us over %d\n",
            "  busy, IECBinaryDialect (no look)", percentile(afterWriteExplicitBusy, 0.5),
            percentile(afterWriteExplicitBusy, 0.99), afterWriteExplicitBusy.back(),
            AfterWriteRounds);
    std::printf("%-48s p50 %.1f us, p99 %.1f us, max %.1f us over %d\n",
            "  the same after a sleep instead of busy work", percentile(afterWriteSleep, 0.5),
            percentile(afterWriteSleep, 0.99), afterWriteSleep.back(), AfterWriteRounds);
    std::printf("%-48s p50 %.1f us, p99 %.1f us, max %.1f us over %d\n",
            "  after a sleep, IECBinaryDialect (no look)", percentile(afterWriteExplicit, 0.5),
            percentile(afterWriteExplicit, 0.99), afterWriteExplicit.back(), AfterWriteRounds);
    return 0;
}
