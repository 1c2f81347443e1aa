// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VSHELL_H
#define VSHELL_H

#include "tessel_export.h"

#include <QtCore/qflags.h>
#include <QtCore/qobjectdefs.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

/**
 * @namespace VShell
 * Splitting, quoting and joining of command lines the way a POSIX shell reads a simple command,
 * and expansion and collapse of a leading tilde.
 *
 * Only the space character separates words (with RejectMeta an unquoted tab or newline fails);
 * no variable, command or glob expansion is done. Words built with quoteArg() and joinArgs()
 * are safe to hand to "/bin/sh -c".
 */
namespace VShell {
Q_NAMESPACE_EXPORT(TESSEL_EXPORT)

/** Options of splitArgs(). */
enum Option {
    NoOptions = 0, ///< plain splitting
    ExpandHome = 1, ///< expand a leading "~" or "~name" of a word to the home directory
    RejectMeta = 2, ///< fail with SplitHasMeta on shell syntax a plain split cannot honour
};
/** A combination of Option values. */
Q_DECLARE_FLAGS(Options, Option)
Q_FLAG_NS(Options)

/** The outcome of splitArgs(). */
enum Errors : int {
    SplitOk = 0, ///< success
    SplitBadQuote = 1, ///< a quote is not closed, or the text ends inside an escape
    SplitHasMeta = 2, ///< with RejectMeta: a meta character or a leading variable assignment
};
Q_ENUM_NS(Errors)

/**
 * Splits @p text into words, removing quotes and escapes ('...', "...", $'...' and backslash).
 * Returns an empty list on failure; @p error, when not null, receives the outcome.
 *
 * As sh reads it: a backslash-newline outside single quotes (also inside double quotes) joins
 * lines and leaves nothing. With RejectMeta an unquoted tab or newline and an unquoted "~"
 * starting a word (without ExpandHome) fail with SplitHasMeta, since sh would split or expand
 * them. $'...' is read as bash reads it: it ends at a NUL ("$'a\0b'" is "a"), so no escape puts
 * U+0000 in a word (a U+0000 of @p text itself, which sh could never be given, stays a
 * character of its word); the bytes of "\x" and octal escapes are read as UTF-8
 * ("$'\xc3\xa9'" is "é"), and a byte that forms no character, such as "$'\xff'" or
 * "$'\777'", becomes U+FFFD.
 *
 * The words of a text up to 4096 characters share one block of memory, each an ordinary
 * QString of its own (changing one copies it); a word kept alone keeps that block.
 */
TESSEL_EXPORT QStringList splitArgs(
        const QString &text, Options options = NoOptions, Errors *error = nullptr);

/** @p word in a form that the shell reads back as exactly one word equal to it. */
TESSEL_EXPORT QString quoteArg(const QString &word);

/** quoteArg() of every word, joined with single spaces. */
TESSEL_EXPORT QString joinArgs(const QStringList &words);

/**
 * @p path with a leading "~" or "~name" replaced by that home directory; an empty string for an
 * unknown user. A leading "\~" loses its backslash.
 */
TESSEL_EXPORT QString tildeExpand(const QString &path);

/** @p path with a leading home-directory prefix replaced by "~" (a plain prefix test). */
TESSEL_EXPORT QString tildeCollapse(const QString &path);
} // namespace VShell

Q_DECLARE_OPERATORS_FOR_FLAGS(VShell::Options)

#endif
