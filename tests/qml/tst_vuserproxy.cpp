// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vuserproxy.h"

#include <VDirWatch>
#include <VUser>

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// Moves a file's time stamps so that a watcher comparing whole seconds sees a change.
bool touchLater(const QString &path, int seconds)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    struct utimbuf times = { st.st_atime + seconds, st.st_mtime + seconds };
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}
constexpr int Timeout = 30000; // generous: the machine may be loaded, under sanitizers too

// Waits until the thread's watches have looked again after every change made so far: they share
// one registry, so once a new file in `dir` is reported, any late event for an earlier change has
// been delivered too.
bool settled(const QString &dir)
{
    const QString sentinel = dir + QStringLiteral("/sentinel");
    QFile::remove(sentinel);
    VDirWatch watch;
    watch.addFile(sentinel);
    QSignalSpy created(&watch, &VDirWatch::created);
    return writeFile(sentinel, "x") && created.wait(Timeout);
}
} // namespace

class tst_VUserProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void names();
    void faceIconUpdate();
    void passwdChangeReloadsNames();
    void os_data();
    void os();

private:
    QTemporaryDir m_dir;
    VUserProxyPaths m_saved;
};

void tst_VUserProxy::initTestCase()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    qputenv("VDIRWATCH_METHOD", "Stat");
    qputenv("VDIRWATCH_POLLINTERVAL", "50");
}

void tst_VUserProxy::init()
{
    m_saved = VUserProxyPaths::instance();
    VUserProxyPaths &paths = VUserProxyPaths::instance();
    paths.passwd = m_dir.filePath(QStringLiteral("passwd"));
    paths.accountsServiceIcons = m_dir.filePath(QStringLiteral("icons"));
    paths.osRelease = m_dir.filePath(QStringLiteral("os-release"));
    paths.faceIcon = m_dir.filePath(QStringLiteral("face.png"));
    QVERIFY(writeFile(paths.passwd, "stand-in\n"));
    QFile::remove(paths.faceIcon);
}

void tst_VUserProxy::cleanup()
{
    VUserProxyPaths::instance() = m_saved;
}

void tst_VUserProxy::names()
{
    VUserProxy proxy;
    const VUser user(VUser::UseEffectiveUid);
    QCOMPARE(proxy.loginName(), user.loginName());
    const QString full = user.property(VUser::FullName).toString();
    QCOMPARE(proxy.fullName(), full.isEmpty() ? user.loginName() : full);
    QVERIFY(!proxy.host().isEmpty());
}

void tst_VUserProxy::faceIconUpdate()
{
    const QString icon = VUserProxyPaths::instance().faceIcon;
    VUserProxy proxy;
    QCOMPARE(proxy.faceIconUrl(), QUrl()); // no file yet

    QList<QUrl> seen;
    connect(&proxy, &VUserProxy::faceIconUrlChanged, this,
            [&] { seen << proxy.faceIconUrl(); });
    QVERIFY(writeFile(icon, "png"));
    // Creating it later triggers the update too: the path stays watched. One change, one update.
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 2, Timeout);
    QVERIFY(settled(m_dir.path()));
    QCOMPARE(seen, (QList<QUrl>{ QUrl(), QUrl::fromLocalFile(icon) }));

    seen.clear();
    QVERIFY(touchLater(icon, 5));
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= 2, Timeout);
    QVERIFY(settled(m_dir.path()));
    QCOMPARE(seen, (QList<QUrl>{ QUrl(), QUrl::fromLocalFile(icon) }));
}

void tst_VUserProxy::passwdChangeReloadsNames()
{
    VUserProxy proxy;
    QSignalSpy names(&proxy, &VUserProxy::nameChanged);
    QSignalSpy icons(&proxy, &VUserProxy::faceIconUrlChanged);
    QVERIFY(writeFile(VUserProxyPaths::instance().passwd, "stand-in, changed\n"));
    QVERIFY(touchLater(VUserProxyPaths::instance().passwd, 5));
    QTRY_VERIFY_WITH_TIMEOUT(names.count() >= 1, Timeout);
    QVERIFY(settled(m_dir.path()));
    // The write and the moved time stamps may fall into two looks, each a reload of its own.
    QVERIFY2(names.count() <= 2, qPrintable(QString::number(names.count())));
    QCOMPARE(icons.count(), 0);
    QCOMPARE(proxy.loginName(), VUser(VUser::UseEffectiveUid).loginName());
}

void tst_VUserProxy::os_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quoted") << QByteArray("NAME=x\nPRETTY_NAME=\"Vorn OS 3\"\nID=vorn\n")
                            << QStringLiteral("Vorn OS 3");
    QTest::newRow("unquoted") << QByteArray("PRETTY_NAME=Vorn\n") << QString();
    QTest::newRow("missing") << QByteArray("NAME=x\n") << QString();
    QTest::newRow("empty value") << QByteArray("PRETTY_NAME=\"") << QString();
    QTest::newRow("first usable line") << QByteArray("PRETTY_NAME=bad\nPRETTY_NAME=\"Good\"\n")
                                       << QStringLiteral("Good");
}

void tst_VUserProxy::os()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = VUserProxyPaths::instance().osRelease;
    QVERIFY(writeFile(path, content));
    VUserProxy proxy;
    QCOMPARE(proxy.os(), expected);
    // Only a found name is cached: a later read sees a fixed file.
    QVERIFY(writeFile(path, "PRETTY_NAME=\"Later\"\n"));
    QCOMPARE(proxy.os(), expected.isEmpty() ? QStringLiteral("Later") : expected);
    QFile::remove(path);
    VUserProxy noFile;
    QCOMPARE(noFile.os(), QString());
}

QTEST_GUILESS_MAIN(tst_VUserProxy)
#include "tst_vuserproxy.moc"
