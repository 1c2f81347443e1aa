// SPDX-License-Identifier: LGPL-2.1-or-later
#include "testjob.h"

#include <VCompositeJob>

#include <QtCore/qpointer.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

// Checks how a composite job owns its subjobs, takes over the first error, passes on their
// messages, and drops them once they finish, are removed or are destroyed. TestComposite makes the
// needed members callable and its start() does nothing, so the tests drive the subjobs directly
// through finish() and sendInfo(). Composites on the stack have auto-delete switched off, because
// finishing would otherwise schedule a delete of an object that was not made with new. A removed
// or cleared subjob belongs to the test again, which then deletes it or lets auto-delete do so.
class TestComposite : public VCompositeJob
{
    Q_OBJECT
public:
    void start() override { }
    using VCompositeJob::addSubjob;
    using VCompositeJob::clearSubjobs;
    using VCompositeJob::hasSubjobs;
    using VCompositeJob::removeSubjob;
    using VCompositeJob::setError;
    using VCompositeJob::subjobs;
};

// Emits infoMessage on demand with itself as the sending job, so the tests can follow a message
// through the composite.
class InfoJob : public TestJob
{
    Q_OBJECT
public:
    void sendInfo(const QString &m) { Q_EMIT infoMessage(this, m); }
};

class tst_VCompositeJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addAndRemove();
    void firstErrorWins();
    void ownErrorStays();
    void successfulSubjobLeaves();
    void infoMessagesCarrySubjob();
    void removedSubjobIsUnowned();
    void clearSubjobs();
    void deletingCompositeDeletesSubjobs();
    void destroyedSubjobLeaves_data();
    void destroyedSubjobLeaves();
    void finishedJobRefused_data();
    void finishedJobRefused();
    void selfAndAncestorsAndHeldJobsRefused_data();
    void selfAndAncestorsAndHeldJobsRefused();
    void removedSubjobCanMove();
    void deletedInResultFromSubjob();
};

void tst_VCompositeJob::addAndRemove()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    auto *sub = new TestJob;
    // Null and an already listed job are both refused with false, and the list still holds the job
    // just once afterwards.
    QVERIFY(!composite.addSubjob(nullptr));
    QVERIFY(composite.addSubjob(sub));
    QVERIFY(!composite.addSubjob(sub));
    QCOMPARE(composite.subjobs(), QList<VJob *> { sub });
    // Being the parent is how the composite owns the subjob; removing it from the list has to undo
    // this, or the delete at the end would act on a job still owned.
    QCOMPARE(sub->parent(), &composite);
    QVERIFY(composite.removeSubjob(sub));
    QVERIFY(!composite.removeSubjob(sub));
    QVERIFY(!composite.hasSubjobs());
    delete sub;
}

void tst_VCompositeJob::firstErrorWins()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    QSignalSpy result(&composite, &VJob::result);
    auto *a = new TestJob;
    auto *b = new TestJob;
    composite.addSubjob(a);
    composite.addSubjob(b);
    a->finishError = 10;
    a->finishText = QStringLiteral("first");
    b->finishError = 20;
    b->finishText = QStringLiteral("second");
    // The first failure gives the composite error 10 and finishes it. The second, with error 20,
    // reaches a composite that has already finished, so it changes neither error nor text and
    // sends no second result, yet its job still leaves the list.
    a->finish();
    b->finish();
    QCOMPARE(result.count(), 1);
    QCOMPARE(composite.error(), 10);
    QCOMPARE(composite.errorText(), QStringLiteral("first"));
    QVERIFY(!composite.hasSubjobs()); // both left the list
}

void tst_VCompositeJob::ownErrorStays()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    // With an error of its own already set, the composite neither takes over the subjob's 10 nor
    // finishes because of it. Ending the composite is left to whoever set the 3.
    composite.setError(3);
    QSignalSpy result(&composite, &VJob::result);
    auto *a = new TestJob;
    composite.addSubjob(a);
    a->finishError = 10;
    a->finish();
    QCOMPARE(result.count(), 0);
    QCOMPARE(composite.error(), 3);
    QVERIFY(!composite.isFinished());
}

void tst_VCompositeJob::successfulSubjobLeaves()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    // QPointer turns null when the job is deleted, which is how the last check notices the
    // deferred delete.
    QPointer<TestJob> a = new TestJob;
    composite.addSubjob(a);
    a->finish();
    QVERIFY(!composite.hasSubjobs());
    QVERIFY(!composite.isFinished());
    // Checked before any event is handled, while the job still exists: the composite has to let go
    // of it at the result, not only when it is destroyed.
    QVERIFY(!a->parent());
    QTRY_VERIFY(!a); // auto-delete as usual once unowned
}

void tst_VCompositeJob::infoMessagesCarrySubjob()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    auto *sub = new InfoJob;
    composite.addSubjob(sub);
    QSignalSpy info(&composite, &VJob::infoMessage);
    sub->sendInfo(QStringLiteral("copying"));
    QCOMPARE(info.count(), 1);
    // The forwarded signal names the subjob as its first argument, not the composite, so a
    // listener can tell which job spoke.
    QCOMPARE(info.at(0).at(0).value<VJob *>(), static_cast<VJob *>(sub));
    QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("copying"));
}

void tst_VCompositeJob::removedSubjobIsUnowned()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    auto *sub = new InfoJob;
    // The job finishes further down, and the test deletes it by hand, so it must not also delete
    // itself.
    sub->setAutoDelete(false);
    composite.addSubjob(sub);
    QSignalSpy info(&composite, &VJob::infoMessage);
    int otherConnection = 0;
    // This connection has the composite as its receiver but was made by the test. If removal cut
    // every connection between the two objects, the counter below would stay at 0.
    connect(sub, &VJob::result, &composite, [&] { ++otherConnection; });
    QVERIFY(composite.removeSubjob(sub));
    QVERIFY(!sub->parent());
    QVERIFY(!sub->isFinished()); // still running
    // Neither the message nor error 9 may reach the composite any more.
    sub->sendInfo(QStringLiteral("x"));
    sub->finishError = 9;
    sub->finish();
    QCOMPARE(info.count(), 0);
    QCOMPARE(composite.error(), 0);
    QCOMPARE(otherConnection, 1); // only the composite's own connections went
    delete sub;
}

// Clearing releases the subjobs without ending them: they lose their parent and keep running, so
// the test has to delete both.
void tst_VCompositeJob::clearSubjobs()
{
    TestComposite composite;
    composite.setAutoDelete(false);
    auto *a = new TestJob;
    auto *b = new TestJob;
    composite.addSubjob(a);
    composite.addSubjob(b);
    composite.clearSubjobs();
    QVERIFY(!composite.hasSubjobs());
    QVERIFY(!a->parent());
    QVERIFY(!b->parent());
    QVERIFY(!a->isFinished());
    delete a;
    delete b;
}

void tst_VCompositeJob::deletingCompositeDeletesSubjobs()
{
    auto *composite = new TestComposite;
    QPointer<TestJob> sub = new TestJob;
    composite->addSubjob(sub);
    QSignalSpy subFinished(sub.data(), &VJob::finished);
    // The subjob is still running and is deleted as a child of the composite. Its destructor still
    // emits finished, so anyone tracking the job learns that it has ended.
    delete composite;
    QVERIFY(!sub);
    QCOMPARE(subFinished.count(), 1);
}

void tst_VCompositeJob::destroyedSubjobLeaves_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << QStringLiteral("delete");
    QTest::newRow("deleteLater") << QStringLiteral("deleteLater");
    // A handler connected before the composite's: the composite never sees the result.
    QTest::newRow("deleted in its result handler") << QStringLiteral("result handler");
    QTest::newRow("deleted in its infoMessage handler") << QStringLiteral("info handler");
}

void tst_VCompositeJob::destroyedSubjobLeaves()
{
    QFETCH(QString, how);
    TestComposite composite;
    composite.setAutoDelete(false);
    auto *first = new InfoJob;
    auto *doomed = new InfoJob;
    auto *last = new InfoJob;
    QPointer<InfoJob> guard(doomed);
    // These handlers have to be connected before addSubjob(), because Qt calls slots in the order
    // they were connected. The job is then already gone when the composite's own connection would
    // have its turn.
    if (how == QLatin1String("result handler"))
        connect(doomed, &VJob::result, [doomed] { delete doomed; });
    if (how == QLatin1String("info handler"))
        connect(doomed, &VJob::infoMessage, [doomed] { delete doomed; });
    QVERIFY(composite.addSubjob(first));
    QVERIFY(composite.addSubjob(doomed));
    QVERIFY(composite.addSubjob(last));

    if (how == QLatin1String("delete"))
        delete doomed;
    else if (how == QLatin1String("deleteLater"))
        doomed->deleteLater();
    else if (how == QLatin1String("result handler"))
        doomed->finish();
    else
        doomed->sendInfo(QStringLiteral("bye"));
    // Only the deleteLater row needs the event loop here; in the other rows the job is gone by
    // now.
    QTRY_VERIFY(!guard);

    // Just the destroyed job leaves the list, and the others keep their order.
    QCOMPARE(composite.subjobs(), (QList<VJob *> { first, last }));
    auto *added = new TestJob;
    QVERIFY(composite.addSubjob(added)); // the list stays usable
    composite.clearSubjobs();            // and touches no freed job
    QVERIFY(!composite.hasSubjobs());
    QVERIFY(!composite.isFinished());
    // clearSubjobs() took the parent away, so these three are no longer deleted with the
    // composite.
    delete first;
    delete last;
    delete added;
}

void tst_VCompositeJob::finishedJobRefused_data()
{
    QTest::addColumn<bool>("autoDelete");
    QTest::addColumn<int>("error");
    QTest::newRow("auto-delete, success") << true << 0;
    QTest::newRow("auto-delete, failed") << true << 12;
    QTest::newRow("no auto-delete, success") << false << 0;
    QTest::newRow("no auto-delete, failed") << false << 12;
}

void tst_VCompositeJob::finishedJobRefused()
{
    QFETCH(bool, autoDelete);
    QFETCH(int, error);
    TestComposite composite;
    composite.setAutoDelete(false);
    auto *done = new TestJob;
    done->setAutoDelete(autoDelete);
    done->finishError = error;
    // The job finishes before it is offered to the composite. With auto-delete its deletion is
    // only scheduled at this point, so the pointer stays valid until the posted events are sent
    // below.
    done->finish();
    QPointer<TestJob> guard(done);

    QVERIFY(!composite.addSubjob(done));
    QVERIFY(!composite.hasSubjobs());
    QVERIFY(!done->parent());
    // A refused job must not pass on its failure either: with error 12 the composite still has 0.
    QCOMPARE(composite.error(), 0);
    // No event loop runs in this test, so the deferred delete has to be sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(guard.isNull(), autoDelete); // its own auto-delete still runs
    QVERIFY(!composite.hasSubjobs());
    // Frees the job in the rows without auto-delete; in the others the guard is null and the
    // delete does nothing.
    delete guard.data();
}

void tst_VCompositeJob::selfAndAncestorsAndHeldJobsRefused_data()
{
    // The tree: top holds middle, which holds bottom and sibling; other holds held; owner (a
    // plain job) is the QObject parent of the composite owned. Each row offers a job to one.
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("candidate");
    QTest::newRow("itself") << QStringLiteral("bottom") << QStringLiteral("bottom");
    QTest::newRow("the composite that holds it")
            << QStringLiteral("bottom") << QStringLiteral("middle");
    QTest::newRow("a composite further up") << QStringLiteral("bottom") << QStringLiteral("top");
    QTest::newRow("a sub-job of another composite")
            << QStringLiteral("bottom") << QStringLiteral("held");
    QTest::newRow("a sub-job of its own holder")
            << QStringLiteral("bottom") << QStringLiteral("sibling");
    QTest::newRow("a sub-job of its sub-job") << QStringLiteral("top") << QStringLiteral("bottom");
    QTest::newRow("its QObject parent") << QStringLiteral("owned") << QStringLiteral("owner");
}

void tst_VCompositeJob::selfAndAncestorsAndHeldJobsRefused()
{
    QFETCH(QString, receiver);
    QFETCH(QString, candidate);
    auto *top = new TestComposite;
    auto *middle = new TestComposite;
    auto *bottom = new TestComposite;
    auto *sibling = new InfoJob;
    auto *other = new TestComposite;
    auto *held = new InfoJob;
    auto *owner = new InfoJob;
    auto *owned = new TestComposite;
    owned->setParent(owner);
    QVERIFY(top->addSubjob(middle));
    QVERIFY(middle->addSubjob(bottom));
    QVERIFY(middle->addSubjob(sibling));
    QVERIFY(other->addSubjob(held));
    const QHash<QString, VJob *> jobs { { "top", top }, { "middle", middle }, { "bottom", bottom },
        { "sibling", sibling }, { "held", held }, { "owner", owner } };
    const QHash<QString, TestComposite *> composites { { "top", top }, { "bottom", bottom },
        { "owned", owned } };
    VJob *job = jobs.value(candidate);
    TestComposite *composite = composites.value(receiver);
    const QList<VJob *> before = composite->subjobs();
    QObject *parentBefore = job->parent();

    QVERIFY(!composite->addSubjob(job));
    QCOMPARE(composite->subjobs(), before);
    QCOMPARE(job->parent(), parentBefore); // no ownership taken
    QCOMPARE(top->subjobs(), QList<VJob *> { middle });
    QCOMPARE(middle->subjobs(), (QList<VJob *> { bottom, sibling }));
    QCOMPARE(other->subjobs(), QList<VJob *> { held });
    QVERIFY(!owned->hasSubjobs());

    // Messages take one way each, to the one holder; a cycle would pass them round for ever.
    QSignalSpy otherInfo(other, &VJob::infoMessage);
    QSignalSpy middleInfo(middle, &VJob::infoMessage);
    held->sendInfo(QStringLiteral("h"));
    sibling->sendInfo(QStringLiteral("s"));
    QCOMPARE(otherInfo.count(), 1);
    QCOMPARE(middleInfo.count(), 1);

    QPointer<TestComposite> bottomGuard(bottom);
    QPointer<TestComposite> ownedGuard(owned);
    delete top; // deletes middle, bottom and sibling, once each
    QVERIFY(!bottomGuard);
    delete other;
    delete owner;
    QVERIFY(!ownedGuard);
}

void tst_VCompositeJob::removedSubjobCanMove()
{
    // The one-holder rule lasts only while the job is held.
    TestComposite first;
    TestComposite second;
    first.setAutoDelete(false);
    second.setAutoDelete(false);
    auto *job = new TestJob;
    QVERIFY(first.addSubjob(job));
    QVERIFY(!second.addSubjob(job));
    QVERIFY(first.removeSubjob(job));
    QVERIFY(second.addSubjob(job));
    QCOMPARE(job->parent(), &second);
    second.clearSubjobs();
    QVERIFY(first.addSubjob(job));
    auto *composite = new TestComposite;
    QVERIFY(first.addSubjob(composite));
    delete composite; // a held composite that dies lets go of nothing it does not hold
    QCOMPARE(first.subjobs(), QList<VJob *> { job });
}

void tst_VCompositeJob::deletedInResultFromSubjob()
{
    // A failing sub-job finishes the composite, whose result handler deletes it, and the
    // sub-job with it: slotResult() must not touch either afterwards.
    auto *composite = new TestComposite;
    QPointer<TestComposite> guard(composite);
    auto *sub = new TestJob;
    QVERIFY(composite->addSubjob(sub));
    connect(composite, &VJob::result, [composite] { delete composite; });
    sub->finishError = 5;
    sub->finish();
    QVERIFY(!guard);
}

QTEST_GUILESS_MAIN(tst_VCompositeJob)
#include "tst_vcompositejob.moc"
