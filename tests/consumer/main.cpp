// Built against an installed prefix: proves the headers, forwarders and package work alone.
#include <VJob>
#include <VTessel>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtimer.h>

#include <cstdio>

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
    if (VTessel::versionString() != QLatin1String("6.4.0") || VTessel::version() != 0x060400) {
        std::fprintf(stderr, "unexpected version %s\n", qPrintable(VTessel::versionString()));
        return 1;
    }
    auto *job = new CountJob;
    if (!job->exec()) {
        std::fprintf(stderr, "job failed\n");
        return 1;
    }
    std::printf("consumer: Tessel %s, job ok\n", qPrintable(VTessel::versionString()));
    return 0;
}
