// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's command table against what is generated from it: every row has a handler that
// answers to its name, and the help, the completion script and the man page show every command
// and sub-action of the table.
#include "commands.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qset.h>
#include <QtTest/qtest.h>

namespace {

// What the handler prints for ARGS, and its status.
QString runCaptured(const Command &command, const QStringList &args, int *status)
{
    QString text;
    out().flush();
    out().setString(&text);
    *status = command.run(args);
    out().flush();
    out().setString(nullptr);
    return text;
}

QString roff(QString text)
{
    return text.replace(QLatin1Char('-'), QLatin1String("\\-"));
}

// The words of the completion script's case line for COMMAND's sub-actions, and their place.
QStringList completedActions(const QString &script, const QString &command, int *word)
{
    const QRegularExpression line(
            QStringLiteral("^    %1\\) if \\[ \"\\$COMP_CWORD\" -eq (\\d+) \\]"
                           ".*compgen -W '([^']*)'")
                    .arg(QRegularExpression::escape(command)),
            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(script);
    *word = m.hasMatch() ? m.captured(1).toInt() : -1;
    return m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Whether the help of one of the command's first-place actions lists OPTION.
bool actionsHelpMentions(const Command &command, const CommandDetails &details,
        const QString &option)
{
    if (details.actionPosition != 1)
        return false;
    for (const ActionName &action : details.actions) {
        int status = -1;
        const QString help = runCaptured(
                command, { QLatin1String(action.name), QStringLiteral("--help") }, &status);
        if (help.contains(QStringLiteral("  ") + option))
            return true;
    }
    return false;
}

} // namespace

class tst_CommandTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAreWellFormed();
    void everyRowIsDocumented_data();
    void everyRowIsDocumented();
};

// Names are unique, and a README group is one run of rows, so its table row holds them all.
void tst_CommandTable::rowsAreWellFormed()
{
    QSet<QString> names;
    QStringList groups;
    for (const Command *c = commandsBegin(); c != commandsEnd(); ++c) {
        const QString name = QLatin1String(c->name);
        QVERIFY2(!names.contains(name), c->name);
        names.insert(name);
        QVERIFY2(c->run && c->details && *c->summary && *c->capability, c->name);
        const QString group = QLatin1String(c->capability);
        if (groups.isEmpty() || groups.constLast() != group) {
            QVERIFY2(!groups.contains(group), c->capability);
            groups << group;
        }
        const CommandDetails details = c->details();
        QCOMPARE(details.actions.empty(), details.actionPosition == 0);
        QCOMPARE(QString::fromLatin1(c->synopsis).contains(QLatin1String("ACTION")),
                !details.actions.empty());
        QSet<QString> actions;
        for (const ActionName &action : details.actions) {
            QVERIFY2(!actions.contains(QLatin1String(action.name)), action.name);
            actions.insert(QLatin1String(action.name));
        }
    }
    QVERIFY(names.size() >= 20);
}

void tst_CommandTable::everyRowIsDocumented_data()
{
    QTest::addColumn<QString>("name");
    for (const Command *c = commandsBegin(); c != commandsEnd(); ++c)
        QTest::newRow(c->name) << QString::fromLatin1(c->name);
}

void tst_CommandTable::everyRowIsDocumented()
{
    QFETCH(QString, name);
    const Command *command = findCommand(name);
    QVERIFY(command);
    const CommandDetails details = command->details();

    // The row's handler is the command's: its help names it, with the synopsis of the row.
    int status = -1;
    const QString help = runCaptured(*command, { QStringLiteral("--help") }, &status);
    QCOMPARE(status, int(ExitOk));
    QVERIFY2(help.startsWith(QStringLiteral("Usage: tessel ") + name), qPrintable(help));
    QVERIFY2(help.simplified().contains(synopsisOf(*command).simplified()), qPrintable(help));
    for (const ActionName &action : details.actions) {
        QVERIFY2(synopsisOf(*command).contains(QLatin1String(action.name)), action.name);
        if (details.actionPosition != 1)
            continue;
        // An action in the first place has its own help.
        const QString own = runCaptured(
                *command, { QLatin1String(action.name), QStringLiteral("--help") }, &status);
        QCOMPARE(status, int(ExitOk));
        QVERIFY2(own.startsWith(QStringLiteral("Usage: tessel ") + name), action.name);
    }

    const QRegularExpression listed(
            QStringLiteral("^  %1 ").arg(QRegularExpression::escape(name)),
            QRegularExpression::MultilineOption);
    QVERIFY2(toolHelp().contains(listed), "not in tessel --help");

    const QString script = QString::fromUtf8(bashCompletion());
    // The first "*)" of the script completes the command's name.
    const QRegularExpression commandWords(QStringLiteral("^        \\*\\) words='([^']*)'"),
            QRegularExpression::MultilineOption);
    QVERIFY(script.contains(commandWords));
    QVERIFY2(commandWords.match(script).captured(1).split(QLatin1Char(' ')).contains(name),
            "not completed as a command");
    QVERIFY2(script.contains(QStringLiteral("\n    ") + name + QLatin1Char(')')),
            "no options in the completion");
    int word = 0;
    const QStringList completed = completedActions(script, name, &word);
    QStringList actionNames;
    for (const ActionName &action : details.actions)
        actionNames << QLatin1String(action.name);
    QCOMPARE(completed, actionNames);
    if (!actionNames.isEmpty())
        QCOMPARE(word, details.actionPosition + 1);

    // An option's values are completed after it, and it is an option of the command.
    for (const OptionValues &v : details.optionValues) {
        QVERIFY2(help.contains(QStringLiteral("  ") + v.option)
                        || help.contains(QStringLiteral(", ") + v.option)
                        || actionsHelpMentions(*command, details, v.option),
                qPrintable(v.option));
        const QString line =
                QStringLiteral("    '%1 %2') COMPREPLY=($(compgen -W '%3' -- \"$cur\"))")
                        .arg(name, v.option, v.values.join(QLatin1Char(' ')));
        QVERIFY2(script.contains(line), qPrintable(line));
    }

    const QString man = QString::fromUtf8(manPage());
    const qsizetype section = man.indexOf(QStringLiteral(".SS ") + roff(name) + QLatin1Char('\n'));
    QVERIFY2(section >= 0, "no section in the man page");
    QVERIFY2(man.mid(section).contains(roff(synopsisOf(*command))), "man page synopsis");

    QVERIFY2(QString::fromUtf8(readmeTable()).contains(QLatin1Char('`') + name), "README table");
}

QTEST_GUILESS_MAIN(tst_CommandTable)
#include "tst_commandtable.moc"
