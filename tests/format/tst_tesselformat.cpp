// SPDX-License-Identifier: LGPL-2.1-or-later
// `tessel format`: what it prints and how it exits.

#include "languagecases.h"

#include <QtCore/qdatetime.h>
#include <QtCore/qprocess.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

class tst_TesselFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void run_data();
    void run();
    void licenceInTheSystemLanguage_data();
    void licenceInTheSystemLanguage();

private:
    // Lives as long as the test object and so outlasts every child process; its destructor removes
    // the directory.
    QTemporaryDir m_home;
};

void tst_TesselFormat::initTestCase()
{
    // When initTestCase() fails, Qt Test does not run the rows, so the tool is not started with an
    // unusable home.
    QVERIFY2(m_home.isValid(), qPrintable(m_home.errorString()));
}

void tst_TesselFormat::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // stdout, or the first line of stderr on failure

    const auto row = [](const char *name, const QString &args, int code, const QString &output) {
        QTest::newRow(name) << args.split(QLatin1Char(' ')) << code << output;
    };
    row("size", QStringLiteral("size 1536 --locale C"), 0, QStringLiteral("1.5 KiB"));
    row("size-options",
            QStringLiteral("size 1536000 --unit kilo --dialect metric --precision 2 "
                           "--locale de_DE"),
            0, QStringLiteral("1.536,00 kB"));
    row("size-negative", QStringLiteral("size --locale C -- -2048"), 0, QStringLiteral("-2.0 KiB"));
    row("value-known-unit", QStringLiteral("value 1500 --unit Hz --locale C"), 0,
            QStringLiteral("1.5 kHz"));
    row("value-bytes",
            QStringLiteral("value 2048 --unit B --dialect jedec --precision 0 "
                           "--locale C"),
            0, QStringLiteral("2 KB"));
    row("value-custom-unit", QStringLiteral("value 1500 --unit rpm --prefix none --locale C"), 0,
            QStringLiteral("1500.0 rpm"));
    row("duration", QStringLiteral("duration 3725000"), 0, QStringLiteral("1:02:05"));
    row("duration-initial", QStringLiteral("duration 3725000 --initial"), 0,
            QStringLiteral("1h02m05s"));
    row("duration-ms-fold", QStringLiteral("duration 3725042 --ms --fold-hours"), 0,
            QStringLiteral("62:05.042"));
    row("duration-hide", QStringLiteral("duration 3725000 --hide-seconds"), 0,
            QStringLiteral("1:02"));
    row("decimal", QStringLiteral("decimal 5400000 --locale de_DE"), 0,
            QStringLiteral("1,50 Stunden"));
    row("decimal-english-words", QStringLiteral("decimal 5400000 --locale en_GB"), 0,
            QStringLiteral("1.50 hours"));
    row("duration-de-separator", QStringLiteral("duration 3725042 --ms --locale de_DE"), 0,
            QStringLiteral("1:02:05,042"));
    row("duration-ar-digits", QStringLiteral("duration 3725042 --ms --locale ar_EG"), 0,
            QStringLiteral("\u0661:\u0660\u0662:\u0660\u0665\u066b\u0660\u0664\u0662"));
    row("spellout", QStringLiteral("spellout 3659500"), 0, QStringLiteral("1 hour and 1 minute"));
    row("date", QStringLiteral("date ") + QDate::currentDate().addDays(-1).toString(Qt::ISODate), 0,
            QStringLiteral("Yesterday"));
    row("datetime",
            QStringLiteral("datetime ")
                    + QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate),
            0, QStringLiteral("10 minutes ago"));

    // Every shipped catalog, chosen with --locale whatever the system's language.
    for (const LanguageCases::Language &language : LanguageCases::languages()) {
        const int i = int(&language - LanguageCases::languages().data());
        for (const LanguageCases::Case &c : LanguageCases::cases()) {
            QString args = QString::fromLatin1(c.tool);
            if (args.isEmpty())
                continue;
            if (args.startsWith(QLatin1String("date "))) {
                const QString offset = args.mid(5);
                const int days = offset.section(QLatin1Char('-'), -1).toInt();
                args = QStringLiteral("date ")
                        + QDate::currentDate()
                                  .addDays(offset.startsWith(QLatin1String("minus")) ? -days : days)
                                  .toString(Qt::ISODate);
            }
            QTest::addRow("%s/%s", language.locale, c.name)
                    << (args + QStringLiteral(" --locale ") + QLatin1String(language.locale))
                               .split(QLatin1Char(' '))
                    << 0 << QString::fromUtf8(c.expected[i]);
        }
    }

    row("bad-number", QStringLiteral("size abc"), 2, QStringLiteral("tessel: bad number \"abc\""));
    row("bad-duration", QStringLiteral("duration 1.5"), 2,
            QStringLiteral("tessel: bad duration \"1.5\" (milliseconds)"));
    row("negative-duration", QStringLiteral("duration -- -5"), 2,
            QStringLiteral("tessel: bad duration \"-5\" (milliseconds)"));
    row("bad-date", QStringLiteral("date 2026-13-01"), 2,
            QStringLiteral("tessel: bad date \"2026-13-01\""));
    row("bad-datetime", QStringLiteral("datetime tomorrow"), 2,
            QStringLiteral("tessel: bad date-time \"tomorrow\""));
    row("bad-dialect", QStringLiteral("size 1 --dialect foo"), 2,
            QStringLiteral("tessel: bad value \"foo\" for --dialect"));
    row("bad-locale", QStringLiteral("size 1 --locale xx_YY"), 2,
            QStringLiteral("tessel: unknown locale \"xx_YY\""));
    row("unknown-verb", QStringLiteral("bogus 1"), 2,
            QStringLiteral("tessel: unknown format verb \"bogus\""));
    row("missing-argument", QStringLiteral("size"), 2,
            QStringLiteral("tessel: format size takes one BYTES"));
    row("option-of-another-verb", QStringLiteral("duration 1 --precision 2"), 2,
            QStringLiteral("tessel: unknown option \"precision\""));
}

void tst_TesselFormat::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No configuration of the user's: sizes use the IEC dialect.
    env.insert(QStringLiteral("HOME"), m_home.path());
    // Neither directory is created, so the tool finds no configuration in the user's place or in
    // the system-wide ones.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("xdg")));
    tool.setProcessEnvironment(env);
    // TESSEL_TOOL has to be defined by the build as a string literal, as QStringLiteral accepts
    // nothing else.
    tool.start(QStringLiteral(TESSEL_TOOL), QStringList { QStringLiteral("format") } + args);
    // Also catches a tool that could not be started: waitForFinished() then returns false and
    // errorString() gives the reason.
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    // Comes before the exit code is compared, because that code means something only after a
    // normal exit.
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit, qPrintable(err));
    QCOMPARE(tool.exitCode(), exitCode);
    if (exitCode == 0) {
        QCOMPARE(out, output + QLatin1Char('\n'));
    } else {
        // A failed command must print nothing on stdout, so a script reading it does not take an
        // error for a result.
        QVERIFY(out.isEmpty());
        QCOMPARE(err, output + QLatin1Char('\n')); // bad usage is one line
    }
}

void tst_TesselFormat::licenceInTheSystemLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("C") << "C.UTF-8"
                       << "This program is distributed under the terms of the LGPL v2.1.";
    QTest::newRow("de") << "de_DE.UTF-8"
                        << "Dieses Programm wird unter den Bedingungen der LGPL v2.1 verbreitet.";
    QTest::newRow("fr") << "fr_FR.UTF-8"
                        << "Ce programme est distribué selon les termes de la LGPL v2.1.";
    QTest::newRow("es") << "es_ES.UTF-8"
                        << "Este programa se distribuye bajo los términos de la LGPL v2.1.";
    QTest::newRow("pt_BR") << "pt_BR.UTF-8"
                           << "Este programa é distribuído sob os termos da LGPL v2.1.";
    QTest::newRow("ru") << "ru_RU.UTF-8"
                        << "Эта программа распространяется на условиях лицензии LGPL v2.1.";
    QTest::newRow("ja") << "ja_JP.UTF-8"
                        << "このプログラムは LGPL v2.1 の条件の下で配布されています。";
    QTest::newRow("zh_CN") << "zh_CN.UTF-8"
                           << "本程序依据 LGPL v2.1 的条款分发。";
}

// The tool's own licence, in the catalog of the system locale it runs under.
void tst_TesselFormat::licenceInTheSystemLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("LANG"), locale);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TESSEL_TOOL), { QStringLiteral("--license") });
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    QCOMPARE(tool.exitCode(), 0);
    const QStringList lines =
            QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(expected), qPrintable(lines.mid(0, 4).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(tst_TesselFormat)
#include "tst_tesselformat.moc"
