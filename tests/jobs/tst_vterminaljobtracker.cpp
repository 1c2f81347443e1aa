// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testjob.h"

#include "private/vterminaljobtracker_p.h"

#include <VTerminalJobTracker>

#include <QtCore/qscopeguard.h>
#include <QtCore/qtemporaryfile.h>
#include <QtTest/qtest.h>

#include <limits>

class tst_VTerminalJobTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data();
    void line();
    void clock_data();
    void clock();
    void styles_data();
    void styles();
    void plainIntervalKeepsShortJobsToOneLine();
    void titleCannotSteerTheTerminal();
    void destroyedJobEndsItsLine();
    void speedAndSuspension_data();
    void speedAndSuspension();

private:
    // What a tracker writing to a file wrote while FEED ran.
    template <typename F>
    QByteArray capture(VTerminalJobTracker::Style style, int interval, F feed);
};

// Lets VJob::Unit be stored in a test data column and fetched again.
Q_DECLARE_METATYPE(VJob::Unit)

void tst_VTerminalJobTracker::line_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<VJob::Unit>("unit");
    QTest::addColumn<qulonglong>("processed");
    QTest::addColumn<qulonglong>("total");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("items with speed and time left")
            << "Counting" << VJob::Items << 420ull << 1000ull << 35.0 << false << false << 0
            << "Counting: 42% 420/1000 items, 35 items/s, 0:17 left";
    QTest::newRow("bytes in binary units")
            << "Copying" << VJob::Bytes << 1572864ull << 10485760ull << 1048576.0 << false << false
            << 0 << "Copying: 15% 1.5 MiB/10.0 MiB, 1.0 MiB/s, 0:09 left";
    QTest::newRow("slow speed keeps a decimal")
            << "Scanning" << VJob::Files << 3ull << 10ull << 2.5 << false << false << 0
            << "Scanning: 30% 3/10 files, 2.5 files/s, 0:03 left";
    QTest::newRow("speed not known yet") << "Counting" << VJob::Items << 5ull << 100ull << -1.0
                                         << false << false << 0 << "Counting: 5% 5/100 items";
    QTest::newRow("stalled: no time left")
            << "Counting" << VJob::Items << 5ull << 100ull << 0.0 << false << false << 0
            << "Counting: 5% 5/100 items, 0.0 items/s";
    QTest::newRow("unknown total") << "Listing" << VJob::Directories << 7ull << 0ull << 1.0 << false
                                   << false << 0 << "Listing: 7 directories, 1.0 directories/s";
    QTest::newRow("more than announced stays at 100%")
            << "Counting" << VJob::Items << 12ull << 10ull << 4.0 << false << false << 0
            << "Counting: 100% 12/10 items, 4.0 items/s";
    QTest::newRow("done") << "Counting" << VJob::Items << 10ull << 10ull << 4.0 << true << false
                          << 0 << "Counting: 100% 10/10 items, done in 1:05";
    QTest::newRow("failed") << "Counting" << VJob::Items << 4ull << 10ull << 4.0 << true << true
                            << 0 << "Counting: 40% 4/10 items, stopped after 1:05";
    QTest::newRow("untitled") << QString() << VJob::Bytes << 0ull << 0ull << -1.0 << false << false
                              << 0 << "Working: 0 B";
    QTest::newRow("narrow: speed and time left go first")
            << "Counting" << VJob::Items << 420ull << 1000ull << 35.0 << false << false << 40
            << "Counting: 42% 420/1000 items, 35 items/s";
    QTest::newRow("narrower: the amounts stay")
            << "Counting" << VJob::Items << 420ull << 1000ull << 35.0 << false << false << 30
            << "Counting: 42% 420/1000 items";
    QTest::newRow("narrowest: cut") << "Counting" << VJob::Items << 420ull << 1000ull << 35.0
                                    << false << false << 10 << "Counting: ";
    // 4 EiB at 3 B/s would take 49 billion years: more than a qint64 of milliseconds holds.
    QTest::newRow("time left beyond the clock is left out")
            << "Copying" << VJob::Bytes << 0ull << (4ull << 60) << 3.0 << false << false << 0
            << "Copying: 0% 0 B/4.0 EiB, 3 B/s";
    QTest::newRow("just within the clock")
            << "Copying" << VJob::Bytes << 0ull << (4ull << 60) << 1000.0 << false << false << 0
            << "Copying: 0% 0 B/4.0 EiB, 1000 B/s, 1281023894007:36:28 left";
}

void tst_VTerminalJobTracker::line()
{
    QFETCH(QString, title);
    QFETCH(VJob::Unit, unit);
    QFETCH(qulonglong, processed);
    QFETCH(qulonglong, total);
    QFETCH(double, speed);
    QFETCH(bool, finished);
    QFETCH(bool, failed);
    QFETCH(int, width);
    QFETCH(QString, expected);
    VJobProgress p;
    p.title = title;
    p.unit = unit;
    p.processed = processed;
    p.total = total;
    p.speed = speed;
    // 65 seconds, seen as 1:05 in the finished rows only.
    p.elapsedMsecs = 65000;
    p.finished = finished;
    p.failed = failed;
    QCOMPARE(vJobProgressLine(p, width), expected);
}

void tst_VTerminalJobTracker::clock_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0ll << "0:00";
    QTest::newRow("rounds to the nearest second") << 1500ll << "0:02";
    QTest::newRow("minutes") << 754000ll << "12:34";
    QTest::newRow("hours") << 3723000ll << "1:02:03";
    QTest::newRow("negative is zero") << -5000ll << "0:00";
    QTest::newRow("top of the range")
            << std::numeric_limits<qint64>::max() << "2562047788015:12:56";
}

void tst_VTerminalJobTracker::clock()
{
    QFETCH(qint64, msecs);
    QFETCH(QString, expected);
    QCOMPARE(vJobClock(msecs), expected);
}

template <typename F>
QByteArray tst_VTerminalJobTracker::capture(VTerminalJobTracker::Style style, int interval, F feed)
{
    QTemporaryFile file;
    // The text is returned as if it were output, so the caller's comparison fails and shows the
    // reason.
    if (!file.open())
        return "cannot create a temporary file";
    {
        // The inner block destroys the tracker before the file is read, so anything it writes on
        // destruction is included.
        VTerminalJobTracker tracker(file.handle());
        tracker.setStyle(style);
        tracker.setPlainInterval(interval);
        // Both intervals are set, so the caller's value applies whichever style is chosen.
        tracker.setRedrawInterval(interval);
        feed(tracker);
    }
    // The tracker wrote through this file's own descriptor, which left the position at the end.
    file.seek(0);
    return file.readAll();
}

void tst_VTerminalJobTracker::styles_data()
{
    QTest::addColumn<VTerminalJobTracker::Style>("style");
    // Percentages are rounded down: 2 of 3 gives 66%. In the terminal rows, "\r" returns to the
    // start of the line and "\033[K" erases what a longer earlier text would leave behind.
    QTest::addColumn<QByteArray>("expected");
    // Plain: whole lines only, a terminal could show them and so could a log.
    QTest::newRow("plain") << VTerminalJobTracker::PlainStyle
                           << QByteArray("Counting: 0% 0/3 items\n"
                                         "Counting: 33% 1/3 items\n"
                                         "Counting: 66% 2/3 items\n"
                                         "Counting: 100% 3/3 items\n"
                                         "Counting: 100% 3/3 items, done in 0:00\n");
    // Terminal: one line redrawn in place, ended once.
    QTest::newRow("terminal") << VTerminalJobTracker::TerminalStyle
                              << QByteArray("\rCounting: 0% 0/3 items\033[K"
                                            "\rCounting: 33% 1/3 items\033[K"
                                            "\rCounting: 66% 2/3 items\033[K"
                                            "\rCounting: 100% 3/3 items\033[K"
                                            "\rCounting: 100% 3/3 items, done in 0:00\033[K\n");
}

void tst_VTerminalJobTracker::styles()
{
    QFETCH(VTerminalJobTracker::Style, style);
    QFETCH(QByteArray, expected);
    const QByteArray written = capture(style, 0, [](VTerminalJobTracker &tracker) {
        auto *job = new TestJob;
        job->setProgressUnit(VJob::Items); // each step also changes the percentage: one line
        tracker.registerJob(job);
        // Sets the title before any amount is known; the expected output has no line for this step
        // alone.
        Q_EMIT job->description(job, QStringLiteral("Counting"));
        job->setTotalAmount(VJob::Items, 3);
        for (qulonglong i = 1; i <= 3; ++i)
            job->setProcessedAmount(VJob::Items, i);
        job->finish();
    });
    // The speed depends on the clock; everything else is fixed.
    QByteArray stable = written;
    // A zero speed may or may not appear, depending on timing, so it is removed before comparing.
    stable.replace(QByteArray(", 0.0 items/s"), QByteArray());
    QCOMPARE(stable, expected);
}

void tst_VTerminalJobTracker::plainIntervalKeepsShortJobsToOneLine()
{
    // With an interval of one hour no progress line falls due, so only the final line is written.
    // It must still carry the latest amounts, 4 of 10.
    const QByteArray written =
            capture(VTerminalJobTracker::PlainStyle, 3600000, [](VTerminalJobTracker &tracker) {
                auto *job = new TestJob;
                // A non-zero error makes the last line say "stopped after" rather than "done in".
                job->finishError = 7;
                tracker.registerJob(job);
                job->setTotalAmount(VJob::Files, 10);
                for (qulonglong i = 1; i <= 4; ++i)
                    job->setProcessedAmount(VJob::Files, i);
                job->finish();
            });
    QCOMPARE(written, QByteArray("Working: 40% 4/10 files, stopped after 0:00\n"));
}

void tst_VTerminalJobTracker::titleCannotSteerTheTerminal()
{
    const QByteArray written =
            capture(VTerminalJobTracker::PlainStyle, 0, [](VTerminalJobTracker &tracker) {
                auto *job = new TestJob;
                tracker.registerJob(job);
                // Each control or text-direction character becomes one "?", while printable
                // leftovers such as "[2J" stay. Written raw, they could clear the screen, break
                // the line or reorder the text.
                Q_EMIT job->description(job, QStringLiteral("a\033[2J\rb\nc\u202Ed\u2066e\x7f"));
                // The line feed inside the message is replaced as well, so the message stays on
                // one line, ahead of the job's own.
                Q_EMIT job->infoMessage(job, QStringLiteral("note\n\033]0;x\a"));
                job->finish();
            });
    QCOMPARE(written,
            QByteArray("note??]0;x?\n"
                       "a?[2J?b?c?d?e?: 0 B, done in 0:00\n"));
}

void tst_VTerminalJobTracker::destroyedJobEndsItsLine()
{
    const QByteArray written =
            capture(VTerminalJobTracker::TerminalStyle, 0, [](VTerminalJobTracker &tracker) {
                auto *job = new TestJob;
                tracker.registerJob(job);
                job->setTotalAmount(VJob::Bytes, 2048);
                job->setProcessedAmount(VJob::Bytes, 1024);
                delete job; // finished() from the destructor, no result
            });
    // Deleting the job must close the redrawn line, or later output would continue on it.
    QVERIFY2(written.endsWith("\033[K\n"), written.constData());
    // Exactly one line end: the tracker's own destruction must not add another.
    QCOMPARE(written.count('\n'), 1);
    // 1024 of 2048 bytes is 50%. No error was set, so the line says "done" although the job never
    // gave a result.
    QVERIFY2(written.contains("50% 1.0 KiB/2.0 KiB, done in 0:00"), written.constData());
}

void tst_VTerminalJobTracker::speedAndSuspension_data()
{
    QTest::addColumn<VTerminalJobTracker::Style>("style");
    QTest::addColumn<bool>("reportsSpeed");
    QTest::addColumn<QByteArray>("expected");
    // 10 items a second for two seconds, a minute's pause, then 10 more in a second. The pause
    // counts as no time worked: the estimate after it is 10 items/s again, not 10 in 61 s.
    QTest::newRow("estimate, plain")
            << VTerminalJobTracker::PlainStyle << false
            << QByteArray("Copying: 0% 0/100 items\n"
                          "Copying: 10% 10/100 items, 10 items/s, 0:09 left\n"
                          "Copying: 20% 20/100 items, 10 items/s, 0:08 left\n"
                          "Copying: 20% 20/100 items, suspended\n"
                          "Copying: 20% 20/100 items\n"
                          "Copying: 30% 30/100 items, 10 items/s, 0:07 left\n"
                          "Copying: 30% 30/100 items, done in 1:03\n");
    // The suspension keeps its line on a terminal; drawing goes on below it.
    QTest::newRow("estimate, terminal")
            << VTerminalJobTracker::TerminalStyle << false
            << QByteArray("\rCopying: 0% 0/100 items\033[K"
                          "\rCopying: 10% 10/100 items, 10 items/s, 0:09 left\033[K"
                          "\rCopying: 20% 20/100 items, 10 items/s, 0:08 left\033[K"
                          "\rCopying: 20% 20/100 items, suspended\033[K\n"
                          "\rCopying: 20% 20/100 items\033[K"
                          "\rCopying: 30% 30/100 items, 10 items/s, 0:07 left\033[K"
                          "\rCopying: 30% 30/100 items, done in 1:03\033[K\n");
    // A job that reports its speed (in bytes, the convention) is shown with it; the time left
    // needs amounts in bytes, so a job counting items shows none.
    QTest::newRow("the job's own speed") << VTerminalJobTracker::PlainStyle << true
                                         << QByteArray("Copying: 0% 0/100 items\n"
                                                       "Copying: 0% 0/100 items, 2.0 KiB/s\n"
                                                       "Copying: 10% 10/100 items, 2.0 KiB/s\n"
                                                       "Copying: 20% 20/100 items, 2.0 KiB/s\n"
                                                       "Copying: 20% 20/100 items, suspended\n"
                                                       "Copying: 20% 20/100 items, 2.0 KiB/s\n"
                                                       "Copying: 30% 30/100 items, 2.0 KiB/s\n"
                                                       "Copying: 30% 30/100 items, done in 1:03\n");
}

void tst_VTerminalJobTracker::speedAndSuspension()
{
    QFETCH(VTerminalJobTracker::Style, style);
    QFETCH(bool, reportsSpeed);
    QFETCH(QByteArray, expected);
    qint64 now = 0;
    vJobTrackerTestClock() = [&now] { return now; };
    const auto restore = qScopeGuard([] { vJobTrackerTestClock() = nullptr; });
    const QByteArray written = capture(style, 0, [&](VTerminalJobTracker &tracker) {
        auto *job = new TestJob;
        job->setProgressUnit(VJob::Items);
        tracker.registerJob(job);
        Q_EMIT job->description(job, QStringLiteral("Copying"));
        job->setTotalAmount(VJob::Items, 100);
        if (reportsSpeed)
            job->emitSpeed(2048);
        now = 1000;
        job->setProcessedAmount(VJob::Items, 10);
        now = 2000;
        job->setProcessedAmount(VJob::Items, 20);
        QVERIFY(job->suspend());
        now = 62000;
        QVERIFY(job->resume());
        now = 63000;
        job->setProcessedAmount(VJob::Items, 30);
        job->finish();
    });
    QCOMPARE(written, expected);
}

QTEST_GUILESS_MAIN(tst_VTerminalJobTracker)
#include "tst_vterminaljobtracker.moc"
