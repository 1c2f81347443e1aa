// SPDX-License-Identifier: LGPL-2.1-or-later
// Byte sizes, values with units, durations and relative dates in the user's locale.
#include <VFormat>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdatetime.h>

#include <cstdio>

static void show(const char *what, const QString &text)
{
    std::printf("%-28s %s\n", what, qPrintable(text));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // installs the library's catalog for the plural texts

    //! [format]
    const VFormat format { QLocale(QLocale::English) };
    show("formatByteSize(1536)", format.formatByteSize(1536));
    show("... metric, 2 decimals", format.formatByteSize(1536, 2, VFormat::MetricBinaryDialect));
    show("formatValue(0.0023, Meter)", format.formatValue(0.0023, VFormat::Meter));
    show("formatDuration(3725000)", format.formatDuration(3725000));
    show("formatSpelloutDuration", format.formatSpelloutDuration(3725000));
    show("formatDecimalDuration", format.formatDecimalDuration(5400000));
    show("formatRelativeDate(today)",
            format.formatRelativeDate(QDate::currentDate(), QLocale::LongFormat));
    //! [format]
    return 0;
}
