// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtCore/qcoreapplication.h>
#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporaryfile.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <VSignalHandler>

#include <csignal>
#include <unistd.h>

namespace {

QList<int> received(const QSignalSpy &spy)
{
    QList<int> result;
    for (const QList<QVariant> &args : spy)
        result.append(args.at(0).toInt());
    return result;
}

} // namespace

// One handler per process: the slots run in order and each leaves the queue drained.
class tst_VSignalHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void waitsForEventLoop();
    void raisedInOrder_data();
    void raisedInOrder();
    void sentFromChild();
    void burstLosesSignalsWithoutHanging();
};

void tst_VSignalHandler::initTestCase()
{
    VSignalHandler::self()->watchSignal(SIGUSR1);
    VSignalHandler::self()->watchSignal(SIGUSR2);
    VSignalHandler::self()->watchSignal(SIGUSR1); // twice is harmless
    QCOMPARE(VSignalHandler::self(), VSignalHandler::self());
}

void tst_VSignalHandler::waitsForEventLoop()
{
    QSignalSpy spy(VSignalHandler::self(), &VSignalHandler::signalReceived);
    QCOMPARE(raise(SIGUSR1), 0);
    QCOMPARE(spy.count(), 0);
    QTRY_COMPARE(received(spy), QList<int> { SIGUSR1 });
}

void tst_VSignalHandler::raisedInOrder_data()
{
    QTest::addColumn<QList<int>>("sequence");

    QTest::newRow("one") << QList<int> { SIGUSR2 };
    QTest::newRow("two") << QList<int> { SIGUSR2, SIGUSR1 };
    QTest::newRow("repeated") << QList<int> { SIGUSR1, SIGUSR2, SIGUSR1, SIGUSR1 };
}

void tst_VSignalHandler::raisedInOrder()
{
    QFETCH(QList<int>, sequence);
    QSignalSpy spy(VSignalHandler::self(), &VSignalHandler::signalReceived);
    for (const int s : sequence)
        QCOMPARE(raise(s), 0); // handled before raise() returns, so none is merged
    QTRY_COMPARE(received(spy), sequence);
}

void tst_VSignalHandler::sentFromChild()
{
    // The kernel may hand signals sent to a process to any of its threads (QtTest runs a
    // watchdog thread), so two signals sent back to back may be written in either order. The
    // child waits for a line between them; raisedInOrder() covers back-to-back order.
    QSignalSpy spy(VSignalHandler::self(), &VSignalHandler::signalReceived);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QProcess child;
    child.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"),
                    QStringLiteral("kill -USR1 %1 && read x && kill -USR2 %1 && kill -USR1 %1")
                            .arg(pid) });
    QVERIFY(child.waitForStarted());
    QTRY_COMPARE(received(spy), QList<int> { SIGUSR1 });
    child.write("go\n");
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitCode(), 0);
    QTRY_COMPARE(received(spy).size(), 3);
    QList<int> got = received(spy);
    std::sort(got.begin() + 1, got.end());
    QCOMPARE(got, (QList<int> { SIGUSR1, SIGUSR1, SIGUSR2 }));
}

void tst_VSignalHandler::burstLosesSignalsWithoutHanging()
{
    // Far more signals than the socket buffer holds, while the event loop does not run. A
    // blocking write end would hang in the handler here.
    const int burst = 20000;
    QSignalSpy spy(VSignalHandler::self(), &VSignalHandler::signalReceived);
    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int savedStderr = dup(STDERR_FILENO);
    QVERIFY(savedStderr >= 0);
    dup2(capture.handle(), STDERR_FILENO);
    for (int i = 0; i < burst; ++i)
        raise(SIGUSR1);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    QVERIFY(capture.seek(0)); // the writes moved the shared file offset
    QCOMPARE(capture.readAll(),
            QByteArray("signalHandler couldn't write for signal 10 Got error: "
                       "errno 11\n"));

    // Drain: SIGUSR2 is lost too until the queue has room, then comes after every SIGUSR1.
    QDeadlineTimer deadline(60000);
    while (!received(spy).contains(SIGUSR2) && !deadline.hasExpired()) {
        raise(SIGUSR2);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QList<int> got = received(spy);
    QVERIFY(got.contains(SIGUSR2));
    QVERIFY2(got.count(SIGUSR1) > 0 && got.count(SIGUSR1) < burst,
            qPrintable(QString::number(got.count(SIGUSR1))));
    QCOMPARE(got.indexOf(SIGUSR2), got.count(SIGUSR1));

    spy.clear();
    QCOMPARE(raise(SIGUSR1), 0);
    QTRY_VERIFY(received(spy).endsWith(SIGUSR1));
}

QTEST_GUILESS_MAIN(tst_VSignalHandler)
#include "tst_vsignalhandler.moc"
