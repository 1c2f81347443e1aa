// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef TESSEL_TOOL_OUTPUT_H
#define TESSEL_TOOL_OUTPUT_H

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

class QCommandLineOption;
class QCommandLineParser;

// Text from outside (process names, file names, plugin data) made safe for a terminal: control
// characters, bidirectional overrides and the backslash come out as backslash escapes, so that
// no record can move the cursor, forge a row or reorder what follows it.
QString plainText(const QString &text);
QString plainList(const QStringList &list, const QString &separator = QStringLiteral(", "));

// Writes one JSON document and a newline to standard output; --json keeps text exact.
void printJson(const QJsonObject &object);
void printJson(const QJsonArray &array);
QJsonArray jsonStrings(const QStringList &list);

// The --json option of the commands that print records.
QCommandLineOption jsonOption();

// Whether colour and other terminal escapes may go to standard output: only to a terminal, and
// never with NO_COLOR set to a non-empty value.
bool colourOutput();

// Flushes everything written to standard output; false when any write failed (a full disk,
// /dev/full, a closed pipe).
bool finishOutput();

#endif
