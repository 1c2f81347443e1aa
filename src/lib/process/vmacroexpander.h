// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VMACROEXPANDER_H
#define VMACROEXPANDER_H

#include "tessel_export.h"

#include <QtCore/qchar.h>
#include <QtCore/qhash.h>
#include <QtCore/qstring.h>
#include <QtCore/qstringlist.h>

#include <memory>

class VMacroExpanderBasePrivate;

/**
 * @class VMacroExpanderBase vmacroexpander.h <VMacroExpanderBase>
 * Replaces macros in a text by values that a subclass looks up.
 *
 * With an escape character (the default '%'), only positions holding it are offered to
 * expandEscapedMacro(); with U+0000 every position is offered to expandPlainMacro().
 * expandMacrosShellQuote() treats the text as a shell command and quotes every value for the
 * quoting context it stands in, so that the shell sees exactly the value.
 *
 * @sa VCharMacroExpander, VWordMacroExpander, VMacroExpander
 */
class TESSEL_EXPORT VMacroExpanderBase
{
public:
    /** Creates an expander with escape character @p c. */
    explicit VMacroExpanderBase(QChar c = QLatin1Char('%'));
    /** Destroys the expander. */
    virtual ~VMacroExpanderBase();

    /** Sets the escape character; U+0000 means none. */
    void setEscapeChar(QChar c);
    /** The escape character. */
    QChar escapeChar() const;

    /** Expands every macro of @p str in place, joining multi-word values with single spaces. */
    void expandMacros(QString &str);

    /**
     * Expands the macros of the shell command @p str from @p pos on, in place, quoting each value
     * for its context. Stops early at an unbalanced ")" or "}"; @p pos is then where scanning
     * stopped. Returns whether no quoting context was left open.
     *
     * A value either reaches the shell byte-exact or the expansion is refused (false, as for
     * bad syntax; refusedAt() and refusalReason() say where and why). A value is put in only
     * where the context is on the list below; in every other context it is refused.
     *
     * | Context | What a value becomes |
     * |---|---|
     * | a whole plain word; a "for ... in" list | VShell::joinArgs() of its words; no words: nothing |
     * | a plain word beside other text | the same; in a command word every word single-quoted, so that it cannot complete a reserved word or an assignment |
     * | an assignment NAME=..., a case word or pattern, NAME=... given to export, local, readonly, declare or typeset | one word: VShell::quoteArg() of the words joined with spaces |
     * | a name given to read, unset, getopts, mapfile, readarray, export, local, readonly, declare, typeset, "printf -v" or "test -v" | as a plain word, when the value holds no "[" and does not start with "-" or "+"; refused after an option that makes a name an integer, an array or a reference (-i, -a, -n...) or takes an argument of its own |
     * | an operand of an arithmetic test of test or "[" (-eq, -lt...) | as a plain word, when the whole word is a decimal integer with an optional sign |
     * | an argument of shift, exit, return, break, continue or ulimit | as a plain word, when neither the value nor the word holds "[", "=", "++" or "--": two shells evaluate it as arithmetic, which then only reads variables |
     * | a descriptor after ">&" or "<&" | as a plain word, when the word is a decimal number or "-" |
     * | an argument of eval; the action of trap | quoted twice: first for where it stands in the text the command evaluates (eval's arguments joined with spaces, trap's action, after this command's own quote removal), scanned as a command like the rest; then that form for where it stands in this command, unquoted, in "..." or in '...' |
     * | a signal name given to trap | as a plain word |
     * | right after "$NAME" or "$1", "$#"... | as its context, the parameter rewritten as "${NAME}" |
     * | '...' | each apostrophe written as '\'' |
     * | "..." | a backslash before each $, backquote, double quote and backslash |
     * | "$(...)" and backquote bodies | scanned as commands; backquotes rewritten as "$( ...)" |
     * | "${X:-...}", "${X-...}", "${X:+...}" inside double quotes | a backslash before each $, backquote, double quote, backslash and "}"; an apostrophe put in double quotes, with only plain text beside it; refused with "<(", ">(" or a "~" that could start a tilde prefix |
     * | a here-document body, unquoted delimiter | a backslash before each $, backquote and backslash; refused with a newline, when its line would equal the delimiter, or after "<<-" when it would start the line with a tab |
     * | a here-document body, quoted delimiter | as it stands; refused as above |
     * | a comment | VShell::joinArgs() (inert); refused with a newline |
     *
     * | Refused | Why |
     * |---|---|
     * | "$((...))", "((...))", "$[...]", "for ((", arguments of let and integer, values after declare -i | arithmetic runs what a value holds in several shells |
     * | a name with "[" or a leading option, as above | a subscript is arithmetic; an option changes what the builtin does (mapfile -C runs a command) |
     * | in eval's arguments or trap's action: anything but plain characters, quotes, backslashes, "$NAME" and "${NAME}"; a value right after "$NAME"; in the text evaluated, anything refused elsewhere, a command substitution around the value, eval, trap or a shell command (sh, bash, ssh...), or a form the scan would rewrite; a trap action that would read as "-", a number or nothing | the second reading is placed only where both readings are known |
     * | inside a command substitution or backquotes that are part of an argument of eval, trap, read, unset, a test operand or a name | the value the substitution prints would be evaluated or read as a name |
     * | array subscripts NAME[...], compound assignments NAME=(...), "[[ ... ]]" | subscripts and operands there are arithmetic |
     * | $'...' | an escape of the command can continue into the value |
     * | "${...}" names, patterns, substrings, words after ":=", "=", "?" or "+", unquoted "${X:-...}" words | the value would be read as a pattern, assigned, or split and globbed |
     * | quotes nested in "${...}"; quotes or "${...}" inside a here-document body | shells pair them differently |
     * | a word with an unquoted *, ?, [, ], { or } | globbing or brace expansion would change the value |
     * | a tilde prefix ("~%v", "~user%v") | one shell expands ~'name' |
     * | after a leading "=" of a word | one shell puts a command's path there |
     * | a loop variable, a function name, a here-document delimiter | a value must not name or delimit |
     * | values holding U+0000 or a lone surrogate | no shell can receive them |
     *
     * A construct the scanner cannot read (shells disagree on it, or it is not modelled: "<(",
     * ">(", "(" where a word stands, arithmetic with parentheses or quotes, a here-document
     * without its delimiter line, an apostrophe in "${...}" inside double quotes) is copied as
     * it stands with the rest of the command, so a command without macros there is never
     * refused; any macro after it is refused.
     *
     * For eval and trap, a parameter of the command ("$cmp", "${1}") is taken as a plain word of
     * unknown content: the command's own variables are trusted to hold plain words, and one that
     * stands where a command word would is trusted to name a command that does not evaluate its
     * arguments.
     *
     * Quoting cannot protect a value that reaches its command exactly and is then evaluated by
     * it: "sh -c '... %v'", "ssh host '...'", a printf format, a variable declared as an integer,
     * a name given to a builtin (the value chooses the variable it sets), input given to eval by
     * other means (eval of "$(cat)").
     *
     * The scan takes time linear in the length of the command.
     */
    bool expandMacrosShellQuote(QString &str, int &pos);
    /** The above from position 0; true only when it succeeded and scanned the whole text. */
    bool expandMacrosShellQuote(QString &str);

    /**
     * Where the last expandMacrosShellQuote() refused a value: the position of its macro in the
     * text it was given, or -1 when it did not refuse one (a text left open or unbalanced
     * fails without a refusal).
     */
    int refusedAt() const;
    /** The length of the refused macro; 0 when refusedAt() is -1 or no macro was to blame. */
    int refusedLength() const;
    /** Why the value was refused, as in "inside arithmetic"; empty when none was. */
    QString refusalReason() const;

protected:
    /**
     * Called at each position @p pos of @p str when there is no escape character. Returns 0 when
     * no macro starts here, n > 0 when one of n characters does (its words appended to @p ret),
     * or n < 0 to skip -n characters unchanged. Subclasses that use it must override it.
     */
    virtual int expandPlainMacro(const QString &str, int pos, QStringList &ret);
    /** As expandPlainMacro(), for positions holding the escape character. */
    virtual int expandEscapedMacro(const QString &str, int pos, QStringList &ret);

private:
    int offer(const QString &str, int pos, QStringList &ret);

    Q_DISABLE_COPY(VMacroExpanderBase)
    const std::unique_ptr<VMacroExpanderBasePrivate> d;
};

/**
 * @class VWordMacroExpander vmacroexpander.h <VWordMacroExpander>
 * Expands word macros: "%name", "%{any name}", or bare words without an escape character.
 * Names are runs of ASCII letters, digits and "_"; a name in braces is anything up to the first
 * "}" that holds no "{". "%%" gives "%".
 *
 * @sa VCharMacroExpander, VMacroExpander
 */
class TESSEL_EXPORT VWordMacroExpander : public VMacroExpanderBase
{
public:
    /** Creates an expander with escape character @p c. */
    explicit VWordMacroExpander(QChar c = QLatin1Char('%'));

protected:
    /** Appends the words of macro @p name to @p ret and returns true, or returns false if unknown. */
    virtual bool lookupMacro(const QString &name, QStringList &ret) = 0;

    /** See VMacroExpanderBase. */
    int expandPlainMacro(const QString &str, int pos, QStringList &ret) override;
    /** See VMacroExpanderBase. */
    int expandEscapedMacro(const QString &str, int pos, QStringList &ret) override;
};

/**
 * @class VCharMacroExpander vmacroexpander.h <VCharMacroExpander>
 * Expands one-character macros such as "%f"; "%%" gives "%".
 *
 * @sa VWordMacroExpander, VMacroExpander, VShell
 */
class TESSEL_EXPORT VCharMacroExpander : public VMacroExpanderBase
{
public:
    /** Creates an expander with escape character @p c. */
    explicit VCharMacroExpander(QChar c = QLatin1Char('%'));

protected:
    /** Appends the words of macro @p name to @p ret and returns true, or returns false if unknown. */
    virtual bool lookupMacro(QChar name, QStringList &ret) = 0;

    /** See VMacroExpanderBase. */
    int expandPlainMacro(const QString &str, int pos, QStringList &ret) override;
    /** See VMacroExpanderBase. */
    int expandEscapedMacro(const QString &str, int pos, QStringList &ret) override;
};

/**
 * @namespace VMacroExpander
 * Macro expansion from a map: a QString value is one word, a list value all its words.
 */
namespace VMacroExpander {
/** @p str with its one-character macros replaced from @p map. */
TESSEL_EXPORT QString expandMacros(
        const QString &str, const QHash<QChar, QString> &map, QChar c = QLatin1Char('%'));
/** @p str with its word macros replaced from @p map. */
TESSEL_EXPORT QString expandMacros(
        const QString &str, const QHash<QString, QString> &map, QChar c = QLatin1Char('%'));
/** @p str with its one-character macros replaced from @p map. */
TESSEL_EXPORT QString expandMacros(
        const QString &str, const QHash<QChar, QStringList> &map, QChar c = QLatin1Char('%'));
/** @p str with its word macros replaced from @p map. */
TESSEL_EXPORT QString expandMacros(
        const QString &str, const QHash<QString, QStringList> &map, QChar c = QLatin1Char('%'));
/** The shell command @p str with its macros replaced and quoted; a null string on failure. */
TESSEL_EXPORT QString expandMacrosShellQuote(
        const QString &str, const QHash<QChar, QString> &map, QChar c = QLatin1Char('%'));
/** The shell command @p str with its macros replaced and quoted; a null string on failure. */
TESSEL_EXPORT QString expandMacrosShellQuote(
        const QString &str, const QHash<QString, QString> &map, QChar c = QLatin1Char('%'));
/** The shell command @p str with its macros replaced and quoted; a null string on failure. */
TESSEL_EXPORT QString expandMacrosShellQuote(
        const QString &str, const QHash<QChar, QStringList> &map, QChar c = QLatin1Char('%'));
/** The shell command @p str with its macros replaced and quoted; a null string on failure. */
TESSEL_EXPORT QString expandMacrosShellQuote(
        const QString &str, const QHash<QString, QStringList> &map, QChar c = QLatin1Char('%'));
} // namespace VMacroExpander

#endif
