// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vmacroexpander_p.h"

#include "vshell.h"

#include <QtCore/qlogging.h>
#include <QtCore/qlist.h>

namespace {
// Replaces macros in a string, either as plain text or quoted to suit the place in a shell command
// where the macro stands. A subclass reports through offer() what stands at a position;
// expandMacros() pastes the words raw, while expandMacrosShellQuote() hands the text to a
// ShellScanner. The scanner copies source to output in one loop and keeps a stack of frames for
// open quotes, braces, arithmetic and here-documents; its top frame tells substitute() how to
// write a value. Where it finds no dependable spelling it gives up with Refused, and the caller
// gets false.
inline bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9');
}

// Digits are left out because "$1x" is parameter 1 followed by the text "x", while "$x1" is one
// name.
inline bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'_' || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

inline bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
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

// An apostrophe cannot be escaped inside single quotes, so the string is closed, an escaped
// apostrophe added and the string reopened: it's becomes 'it'\''s'.
QString singleQuoted(const QString &s)
{
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Characters that end a word outside quotes.
inline bool isBoundary(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u';':
    case u'&':
    case u'|':
    case u'(':
    case u')':
    case u'<':
    case u'>':
        return true;
    default:
        return false;
    }
}

// "NAME=" or "NAME+=" at the start of `word`: an assignment where a command word would stand.
bool isAssignment(QStringView word)
{
    if (word.isEmpty() || !isNameStart(word.at(0)))
        return false;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c == u'=')
            return true;
        if (c == u'+')
            return i + 1 < word.size() && word.at(i + 1) == u'=';
        if (!isWordChar(c))
            return false;
    }
    return false;
}

// The contexts a value may stand in. Anything the scanner reads but lists no quoting rule for
// refuses a value; anything it cannot read makes it copy the rest and refuse every value there.
enum Kind {
    Command, // top level, "$(...)", "(...)", "{ ...; }", backquote contents
    Case, // "case ... in ... esac"
    SingleQuoted,
    DoubleQuoted,
    DollarQuoted, // $'...': read to find its end, never given a value
    Braces, // "${...}"
    HereDoc, // a here-document body
};

enum Phase {
    CaseSubject,
    CasePattern,
    CaseBody,
    BraceName,
    BraceWord, // after ":-", "-" or ":+" inside double quotes: the one place a value may go
    BraceOther, // names, patterns, substrings, unquoted or assigning words: no value
};

// What the command word of the current simple command does with its arguments.
enum Verb {
    Plain,
    Evaluating, // let, integer, eval, trap, alias, nameref: arguments may be code or numbers
    Declaring, // export, local, readonly, declare, typeset: names and values of NAME=value
    Naming, // read, unset, getopts, mapfile, readarray, wait: arguments may be variable names
    LoopName, // the word after "for" or "select"
    Testing, // test and "[": an operand of -eq and the like is evaluated as a number
    Counting, // shift, exit, return, break, continue, ulimit: two shells evaluate the numbers
    Printing, // printf: with -v or a numeric conversion its arguments are numbers or names
};

// Options of a naming or declaring builtin after which an argument is still a plain name:
// none of them takes an argument, makes a name an integer, an array or a reference.
const char *safeOptions(QStringView verb)
{
    if (verb == u"read")
        return "-rsaAeE";
    if (verb == u"unset")
        return "-vfn";
    if (verb == u"mapfile" || verb == u"readarray")
        return "-t";
    if (verb == u"getopts")
        return "-";
    if (verb == u"wait")
        return "-nf";
    return "-rxgtfFp"; // export, local, readonly, declare, typeset
}

// A shell reads a name only through a subscript ("a[...]", arithmetic in several shells); a
// leading "-" or "+" would make the value an option, and mapfile's -C takes a command.
bool isSafeName(const QString &value)
{
    return !value.contains(QLatin1Char('[')) && !value.startsWith(QLatin1Char('-'))
            && !value.startsWith(QLatin1Char('+'));
}

// A decimal integer, signed or not: what every shell reads as the same number and nothing else.
bool isPlainInteger(const QString &value)
{
    qsizetype i = value.startsWith(QLatin1Char('-')) || value.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i >= value.size())
        return false;
    for (; i < value.size(); ++i) {
        if (!isDigit(value.at(i)))
            return false;
    }
    return true;
}

// Arithmetic that can only read numbers and variables: no subscript (whose command
// substitutions two shells run) and no assignment or increment. The variables it names are the
// command's own or the environment's, trusted as the rest of the command is.
bool isInertArithmetic(const QString &value)
{
    return !value.contains(QLatin1Char('[')) && !value.contains(QLatin1Char('='))
            && !value.contains(QLatin1String("++")) && !value.contains(QLatin1String("--"));
}

// Operators of test whose operands one shell evaluates as arithmetic.
bool isArithmeticTest(QStringView w)
{
    static const char *const ops[] = { "-eq", "-ne", "-lt", "-le", "-gt", "-ge" };
    for (const char *op : ops) {
        if (w == QLatin1String(op))
            return true;
    }
    return false;
}

// Whether a printf format (as written, quotes and all) holds a numeric conversion, whose
// argument one shell evaluates as arithmetic.
bool hasNumericConversion(QStringView format)
{
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if (format.at(i) != u'%')
            continue;
        qsizetype j = i + 1;
        while (j < format.size() && QLatin1String("-+ #0123456789.*").contains(format.at(j)))
            ++j;
        if (j < format.size() && QLatin1String("diouxXeEfFgGaAc").contains(format.at(j)))
            return true;
        i = j;
    }
    return false;
}

struct Frame
{
    Kind kind = Command;
    bool dq = false; // inside double quotes
    char16_t closer = 0; // Command: ')', '}' or 0 for the outermost
    Phase phase = CaseSubject;
    const char *refuse = nullptr; // why no value may stand here
    qsizetype outStart = 0; // Braces: output position after "${"
    int owner = 0; // stack index of the command frame whose word this frame is part of
    // Command and Case: the word being read
    qsizetype wordStart = -1; // its output position, -1 between words
    bool wordAtCommand = false; // it began where a command word stands
    qsizetype wordMacro = -1; // source position of its first value
    int wordMacroLength = 0;
    const char *wordSpecial = nullptr; // an unquoted character of it that would change a value
    Verb verb = Plain;
    bool options = false; // Declaring, Naming: an option came before
    bool unsafeOptions = false; // and one of them is not in `safe`
    bool printfName = false; // Printing: the first argument was -v, a name follows
    bool testName = false; // Testing: the last argument was -v, a name follows
    bool dupTarget = false; // after ">&" or "<&": a descriptor, which one shell evaluates
    const char *safe = nullptr; // Declaring, Naming: options that keep a name a name
    bool numeric = false; // Testing, Printing: the arguments are read as numbers or names
    int args = 0; // Testing, Printing: words after the command word so far
    qsizetype commandMacro = -1; // Testing: source position of a value among the arguments
    int commandMacroLength = 0;
    qsizetype integerMacro = -1; // Testing: an integer value in the word being read
    int integerMacroLength = 0;
    // HereDoc
    bool substitution = false; // Command: the body of "$(...)"
    bool quoted = false; // the delimiter was quoted
    bool stripTabs = false; // "<<-"
    qsizetype bodyEnd = 0; // start of the delimiter line
    qsizetype termEnd = 0; // end of the delimiter line (its newline included)
    QString delim;
};

// A here-document whose operator has been read but whose body, starting after the next newline,
// has not. The depth is the stack size at the operator; run() compares it at the newline, so that
// the body starts in the same construct as its operator.
struct PendingHereDoc
{
    QString delim;
    bool quoted;
    bool stripTabs;
    qsizetype depth;
};

// Lost: the scanner met a construct it cannot read and copied the rest, which held no value.
enum Status { Done, Stopped, Unterminated, Refused, Lost };

// One pass over a command: run() dispatches each character to the step function of the
// innermost context; substitute() quotes a value by the same context. Every character is looked
// at once, apart from backquote contents, here-document bodies and arithmetic, which a forward
// search delimits before they are scanned, and the arguments of eval and trap, which are read
// ahead once and then either copied or scanned as usual, and their evaluated text scanned once;
// nothing is scanned again from a saved position.
template <typename Offer> class ShellScanner
{
public:
    // The offer callable is kept by reference and must outlive the scanner. inHereDoc is true for
    // backquote contents found inside a here-document body, so the nested scanner applies the ban
    // on newlines in values too.
    ShellScanner(const Offer &offer, QChar escape, bool inHereDoc)
        : offer(offer),
          escape(escape),
          outerHereDoc(inHereDoc)
    {
    }

    Status run(const QString &src, qsizetype &pos, QString &out);
    bool closed() const { return stack.size() == 1 && pending.isEmpty(); }
    int macros = 0;
    int escapes = 0; // escape characters put in as text ("%%")
    qsizetype refusedAt = -1;
    int refusedLength = 0;
    const char *refusal = nullptr;
    // Scanning the text an eval or trap of the command evaluates: no eval or trap in it is read
    // again, and where each value went is recorded.
    bool nested = false;
    // Set for the contents of backquotes that stand in an argument no value may reach.
    const char *enclosing = nullptr;
    QList<QPair<qsizetype, qsizetype>> *valueRanges = nullptr;

private:
    Frame &top() { return stack.last(); }
    void push(Frame f)
    {
        const Frame &parent = stack.last();
        if (f.kind == Command || f.kind == Case) {
            f.owner = int(stack.size());
        } else {
            f.owner = parent.owner;
            // Quoting inside a here-document body follows rules of its own.
            if (!f.refuse && parent.kind == HereDoc)
                f.refuse = "in quotes or ${...} inside a here-document body";
            if (!f.refuse && parent.kind != Command && parent.kind != Case)
                f.refuse = parent.refuse;
        }
        stack.append(f);
        tilde = false;
    }
    void pop()
    {
        stack.removeLast();
        tilde = false;
    }
    // Why a value printed by a command substitution here may not become part of the argument of
    // an enclosing command (eval, read, [ ... -eq ...]); null when it may. The frames below the
    // owner of the innermost context, and with `withOwner` that owner too (a backquote's output
    // joins its word); with `dryRun` nothing is noted in them.
    const char *substitutionRefusal(
            qsizetype at, int length, const QString &out, bool withOwner, bool dryRun)
    {
        if (enclosing)
            return enclosing;
        static const QString unknown = QStringLiteral("["); // what the substitution prints
        const int owner = top().owner;
        for (int i = 0; i <= owner && i < stack.size(); ++i) {
            if ((i == owner && !withOwner)
                    || (stack[i].kind != Command && stack[i].kind != Case))
                continue;
            if (stack[i].verb == Plain && !stack[i].dupTarget)
                continue;
            Frame copy;
            if (dryRun)
                copy = stack[i];
            if (const char *why = verbRefusal(dryRun ? copy : stack[i], unknown, at, length, out))
                return why;
        }
        return nullptr;
    }
    Status refuse(qsizetype at, int length, const char *why)
    {
        refusedAt = at;
        refusedLength = length;
        refusal = why;
        return Refused;
    }
    bool inHereDoc() const { return outerHereDoc || hereDocs > 0; }
    qsizetype limit() const { return limits.isEmpty() ? srcSize : limits.last(); }
    bool escapeText(const QString &joined) const;
    void beginWord(Frame &f, QString &out);
    Status endWord(Frame &f, const QString &out);
    static void endCommand(Frame &f)
    {
        f.verb = Plain;
        f.options = false;
        f.unsafeOptions = false;
        f.printfName = false;
        f.testName = false;
        f.dupTarget = false;
        f.numeric = false;
        f.args = 0;
        f.commandMacro = -1;
        f.integerMacro = -1;
    }
    const char *verbRefusal(Frame &owner, const QString &value, qsizetype at, int length,
            const QString &out);
    Status lost(const char *why, const QString &src, qsizetype &pos, QString &out);
    Status substitute(const QStringList &words, qsizetype at, int length, QString &out);
    QString commandValue(Frame &f, const QStringList &words, qsizetype at, int length,
            const QString &out, const char **why);
    bool checkHereDocLine(const QString &out);
    Status backquote(const QString &src, qsizetype &pos, QString &out);
    Status dollar(const QString &src, qsizetype &pos, QString &out);
    Status arithmetic(const QString &src, qsizetype &pos, QString &out, int open);
    Status hereDocOperator(const QString &src, qsizetype &pos, QString &out);
    Status startHereDoc(const QString &src, qsizetype &pos, QString &out);
    Status word(const QString &src, qsizetype &pos, QString &out);
    Status comment(const QString &src, qsizetype &pos, QString &out);
    Status evaluated(const QString &src, qsizetype &pos, QString &out, bool trap, bool &handled);
    Status endHereDoc(const QString &src, qsizetype &pos, QString &out);

    Status stepSingleQuoted(const QString &src, qsizetype &pos, QString &out);
    Status stepDollarQuoted(const QString &src, qsizetype &pos, QString &out);
    Status stepDoubleQuoted(const QString &src, qsizetype &pos, QString &out);
    Status stepBraces(const QString &src, qsizetype &pos, QString &out);
    Status stepHereDoc(const QString &src, qsizetype &pos, QString &out);
    Status stepCommand(const QString &src, qsizetype &pos, QString &out);

    const Offer &offer;
    const QChar escape;
    const bool outerHereDoc;
    QList<qsizetype> limits; // ends of the here-document bodies being scanned
    QStringList delims; // and their delimiters
    qsizetype srcSize = 0;
    const QString *srcText = nullptr;
    QList<Frame> stack;
    QList<PendingHereDoc> pending;
    QStringList words;
    int hereDocs = 0;
    bool tilde = false; // an unquoted "~" began a tilde prefix that may still be going on
    bool commandPosition = true;
    qsizetype nameStart = -1; // output position of the "$" of a "$NAME" just copied
    qsizetype nameEnd = -1;
    bool nameGrows = false; // a name, not a special parameter: word characters extend it
    qsizetype lineStart = 0; // output position of the current here-document line
    bool lineHasValue = false;
    qsizetype lineValueAt = 0; // and where its last value came from
    int lineValueLength = 0;
};

// The escape character itself ("%%") where it needs no quoting is text of the command.
template <typename Offer> bool ShellScanner<Offer>::escapeText(const QString &joined) const
{
    return joined.size() == 1 && joined.at(0) == escape && !escape.isNull()
            && VShell::quoteArg(joined) == joined;
}

template <typename Offer> void ShellScanner<Offer>::beginWord(Frame &f, QString &out)
{
    if (f.wordStart < 0) {
        f.wordStart = out.size();
        f.wordAtCommand = commandPosition;
    }
}

template <typename Offer> Status ShellScanner<Offer>::endWord(Frame &f, const QString &out)
{
    if (f.wordStart < 0)
        return Done;
    if (f.wordMacro >= 0 && f.wordSpecial)
        return refuse(f.wordMacro, f.wordMacroLength, f.wordSpecial);
    const QStringView text = QStringView(out).mid(f.wordStart);
    if (f.wordAtCommand && !isAssignment(text) && text != u"!")
        commandPosition = false;
    if (f.dupTarget) {
        f.dupTarget = false;
        if (f.wordMacro >= 0) {
            QString bare = text.toString();
            bare.remove(QLatin1Char('"'));
            bare.remove(QLatin1Char('\''));
            bool digits = !bare.isEmpty();
            for (const QChar c : std::as_const(bare))
                digits = digits && isDigit(c);
            if (!digits && bare != u"-")
                return refuse(f.wordMacro, f.wordMacroLength,
                        "after \">&\" or \"<&\", where one shell evaluates a word as a number");
        }
    }
    if (f.wordAtCommand && f.verb == Plain && text == u"[")
        f.verb = Testing;
    else if (f.verb == Testing || f.verb == Printing || f.verb == Counting) {
        ++f.args;
        const bool wasTestName = f.testName;
        f.testName = f.verb == Testing && text == u"-v" && !wasTestName;
        if (f.integerMacro >= 0) {
            // An integer stays one only as the whole word: "x%v" would name a variable.
            QString bare = text.toString();
            bare.remove(QLatin1Char('"'));
            bare.remove(QLatin1Char('\''));
            if (f.verb == Counting ? !isInertArithmetic(bare) : !isPlainInteger(bare)) {
                if (f.numeric)
                    return refuse(f.integerMacro, f.integerMacroLength,
                            f.verb == Counting
                                    ? "an argument of shift, exit, return, break, continue or "
                                      "ulimit with \"[\", \"=\", \"++\" or \"--\", "
                                      "evaluated as arithmetic"
                                    : "an operand of an arithmetic test (-eq, -lt...)");
                if (f.commandMacro < 0) {
                    f.commandMacro = f.integerMacro;
                    f.commandMacroLength = f.integerMacroLength;
                }
            }
            f.integerMacro = -1;
        }
        if (f.verb == Testing && isArithmeticTest(text)) {
            f.numeric = true;
            if (f.commandMacro >= 0)
                return refuse(f.commandMacro, f.commandMacroLength,
                        "an operand of an arithmetic test (-eq, -lt...)");
        }
        if (f.verb == Printing && f.args == 1 && text == u"-v")
            f.printfName = true;
        else if (f.verb == Printing && f.args == (f.printfName ? 3 : 1)
                && hasNumericConversion(text))
            f.numeric = true;
    }
    if ((f.verb == Declaring || f.verb == Naming)
            && (text.startsWith(u'-') || text.startsWith(u'+'))) {
        f.options = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (!QLatin1String(f.safe).contains(text.at(i)))
                f.unsafeOptions = true;
        }
    }
    if (f.verb == LoopName)
        f.verb = Plain;
    f.wordStart = -1;
    f.wordMacro = -1;
    f.wordSpecial = nullptr;
    return Done;
}

// Why the command a value would be an argument of may not get it; null when it may.
template <typename Offer>
const char *ShellScanner<Offer>::verbRefusal(
        Frame &owner, const QString &value, qsizetype at, int length, const QString &out)
{
    if (owner.dupTarget && value != u"-" && !(isPlainInteger(value) && isDigit(value.at(0))))
        return "after \">&\" or \"<&\", where one shell evaluates a word as a number";
    switch (owner.verb) {
    case Plain:
        return nullptr;
    case Counting:
        if (isInertArithmetic(value)) {
            if (owner.integerMacro < 0) {
                owner.integerMacro = at;
                owner.integerMacroLength = length;
            }
            return nullptr;
        }
        return "an argument of shift, exit, return, break, continue or ulimit with \"[\", \"=\", "
               "\"++\" or \"--\", evaluated as arithmetic";
    case Evaluating:
        return "argument of a command that evaluates it (let, integer, eval, trap, alias...)";
    case LoopName:
        return "loop variable name";
    case Naming:
        if (owner.unsafeOptions)
            return "argument of read, unset, getopts or mapfile after an option that takes one";
        if (!isSafeName(value))
            return "name given to read, unset, getopts or mapfile with a \"[\" or a leading option";
        return nullptr;
    case Declaring: {
        const QStringView word =
                owner.wordStart >= 0 ? QStringView(out).mid(owner.wordStart) : QStringView();
        if (!isAssignment(word)) {
            if (owner.unsafeOptions)
                return "name given to export, local or readonly after an option such as -i or -n";
            if (!isSafeName(value))
                return "name given to export, local or readonly with a \"[\" or a leading option";
            return nullptr;
        }
        if (owner.options)
            return "argument of export, local or readonly after an option";
        return nullptr;
    }
    case Testing:
    case Printing:
        if (owner.verb == Printing && owner.printfName && owner.args == 1) {
            if (!isSafeName(value))
                return "name given to printf -v with a \"[\" or a leading option";
            return nullptr;
        }
        if (owner.verb == Testing && owner.testName) {
            if (!isSafeName(value))
                return "name given to test -v with a \"[\" or a leading option";
            return nullptr;
        }
        if (owner.verb == Testing && isPlainInteger(value)) {
            // No shell evaluates a decimal integer into anything else; endWord() sees the rest.
            if (owner.integerMacro < 0) {
                owner.integerMacro = at;
                owner.integerMacroLength = length;
            }
            return nullptr;
        }
        if (owner.numeric)
            return owner.verb == Testing ? "an operand of an arithmetic test (-eq, -lt...)"
                                         : "an argument of printf -v or of a numeric conversion";
        if (owner.commandMacro < 0) {
            owner.commandMacro = at;
            owner.commandMacroLength = length;
        }
        return nullptr;
    }
    return nullptr;
}

// Copies the rest of the text, which the scanner cannot read: shells may take it apart in ways
// it does not know, so no value may go there. The escape character still becomes itself.
template <typename Offer>
Status ShellScanner<Offer>::lost(const char *why, const QString &src, qsizetype &pos, QString &out)
{
    while (pos < src.size()) {
        const int n = offer(src, int(pos), words);
        if (n > 0) {
            const QString joined = words.join(QLatin1Char(' '));
            words.clear();
            if (!escapeText(joined))
                return refuse(pos, n, why);
            out.append(joined);
            ++escapes;
            pos += n;
        } else if (n < 0) {
            words.clear();
            const qsizetype skip = qMin(qsizetype(-n), src.size() - pos);
            out.append(QStringView(src).mid(pos, skip));
            pos += skip;
        } else {
            words.clear();
            out.append(src.at(pos++));
        }
    }
    return Lost;
}

// The form of a value in a word of a command; null with `why` set when it may not stand there.
template <typename Offer>
QString ShellScanner<Offer>::commandValue(Frame &f, const QStringList &ws, qsizetype at, int length,
        const QString &out, const char **why)
{
    if ((*why = verbRefusal(f, ws.join(QLatin1Char(' ')), at, length, out)))
        return QString();
    const QString joined = ws.join(QLatin1Char(' '));
    if (f.kind == Case && f.phase != CaseBody)
        return VShell::quoteArg(joined); // one word, never split
    const QStringView word = f.wordStart >= 0 ? QStringView(out).mid(f.wordStart) : QStringView();
    if (word == u"=") {
        *why = "after a leading \"=\"";
        return QString();
    }
    if ((f.wordAtCommand || f.verb == Declaring) && isAssignment(word))
        return VShell::quoteArg(joined); // no splitting: the words must stay one
    if (f.wordMacro < 0) {
        f.wordMacro = at;
        f.wordMacroLength = length;
    }
    if (ws.isEmpty())
        return QString(QLatin1String("")); // the macro text goes, nothing comes
    const qsizetype next = at + length;
    const bool joinedToText =
            !word.isEmpty() || (next < srcSize && !isBoundary(QChar(srcText->at(next))));
    if (joinedToText && (f.wordAtCommand || commandPosition)) {
        // Beside other text a bare value could complete a reserved word or an assignment.
        QStringList quoted;
        for (const QString &w : ws)
            quoted.append(singleQuoted(w));
        return quoted.join(QLatin1Char(' '));
    }
    return VShell::joinArgs(ws);
}

template <typename Offer>
Status ShellScanner<Offer>::substitute(
        const QStringList &ws, qsizetype at, int length, QString &out)
{
    const QString joined = ws.join(QLatin1Char(' '));
    Frame &f = top();
    if (escapeText(joined)) {
        if (f.kind == Braces && f.phase == BraceName)
            f.phase = BraceOther;
        else if (f.kind != Braces && nameEnd >= 0 && nameEnd == out.size()) {
            out.insert(nameStart + 1, QLatin1Char('{'));
            out.append(QLatin1Char('}'));
        }
        nameEnd = -1;
        if (f.kind == Command || f.kind == Case)
            beginWord(f, out);
        out.append(joined);
        ++escapes;
        return Done;
    }
    // No shell can hold a NUL, and a lone surrogate has no encoding: neither could arrive.
    if (joined.contains(QChar(0)) || !QStringView(joined).isValidUtf16())
        return refuse(at, length, "the value holds U+0000 or a lone surrogate");
    if (f.refuse)
        return refuse(at, length, f.refuse);
    if (tilde)
        return refuse(at, length, "in a tilde prefix");
    const char *why = substitutionRefusal(at, length, out, false, false);
    if (why)
        return refuse(at, length, why);
    if (f.kind != HereDoc && f.kind != Command && f.kind != Case) {
        Frame &owner = stack[f.owner];
        if (owner.kind != HereDoc && (why = verbRefusal(owner, joined, at, length, out)))
            return refuse(at, length, why);
    }
    QString r;
    switch (f.kind) {
    case HereDoc:
        r = f.quoted ? joined : backslashed(joined, QLatin1String("$`\\"));
        if (f.stripTabs && joined.startsWith(QLatin1Char('\t'))) {
            bool lineStartsHere = true;
            for (qsizetype i = lineStart; i < out.size() && lineStartsHere; ++i)
                lineStartsHere = out.at(i) == u'\t';
            if (lineStartsHere)
                return refuse(at, length, "a leading tab in a \"<<-\" body, which loses it");
        }
        break;
    case SingleQuoted:
        r = joined;
        r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
        break;
    case DoubleQuoted:
        r = backslashed(joined, QLatin1String("$`\"\\"));
        break;
    case Braces:
        if (f.phase != BraceWord || !f.dq)
            return refuse(at, length,
                    f.phase == BraceWord || f.dq ? "in a ${...} word that is not quoted"
                                                 : "in a ${...} name, pattern or unquoted word");
        // Within "${X:-...}" a "\}" is a plain "}" everywhere; an apostrophe is paired by some
        // shells, so it goes inside a nested pair of double quotes. Those nested quotes confuse
        // one shell's reading of the rest, so only plain text may join it.
        if (joined.contains(QLatin1Char('\''))) {
            for (const QChar c : joined) {
                if (c.unicode() < 128 && c != u'\'' && c != u' ' && !isWordChar(c)
                        && !QLatin1String(".,:-/=+@%^").contains(c))
                    return refuse(at, length, "an apostrophe beside punctuation in \"${...}\"");
            }
        }
        {
            // One shell reads "<(" and ">(" there as a process substitution, backslash or not.
            const QString around = (out.isEmpty() ? QString() : QString(out.back())) + joined;
            if (around.contains(QLatin1String("<(")) || around.contains(QLatin1String(">(")))
                return refuse(at, length, "\"<(\" or \">(\" in \"${...}\"");
            // And another expands a "~" at the start of the word or after ":", quotes or not.
            if (around.contains(QLatin1String(":~")) || around.startsWith(QLatin1String("-~"))
                    || around.startsWith(QLatin1String("+~")))
                return refuse(at, length, "a \"~\" that could start a tilde prefix in \"${...}\"");
        }
        r = backslashed(joined, QLatin1String("$`\"\\}"));
        r.replace(QLatin1Char('\''), QLatin1String("\"'\""));
        break;
    case DollarQuoted:
        return refuse(at, length, "inside $'...'");
    case Command:
    case Case:
        beginWord(f, out);
        r = commandValue(f, ws, at, length, out, &why);
        if (why)
            return refuse(at, length, why);
        break;
    }
    if (f.kind != Command && f.kind != Case) {
        // A value in quotes is still part of the word around them.
        Frame &owner = stack[f.owner];
        if (f.kind != HereDoc && owner.wordMacro < 0 && owner.kind != HereDoc) {
            owner.wordMacro = at;
            owner.wordMacroLength = length;
        }
    }
    if (inHereDoc()) {
        // A newline would let a line of the value end the body.
        if (r.contains(QLatin1Char('\n')))
            return refuse(at, length, "a newline in a here-document");
        lineHasValue = true;
        lineValueAt = at;
        lineValueLength = length;
    }
    if (nameEnd >= 0 && nameEnd == out.size()) {
        // "$NAME" then the value would read a longer name: make its end explicit.
        out.insert(nameStart + 1, QLatin1Char('{'));
        out.append(QLatin1Char('}'));
    }
    nameEnd = -1;
    if (valueRanges) {
        for (const Frame &g : std::as_const(stack)) {
            if (g.substitution)
                return refuse(at, length, "in a command substitution in what eval or trap evaluates");
        }
        valueRanges->append({ out.size(), r.size() });
    }
    out.append(r);
    ++macros;
    return Done;
}

// Tells whether a finished line with a value in it would now pass for a delimiter. If the body
// ends at EOF and a macro alone on its line expands to EOF, the body would end early and the rest
// would run as commands.
template <typename Offer> bool ShellScanner<Offer>::checkHereDocLine(const QString &out)
{
    // Lines without a value were already compared when startHereDoc() searched for the delimiter.
    // A nested backquote scanner with no body of its own leaves the check to the outer scanner,
    // which sets lineHasValue itself.
    if (!lineHasValue || hereDocs == 0)
        return true;
    lineHasValue = false;
    QStringView line = QStringView(out).mid(lineStart);
    // Leading tabs are dropped whichever operator opened the body. For a plain "<<" this is
    // stricter than needed, but it covers "<<-" without keeping track of which one it was.
    while (line.startsWith(u'\t'))
        line = line.mid(1);
    return !delims.contains(line.toString());
}

template <typename Offer>
Status ShellScanner<Offer>::backquote(const QString &src, qsizetype &pos, QString &out)
{
    const qsizetype start = pos;
    const qsizetype end = limit();
    const Kind kind = top().kind;
    const bool dq = kind == DoubleQuoted;
    QString content;
    qsizetype unescapedFrom = -1; // where the content first lost a backslash
    qsizetype p = pos + 1;
    for (;;) {
        if (p >= end) {
            pos = end;
            return Unterminated;
        }
        const QChar e = src.at(p);
        if (e == u'`')
            break;
        if (e == u'\\' && p + 1 < end) {
            const QChar next = src.at(p + 1);
            // Whether "\"" loses its backslash is clear only inside or outside double quotes.
            if (next == u'"' && kind != DoubleQuoted && kind != Command && kind != Case)
                return lost("in backquotes that shells read differently", src, pos, out);
            if (next == u'$' || next == u'`' || next == u'\\' || (next == u'"' && dq)) {
                if (unescapedFrom < 0)
                    unescapedFrom = content.size();
                content.append(next);
            } else {
                content.append(src.mid(p, 2));
            }
            p += 2;
            continue;
        }
        content.append(e);
        ++p;
    }
    if (top().kind == Command || top().kind == Case)
        beginWord(top(), out);
    ShellScanner inner(offer, escape, inHereDoc());
    inner.enclosing = substitutionRefusal(start, int(p + 1 - start), out, true, true);
    QString innerOut;
    qsizetype innerPos = 0;
    const Status status = inner.run(content, innerPos, innerOut);
    if (status == Refused) {
        // Up to the first backslash taken out, the content is the text itself.
        if (inner.refusedAt >= 0 && (unescapedFrom < 0 || inner.refusedAt < unescapedFrom))
            return refuse(start + 1 + inner.refusedAt, inner.refusedLength, inner.refusal);
        return refuse(start, int(p + 1 - start), inner.refusal);
    }
    if (status == Lost || status != Done || !inner.closed()) {
        // Not rewritten: "$( ...)" around what the scanner cannot read might change it.
        if (inner.macros > 0 || inner.escapes > 0)
            return refuse(start, int(p + 1 - start), "in backquotes the scanner cannot read");
        out.append(QStringView(src).mid(start, p + 1 - start));
        pos = p + 1;
        return Done;
    }
    if (inner.macros > 0) {
        if (const char *why = substitutionRefusal(start, int(p + 1 - start), out, true, false))
            return refuse(start, int(p + 1 - start), why);
        if (inHereDoc()) {
            if (innerOut.contains(QLatin1Char('\n')))
                return refuse(start, int(p + 1 - start), "a newline in a here-document");
            lineHasValue = true;
            lineValueAt = start;
            lineValueLength = int(p + 1 - start);
        }
        macros += inner.macros;
    }
    out.append(QLatin1String("$( ")); // the space keeps a "(" from making "$(("
    out.append(innerOut);
    out.append(QLatin1Char(')'));
    pos = p + 1;
    commandPosition = false;
    return Done;
}

// "$((" or "((" at `pos` (`open` characters): arithmetic, which no value may join. Copied when
// it is plain enough that every shell reads it as arithmetic and ends it at the first "))";
// otherwise the scanner cannot tell arithmetic from nested subshells and is lost.
template <typename Offer>
Status ShellScanner<Offer>::arithmetic(const QString &src, qsizetype &pos, QString &out, int open)
{
    const qsizetype start = pos;
    const qsizetype outStart = out.size();
    const qsizetype end = limit();
    out.append(QStringView(src).mid(pos, open));
    qsizetype p = pos + open;
    while (p < end) {
        const int n = offer(src, int(p), words);
        if (n != 0) {
            const QString joined = words.join(QLatin1Char(' '));
            words.clear();
            if (n < 0 || !escapeText(joined))
                return refuse(p, qAbs(n), "inside arithmetic");
            out.append(joined);
            ++escapes;
            p += n;
            continue;
        }
        const QChar c = src.at(p);
        if (c == u')') {
            if (p + 1 < end && src.at(p + 1) == u')') {
                out.append(QLatin1String("))"));
                pos = p + 2;
                return Done;
            }
            break;
        }
        if (c == u'$') {
            if (p + 1 >= end
                    || !(isWordChar(src.at(p + 1))
                            || QLatin1String("#?!$@*-").contains(src.at(p + 1))))
                break;
        } else if (c.unicode() >= 128
                || !(isWordChar(c) || QLatin1String(" +-*/%<>=!&|^~?:,#").contains(c))) {
            break;
        }
        out.append(c);
        ++p;
    }
    out.truncate(outStart);
    pos = start;
    return lost("inside arithmetic", src, pos, out);
}

// After "$": copies what belongs to it and enters the context it opens.
template <typename Offer>
Status ShellScanner<Offer>::dollar(const QString &src, qsizetype &pos, QString &out)
{
    const bool dq = top().dq;
    const qsizetype dollarOut = out.size();
    if (pos + 1 < src.size()) {
        const QChar d = src.at(pos + 1);
        if (d == u'(' && pos + 2 < src.size() && src.at(pos + 2) == u'(')
            return arithmetic(src, pos, out, 3);
        if (d == u'[')
            return lost("inside arithmetic", src, pos, out);
    }
    out.append(QLatin1Char('$'));
    ++pos;
    if (pos >= src.size())
        return Done;
    const QChar d = src.at(pos);
    if (d == u'{') {
        Frame f;
        f.kind = Braces;
        f.dq = dq;
        f.phase = BraceName;
        out.append(d);
        ++pos;
        f.outStart = out.size();
        push(f);
    } else if (d == u'(') {
        out.append(d);
        ++pos;
        Frame f;
        f.kind = Command;
        f.closer = u')';
        f.substitution = true;
        push(f);
        commandPosition = true;
    } else if ((d == u'\'' || d == u'"') && !dq) {
        out.append(d);
        ++pos;
        Frame f;
        f.kind = d == u'\'' ? DollarQuoted : DoubleQuoted;
        f.dq = d == u'"';
        if (d == u'\'')
            f.refuse = "inside $'...'";
        push(f);
    } else if (isNameStart(d)) {
        // The rest of the name is copied a character at a time, each still offered as a macro.
        out.append(d);
        ++pos;
        nameStart = dollarOut;
        nameEnd = out.size();
        nameGrows = true;
    } else if (isDigit(d) || QLatin1String("#?!$@*-").contains(d)) {
        out.append(d);
        ++pos;
        nameStart = dollarOut;
        nameEnd = out.size();
        nameGrows = false;
    } else if (d == escape && !escape.isNull()) {
        out.append(d); // "$" then the escape character: kept, never a value after "$"
        ++pos;
    }
    return Done;
}

// At "<<": copies the operator and its delimiter word and queues the body.
template <typename Offer>
Status ShellScanner<Offer>::hereDocOperator(const QString &src, qsizetype &pos, QString &out)
{
    const qsizetype end = limit();
    if (pos + 2 < end && src.at(pos + 2) == u'<') { // "<<<": a here-string, an ordinary word
        out.append(QLatin1String("<<<"));
        pos += 3;
        return Done;
    }
    PendingHereDoc h { QString(), false, false, stack.size() };
    qsizetype p = pos + 2;
    if (p < end && src.at(p) == u'-') {
        h.stripTabs = true;
        ++p;
    }
    while (p < end && (src.at(p) == u' ' || src.at(p) == u'\t'))
        ++p;
    while (p < end && !isBoundary(src.at(p))) {
        const QChar c = src.at(p);
        QStringList probe;
        const int n = offer(src, int(p), probe);
        if (n != 0)
            return refuse(p, qAbs(n), "in a here-document delimiter");
        if (c == u'$' || c == u'`')
            return lost("after a here-document delimiter the scanner cannot read", src, pos, out);
        if (c == u'\\') {
            if (p + 1 >= end)
                return lost(
                        "after a here-document delimiter the scanner cannot read", src, pos, out);
            h.quoted = true;
            h.delim.append(src.at(p + 1));
            p += 2;
        } else if (c == u'\'' || c == u'"') {
            const qsizetype close = src.indexOf(c, p + 1);
            if (close < 0 || close >= end)
                return lost(
                        "after a here-document delimiter the scanner cannot read", src, pos, out);
            h.quoted = true;
            h.delim.append(QStringView(src).mid(p + 1, close - p - 1));
            p = close + 1;
        } else {
            h.delim.append(c);
            ++p;
        }
    }
    if (h.delim.isEmpty() || h.delim.contains(QLatin1Char('\n')))
        return lost("after a here-document delimiter the scanner cannot read", src, pos, out);
    out.append(QStringView(src).mid(pos, p - pos));
    pos = p;
    pending.append(h);
    return Done;
}

// At the start of a body: finds its delimiter line and enters it.
template <typename Offer>
Status ShellScanner<Offer>::startHereDoc(const QString &src, qsizetype &pos, QString &out)
{
    const PendingHereDoc h = pending.first();
    const qsizetype end = limit();
    qsizetype line = pos;
    for (;;) {
        if (line >= end) // no delimiter line: shells disagree on what follows
            return lost("after a here-document without its delimiter line", src, pos, out);
        qsizetype eol = src.indexOf(QLatin1Char('\n'), line);
        if (eol < 0 || eol > end)
            eol = end;
        QStringView text = QStringView(src).mid(line, eol - line);
        if (h.stripTabs) {
            while (text.startsWith(u'\t'))
                text = text.mid(1);
        }
        if (text == h.delim) {
            pending.removeFirst();
            Frame f;
            f.kind = HereDoc;
            f.dq = true; // "$'" and "$\"" mean nothing in a body
            f.quoted = h.quoted;
            f.stripTabs = h.stripTabs;
            f.delim = h.delim;
            f.bodyEnd = line;
            f.termEnd = eol < end ? eol + 1 : eol;
            push(f);
            ++hereDocs;
            limits.append(f.bodyEnd);
            delims.append(f.delim);
            lineStart = out.size();
            lineHasValue = false;
            return Done;
        }
        line = eol + 1;
    }
}

template <typename Offer>
Status ShellScanner<Offer>::endHereDoc(const QString &src, qsizetype &pos, QString &out)
{
    if (!checkHereDocLine(out))
        return refuse(
                lineValueAt, lineValueLength, "a line of the value would end the here-document");
    const Frame f = top();
    pop();
    --hereDocs;
    limits.removeLast();
    delims.removeLast();
    out.append(QStringView(src).mid(f.bodyEnd, f.termEnd - f.bodyEnd));
    pos = f.termEnd;
    commandPosition = true;
    if (!pending.isEmpty())
        return startHereDoc(src, pos, out);
    return Done;
}

// A run of lowercase letters at a word start in a command: reserved words and the command
// words whose arguments are not plain words.
template <typename Offer>
Status ShellScanner<Offer>::word(const QString &src, qsizetype &pos, QString &out)
{
    qsizetype p = pos;
    while (p < src.size() && src.at(p).unicode() >= u'a' && src.at(p).unicode() <= u'z')
        ++p;
    const bool whole = p == src.size() || isBoundary(src.at(p));
    QStringView w = QStringView(src).mid(pos, p - pos);
    Frame &f = top();
    // With no escape character (or a letter for one) a macro may start inside the word.
    bool macroInside = false;
    if (escape.isNull() || (escape.unicode() >= u'a' && escape.unicode() <= u'z')) {
        QStringList probe;
        for (qsizetype i = pos + 1; i < p && !macroInside; ++i)
            macroInside = offer(src, int(i), probe) != 0;
    }
    if (!whole || macroInside) {
        beginWord(f, out);
        out.append(src.at(pos++));
        return Done;
    }
    if (p + 1 < src.size() && src.at(p) == u'(' && src.at(p + 1) == u')') {
        beginWord(f, out); // a function name: stepCommand() reads the "()"
        out.append(w);
        pos = p;
        return Done;
    }
    const bool atCommand =
            commandPosition && (f.kind == Command || (f.kind == Case && f.phase == CaseBody));
    out.append(w);
    pos = p;
    if (f.verb == LoopName) {
        f.verb = Plain; // the loop variable
        return Done;
    }
    if (w == u"case" && atCommand) {
        Frame c;
        c.kind = Case;
        c.phase = CaseSubject;
        push(c);
        commandPosition = false;
    } else if (w == u"in" && f.kind == Case && f.phase == CaseSubject) {
        f.phase = CasePattern;
    } else if (w == u"esac" && f.kind == Case
            && (f.phase == CasePattern || (f.phase == CaseBody && commandPosition))) {
        pop();
        commandPosition = false;
    } else if (atCommand
            && (w == u"if" || w == u"then" || w == u"else" || w == u"elif" || w == u"do"
                    || w == u"while" || w == u"until" || w == u"fi" || w == u"done")) {
        // a command word follows
    } else if (atCommand && (w == u"for" || w == u"select")) {
        qsizetype q = p;
        while (q < src.size() && (src.at(q) == u' ' || src.at(q) == u'\t'))
            ++q;
        if (q < src.size() && src.at(q) == u'(')
            return lost("inside arithmetic", src, pos, out);
        f.verb = LoopName;
        commandPosition = false;
    } else if (atCommand && (w == u"time" || w == u"command" || w == u"builtin" || w == u"exec")) {
        // the command word follows
    } else if (atCommand && !nested && (w == u"eval" || w == u"trap") && !inHereDoc()
            && pending.isEmpty()) {
        commandPosition = false;
        f.verb = Evaluating; // for what follows the arguments, or all of them when not handled
        bool handled = false;
        const Status s = evaluated(src, pos, out, w == u"trap", handled);
        if (s != Done || handled)
            return s;
    } else if (atCommand) {
        if (nested
                && (w == u"sh" || w == u"bash" || w == u"dash" || w == u"zsh" || w == u"ksh"
                        || w == u"mksh" || w == u"yash" || w == u"busybox" || w == u"ssh"
                        || w == u"su"))
            w = u"eval"; // a command that runs its arguments as a third reading
        if (w == u"let" || w == u"integer" || w == u"eval" || w == u"trap" || w == u"alias"
                || w == u"nameref") // one shell's typeset -n, whose names are evaluated
            f.verb = Evaluating;
        else if (w == u"export" || w == u"local" || w == u"readonly" || w == u"declare"
                || w == u"typeset")
            f.verb = Declaring;
        else if (w == u"read" || w == u"unset" || w == u"getopts" || w == u"mapfile"
                || w == u"readarray" || w == u"wait") // wait -p takes a name
            f.verb = Naming;
        else if (w == u"test")
            f.verb = Testing;
        else if (w == u"shift" || w == u"exit" || w == u"return" || w == u"break"
                || w == u"continue" || w == u"ulimit") {
            f.verb = Counting;
            f.numeric = true;
        }
        else if (w == u"printf")
            f.verb = Printing;
        f.safe = safeOptions(w);
        commandPosition = false;
    } else if (f.verb == Testing || f.verb == Printing) {
        ++f.args; // a lowercase argument, read here rather than by endWord()
    }
    return Done;
}

// Where a value stands in the first reading of an eval or trap argument.
enum FirstReading { Unquoted, InDoubleQuotes, InSingleQuotes };

// Private-use characters stand for the values in the text eval or trap evaluates.
constexpr char16_t markerBase = 0xE000;
constexpr int maxMarkers = 0x1000;

// Offers the values of the markers of `values` and nothing else.
struct MarkerOffer
{
    const QList<QStringList> *values;
    int operator()(const QString &s, int p, QStringList &ret) const
    {
        const char16_t u = s.at(p).unicode();
        if (u < markerBase || u >= markerBase + values->size())
            return 0;
        ret.append(values->at(u - markerBase));
        return 1;
    }
};

// `text` put where the first reading leaves it as it is, in context `ctx`.
QString quotedForFirstReading(const QString &text, FirstReading ctx)
{
    switch (ctx) {
    case Unquoted:
        return text.isEmpty() ? text : VShell::quoteArg(text);
    case InDoubleQuotes:
        return backslashed(text, QLatin1String("$`\"\\"));
    case InSingleQuotes:
        break;
    }
    QString r = text;
    r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return r;
}

// The arguments of eval (all of them, joined with spaces) and the action of trap are read twice:
// once as words of this command, then as a command. From `pos` (after the command word) the
// arguments are read in a small grammar — plain characters, quotes, backslashes, "$NAME" and
// "${NAME}" — giving the text the second reading sees, a private-use marker for each value and
// a plain word for each parameter. That text is scanned as a command to quote each value for
// its second context; the result is then quoted for the first. With no value among the
// arguments, or anything else there, `handled` stays false and the caller reads on as before
// (refusing any value).
template <typename Offer>
Status ShellScanner<Offer>::evaluated(
        const QString &src, qsizetype &pos, QString &out, bool trap, bool &handled)
{
    struct Value
    {
        qsizetype at;
        int length;
        QStringList words;
        FirstReading ctx;
        int arg;
        qsizetype slot; // position in `first`
        int marker; // -1: a signal name of trap, read once
    };
    const qsizetype end = limit();
    QString first; // the arguments as they will be written, values left out
    QStringList args; // what the first reading makes of each argument
    QList<Value> values;
    QList<QStringList> markerValues;
    QStringList probe;
    bool inWord = false;
    bool digitsOnly = true;
    bool afterName = false; // a "$NAME" just read, which a value would extend
    int actionArg = 0;
    qsizetype q = pos;

    // A value at `q`, or the escape character as text; false when neither.
    const auto takeMacro = [&](FirstReading ctx, bool &bad) {
        QStringList ws;
        const int n = offer(src, int(q), ws);
        if (n == 0)
            return false;
        const QString joined = ws.join(QLatin1Char(' '));
        if (n < 0) {
            bad = true;
            return true;
        }
        if (!inWord) {
            args.append(QString());
            inWord = true;
        }
        digitsOnly = false;
        if (escapeText(joined)) {
            first.append(joined);
            args.last().append(joined);
            ++escapes;
        } else {
            if (afterName || values.size() >= maxMarkers) {
                bad = true;
                return true;
            }
            const int arg = int(args.size() - 1);
            const bool read2 = !trap || arg == actionArg;
            Value v { q, n, ws, ctx, arg, first.size(), read2 ? int(markerValues.size()) : -1 };
            if (read2) {
                args.last().append(QChar(char16_t(markerBase + markerValues.size())));
                markerValues.append(ws);
            }
            values.append(v);
        }
        afterName = false;
        q += n;
        return true;
    };
    // "$NAME", "$1", "$@", "${NAME}"... at `q`: a plain word of unknown content.
    const auto parameter = [&](bool &bad) {
        qsizetype r = q + 1;
        bool grows = false;
        if (r < end && isNameStart(src.at(r))) {
            while (r < end && isWordChar(src.at(r)) && offer(src, int(r), probe) == 0)
                ++r;
            grows = true;
        } else if (r < end && (isDigit(src.at(r)) || QLatin1String("#?!$@*-").contains(src.at(r)))) {
            ++r;
        } else if (r + 1 < end && src.at(r) == u'{') {
            ++r;
            const qsizetype nameAt = r;
            while (r < end && isWordChar(src.at(r)) && offer(src, int(r), probe) == 0)
                ++r;
            if (r == nameAt || r >= end || src.at(r) != u'}') {
                bad = true;
                return;
            }
            ++r;
        } else {
            bad = true;
            return;
        }
        probe.clear();
        first.append(QStringView(src).mid(q, r - q));
        args.last().append(QLatin1Char('x'));
        digitsOnly = false;
        afterName = grows;
        q = r;
    };

    bool bad = false;
    while (!bad && q < end) {
        const QChar c = src.at(q);
        if (c.unicode() >= markerBase && c.unicode() < markerBase + maxMarkers) {
            bad = true;
            break;
        }
        if (takeMacro(Unquoted, bad))
            continue;
        afterName = false;
        if (c == u' ' || c == u'\t') {
            if (inWord && trap && args.size() == 1 && args.first() == u"--"
                    && QStringView(first).endsWith(u"--"))
                actionArg = 1;
            else if (inWord && trap && args.size() == 1 && args.first().startsWith(u'-'))
                bad = true; // -p, -l: no action
            inWord = false;
            digitsOnly = true;
            first.append(c);
            ++q;
            continue;
        }
        if (c == u';' || c == u'&' || c == u'|' || c == u'\n' || c == u')' || c == u'<'
                || c == u'>' || (c == u'#' && !inWord))
            break;
        if (!inWord) {
            args.append(QString());
            inWord = true;
        }
        if (c == u'\'') {
            first.append(c);
            ++q;
            digitsOnly = false;
            for (;;) {
                if (q >= end) {
                    bad = true;
                    break;
                }
                if (takeMacro(InSingleQuotes, bad)) {
                    if (bad)
                        break;
                    continue;
                }
                const QChar e = src.at(q++);
                first.append(e);
                if (e == u'\'')
                    break;
                args.last().append(e);
            }
        } else if (c == u'"') {
            first.append(c);
            ++q;
            digitsOnly = false;
            for (;;) {
                if (q >= end) {
                    bad = true;
                    break;
                }
                if (takeMacro(InDoubleQuotes, bad)) {
                    if (bad)
                        break;
                    continue;
                }
                afterName = false;
                const QChar e = src.at(q);
                if (e == u'"') {
                    first.append(e);
                    ++q;
                    break;
                }
                if (e == u'`' || (e.unicode() >= markerBase && e.unicode() < markerBase + maxMarkers)) {
                    bad = true;
                    break;
                }
                if (e == u'$') {
                    parameter(bad);
                    if (bad)
                        break;
                    continue;
                }
                if (e == u'\\') {
                    if (q + 1 >= end) {
                        bad = true;
                        break;
                    }
                    const QChar n = src.at(q + 1);
                    first.append(QStringView(src).mid(q, 2));
                    q += 2;
                    if (n == u'$' || n == u'`' || n == u'"' || n == u'\\')
                        args.last().append(n);
                    else if (n != u'\n')
                        args.last().append(QStringView(src).mid(q - 2, 2));
                    continue;
                }
                first.append(e);
                args.last().append(e);
                ++q;
            }
        } else if (c == u'\\') {
            if (q + 1 >= end) {
                bad = true;
                break;
            }
            first.append(QStringView(src).mid(q, 2));
            if (src.at(q + 1) != u'\n')
                args.last().append(src.at(q + 1));
            q += 2;
            digitsOnly = false;
        } else if (c == u'$') {
            parameter(bad);
        } else if (c.unicode() < 128
                && (isWordChar(c) || QLatin1String("-./,:+@%^").contains(c)
                        || ((c == u'=' || c == u'#') && !args.last().isEmpty()))) {
            first.append(c);
            args.last().append(c);
            digitsOnly = digitsOnly && isDigit(c);
            ++q;
        } else {
            bad = true;
        }
    }
    if (bad || values.isEmpty())
        return Done; // not handled: the arguments are read as those of any evaluating command
    if (q < end && (src.at(q) == u'<' || src.at(q) == u'>') && inWord) {
        if (!digitsOnly)
            return Done;
        args.removeLast(); // the number of a redirected descriptor, not an argument
    }
    if (trap && (actionArg >= args.size()))
        return Done;

    // The second reading.
    QString text;
    if (trap) {
        text = args.at(actionArg);
    } else {
        text = args.join(QLatin1Char(' '));
    }
    // The command's own text may hold those characters too (quoted or after a backslash).
    qsizetype markers = 0;
    for (const QChar c : std::as_const(text))
        markers += c.unicode() >= markerBase && c.unicode() < markerBase + maxMarkers ? 1 : 0;
    if (markers != markerValues.size())
        return refuse(values.first().at, values.first().length,
                "in what eval or trap evaluates, beside a private-use character");
    QList<QPair<qsizetype, qsizetype>> ranges;
    QString second = text; // no value there: trap's signal names alone hold them
    if (!markerValues.isEmpty()) {
        second.clear();
        const MarkerOffer markerOffer { &markerValues };
        ShellScanner<MarkerOffer> inner(markerOffer, QChar(), false);
        inner.nested = true;
        inner.valueRanges = &ranges;
        qsizetype innerPos = 0;
        const Status status = inner.run(text, innerPos, second);
        if (status == Refused) {
            const qsizetype r = inner.refusedAt;
            const char16_t u = r >= 0 && r < text.size() ? text.at(r).unicode() : 0;
            const int m = u >= markerBase && u < markerBase + markerValues.size() ? u - markerBase : 0;
            for (const Value &v : std::as_const(values)) {
                if (v.marker == m)
                    return refuse(v.at, v.length, inner.refusal);
            }
        }
        if (status != Done || !inner.closed() || ranges.size() != markerValues.size())
            return refuse(values.first().at, values.first().length,
                    "in what eval or trap evaluates, which the scanner cannot read");
    }
    // Each value's second form, checked to be the only change the scan made.
    QStringList forms;
    QString rebuilt;
    qsizetype prev = 0;
    for (qsizetype i = 0, m = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < markerBase || u >= markerBase + maxMarkers)
            continue;
        rebuilt.append(QStringView(text).mid(prev, i - prev));
        const QString form = second.mid(ranges.at(m).first, ranges.at(m).second);
        rebuilt.append(form);
        forms.append(form);
        prev = i + 1;
        ++m;
    }
    rebuilt.append(QStringView(text).mid(prev));
    if (rebuilt != second)
        return refuse(values.first().at, values.first().length,
                "in what eval or trap evaluates, which quoting would change");
    if (trap) {
        // trap reads an action "-", a number or nothing as something else.
        bool number = !second.isEmpty();
        for (const QChar c : std::as_const(second))
            number = number && isDigit(c);
        if (second.isEmpty() || second.startsWith(QLatin1Char('-')) || number) {
            for (const Value &v : std::as_const(values)) {
                if (v.marker >= 0)
                    return refuse(v.at, v.length, "a trap action that would read as a signal");
            }
        }
    }

    // The first reading.
    QString result;
    qsizetype copied = 0;
    for (const Value &v : std::as_const(values)) {
        const QString joined = v.words.join(QLatin1Char(' '));
        if (joined.contains(QChar(0)) || !QStringView(joined).isValidUtf16())
            return refuse(v.at, v.length, "the value holds U+0000 or a lone surrogate");
        QString form;
        if (v.marker >= 0) {
            form = quotedForFirstReading(forms.at(v.marker), v.ctx);
        } else if (v.ctx == Unquoted) {
            form = VShell::joinArgs(v.words); // signal names of trap: words of this command alone
        } else {
            form = quotedForFirstReading(joined, v.ctx);
        }
        result.append(QStringView(first).mid(copied, v.slot - copied));
        result.append(form);
        copied = v.slot;
    }
    result.append(QStringView(first).mid(copied));
    out.append(result);
    macros += int(values.size());
    pos = q;
    nameEnd = -1;
    handled = true;
    return Done;
}

// A comment: inert to its end of line, so a value stays a joined word there.
template <typename Offer>
Status ShellScanner<Offer>::comment(const QString &src, qsizetype &pos, QString &out)
{
    const qsizetype end = limit();
    while (pos < end && src.at(pos) != u'\n') {
        const int m = offer(src, int(pos), words);
        if (m > 0) {
            const QString joined = words.join(QLatin1Char(' '));
            words.clear();
            // The newline would end the comment and start a command.
            if (joined.contains(QLatin1Char('\n')) || joined.contains(QChar(0)))
                return refuse(pos, m, "a newline in a comment");
            out.append(escapeText(joined) ? joined : VShell::joinArgs(QStringList { joined }));
            ++macros;
            pos += m;
        } else if (m < 0) {
            words.clear();
            const qsizetype skip = qMin(qsizetype(-m), end - pos);
            out.append(QStringView(src).mid(pos, skip));
            pos += skip;
        } else {
            out.append(src.at(pos++));
        }
    }
    return Done;
}

template <typename Offer>
Status ShellScanner<Offer>::stepSingleQuoted(const QString &src, qsizetype &pos, QString &out)
{
    const QChar c = src.at(pos++);
    out.append(c);
    if (c == u'\'')
        pop();
    return Done;
}

template <typename Offer>
Status ShellScanner<Offer>::stepDollarQuoted(const QString &src, qsizetype &pos, QString &out)
{
    const QChar c = src.at(pos);
    if (c == u'\\' && pos + 1 < src.size()) {
        // A shell without $'...' reads "$" and a single-quoted string, which this quote ends.
        if (src.at(pos + 1) == u'\'')
            return lost("after $'...' that shells read differently", src, pos, out);
        out.append(QStringView(src).mid(pos, 2));
        pos += 2;
        return Done;
    }
    out.append(c);
    ++pos;
    if (c == u'\'')
        pop();
    return Done;
}

template <typename Offer>
Status ShellScanner<Offer>::stepDoubleQuoted(const QString &src, qsizetype &pos, QString &out)
{
    const QChar c = src.at(pos);
    if (c == u'\\') {
        if (hereDocs > 0 && pos + 1 < src.size() && src.at(pos + 1) == u'\n')
            return lost("after a line joined inside a here-document", src, pos, out);
        const qsizetype take = qMin(qsizetype(2), src.size() - pos);
        out.append(QStringView(src).mid(pos, take));
        pos += take;
        return Done;
    }
    if (c == u'$')
        return dollar(src, pos, out);
    if (c == u'`')
        return backquote(src, pos, out);
    out.append(c);
    ++pos;
    if (c == u'"')
        pop();
    return Done;
}

template <typename Offer>
Status ShellScanner<Offer>::stepBraces(const QString &src, qsizetype &pos, QString &out)
{
    Frame &f = top();
    const QChar c = src.at(pos);
    if (f.phase == BraceName && c != u'}') {
        const bool first = out.size() == f.outStart;
        if (!isWordChar(c) && !(first && QLatin1String("#!?$@*-").contains(c))) {
            const QChar next = pos + 1 < src.size() ? src.at(pos + 1) : QChar();
            if (c == u'-' || (c == u':' && (next == u'-' || next == u'+'))) {
                f.phase = BraceWord;
                if (c == u':') {
                    out.append(QStringView(src).mid(pos, 2));
                    pos += 2;
                    return Done;
                }
            } else {
                f.phase = BraceOther;
            }
        }
    }
    switch (c.unicode()) {
    case u'}':
        out.append(c);
        ++pos;
        pop();
        return Done;
    case u'\\': {
        if (hereDocs > 0 && pos + 1 < src.size() && src.at(pos + 1) == u'\n')
            return lost("after a line joined inside a here-document", src, pos, out);
        const qsizetype take = qMin(qsizetype(2), src.size() - pos);
        out.append(QStringView(src).mid(pos, take));
        pos += take;
        return Done;
    }
    case u'$':
        return dollar(src, pos, out);
    case u'`':
        return backquote(src, pos, out);
    case u'\'':
        if (f.dq) // paired by some shells, literal in others
            return lost("after an apostrophe inside \"${...}\"", src, pos, out);
        out.append(c);
        ++pos;
        {
            Frame q;
            q.kind = SingleQuoted;
            q.refuse = "in quotes inside ${...}";
            push(q);
        }
        return Done;
    case u'"': {
        out.append(c);
        ++pos;
        Frame q;
        q.kind = DoubleQuoted;
        q.dq = true;
        q.refuse = "in quotes inside ${...}";
        push(q);
        return Done;
    }
    case u'~':
        out.append(c);
        ++pos;
        tilde = !f.dq;
        return Done;
    default:
        out.append(c);
        ++pos;
        if (c == u'/' || c == u':')
            tilde = false;
        return Done;
    }
}

template <typename Offer>
Status ShellScanner<Offer>::stepHereDoc(const QString &src, qsizetype &pos, QString &out)
{
    const QChar c = src.at(pos);
    if (top().quoted || (c != u'\\' && c != u'$' && c != u'`')) {
        out.append(c);
        ++pos;
        return Done;
    }
    if (c == u'\\') {
        if (pos + 1 < src.size() && src.at(pos + 1) == u'\n') // could hide or fake the end
            return lost("after a line joined inside a here-document", src, pos, out);
        const qsizetype take = qMin(qsizetype(2), src.size() - pos);
        out.append(QStringView(src).mid(pos, take));
        pos += take;
        return Done;
    }
    if (c == u'$')
        return dollar(src, pos, out);
    return backquote(src, pos, out);
}

// Words, operators, comments and here-documents of a command or a case.
template <typename Offer>
Status ShellScanner<Offer>::stepCommand(const QString &src, qsizetype &pos, QString &out)
{
    Frame &f = top();
    const qsizetype end = limit();
    const QChar c = src.at(pos);
    const QChar next = pos + 1 < end ? src.at(pos + 1) : QChar();
    const bool pattern = f.kind == Case && f.phase != CaseBody; // globbing is what it is for
    const auto special = [&](const char *why) {
        if (!pattern && !f.wordSpecial)
            f.wordSpecial = why;
    };
    if (c == u'#' && f.wordStart < 0)
        return comment(src, pos, out);
    if (c == u'(' && f.wordStart >= 0 && f.wordAtCommand && next == u')') {
        if (f.wordMacro >= 0)
            return refuse(f.wordMacro, f.wordMacroLength, "a function name");
        f.wordStart = -1;
        out.append(QLatin1String("()"));
        pos += 2;
        commandPosition = true;
        return Done;
    }
    if (isBoundary(c)) {
        const Status s = endWord(f, out);
        if (s != Done)
            return s;
        tilde = false;
    }
    switch (c.unicode()) {
    case u' ':
    case u'\t':
        out.append(c);
        ++pos;
        return Done;
    case u'\n':
        out.append(c);
        ++pos;
        commandPosition = true;
        endCommand(f);
        if (!pending.isEmpty()) {
            for (const PendingHereDoc &h : std::as_const(pending)) {
                if (h.depth != stack.size()) // the body would start inside another construct
                    return lost("after a here-document inside another construct", src, pos, out);
            }
            return startHereDoc(src, pos, out);
        }
        return Done;
    case u';':
        out.append(c);
        ++pos;
        commandPosition = true;
        endCommand(f);
        if (f.kind == Case && f.phase == CaseBody && pos < end && src.at(pos) == u';') {
            out.append(src.at(pos++));
            if (pos < end && src.at(pos) == u'&')
                out.append(src.at(pos++));
            f.phase = CasePattern;
        } else if (f.kind == Case && f.phase == CaseBody && pos < end && src.at(pos) == u'&') {
            out.append(src.at(pos++));
            f.phase = CasePattern;
        }
        return Done;
    case u'&':
    case u'|':
        out.append(c);
        ++pos;
        commandPosition = true;
        endCommand(f);
        return Done;
    case u'<':
    case u'>':
        if (next == u'(')
            return lost("after a process substitution", src, pos, out);
        if (c == u'<' && next == u'<')
            return hereDocOperator(src, pos, out);
        out.append(c);
        ++pos;
        if (next == u'&') { // a descriptor follows, not the end of the command
            out.append(next);
            ++pos;
            f.dupTarget = true;
        }
        return Done;
    case u'(':
        if (f.kind == Case && f.phase == CasePattern) {
            out.append(c);
            ++pos;
            return Done;
        }
        if (!commandPosition)
            return lost("after \"(\" where a word stands", src, pos, out);
        if (next == u'(')
            return arithmetic(src, pos, out, 2);
        out.append(c);
        ++pos;
        {
            Frame s;
            s.kind = Command;
            s.closer = u')';
            push(s);
        }
        commandPosition = true;
        return Done;
    case u')':
        if (f.kind == Case && f.phase == CasePattern) {
            out.append(c);
            ++pos;
            f.phase = CaseBody;
            commandPosition = true;
            return Done;
        }
        if (f.kind == Command && f.closer == u')') {
            out.append(c);
            ++pos;
            pop();
            commandPosition = false;
            return Done;
        }
        return Stopped;
    case u'{':
        if (f.wordStart < 0 && commandPosition && f.kind == Command
                && (next == u' ' || next == u'\t' || next == u'\n')) {
            out.append(c);
            ++pos;
            Frame g;
            g.kind = Command;
            g.closer = u'}';
            push(g);
            commandPosition = true;
            return Done;
        }
        special("in a word with a brace expansion");
        break;
    case u'}':
        if (f.wordStart < 0) {
            if (f.kind == Command && f.closer == u'}') {
                out.append(c);
                ++pos;
                pop();
                commandPosition = false;
                return Done;
            }
            return Stopped;
        }
        special("in a word with a brace expansion");
        break;
    case u'[':
        if (f.wordStart < 0 && commandPosition && next == u'[')
            return lost("inside [[ ... ]]", src, pos, out);
        if (f.wordStart >= 0 && f.wordAtCommand) {
            const QStringView w = QStringView(out).mid(f.wordStart);
            bool name = !w.isEmpty() && isNameStart(w.at(0));
            for (qsizetype i = 1; i < w.size() && name; ++i)
                name = isWordChar(w.at(i));
            if (name)
                return lost("in an array subscript", src, pos, out);
        }
        special("in a word with a glob character");
        break;
    case u']':
    case u'*':
    case u'?':
        special("in a word with a glob character");
        break;
    case u'=':
        if (f.wordStart >= 0 && next == u'('
                && isAssignment(QString(QStringView(out).mid(f.wordStart).toString() + c)))
            return lost("in a compound assignment", src, pos, out);
        break;
    case u'~':
        beginWord(f, out);
        out.append(c);
        ++pos;
        tilde = true;
        return Done;
    case u'/':
    case u':':
        tilde = false;
        break;
    case u'\'': {
        beginWord(f, out);
        out.append(c);
        ++pos;
        Frame q;
        q.kind = SingleQuoted;
        push(q);
        return Done;
    }
    case u'"': {
        beginWord(f, out);
        out.append(c);
        ++pos;
        Frame q;
        q.kind = DoubleQuoted;
        q.dq = true;
        push(q);
        return Done;
    }
    case u'\\': {
        if (hereDocs > 0 && next == u'\n')
            return lost("after a line joined inside a here-document", src, pos, out);
        beginWord(f, out);
        const qsizetype take = qMin(qsizetype(2), src.size() - pos);
        out.append(QStringView(src).mid(pos, take));
        pos += take;
        return Done;
    }
    case u'$':
        beginWord(f, out);
        return dollar(src, pos, out);
    case u'`':
        return backquote(src, pos, out);
    default:
        if (f.wordStart < 0 && c.unicode() >= u'a' && c.unicode() <= u'z')
            return word(src, pos, out);
        break;
    }
    beginWord(f, out);
    out.append(c);
    ++pos;
    return Done;
}

template <typename Offer>
Status ShellScanner<Offer>::run(const QString &src, qsizetype &pos, QString &out)
{
    stack.append(Frame());
    srcSize = src.size();
    srcText = &src;
    for (;;) {
        const qsizetype end = limit();
        if (pos >= end) {
            if (top().kind == HereDoc) {
                const Status s = endHereDoc(src, pos, out);
                if (s != Done)
                    return s;
                continue;
            }
            if (end < src.size()) // a construct inside a here-document runs past its end
                return lost("after a construct that runs past a here-document", src, pos, out);
            if (top().kind == Command || top().kind == Case)
                return endWord(top(), out);
            return Done;
        }

        const int n = offer(src, int(pos), words);
        if (n < 0) {
            const qsizetype skip = qMin(qsizetype(-n), src.size() - pos);
            if (top().kind == Command || top().kind == Case)
                beginWord(top(), out);
            out.append(QStringView(src).mid(pos, skip));
            pos += skip;
            words.clear();
            continue;
        }
        if (n > 0) {
            const Status s = substitute(words, pos, n, out);
            words.clear();
            if (s != Done)
                return s;
            pos += n;
            continue;
        }
        words.clear();

        const QChar c = src.at(pos);
        if (nameGrows && nameEnd == out.size() && isWordChar(c)) {
            out.append(c);
            ++pos;
            nameEnd = out.size();
            continue;
        }
        if (c == u'\n' && hereDocs > 0) {
            if (!checkHereDocLine(out))
                return refuse(lineValueAt, lineValueLength,
                        "a line of the value would end the here-document");
            lineStart = out.size() + 1;
        }
        Status s = Done;
        switch (top().kind) {
        case SingleQuoted:
            s = stepSingleQuoted(src, pos, out);
            break;
        case DollarQuoted:
            s = stepDollarQuoted(src, pos, out);
            break;
        case DoubleQuoted:
            s = stepDoubleQuoted(src, pos, out);
            break;
        case Braces:
            s = stepBraces(src, pos, out);
            break;
        case HereDoc:
            s = stepHereDoc(src, pos, out);
            break;
        case Command:
        case Case:
            s = stepCommand(src, pos, out);
            break;
        }
        if (s != Done)
            return s;
    }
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

// Must be overridden by expanders that work without an escape character. Reaching this version
// ends the program through qFatal().
int VMacroExpanderBase::expandPlainMacro(const QString &, int, QStringList &)
{
    qFatal("VMacroExpanderBase::expandPlainMacro called!");
    return 0;
}

// Must be overridden by expanders that use an escape character, for the same reason as
// expandPlainMacro().
int VMacroExpanderBase::expandEscapedMacro(const QString &, int, QStringList &)
{
    qFatal("VMacroExpanderBase::expandEscapedMacro called!");
    return 0;
}

// The single entry to the virtual lookups. A positive result is the length of the macro text, with
// its words in ret (none means it is replaced by nothing); 0 means no macro here, and a negative
// result is the number of characters to skip, negated. With a null escape character each position
// asked about is looked up, otherwise only those holding that character.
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
    // Built in one pass: replacing in place would move the rest of the text once per macro.
    QString out;
    QStringList words;
    qsizetype copied = 0;
    int pos = 0;
    while (pos < str.size()) {
        const int n = offer(str, pos, words);
        if (n == 0) {
            ++pos;
        } else if (n < 0) {
            pos = int(qMin(qsizetype(pos) - n, str.size()));
        } else {
            if (out.isNull())
                out.reserve(str.size() + 16);
            out.append(QStringView(str).mid(copied, pos - copied));
            for (qsizetype i = 0; i < words.size(); ++i) {
                if (i > 0)
                    out.append(QLatin1Char(' '));
                out.append(words.at(i));
            }
            words.clear();
            pos = int(qMin(qsizetype(pos) + n, str.size()));
            copied = pos;
        }
    }
    if (copied == 0 && out.isNull())
        return; // no macro: the text stays shared
    out.append(QStringView(str).mid(copied));
    str = out;
}

bool VMacroExpanderBase::expandMacrosShellQuote(QString &str, int &pos)
{
    const auto offerAt = [this](const QString &s, int p, QStringList &ret) {
        return offer(s, p, ret);
    };
    ShellScanner<decltype(offerAt)> scanner(offerAt, d->escapeChar, false);
    const qsizetype start = qBound(qsizetype(0), qsizetype(pos), str.size());
    QString out = str.left(start);
    out.reserve(str.size() + 16);
    qsizetype p = start;
    d->refusedAt = -1;
    d->refusedLength = 0;
    d->refusal.clear();
    const Status status = scanner.run(str, p, out);
    switch (status) {
    case Done:
        str = out;
        pos = int(str.size());
        return scanner.closed();
    case Lost:
        str = out;
        pos = int(str.size());
        return true;
    case Stopped:
        pos = int(out.size());
        str = out + QStringView(str).mid(p);
        return scanner.closed();
    case Unterminated:
        str = out + QStringView(str).mid(p);
        pos = int(str.size());
        return false;
    case Refused:
        d->refusedAt = int(scanner.refusedAt);
        d->refusedLength = scanner.refusedLength;
        d->refusal = QString::fromLatin1(scanner.refusal);
        break;
    }
    pos = int(out.size());
    str = out + QStringView(str).mid(p);
    return false;
}

int VMacroExpanderBase::refusedAt() const
{
    return d->refusedAt;
}

int VMacroExpanderBase::refusedLength() const
{
    return d->refusedLength;
}

QString VMacroExpanderBase::refusalReason() const
{
    return d->refusal;
}

bool VMacroExpanderBase::expandMacrosShellQuote(QString &str)
{
    int pos = 0;
    return expandMacrosShellQuote(str, pos) && pos == str.size();
}

VWordMacroExpander::VWordMacroExpander(QChar c) : VMacroExpanderBase(c) { }

// Matches whole words only. With a macro named bar, "foobar" is left alone, because the character
// before "bar" is a word character.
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
        // The name ends at the first "}" and holds no "{": the search stops at the next "{",
        // so a text of many "%{" is read in linear time.
        int close = pos + 2;
        while (close < str.size() && str.at(close) != u'}' && str.at(close) != u'{')
            ++close;
        if (close >= str.size() || str.at(close) == u'{' || close == pos + 2)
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
    // The macro is the escape character and one character after it, so the length is 2.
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
    // The partly expanded text is dropped here, so callers get a null string instead of a
    // half-finished command.
    if (!expander.expandMacrosShellQuote(result))
        return QString();
    return result;
}
} // namespace

// Values are inserted unquoted. For text that a shell will read, expandMacrosShellQuote() is the
// counterpart.
QString VMacroExpander::expandMacros(const QString &str, const QHash<QChar, QString> &map, QChar c)
{
    return expandFromMap(str, map, c);
}

QString VMacroExpander::expandMacros(
        const QString &str, const QHash<QString, QString> &map, QChar c)
{
    return expandFromMap(str, map, c);
}

// The entries of a list are joined with single spaces, so the result no longer shows where one
// ended.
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

// Returns a null string if expansion is refused, a construct stays open, or an unmatched ")" or
// "}" stops it before the end.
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

// Outside quotes each list entry becomes a separate shell word; inside quotes the entries are
// joined with spaces.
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
