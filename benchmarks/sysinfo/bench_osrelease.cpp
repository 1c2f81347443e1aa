// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of reading an os-release file as it grows: ordinary lines, and one long value spread over
// continued and quoted lines (the reader joins them before splitting).
#include <VOSRelease>

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

class bench_OSRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray line = "PRETTY_NAME=\"Some \\\"quoted\\\" \\$name\" # with a tail\n";
        const QByteArray continued = "x \\\n\"y\nz\" ";
        for (qsizetype size : { qsizetype(1) << 10, qsizetype(1) << 20, qsizetype(1) << 24 }) {
            QTest::addRow("lines, %lld bytes", qlonglong(size))
                    << line.repeated(size / line.size());
            QTest::addRow("one continued value, %lld bytes", qlonglong(size))
                    << "NAME=" + continued.repeated(size / continued.size()) + "\n";
        }
    }

    void read()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString path = tmp.filePath(QStringLiteral("os-release"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QString name;
        QBENCHMARK {
            const VOSRelease release(path);
            name = release.name();
        }
        QVERIFY(!name.isEmpty());
    }
};

QTEST_GUILESS_MAIN(bench_OSRelease)
#include "bench_osrelease.moc"
