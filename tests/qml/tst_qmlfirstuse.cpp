// SPDX-License-Identifier: LGPL-2.1-or-later
// A QML program that does not link the library itself: the library is loaded with the plug-in,
// when the engine first imports the module, as in an application written in QML alone.
#include <QtCore/qobject.h>
#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlengine.h>
#include <QtQuickTest/quicktest.h>

#include <mutex>

// The engine warns while it creates the test's items, before any test function runs: its
// warnings are kept here and shown to the QML side as `warningLog.messages`.
class WarningLog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList messages READ messages CONSTANT)

public:
    static WarningLog &instance()
    {
        static WarningLog log;
        return log;
    }

    QStringList messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

    void install() { m_previous = qInstallMessageHandler(&WarningLog::handle); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("warningLog"), this);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        WarningLog &log = instance();
        // Warnings of the engine name the QML file; the platform's own (XDG paths) do not count.
        if (type == QtWarningMsg && message.contains(QLatin1String(".qml"))) {
            std::lock_guard<std::mutex> lock(log.m_mutex);
            log.m_messages << message;
        }
        if (log.m_previous)
            log.m_previous(type, context, message);
    }

    mutable std::mutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup() { WarningLog::instance().install(); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        WarningLog::instance().qmlEngineAvailable(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qmlfirstuse, Setup)
#include "tst_qmlfirstuse.moc"
