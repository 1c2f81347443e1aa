// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vformat_p.h"
#include "private/vtranslations_p.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qmutex.h>
#include <QtCore/qthread.h>

#include <atomic>

// Looking a text up in the installed catalogs hashes it and its disambiguation each time, which
// is a third of the cost of a byte size. Translations only change when a catalog is installed or
// removed, which sends LanguageChange to the application object: a filter there counts the
// changes, and cached translations of an older count are looked up again.
namespace {

std::atomic<quint64> generation { 0 };
// 0: no watcher, 1: installation queued to the application's thread, 2: watching.
std::atomic<int> watcherState { 0 };

class LanguageChangeCounter : public QObject
{
public:
    using QObject::QObject;
    ~LanguageChangeCounter() override
    {
        // A later application object gets a watcher of its own; until then nothing is cached.
        watcherState.store(0);
        generation.fetch_add(1);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            generation.fetch_add(1);
        return QObject::eventFilter(watched, event);
    }
};

void installCounter(QCoreApplication *app)
{
    app->installEventFilter(new LanguageChangeCounter(app));
    generation.fetch_add(1);
    watcherState.store(2);
}

// Whether cached translations can be trusted; arranges for the watcher otherwise.
bool watching()
{
    if (watcherState.load() == 2)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    int expected = 0;
    if (!watcherState.compare_exchange_strong(expected, 1))
        return false;
    // An event filter must live in the thread of the object it filters.
    if (QThread::currentThread() == app->thread())
        installCounter(app);
    else
        QMetaObject::invokeMethod(
                app, [app] { installCounter(app); }, Qt::QueuedConnection);
    return watcherState.load() == 2;
}

struct Entry
{
    QString text;
    quint64 generation = 0;
    bool filled = false;
};

struct Cache
{
    QMutex mutex;
    Entry entries[VFormatTexts::SlotCount];
};

Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

QString VFormatTexts::translate(int slot, const Text &text)
{
    // Outside the lock: loading sends LanguageChange, whose handlers may format texts.
    VTesselTranslations::ensureLoaded();
    if (slot < 0 || slot >= SlotCount || !watching())
        return QCoreApplication::translate("VFormat", text.source, text.disambiguation);
    // Read before translating: a change that lands during the lookup leaves the entry with the
    // older count, so the next call looks it up again.
    const quint64 current = generation.load();
    Cache &c = cache();
    const QMutexLocker lock(&c.mutex);
    Entry &e = c.entries[slot];
    if (!e.filled || e.generation != current) {
        e.text = QCoreApplication::translate("VFormat", text.source, text.disambiguation);
        e.generation = current;
        e.filled = true;
    }
    return e.text;
}
