// SPDX-License-Identifier: LGPL-2.1-or-later
// Built against an installed prefix: proves the headers, forwarders and package work alone.
// The module-qualified include form, as <QtCore/QObject>; flat.cpp uses the flat one.
#include <Tessel/VAboutLicense>
#include <Tessel/VJob>
#include <Tessel/VTessel>
#include <Tessel/vtessel.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtimer.h>

#include <cstdio>

QString flatVersion();

class CountJob : public VJob
{
public:
    void start() override
    {
        QTimer::singleShot(0, this, [this] {
            setTotalAmount(Items, 2);
            setProcessedAmount(Items, 2);
            emitResult();
        });
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (VTessel::versionString() != QLatin1String("6.4.0") || VTessel::version() != 0x060400
        || flatVersion() != VTessel::versionString()) {
        std::fprintf(stderr, "unexpected version %s\n", qPrintable(VTessel::versionString()));
        return 1;
    }
    auto *job = new CountJob;
    if (!job->exec()) {
        std::fprintf(stderr, "job failed\n");
        return 1;
    }
    // The licence texts are resources of the library: a static libtessel.a must carry them too.
    const QString gpl = VAboutLicense::byKeyword(QStringLiteral("GPL-2.0")).text();
    if (!gpl.contains(QLatin1String("GNU GENERAL PUBLIC LICENSE"))) {
        std::fprintf(stderr, "the GPL-2.0 licence text is missing: %s\n", qPrintable(gpl.left(200)));
        return 1;
    }
    std::printf("consumer: Tessel %s, job ok\n", qPrintable(VTessel::versionString()));
    return 0;
}
