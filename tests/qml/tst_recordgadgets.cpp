// SPDX-License-Identifier: LGPL-2.1-or-later
// The value records are gadgets: their properties are read through the meta-object, as QML and
// property readers do, and none of them can be written.
#include <VMemoryInfo>
#include <VOSRelease>
#include <VProcessList>
#include <VUser>

#include <QtCore/qmetaobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <unistd.h>

class tst_RecordGadgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readThroughMetaObject_data();
    void readThroughMetaObject();
    void osRelease();
};

// Each row holds a record wrapped in a QVariant, the name of one of its properties and the value
// that the C++ getter returns for the same object. The single test function can so check records
// of different types.
void tst_RecordGadgets::readThroughMetaObject_data()
{
    QTest::addColumn<QVariant>("record");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    const VUser user(VUser::UseEffectiveUid);
    QTest::newRow("user loginName") << QVariant::fromValue(user) << QByteArray("loginName")
                                    << QVariant(user.loginName());
    QTest::newRow("user homeDir") << QVariant::fromValue(user) << QByteArray("homeDir")
                                  << QVariant(user.homeDir());
    QTest::newRow("user groupNames") << QVariant::fromValue(user) << QByteArray("groupNames")
                                     << QVariant(user.groupNames());
    // A name that no account has still gives a record that can be read; its valid property is
    // false.
    QTest::newRow("invalid user") << QVariant::fromValue(VUser(QStringLiteral("no such user x")))
                                  << QByteArray("valid") << QVariant(false);
    const VUserGroup group(VUser::UseEffectiveUid);
    QTest::newRow("group name") << QVariant::fromValue(group) << QByteArray("name")
                                << QVariant(group.name());
    const VProcessList::VProcessInfo self = VProcessList::processInfo(::getpid());
    QTest::newRow("process pid") << QVariant::fromValue(self) << QByteArray("pid")
                                 << QVariant(qint64(::getpid()));
    // The name has 17 characters, more than the 15 that the kernel keeps in a process's short
    // name, so a cut name would fail this row.
    QTest::newRow("process name") << QVariant::fromValue(self) << QByteArray("name")
                                  << QVariant(QStringLiteral("tst_recordgadgets"));
    const VMemoryInfo memory;
    QTest::newRow("memory total") << QVariant::fromValue(memory) << QByteArray("totalPhysical")
                                  << QVariant(memory.totalPhysical());
}

void tst_RecordGadgets::readThroughMetaObject()
{
    QFETCH(QVariant, record);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    // This is null for a type that is not a gadget, hence the check before it is used.
    const QMetaObject *mo = record.metaType().metaObject();
    QVERIFY(mo);
    const int index = mo->indexOfProperty(property.constData());
    // This must come before the check for writing: an unknown name gives -1, and the invalid
    // property fetched with it would pass as not writable.
    QVERIFY(index >= 0);
    const QMetaProperty p = mo->property(index);
    QVERIFY(!p.isWritable());
    // readOnGadget() takes an untyped pointer. It is valid here because the meta-object came from
    // the very type stored in the variant.
    QCOMPARE(p.readOnGadget(record.constData()), expected);
}

void tst_RecordGadgets::osRelease()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("os-release"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file sets PRETTY_NAME and ID_LIKE, adds a key without a getter of its own, and leaves
    // NAME out so that its default shows.
    file.write("PRETTY_NAME=\"Example OS 3\"\nID_LIKE=\"debian ubuntu\"\nFLAVOUR=x\n");
    file.close();
    const VOSRelease release(path);
    const QMetaObject &mo = VOSRelease::staticMetaObject;
    // A misspelt name gives index -1 and thus an invalid QVariant, which fails the comparison that
    // follows.
    const auto read = [&](const char *name) {
        return mo.property(mo.indexOfProperty(name)).readOnGadget(&release);
    };
    QCOMPARE(read("prettyName"), QVariant(QStringLiteral("Example OS 3")));
    QCOMPARE(read("idLike"), QVariant(QStringList { QStringLiteral("debian"),
                                                    QStringLiteral("ubuntu") }));
    QCOMPARE(read("name"), QVariant(QStringLiteral("Linux"))); // the default
    QCOMPARE(read("extraKeys"), QVariant(QStringList { QStringLiteral("FLAVOUR") }));
    // Going through the properties by index also covers those added later, without naming them
    // here.
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i)
        QVERIFY2(!mo.property(i).isWritable(), mo.property(i).name());
}

QTEST_GUILESS_MAIN(tst_RecordGadgets)
#include "tst_recordgadgets.moc"
