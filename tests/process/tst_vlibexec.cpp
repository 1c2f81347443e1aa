// SPDX-License-Identifier: LGPL-2.1-or-later
#include <VLibexec>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdir.h>
#include <QtCore/qlibraryinfo.h>
#include <QtTest/qtest.h>

// Only its address is used: it lies in the test executable, so the path built from it must start
// with the executable's directory.
static void functionInThisProgram() { }

class tst_VLibexec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pathFromAddress();
    void pathFromUnmappedAddress_data();
    void pathFromUnmappedAddress();
    void pathCandidates();
};

void tst_VLibexec::pathFromAddress()
{
    QCOMPARE(VLibexec::pathFromAddress(
                     QStringLiteral("helper"), reinterpret_cast<void *>(&functionInThisProgram)),
            QCoreApplication::applicationDirPath() + QStringLiteral("/helper"));
    // An address inside the library gives the library's directory.
    const QString inLibrary = VLibexec::pathFromAddress(
            QStringLiteral("sub/helper"), reinterpret_cast<void *>(&VLibexec::pathCandidates));
    QVERIFY2(inLibrary.endsWith(QLatin1String("/sub/helper")), qPrintable(inLibrary));
    // Cuts off the 11 characters of "/sub/helper", which the check above has shown to be there.
    // What remains must be the directory that holds the library file itself.
    const QDir libDir(inLibrary.chopped(int(strlen("/sub/helper"))));
    QVERIFY2(!libDir.entryList({ QStringLiteral("libtessel.so*") }).isEmpty(),
            qPrintable(inLibrary));
    QVERIFY(QDir::isAbsolutePath(inLibrary));
}

void tst_VLibexec::pathFromUnmappedAddress_data()
{
    QTest::addColumn<quintptr>("address");
    QTest::newRow("null") << quintptr(0);
    QTest::newRow("first page") << quintptr(16);
}

void tst_VLibexec::pathFromUnmappedAddress()
{
    QFETCH(quintptr, address);
    QTest::ignoreMessage(QtWarningMsg, "Failed to match address to shared object.");
    QCOMPARE(VLibexec::pathFromAddress(QStringLiteral("helper"), reinterpret_cast<void *>(address)),
            QString());
}

void tst_VLibexec::pathCandidates()
{
    const QString libexec = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath);
    // Comparing the lists also fixes the order: the program's own directory comes first, then the
    // two libexec directories, and the bare name comes last.
    QCOMPARE(VLibexec::pathCandidates(QStringLiteral("helper")),
            (QStringList {
                    QCoreApplication::applicationDirPath(), libexec, libexec + "/vx6", "helper" }));
}

QTEST_GUILESS_MAIN(tst_VLibexec)
#include "tst_vlibexec.moc"
