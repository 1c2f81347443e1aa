// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs a random program of job operations (start, amounts, speed, suspend, resume, kill,
// emitResult, addSubjob, removeSubjob, delete) over a few plain and composite jobs that have
// trackers and UI delegates attached, and checks what every job promises: finished() once and
// before result(), result() at most once, nothing emitted after destruction, a percentage of at
// most 100 while the processed amount stays within the total, each update reaching a tracker
// once however often the job was registered, and sub-job lists that match a model of the
// additions, results, removals and deletions. ASan catches any use after deletion.

#include <VCompositeJob>
#include <VJob>
#include <VJobTrackerInterface>
#include <VJobUiDelegate>
#include <VTerminalJobTracker>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qpointer.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *why, int id)
{
    std::fprintf(stderr, "job invariant broken (job %d): %s\n", id, why);
    std::abort();
}

struct Input
{
    const uint8_t *data;
    size_t size;

    bool empty() const { return size == 0; }
    uint8_t byte()
    {
        if (!size)
            return 0;
        --size;
        return *data++;
    }
    // Amounts near the top of the range find the conversions that overflow; small ones the rest.
    qulonglong amount()
    {
        const uint8_t kind = byte();
        if (kind < 0x40)
            return kind;
        qulonglong v = 0;
        const int n = 1 + (kind & 7);
        for (int i = 0; i < n; ++i)
            v = (v << 8) | byte();
        return kind >= 0xf0 ? ~v : v;
    }
};

// What the program knows of a job, by serial number: pointers are reused after deletion.
struct Record
{
    QPointer<VJob> job;
    bool composite = false;
    bool destroyed = false;
    int finished = 0;
    int results = 0;
    int holder = -1; // serial of the composite that holds it, per the model
    std::vector<int> subjobs; // for composites: the model's list, in order
    // Percent emissions seen while registered with the counting tracker, and what it received.
    int percentWhileRegistered = 0;
    int percentAtTracker = 0;
    bool registered = false;
    // Set by the destructors of the classes below: finished() from ~VJob must not delete the
    // job again. Kept here, as the dynamic type is VJob by the time ~VJob emits.
    bool dying = false;
    VJob::Unit unit = VJob::Bytes;
};

std::vector<Record> records;

int serialOf(const VJob *job)
{
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].job == job && !records[i].destroyed)
            return int(i);
    }
    return -1;
}

void markDying(const VJob *job)
{
    const int id = serialOf(job);
    if (id >= 0)
        records[size_t(id)].dying = true;
}

class FuzzJob : public VJob
{
public:
    explicit FuzzJob(QObject *parent = nullptr) : VJob(parent) { }
    ~FuzzJob() override { markDying(this); }
    void start() override { }
    using VJob::emitPercent;
    using VJob::emitResult;
    using VJob::emitSpeed;
    using VJob::setError;
    using VJob::setErrorText;
    using VJob::setProcessedAmount;
    using VJob::setProgressUnit;
    using VJob::setTotalAmount;

protected:
    bool doKill() override { return true; }
    bool doSuspend() override { return true; }
    bool doResume() override { return true; }
};

class FuzzComposite : public VCompositeJob
{
public:
    ~FuzzComposite() override { markDying(this); }
    void start() override { }
    using VCompositeJob::addSubjob;
    using VCompositeJob::clearSubjobs;
    using VCompositeJob::emitResult;
    using VCompositeJob::removeSubjob;
    using VCompositeJob::setError;
    using VCompositeJob::setProcessedAmount;
    using VCompositeJob::setTotalAmount;
    using VCompositeJob::subjobs;

protected:
    bool doKill() override { return true; }
    bool doSuspend() override { return true; }
    bool doResume() override { return true; }
};

// Counts the percentages it receives; keeps the base unregisterJob().
class CountingTracker : public VJobTrackerInterface
{
protected:
    void percent(VJob *job, unsigned long) override
    {
        const int id = serialOf(job);
        if (id < 0)
            fail("tracker called for a deleted job", id);
        ++records[size_t(id)].percentAtTracker;
    }
};

class CheckingDelegate : public VJobUiDelegate
{
public:
    CheckingDelegate() : VJobUiDelegate(AutoErrorHandling) { }
    void showErrorMessage() override
    {
        if (!job() || job()->error() == 0)
            fail("error shown for a job without an error", serialOf(job()));
    }
};

struct World
{
    QObject observer; // the context of the checks; not a tracker, whose unregisterJob() cuts all
    CountingTracker counting;
    VTerminalJobTracker plain;
    VTerminalJobTracker terminal;
    explicit World(int fd) : plain(fd), terminal(fd)
    {
        plain.setStyle(VTerminalJobTracker::PlainStyle);
        plain.setPlainInterval(0);
        terminal.setStyle(VTerminalJobTracker::TerminalStyle);
        terminal.setRedrawInterval(0);
    }
};

World *world = nullptr;
// The processed and total amounts of a direct emitPercent() call while it runs.
const qulonglong *directPercent = nullptr;

bool dying(const VJob *job)
{
    const int id = serialOf(job);
    if (id < 0)
        fail("signal from a job that is gone", id);
    return records[size_t(id)].dying;
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

FuzzJob *plainJob(int id)
{
    return records[size_t(id)].composite ? nullptr
                                         : static_cast<FuzzJob *>(records[size_t(id)].job.data());
}

FuzzComposite *compositeJob(int id)
{
    return records[size_t(id)].composite
            ? static_cast<FuzzComposite *>(records[size_t(id)].job.data())
            : nullptr;
}

// The live jobs, by serial; the program addresses them by an index into this list.
std::vector<int> live()
{
    std::vector<int> ids;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].destroyed)
            ids.push_back(int(i));
    }
    return ids;
}

int pick(Input &in)
{
    const std::vector<int> ids = live();
    if (ids.empty())
        return -1;
    return ids[in.byte() % ids.size()];
}

void forget(int id)
{
    // A destroyed composite's sub-jobs die with it (QObject children); its model list goes.
    Record &r = records[size_t(id)];
    if (r.holder >= 0) {
        auto &list = records[size_t(r.holder)].subjobs;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        r.holder = -1;
    }
}

void create(Input &in)
{
    if (live().size() >= 12)
        return;
    const uint8_t how = in.byte();
    const int id = int(records.size());
    records.emplace_back();
    VJob *job;
    if (how & 1) {
        job = new FuzzComposite;
        records.back().composite = true;
    } else {
        auto *j = new FuzzJob;
        records.back().unit = VJob::Unit((how >> 1) & 3);
        j->setProgressUnit(records.back().unit);
        job = j;
    }
    records.back().job = job;
    job->setAutoDelete(how & 8);
    QObject *context = &world->observer;
    QObject::connect(job, &VJob::finished, context, [id](VJob *) {
        Record &r = records[size_t(id)];
        if (r.destroyed)
            fail("finished after destruction", id);
        if (++r.finished > 1)
            fail("finished twice", id);
        r.registered = false;
    });
    QObject::connect(job, &VJob::result, context, [id](VJob *j) {
        Record &r = records[size_t(id)];
        if (r.destroyed)
            fail("result after destruction", id);
        if (r.finished != 1)
            fail("result without finished before it", id);
        if (++r.results > 1)
            fail("result twice", id);
        // The composite's slotResult() takes the sub-job out of its list; a failed one first
        // finishes the composite, unless the composite has an error of its own.
        Q_UNUSED(j);
        forget(id);
    });
    QObject::connect(job, &VJob::percentChanged, context, [id](VJob *, unsigned long percent) {
        Record &r = records[size_t(id)];
        if (r.destroyed)
            fail("percentChanged after destruction", id);
        if (r.registered)
            ++r.percentWhileRegistered;
        // emitPercent() called directly judges by its own arguments, else by the amounts.
        const VJob::Unit unit = r.unit;
        const bool within = directPercent
                ? directPercent[0] <= directPercent[1]
                : r.job->processedAmount(unit) <= r.job->totalAmount(unit);
        if (within && percent > 100)
            fail("percent above 100 within the total", id);
    });
    QObject::connect(job, &QObject::destroyed, context, [id] {
        Record &r = records[size_t(id)];
        if (r.finished != 1)
            fail("destroyed without finished", id);
        forget(id);
        r.destroyed = true;
    });
    if (how & 16)
        job->setUiDelegate(new CheckingDelegate);
    // Handlers that delete the job in the middle of its own signals.
    if (how & 32)
        QObject::connect(job, &VJob::result, context, [](VJob *j) { delete j; });
    else if (how & 64)
        QObject::connect(job, &VJob::finished, context, [](VJob *j) {
            if (!dying(j))
                delete j;
        });
    if (how & 128) {
        world->plain.registerJob(job);
        world->terminal.registerJob(job);
    }
}

void registerCounting(int id)
{
    Record &r = records[size_t(id)];
    if (r.finished)
        return;
    world->counting.registerJob(r.job);
    r.registered = true;
}

void checkModel()
{
    for (size_t i = 0; i < records.size(); ++i) {
        Record &r = records[i];
        if (r.destroyed)
            continue;
        if (!r.job)
            fail("deleted without destroyed()", int(i));
        if (r.percentAtTracker != r.percentWhileRegistered)
            fail("tracker saw a different number of updates", int(i));
        if (FuzzComposite *c = compositeJob(int(i))) {
            const QList<VJob *> &actual = c->subjobs();
            if (size_t(actual.size()) != r.subjobs.size())
                fail("sub-job list differs from the model", int(i));
            for (qsizetype k = 0; k < actual.size(); ++k) {
                if (actual.at(k) != records[size_t(r.subjobs[size_t(k)])].job)
                    fail("sub-job list differs from the model", int(i));
                if (actual.at(k)->parent() != c)
                    fail("sub-job not owned by its composite", int(i));
            }
        }
    }
}

bool isAbove(int candidate, int composite)
{
    for (int c = composite; c >= 0; c = records[size_t(c)].holder) {
        if (c == candidate)
            return true;
    }
    return false;
}

void step(Input &in)
{
    const uint8_t op = in.byte() % 17;
    if (op == 0) {
        create(in);
        return;
    }
    if (op == 16) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }
    const int id = pick(in);
    if (id < 0)
        return;
    VJob *job = records[size_t(id)].job;
    FuzzJob *pj = plainJob(id);
    FuzzComposite *cj = compositeJob(id);
    switch (op) {
    case 1:
        job->start();
        break;
    case 2: {
        const auto unit = VJob::Unit(in.byte() % 5); // 4 is invalid: a warning, no change
        const qulonglong amount = in.amount();
        if (pj)
            pj->setTotalAmount(unit, amount);
        else
            cj->setTotalAmount(unit, amount);
        break;
    }
    case 3: {
        const auto unit = VJob::Unit(in.byte() % 5);
        const qulonglong amount = in.amount();
        if (pj)
            pj->setProcessedAmount(unit, amount);
        else
            cj->setProcessedAmount(unit, amount);
        break;
    }
    case 4:
        if (pj)
            pj->emitSpeed((unsigned long)in.amount());
        break;
    case 5:
        job->suspend();
        break;
    case 6:
        job->resume();
        break;
    case 7:
        job->kill(in.byte() & 1 ? VJob::EmitResult : VJob::Quietly);
        break;
    case 8: {
        const int error = in.byte() % 3;
        if (pj) {
            pj->setError(error);
            pj->emitResult();
        } else {
            if (!cj->error())
                cj->setError(error);
            cj->emitResult();
        }
        break;
    }
    case 9: {
        // addSubjob(other) on a composite, checked against the model.
        const int other = pick(in);
        if (!cj || other < 0)
            break;
        Record &o = records[size_t(other)];
        const bool expected = !o.job->isFinished() && o.holder < 0 && !isAbove(other, id);
        const bool added = cj->addSubjob(o.job);
        if (added != expected)
            fail(added ? "addSubjob accepted a job it must refuse" : "addSubjob refused a job", id);
        if (added) {
            o.holder = id;
            records[size_t(id)].subjobs.push_back(other);
        } else if (o.job && o.holder != id && o.job->parent() == cj) {
            fail("refused sub-job owned anyway", id);
        }
        break;
    }
    case 10: {
        const int other = pick(in);
        if (!cj || other < 0)
            break;
        const bool expected = records[size_t(other)].holder == id;
        if (cj->removeSubjob(records[size_t(other)].job) != expected)
            fail("removeSubjob disagrees with the model", id);
        if (expected)
            forget(other);
        break;
    }
    case 11:
        if (cj) {
            for (int sub : records[size_t(id)].subjobs)
                records[size_t(sub)].holder = -1;
            records[size_t(id)].subjobs.clear();
            cj->clearSubjobs();
        }
        break;
    case 12:
        delete job;
        break;
    case 13: {
        // Texts that the terminal trackers must keep harmless.
        QString text;
        const int n = in.byte() % 8;
        for (int i = 0; i < n; ++i)
            text += QChar(char16_t(in.byte() | (in.byte() & 0x80 ? 0x2000 : 0)));
        if (in.byte() & 1)
            Q_EMIT job->description(job, text, { text, text });
        else
            Q_EMIT job->infoMessage(job, text);
        break;
    }
    case 14:
        registerCounting(id);
        // A second registration with a drawing tracker must leave its state alone.
        if (!job->isFinished())
            world->plain.registerJob(job);
        break;
    case 15:
        if (pj) {
            const qulonglong args[2] = { in.amount(), in.amount() };
            directPercent = args;
            pj->emitPercent(args[0], args[1]);
            directPercent = nullptr;
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // Jobs hold the quit lock; nothing here runs an event loop that it could end.
    QCoreApplication::setQuitLockEnabled(false);
    qInstallMessageHandler(quiet);
    static World w(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    world = &w;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in { data, size };
    records.clear();
    int steps = 0;
    while (!in.empty() && ++steps < 400) {
        step(in);
        checkModel();
    }
    // Delete what is left, composites first so that their sub-jobs go with them.
    for (int pass = 0; pass < 2; ++pass) {
        for (const int id : live()) {
            if (records[size_t(id)].composite == (pass == 0) && records[size_t(id)].job)
                delete records[size_t(id)].job.data();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (size_t i = 0; i < records.size(); ++i) {
        if (!records[i].destroyed || records[i].finished != 1)
            fail("a job ended without exactly one finished()", int(i));
    }
    return 0;
}
