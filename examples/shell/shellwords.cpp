// SPDX-License-Identifier: LGPL-2.1-or-later
// Shell words: splitting a command line, quoting values, and expanding macros into a command
// so that a value can never change what the command does.
#include <VMacroExpander>
#include <VShell>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qhash.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    //! [split]
    VShell::Errors error;
    const QStringList words = VShell::splitArgs(
            QStringLiteral("cp -r 'My Documents' \"$'odd'\" ~/backup"), VShell::ExpandHome, &error);
    for (const QString &word : words)
        std::printf("word: [%s]\n", qPrintable(word));
    //! [split]
    if (error != VShell::SplitOk)
        return 1;

    //! [quote]
    const QString command = QStringLiteral("grep -n ") + VShell::quoteArg(QStringLiteral("it's $HOME"));
    std::printf("command: %s\n", qPrintable(command));
    //! [quote]

    //! [expand]
    QHash<QChar, QString> macros;
    macros.insert(QLatin1Char('f'), QStringLiteral("report; rm -rf ~.txt"));
    const QString safe = VMacroExpander::expandMacrosShellQuote(QStringLiteral("wc -l %f"), macros);
    std::printf("expanded: %s\n", qPrintable(safe)); // the value stays one word
    //! [expand]
    return safe.isNull() ? 1 : 0;
}
