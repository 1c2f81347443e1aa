#include "vmacroexpander_p.h"

#include "vshell.h"

#include <QtCore/qlogging.h>
#include <QtCore/qstack.h>

namespace {
inline bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9');
}

// A backslash before every character of `chars`.
QString backslashed(const QString &s, QLatin1String chars)
{
    QString r;
    r.reserve(s.size() + 8);
    for (const QChar c : s) {
        if (chars.contains(c))
            r.append(QLatin1Char('\\'));
        r.append(c);
    }
    return r;
}

QString singleQuoted(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

enum Kind {
    Plain,
    SingleQuoted,
    DoubleQuoted,
    DollarQuoted,
    Parenthesised,
    ParameterBraces,
    Arithmetic,
    BraceGroup,
};

struct Context
{
    Kind kind;
    bool inDoubleQuotes;
};

struct Saved
{
    QString text;
    int pos;
};

// The replacement text of a macro's words in context `ctx`; `afterTilde` when the macro follows
// an unquoted "~", which would otherwise make a value such as "root" a tilde prefix.
QString shellReplacement(const QStringList &words, const Context &ctx, bool afterTilde)
{
    const QString joined = words.join(QLatin1Char(' '));
    if (ctx.kind == Arithmetic) {
        // The expression is expanded as if double-quoted (single quotes do not stop "$(...)"),
        // then evaluated, where names would be looked up: one quoted operand with nothing to
        // expand is the only safe form.
        return singleQuoted(backslashed(joined, QLatin1String("$`\"\\")));
    }
    if (ctx.inDoubleQuotes) {
        // Inside "${...}" the parser still pairs single quotes and ends at "}".
        return backslashed(joined,
                ctx.kind == ParameterBraces ? QLatin1String("$`\"\\'}") : QLatin1String("$`\"\\"));
    }
    if (ctx.kind == SingleQuoted) {
        QString r = joined;
        return r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    }
    if (ctx.kind == DollarQuoted)
        return backslashed(joined, QLatin1String("'\\"));
    if (words.isEmpty())
        return QString(); // the macro text goes, nothing comes
    if (ctx.kind == BraceGroup || afterTilde) {
        // A brace group may be a brace expansion, where bare "," or ".." would split the value.
        QStringList quoted;
        for (const QString &w : words)
            quoted.append(singleQuoted(w));
        return quoted.join(QLatin1Char(' '));
    }
    return VShell::joinArgs(words);
}

// Characters after "$" that belong to it: a name or a special parameter.
inline bool continuesDollar(QChar d)
{
    return isWordChar(d) || QLatin1String("$#?!-*@").contains(d);
}
} // namespace

VMacroExpanderBase::VMacroExpanderBase(QChar c) : d(new VMacroExpanderBasePrivate)
{
    d->escapeChar = c;
}

VMacroExpanderBase::~VMacroExpanderBase() = default;

void VMacroExpanderBase::setEscapeChar(QChar c)
{
    d->escapeChar = c;
}

QChar VMacroExpanderBase::escapeChar() const
{
    return d->escapeChar;
}

int VMacroExpanderBase::expandPlainMacro(const QString &, int, QStringList &)
{
    qFatal("VMacroExpanderBase::expandPlainMacro called!");
    return 0;
}

int VMacroExpanderBase::expandEscapedMacro(const QString &, int, QStringList &)
{
    qFatal("VMacroExpanderBase::expandEscapedMacro called!");
    return 0;
}

int VMacroExpanderBase::offer(const QString &str, int pos, QStringList &ret)
{
    if (d->escapeChar.isNull())
        return expandPlainMacro(str, pos, ret);
    if (str.at(pos) == d->escapeChar)
        return expandEscapedMacro(str, pos, ret);
    return 0;
}

void VMacroExpanderBase::expandMacros(QString &str)
{
    QStringList words;
    int pos = 0;
    while (pos < str.size()) {
        const int n = offer(str, pos, words);
        if (n == 0) {
            ++pos;
        } else if (n < 0) {
            pos -= n;
        } else {
            const QString value = words.join(QLatin1Char(' '));
            words.clear();
            str.replace(pos, n, value);
            pos += int(value.size());
        }
    }
}

bool VMacroExpanderBase::expandMacrosShellQuote(QString &str, int &pos)
{
    QStack<Context> stack;
    QStack<Saved> arithmetic;
    Context ctx { Plain, false };
    QStringList words;

    const auto push = [&] { stack.push(ctx); };
    const auto pop = [&] { ctx = stack.pop(); };

    while (pos < str.size()) {
        const int n = offer(str, pos, words);
        if (n < 0) {
            pos -= n;
            continue;
        }
        if (n > 0) {
            const bool afterTilde = pos > 0 && str.at(pos - 1) == u'~';
            const QString value = shellReplacement(words, ctx, afterTilde);
            words.clear();
            str.replace(pos, n, value);
            pos += int(value.size());
            continue;
        }

        const QChar c = str.at(pos);
        if (ctx.kind == SingleQuoted) {
            if (c == u'\'')
                pop();
        } else if (c == u'\\') {
            pos += 2;
            continue;
        } else if (ctx.kind == DollarQuoted) {
            if (c == u'\'')
                pop();
        } else if (c == u'`') {
            str.replace(pos, 1, QStringLiteral("$( ")); // the space keeps "(" from making "$(("
            const int start = pos + 3;
            int p = start;
            for (;;) {
                if (p >= str.size()) {
                    pos = int(str.size());
                    return false;
                }
                const QChar e = str.at(p);
                if (e == u'`')
                    break;
                if (e == u'\\' && p + 1 < str.size()) {
                    const QChar next = str.at(p + 1);
                    if (next == u'$' || next == u'`' || next == u'\\'
                            || (next == u'"' && ctx.inDoubleQuotes))
                        str.remove(p, 1);
                    else
                        ++p;
                }
                ++p;
            }
            str[p] = QLatin1Char(')');
            push();
            ctx = { Parenthesised, false };
            pos = start;
            continue;
        } else if (c == u'$') {
            ++pos;
            if (pos >= str.size())
                break;
            const QChar dc = str.at(pos);
            if (dc == u'{') {
                push();
                ctx.kind = ParameterBraces;
            } else if (dc == u'(') {
                push();
                if (pos + 1 < str.size() && str.at(pos + 1) == u'(') {
                    pos += 2;
                    arithmetic.push({ str, pos });
                    ctx.kind = Arithmetic;
                    continue;
                }
                ctx = { Parenthesised, false };
            } else if (dc == u'\'' && !ctx.inDoubleQuotes) {
                push();
                ctx.kind = DollarQuoted;
            } else if (dc == u'"' && !ctx.inDoubleQuotes) {
                push();
                ctx = { DoubleQuoted, true };
            } else if (!continuesDollar(dc) && dc != d->escapeChar) {
                // A lone "$": the shell reads what follows as it stands ("$'" in double quotes,
                // "$\", "$`", "$)"...), so must the scan.
                continue;
            }
        } else if (ctx.kind == DoubleQuoted) {
            if (c == u'"')
                pop();
        } else if (c == u'"') {
            if (!ctx.inDoubleQuotes) {
                push();
                ctx = { DoubleQuoted, true };
            }
        } else if (c == u'\'') {
            if (!ctx.inDoubleQuotes) {
                push();
                ctx.kind = SingleQuoted;
            }
        } else if (ctx.kind == ParameterBraces) {
            if (c == u'}')
                pop();
        } else if (c == u')') {
            if (ctx.kind == Arithmetic) {
                if (pos + 1 < str.size() && str.at(pos + 1) == u')') {
                    pop();
                    arithmetic.pop();
                    pos += 2;
                    continue;
                }
                // Not arithmetic after all but "$(" then "(": undo and rescan as a command.
                const Saved saved = arithmetic.pop();
                str = saved.text;
                pos = saved.pos;
                ctx = { Parenthesised, false };
                push();
                continue;
            }
            if (ctx.kind == Parenthesised)
                pop();
            else
                break;
        } else if (c == u'}') {
            if (ctx.kind == BraceGroup)
                pop();
            else
                break;
        } else if (c == u'(') {
            push();
            ctx.kind = Parenthesised;
        } else if (c == u'{') {
            push();
            ctx.kind = BraceGroup;
        }
        ++pos;
    }
    return stack.isEmpty();
}

bool VMacroExpanderBase::expandMacrosShellQuote(QString &str)
{
    int pos = 0;
    return expandMacrosShellQuote(str, pos) && pos == str.size();
}

VWordMacroExpander::VWordMacroExpander(QChar c) : VMacroExpanderBase(c) { }

int VWordMacroExpander::expandPlainMacro(const QString &str, int pos, QStringList &ret)
{
    if (pos > 0 && isWordChar(str.at(pos - 1)))
        return 0;
    int end = pos;
    while (end < str.size() && isWordChar(str.at(end)))
        ++end;
    if (end == pos)
        return 0;
    return lookupMacro(str.mid(pos, end - pos), ret) ? end - pos : 0;
}

int VWordMacroExpander::expandEscapedMacro(const QString &str, int pos, QStringList &ret)
{
    if (pos + 1 >= str.size())
        return 0;
    const QChar next = str.at(pos + 1);
    if (next == escapeChar()) {
        ret.append(QString(escapeChar()));
        return 2;
    }
    if (next == u'{') {
        const int close = int(str.indexOf(QLatin1Char('}'), pos + 2));
        if (close < 0 || close == pos + 2)
            return 0;
        const int len = close - (pos + 2);
        return lookupMacro(str.mid(pos + 2, len), ret) ? len + 3 : 0;
    }
    int end = pos + 1;
    while (end < str.size() && isWordChar(str.at(end)))
        ++end;
    const int len = end - (pos + 1);
    if (len == 0)
        return 0;
    return lookupMacro(str.mid(pos + 1, len), ret) ? len + 1 : 0;
}

VCharMacroExpander::VCharMacroExpander(QChar c) : VMacroExpanderBase(c) { }

int VCharMacroExpander::expandPlainMacro(const QString &str, int pos, QStringList &ret)
{
    return lookupMacro(str.at(pos), ret) ? 1 : 0;
}

int VCharMacroExpander::expandEscapedMacro(const QString &str, int pos, QStringList &ret)
{
    if (pos + 1 >= str.size())
        return 0;
    if (str.at(pos + 1) == escapeChar()) {
        ret.append(QString(escapeChar()));
        return 2;
    }
    return lookupMacro(str.at(pos + 1), ret) ? 2 : 0;
}

namespace {
template <typename Key, typename Value>
QString expandFromMap(const QString &str, const QHash<Key, Value> &map, QChar c)
{
    VMacroMapExpander<Key, Value> expander(map, c);
    QString result = str;
    expander.expandMacros(result);
    return result;
}

template <typename Key, typename Value>
QString expandShellFromMap(const QString &str, const QHash<Key, Value> &map, QChar c)
{
    VMacroMapExpander<Key, Value> expander(map, c);
    QString result = str;
    if (!expander.expandMacrosShellQuote(result))
        return QString();
    return result;
}
} // namespace

QString VMacroExpander::expandMacros(const QString &str, const QHash<QChar, QString> &map, QChar c)
{
    return expandFromMap(str, map, c);
}

QString VMacroExpander::expandMacros(
        const QString &str, const QHash<QString, QString> &map, QChar c)
{
    return expandFromMap(str, map, c);
}

QString VMacroExpander::expandMacros(
        const QString &str, const QHash<QChar, QStringList> &map, QChar c)
{
    return expandFromMap(str, map, c);
}

QString VMacroExpander::expandMacros(
        const QString &str, const QHash<QString, QStringList> &map, QChar c)
{
    return expandFromMap(str, map, c);
}

QString VMacroExpander::expandMacrosShellQuote(
        const QString &str, const QHash<QChar, QString> &map, QChar c)
{
    return expandShellFromMap(str, map, c);
}

QString VMacroExpander::expandMacrosShellQuote(
        const QString &str, const QHash<QString, QString> &map, QChar c)
{
    return expandShellFromMap(str, map, c);
}

QString VMacroExpander::expandMacrosShellQuote(
        const QString &str, const QHash<QChar, QStringList> &map, QChar c)
{
    return expandShellFromMap(str, map, c);
}

QString VMacroExpander::expandMacrosShellQuote(
        const QString &str, const QHash<QString, QStringList> &map, QChar c)
{
    return expandShellFromMap(str, map, c);
}
