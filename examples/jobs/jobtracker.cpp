// SPDX-License-Identifier: LGPL-2.1-or-later
// A job that counts to ten on a timer, followed by a tracker that prints its progress.
#include <VJob>
#include <VJobTrackerInterface>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qtimer.h>

#include <cstdio>

//! [job]
class CountJob : public VJob
{
public:
    explicit CountJob(int steps) : m_steps(steps)
    {
        setCapabilities(Killable);
        setProgressUnit(Items);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
    }

    void start() override
    {
        setTotalAmount(Items, m_steps);
        m_timer.start(); // the work runs asynchronously; start() returns at once
    }

protected:
    bool doKill() override
    {
        m_timer.stop();
        return true;
    }

private:
    void step()
    {
        setProcessedAmount(Items, ++m_done);
        if (m_done == m_steps) {
            m_timer.stop();
            emitResult(); // finished(), then result(); the job deletes itself afterwards
        }
    }

    QTimer m_timer;
    int m_steps;
    int m_done = 0;
};
//! [job]

//! [tracker]
class PrintingTracker : public VJobTrackerInterface
{
protected:
    void percent(VJob *, unsigned long percent) override
    {
        std::printf("%lu%%\n", percent);
    }
};
//! [tracker]

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [run]
    PrintingTracker tracker;
    auto *job = new CountJob(10);
    tracker.registerJob(job);
    QObject::connect(job, &VJob::result, &app, [&app](VJob *job) {
        std::printf("done, error %d\n", job->error());
        app.exit(job->error());
    });
    job->start();
    return app.exec();
    //! [run]
}
