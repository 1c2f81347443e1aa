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

// One word that every shell's arithmetic reads as the same decimal number.
bool isDecimal(const QStringList &words)
{
    // Up to 18 digits fit a signed 64-bit integer (999999999999999999 is below 2^63), so no shell
    // with such arithmetic overflows on the value. A list of two words is turned down even if both
    // are numbers.
    if (words.size() != 1 || words.first().isEmpty() || words.first().size() > 18)
        return false;
    const QString &w = words.first();
    if (w.size() > 1 && w.at(0) == u'0')
        return false; // a leading 0 makes it octal
    for (const QChar c : w) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// What the innermost open construct is. It decides which characters are special to run() and which
// quoting substitute() applies.
enum Kind {
    Command, // top level, "$(...)", "(...)", "{...}", backquote contents
    Case, // "case ... in ... esac"
    SingleQuoted,
    DoubleQuoted,
    DollarQuoted,
    Braces, // "${...}"
    Arith, // "$((" or "((": arithmetic unless its first ")" is not followed by another
    ArithParen, // "(" inside arithmetic
    HereDoc, // a here-document body
};

// How far a Case or Braces frame has got. The first three values belong to Case and the last three
// to Braces; other kinds ignore the phase.
enum Phase {
    CaseSubject,
    CasePattern,
    CaseBody,
    BraceName,
    BraceWord, // after ":-", "-", ":=", "=", ":?", "?", ":+" or "+"
    BraceOther, // patterns, substrings and the like: no value may stand here
};

// One open construct on the scanner's stack. Fields marked with a kind have meaning for that kind
// alone, and frame() leaves them at these defaults.
struct Frame
{
    Kind kind = Command;
    bool dq = false; // inside double quotes
    char16_t closer = 0; // Command: ')', '}' or 0 for the outermost
    // The default suits Case; whoever opens a Braces frame has to set BraceName, as dollar() does.
    Phase phase = CaseSubject;
    // An index and not a pointer, since the frames may move in memory when the stack grows.
    int region = -1; // stack index of the arithmetic region this frame belongs to
    qsizetype outStart = 0;
    bool arithOk = true; // Arith: every value so far is a plain decimal number
    bool commandOk = true; // Arith: nothing so far that a command would read differently
    bool quoted = false; // HereDoc: the delimiter was quoted
    qsizetype bodyEnd = 0; // HereDoc: start of the delimiter line
    qsizetype termEnd = 0; // HereDoc: end of the delimiter line (its newline included)
    QString delim;
    bool inBody = false; // quotes or braces opened inside a here-document body
};

Frame frame(Kind kind)
{
    Frame f;
    f.kind = kind;
    return f;
}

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

// Done means the source is used up. Stopped means a ")" or "}" that does not close the innermost
// frame, left unconsumed for the caller. Unterminated is a backquote without its partner, and
// Refused means the scanner will not commit to a reading or a quoting.
enum Status { Done, Stopped, Unterminated, Refused };

// One pass over a command. Every character is looked at once, apart from backquote contents
// and here-document bodies, which a forward search delimits before they are scanned; nothing is
// ever scanned again from a saved position.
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
    // A size of 1 is the base frame that run() pushes. A here-document still pending counts as
    // open, because its line ended the text before a body could start.
    bool closed() const { return stack.size() == 1 && pending.isEmpty(); }
    // Values placed so far, including those of nested backquotes. A bare escape character copied
    // into braces or arithmetic is not counted.
    int macros = 0;

private:
    Frame &top() { return stack.last(); }
    // Opens a construct and derives the fields that depend on its parent. An Arith frame is its
    // own region, with its future index being the current stack size; commands, cases and
    // here-documents start outside arithmetic; quotes, braces and inner parentheses inherit the
    // parent's region, so a value deep inside still reaches the flags of the right Arith frame.
    void push(Frame f)
    {
        const Frame &parent = stack.last();
        if (f.kind == Arith)
            f.region = int(stack.size());
        else if (f.kind == Command || f.kind == Case || f.kind == HereDoc)
            f.region = -1;
        else
            f.region = parent.region;
        // Quoting inside a here-document follows rules of its own: no value goes there.
        f.inBody = f.kind != Command && f.kind != Case && f.kind != Arith && f.kind != HereDoc
                && (parent.kind == HereDoc || parent.inBody);
        // Appending may reallocate the list, so a Frame reference taken before a push must not be
        // used after it.
        stack.append(f);
        tilde = false;
    }
    void pop()
    {
        stack.removeLast();
        tilde = false;
    }
    bool inHereDoc() const { return outerHereDoc || hereDocs > 0; }
    // While a here-document body is scanned, the source seems to end where its delimiter line
    // starts. The innermost body is last in the list and sets the limit.
    qsizetype limit(const QString &) const { return limits.isEmpty() ? srcSize : limits.last(); }
    bool atWordStart(const QString &out) const { return out.isEmpty() || isBoundary(out.back()); }
    QString commandForm(const QStringList &words) const;
    bool substitute(const QStringList &words, QString &out);
    bool checkHereDocLine(const QString &out);
    Status backquote(const QString &src, qsizetype &pos, QString &out);
    bool dollar(const QString &src, qsizetype &pos, QString &out);
    bool hereDocOperator(const QString &src, qsizetype &pos, QString &out);
    bool startHereDoc(const QString &src, qsizetype &pos, QString &out);
    void word(const QString &src, qsizetype &pos, QString &out);

    const Offer &offer;
    const QChar escape;
    const bool outerHereDoc;
    QList<qsizetype> limits; // ends of the here-document bodies being scanned
    QStringList delims; // and their delimiters
    qsizetype srcSize = 0;
    QList<Frame> stack;
    QList<PendingHereDoc> pending;
    QStringList words;
    int hereDocs = 0;
    bool tilde = false; // an unquoted "~" began a tilde prefix that may still be going on
    // The next word would be a command name or a reserved word. This keeps the "case" in "echo
    // case" an argument instead of opening a Case frame.
    bool commandPosition = true;
    // Positions in the output, not the source. The pair matters only while nameEnd equals the
    // output size, that is, while nothing has been written after the name.
    qsizetype nameStart = -1; // output position of the "$" of a "$NAME" just copied
    qsizetype nameEnd = -1;
    bool nameGrows = false; // a name, not a special parameter: word characters extend it
    qsizetype lineStart = 0; // output position of the current here-document line
    bool lineHasValue = false;
};

// Writes a value where shell words are expected. Each list entry is quoted by itself and stays a
// word of its own, whereas inside quotes substitute() joins the list with spaces into one piece.
template <typename Offer> QString ShellScanner<Offer>::commandForm(const QStringList &ws) const
{
    if (ws.isEmpty())
        return QString(); // the macro text goes, nothing comes
    const Frame &f = stack.last();
    if (tilde || (f.kind == Command && f.closer == u'}')) {
        // Part of a tilde prefix, or maybe of a brace expansion, where bare "," or ".." would
        // split the value: quoting every character keeps it one literal piece.
        QStringList quoted;
        for (const QString &w : ws)
            quoted.append(singleQuoted(w));
        return quoted.join(QLatin1Char(' '));
    }
    return VShell::joinArgs(ws);
}

// Writes the value in the form the top frame calls for, or returns false if that place cannot take
// it. On false nothing has been added to the output, so the caller can still append the untouched
// source text from the macro on.
template <typename Offer> bool ShellScanner<Offer>::substitute(const QStringList &ws, QString &out)
{
    const QString joined = ws.join(QLatin1Char(' '));
    // No shell can hold a NUL, and a lone surrogate has no encoding: neither could arrive.
    if (joined.contains(QChar(0)) || !QStringView(joined).isValidUtf16())
        return false;
    Frame &f = top();
    // The escape character itself ("%%"), where it needs no quoting, is text of the command.
    const bool escapeText = joined.size() == 1 && joined.at(0) == escape && !escape.isNull()
            && VShell::quoteArg(joined) == joined;
    // The escape character may be an operator here. With "%" as escape, "${f%%.c}" offers "%%" as
    // a single "%", and the output is "${f%.c}". Moving the phase on to BraceOther makes a macro
    // in the pattern after it get refused.
    if (escapeText && (f.kind == Braces || f.kind == Arith || f.kind == ArithParen)) {
        if (f.kind == Braces && f.phase == BraceName)
            f.phase = BraceOther;
        nameEnd = -1;
        out.append(joined);
        return true;
    }
    if (f.inBody)
        return false;
    // A value inside an arithmetic region, even one within quotes or braces there, is recorded on
    // the region's own frame. run() looks at the flag when it meets the closing "))".
    Frame *region = f.region >= 0 ? &stack[f.region] : nullptr;
    QString r;
    switch (f.kind) {
    case HereDoc:
        // An unquoted body still expands "$", backquote and backslash, so those get a backslash:
        // a$b is written a\$b. With a quoted delimiter the body is literal, and a backslash would
        // show up in the text.
        r = f.quoted ? joined : backslashed(joined, QLatin1String("$`\\"));
        break;
    case SingleQuoted:
        // The surrounding quotes are already in the source, so only apostrophes change: it's
        // becomes it'\''s.
        r = joined;
        r.replace(QLatin1Char('\''), QLatin1String("'\\''"));
        if (region)
            region->arithOk = false;
        break;
    case DollarQuoted:
        // A shell without $'...' reads it as "$" and a single-quoted string, where "\'" ends it.
        if (joined.contains(QLatin1Char('\'')) || joined.contains(QLatin1Char('\\')))
            return false;
        r = joined;
        if (region)
            region->arithOk = false;
        break;
    case DoubleQuoted:
        // Double quotes nested in "${...}" do not stop one shell's brace expansion.
        if (stack.size() > 1 && stack.at(stack.size() - 2).kind == Braces
                && joined.contains(QLatin1Char('{')))
            return false;
        // These four characters stay special between double quotes. A value a"b is written a\"b,
        // and spaces need nothing.
        r = backslashed(joined, QLatin1String("$`\"\\"));
        if (region)
            region->arithOk = false;
        break;
    case Braces:
        // A value may stand only in the word of a default, assignment, error or alternative form.
        // As a parameter name or a pattern it would be read as syntax.
        if (f.phase != BraceWord)
            return false;
        if (region)
            region->arithOk = false;
        if (f.dq) {
            // Within "${X:-...}" a "\}" is a plain "}" everywhere; an apostrophe is paired by
            // some shells, so it goes inside a nested pair of double quotes. Those nested
            // quotes confuse one shell's reading of the rest, so only plain text may join it.
            if (joined.contains(QLatin1Char('\''))) {
                for (const QChar c : joined) {
                    if (c.unicode() < 128 && c != u'\'' && c != u' ' && !isWordChar(c)
                            && !QLatin1String(".,:-/=+@%^").contains(c))
                        return false;
                }
            }
            // The order matters: backslashes go in first, so the double quotes added next around
            // an apostrophe are not escaped themselves. A value it's ends up as it"'"s.
            r = backslashed(joined, QLatin1String("$`\"\\}"));
            r.replace(QLatin1Char('\''), QLatin1String("\"'\""));
        } else {
            r = commandForm(ws);
        }
        break;
    case Arith:
    case ArithParen:
        // Only a number means the same as an operand and as a word of a command.
        if (!isDecimal(ws))
            region->arithOk = false;
        // The value is written before it is known whether "((" really opens arithmetic. With the
        // value 42, "$((%n+1))" becomes "$((42+1))"; with a word such as abc the flag is now
        // false, and run() refuses if "))" follows but goes on if the text turns out to be a
        // subshell.
        r = commandForm(ws);
        break;
    case Command:
    case Case:
        r = commandForm(ws);
        break;
    }
    if (inHereDoc()) {
        // A newline would let a line of the value end the body.
        if (r.contains(QLatin1Char('\n')))
            return false;
        lineHasValue = true;
    }
    // nameStart is the index of the "$", so the brace goes in right behind it. "$HOME" followed by
    // the value abc becomes "${HOME}" and then abc, where "$HOMEabc" would name another variable.
    if (nameEnd >= 0 && nameEnd == out.size()) {
        // "$NAME" then the value would read a longer name: make its end explicit.
        out.insert(nameStart + 1, QLatin1Char('{'));
        out.append(QLatin1Char('}'));
    }
    nameEnd = -1;
    out.append(r);
    // backquote() reads this count to learn whether the nested text contains values.
    ++macros;
    commandPosition = false;
    return true;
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

// Rewrites a backquoted command as "$( ...)", even when it holds no macro. The contents are first
// freed of one level of backslashes, then scanned as a command of their own, so values in them are
// quoted for the form that is written out.
template <typename Offer>
Status ShellScanner<Offer>::backquote(const QString &src, qsizetype &pos, QString &out)
{
    const qsizetype end = limit(src);
    const Kind kind = top().kind;
    const bool dq = kind == DoubleQuoted;
    QString content;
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
            if (next == u'"' && !dq && kind != Command && kind != Case)
                return Refused;
            // Removes the backslashes that the backquotes themselves consume. An inner \` becomes
            // a plain backquote, which the nested scanner then treats as a backquoted command in
            // turn. Before other characters the backslash is kept.
            if (next == u'$' || next == u'`' || next == u'\\' || (next == u'"' && dq))
                content.append(next);
            else
                content.append(src.mid(p, 2));
            p += 2;
            continue;
        }
        content.append(e);
        ++p;
    }
    // The nested scanner has its own stack and positions, so the macro lookup sees the unescaped
    // contents as its string and not the original source.
    ShellScanner inner(offer, escape, inHereDoc());
    QString innerOut;
    qsizetype innerPos = 0;
    const Status status = inner.run(content, innerPos, innerOut);
    if (status == Refused || status == Unterminated)
        return Refused;
    // Reaching the end is not enough. With a quote or group still open in the contents, the
    // closing parenthesis added below would fall inside that construct.
    if (status != Done || !inner.closed())
        return Refused;
    if (inner.macros > 0) {
        // Contents with a value must fit on one line here, since their lines are not compared with
        // the delimiter one by one. The flag then has the enclosing line checked as a whole.
        if (inHereDoc()) {
            if (innerOut.contains(QLatin1Char('\n')))
                return Refused;
            lineHasValue = true;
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

// After "$": copies what belongs to it and enters the context it opens.
template <typename Offer>
bool ShellScanner<Offer>::dollar(const QString &src, qsizetype &pos, QString &out)
{
    const bool dq = top().dq;
    const qsizetype dollarOut = out.size();
    out.append(QLatin1Char('$'));
    ++pos;
    commandPosition = false;
    if (pos >= src.size())
        return true;
    const QChar d = src.at(pos);
    if (d == u'{') {
        // The quoting state is carried into the braces, because an apostrophe in "${X:-...}"
        // within double quotes is treated differently from one outside them.
        Frame f = frame(Braces);
        f.dq = dq;
        f.phase = BraceName;
        out.append(d);
        ++pos;
        f.outStart = out.size();
        push(f);
    } else if (d == u'(') {
        // Two parentheses are first taken for arithmetic. run() turns the frame into a command if
        // its first closing parenthesis stands alone.
        if (pos + 1 < src.size() && src.at(pos + 1) == u'(') {
            out.append(QLatin1String("(("));
            pos += 2;
            push(frame(Arith));
        } else {
            out.append(d);
            ++pos;
            // The dq flag stays false even when the "$(" is inside double quotes, as a command
            // substitution starts its quoting afresh.
            Frame f = frame(Command);
            f.closer = u')';
            push(f);
            commandPosition = true;
        }
    } else if ((d == u'\'' || d == u'"') && !dq) {
        out.append(d);
        ++pos;
        Frame f = frame(d == u'\'' ? DollarQuoted : DoubleQuoted);
        f.dq = d == u'"';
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
        // Special and positional parameters are recorded too, so "$1" followed by the value 0 is
        // written "${1}0". They do not grow: source text after them is copied as ordinary
        // characters.
        nameStart = dollarOut;
        nameEnd = out.size();
        nameGrows = false;
    } else if (d == escape && !escape.isNull()) {
        // The escape character goes out together with the "$", so no macro is looked up at it. A
        // value directly behind a bare "$" could be read as a variable name.
        out.append(d);
        ++pos;
    }
    return true;
}

// At "<<": copies the operator and its delimiter word and queues the body.
template <typename Offer>
bool ShellScanner<Offer>::hereDocOperator(const QString &src, qsizetype &pos, QString &out)
{
    const qsizetype end = limit(src);
    if (pos + 2 < end && src.at(pos + 2) == u'<') { // "<<<": a here-string, an ordinary word
        out.append(QLatin1String("<<<"));
        pos += 3;
        return true;
    }
    // The stack size is stored to be compared at the next newline, where the body has to start.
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
        if (offer(src, int(p), probe) != 0)
            return false; // a value must not decide where the body ends
        if (c == u'$' || c == u'`')
            return false;
        if (c == u'\\') {
            if (p + 1 >= end)
                return false;
            h.quoted = true;
            h.delim.append(src.at(p + 1));
            p += 2;
        } else if (c == u'\'' || c == u'"') {
            const qsizetype close = src.indexOf(c, p + 1);
            if (close < 0 || close >= end)
                return false;
            // Quoting any part of the delimiter makes the whole body literal, while the quotes
            // themselves are not part of the delimiter line: E'O'F is searched for as EOF.
            h.quoted = true;
            h.delim.append(QStringView(src).mid(p + 1, close - p - 1));
            p = close + 1;
        } else {
            h.delim.append(c);
            ++p;
        }
    }
    // No usable delimiter line could be found for an empty word or one that spans lines, so such
    // an operator is refused.
    if (h.delim.isEmpty() || h.delim.contains(QLatin1Char('\n')))
        return false;
    // The operator and its word are copied exactly as written, quotes included, so the shell reads
    // the same delimiter.
    out.append(QStringView(src).mid(pos, p - pos));
    pos = p;
    pending.append(h);
    commandPosition = false;
    return true;
}

// At the start of a body: finds its delimiter line and enters it.
template <typename Offer>
bool ShellScanner<Offer>::startHereDoc(const QString &src, qsizetype &pos, QString &out)
{
    // Several operators on one line have their bodies in the same order, so the queue is served
    // from the front. run() calls this again after a body while more are waiting.
    const PendingHereDoc h = pending.takeFirst();
    const qsizetype end = limit(src);
    qsizetype line = pos;
    for (;;) {
        if (line >= end)
            return false; // no delimiter line: shells disagree on what follows
        qsizetype eol = src.indexOf(QLatin1Char('\n'), line);
        // The search runs over the entire source, so a newline beyond an enclosing body's end is
        // cut back to that end.
        if (eol < 0 || eol > end)
            eol = end;
        QStringView text = QStringView(src).mid(line, eol - line);
        if (h.stripTabs) {
            while (text.startsWith(u'\t'))
                text = text.mid(1);
        }
        if (text == h.delim) {
            Frame f = frame(HereDoc);
            f.dq = true; // "$'" and "$\"" mean nothing in a body
            f.quoted = h.quoted;
            f.delim = h.delim;
            f.bodyEnd = line;
            // A delimiter on the last line may lack its newline; then the line ends at the limit.
            f.termEnd = eol < end ? eol + 1 : eol;
            push(f);
            ++hereDocs;
            // From here limit() reports the start of the delimiter line, and run() closes the
            // frame on reaching it.
            limits.append(f.bodyEnd);
            delims.append(f.delim);
            lineStart = out.size();
            lineHasValue = false;
            return true;
        }
        line = eol + 1;
    }
}

// A word at a word start in a command: reserved words steer the case and command tracking.
template <typename Offer>
void ShellScanner<Offer>::word(const QString &src, qsizetype &pos, QString &out)
{
    qsizetype p = pos;
    // Looks ahead over lowercase letters only, which is enough for the reserved words handled
    // here.
    while (p < src.size() && src.at(p).unicode() >= u'a' && src.at(p).unicode() <= u'z')
        ++p;
    const bool whole = p == src.size() || isBoundary(src.at(p));
    const QStringView w = QStringView(src).mid(pos, p - pos);
    Frame &f = top();
    const auto take = [&] {
        out.append(w);
        pos = p;
    };
    // With no escape character (or a letter for one) a macro may start inside the word.
    bool macroInside = false;
    if (escape.isNull() || (escape.unicode() >= u'a' && escape.unicode() <= u'z')) {
        QStringList probe;
        // Position pos itself was already offered by run() and is no macro, hence the start at pos
        // + 1.
        for (qsizetype i = pos + 1; i < p && !macroInside; ++i)
            macroInside = offer(src, int(i), probe) != 0;
    }
    // Just one character is copied, and the main loop continues behind it. It then offers the
    // following positions one at a time, so a macro further on is still found.
    if (!whole || w.isEmpty() || macroInside) {
        commandPosition = false;
        out.append(src.at(pos++));
        return;
    }
    if (w == u"case" && commandPosition) {
        take();
        Frame c = frame(Case);
        c.phase = CaseSubject;
        push(c);
        commandPosition = false;
    } else if (w == u"in" && f.kind == Case && f.phase == CaseSubject) {
        take();
        f.phase = CasePattern;
    } else if (w == u"esac" && f.kind == Case
            && (f.phase == CasePattern || (f.phase == CaseBody && commandPosition))) {
        take();
        pop();
        commandPosition = false;
    } else if (commandPosition
            && (w == u"if" || w == u"then" || w == u"else" || w == u"elif" || w == u"do"
                    || w == u"while" || w == u"until" || w == u"fi" || w == u"done")) {
        // commandPosition stays true, so a "case" right after "then" or "do" is still taken as the
        // reserved word.
        take();
    } else {
        take();
        commandPosition = false;
    }
}

// The main loop. Each turn handles the end of a body or of the source first, then offers the
// position as a macro, and only then reads the character according to the top frame. On return pos
// is the first source character not yet represented in the output, except after Unterminated.
template <typename Offer>
Status ShellScanner<Offer>::run(const QString &src, qsizetype &pos, QString &out)
{
    // The base frame has closer 0, so no bracket can close it. It is pushed on each call, which is
    // why a scanner is made for one run only.
    stack.append(frame(Command));
    srcSize = src.size();
    for (;;) {
        const qsizetype end = limit(src);
        if (pos >= end) {
            if (top().kind == HereDoc) {
                if (!checkHereDocLine(out))
                    return Refused;
                const Frame f = top();
                pop();
                --hereDocs;
                limits.removeLast();
                delims.removeLast();
                // The delimiter line is taken from the source unread, so it is not searched for
                // macros.
                out.append(QStringView(src).mid(f.bodyEnd, f.termEnd - f.bodyEnd));
                pos = f.termEnd;
                commandPosition = true;
                if (!pending.isEmpty() && !startHereDoc(src, pos, out))
                    return Refused;
                continue;
            }
            if (end < src.size())
                return Refused; // a construct inside a here-document runs past its end
            return Done;
        }

        const int n = offer(src, int(pos), words);
        if (n < 0) {
            // A negative result means that many characters are to be copied as they are. They
            // bypass the context tracking, so a quote among them opens no frame. The length is cut
            // to what is left of the source.
            const qsizetype skip = qMin(qsizetype(-n), src.size() - pos);
            out.append(QStringView(src).mid(pos, skip));
            pos += skip;
            words.clear();
            continue;
        }
        if (n > 0) {
            const bool ok = substitute(words, out);
            words.clear();
            if (!ok)
                return Refused;
            pos += n;
            continue;
        }
        words.clear();

        const QChar c = src.at(pos);
        // Extends a name begun in dollar(). For "$FOO" that call writes "$F", and two turns here
        // add the remaining letters and move nameEnd along, unless a macro was found there first.
        if (nameGrows && nameEnd == out.size() && isWordChar(c)) {
            out.append(c);
            ++pos;
            nameEnd = out.size();
            continue;
        }
        Frame &f = top();
        if (c == u'\n' && hereDocs > 0) {
            if (!checkHereDocLine(out))
                return Refused;
            // The newline is not in the output yet; the next line starts one past it.
            lineStart = out.size() + 1;
        }
        switch (f.kind) {
        case SingleQuoted:
            out.append(c);
            ++pos;
            if (c == u'\'')
                pop();
            continue;
        case DollarQuoted:
            if (c == u'\\' && pos + 1 < src.size()) {
                if (src.at(pos + 1) == u'\'')
                    return Refused; // without $'...' support this quote ends the string
                out.append(QStringView(src).mid(pos, 2));
                pos += 2;
                continue;
            }
            out.append(c);
            ++pos;
            if (c == u'\'')
                pop();
            continue;
        case HereDoc:
            // A literal body has no special characters, and an unquoted one has just these three.
            // The rest is copied without opening frames, so quotes in a body do not count as
            // quotes.
            if (f.quoted || (c != u'\\' && c != u'$' && c != u'`')) {
                out.append(c);
                ++pos;
                continue;
            }
            if (c == u'\\') {
                if (pos + 1 < src.size() && src.at(pos + 1) == u'\n')
                    return Refused; // a joined line could hide or fake the delimiter line
                // Both characters go out together, so an escaped "$" or backquote is not taken for
                // an expansion on the next turn.
                out.append(QStringView(src).mid(pos, 2));
                pos += 2;
                continue;
            }
            break;
        default:
            break;
        }

        // Backslash, "$" and backquote mean the same in every remaining context.
        if (c == u'\\') {
            if (hereDocs > 0 && pos + 1 < src.size() && src.at(pos + 1) == u'\n')
                return Refused; // a joined line could hide or fake the delimiter line
            // The escaped character is consumed with its backslash and is therefore not offered as
            // a macro. At the end of the source there may be only the backslash left.
            const qsizetype take = qMin(qsizetype(2), src.size() - pos);
            out.append(QStringView(src).mid(pos, take));
            pos += take;
            commandPosition = false;
            continue;
        }
        if (c == u'$') {
            dollar(src, pos, out);
            continue;
        }
        if (c == u'`') {
            const Status s = backquote(src, pos, out);
            if (s != Done)
                return s;
            continue;
        }
        if (f.kind == HereDoc) {
            out.append(c);
            ++pos;
            continue;
        }

        if (f.kind == DoubleQuoted) {
            out.append(c);
            ++pos;
            if (c == u'"')
                pop();
            continue;
        }

        if (f.kind == Braces) {
            if (f.phase == BraceName && c != u'}') {
                // As the first character these are special parameters or prefixes, so "${#x}"
                // keeps the name phase. Later on they are operators: "${x#y}" moves to BraceOther,
                // and "${x:-y}" to BraceWord.
                const bool first = out.size() == f.outStart;
                if (!isWordChar(c) && !(first && QLatin1String("#!?$@*-").contains(c))) {
                    const QChar next = pos + 1 < src.size() ? src.at(pos + 1) : QChar();
                    if (QLatin1String("-=?+").contains(c)) {
                        f.phase = BraceWord;
                    } else if (c == u':' && QLatin1String("-=?+").contains(next)) {
                        f.phase = BraceWord;
                        out.append(c);
                        ++pos;
                        out.append(next);
                        ++pos;
                        continue;
                    } else {
                        f.phase = BraceOther;
                    }
                }
            }
            if (c == u'}') {
                out.append(c);
                ++pos;
                pop();
                continue;
            }
            if (c == u'\'' && f.dq)
                return Refused; // paired by some shells, literal in others
            out.append(c);
            ++pos;
            if (c == u'\'') {
                push(frame(SingleQuoted));
            } else if (c == u'"') {
                Frame q = frame(DoubleQuoted);
                q.dq = true;
                push(q);
            } else if (c == u'~') {
                // Has commandForm() quote a value in the same tilde prefix character by character,
                // until a "/" or a change of frame ends the prefix.
                tilde = true;
            } else if (c == u'/') {
                tilde = false;
            }
            continue;
        }

        if (f.kind == Arith || f.kind == ArithParen) {
            // For an ArithParen frame this is the enclosing Arith frame, which holds the flags for
            // the whole expression.
            Frame &region = stack[f.region];
            if (c == u')') {
                if (f.kind == ArithParen) {
                    out.append(c);
                    ++pos;
                    pop();
                    continue;
                }
                // An ArithParen has popped its own ")" above, so a pair seen here closes the
                // arithmetic itself, and only now must its values have been numbers.
                if (pos + 1 < src.size() && src.at(pos + 1) == u')') {
                    if (!region.arithOk)
                        return Refused;
                    out.append(QLatin1String("))"));
                    pos += 2;
                    pop();
                    continue;
                }
                // Not arithmetic after all but "(" and a subshell: this ")" ends the subshell,
                // and the rest is read as the command it was.
                if (!region.commandOk)
                    return Refused;
                out.append(c);
                ++pos;
                // In "((a) | b)" the first ")" is followed by a space. It ends the inner subshell,
                // and this frame then stands for the outer parenthesis, which the last ")" closes.
                f.kind = Command;
                f.closer = u')';
                f.region = -1;
                commandPosition = false;
                continue;
            }
            out.append(c);
            ++pos;
            if (c == u'(') {
                push(frame(ArithParen));
            } else if (c == u'\'') {
                push(frame(SingleQuoted));
            } else if (c == u'"') {
                Frame q = frame(DoubleQuoted);
                q.dq = true;
                push(q);
            } else if (c == u'#' || c == u'<' || c == u'{' || c == u'}' || c == u'\n'
                    || (c == u'c' && QStringView(src).mid(pos - 1).startsWith(u"case"))) {
                region.commandOk = false; // a comment, here-document, group or case there
            }
            continue;
        }

        // Command and Case: words, operators, comments and here-documents.
        if (c == u'#' && atWordStart(out)) {
            // Stops before the newline and leaves it to the main loop, which resets the command
            // position and starts waiting here-documents.
            while (pos < end && src.at(pos) != u'\n') {
                const int m = offer(src, int(pos), words);
                if (m > 0) {
                    const QString joined = words.join(QLatin1Char(' '));
                    words.clear();
                    // The newline would end the comment and start a command.
                    if (joined.contains(QLatin1Char('\n')) || joined.contains(QChar(0)))
                        return Refused;
                    out.append(VShell::joinArgs(QStringList { joined }));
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
            continue;
        }
        if (c.unicode() >= u'a' && c.unicode() <= u'z' && atWordStart(out)) {
            word(src, pos, out);
            continue;
        }
        switch (c.unicode()) {
        case u'\'':
            out.append(c);
            ++pos;
            push(frame(SingleQuoted));
            commandPosition = false;
            continue;
        case u'"': {
            out.append(c);
            ++pos;
            Frame q = frame(DoubleQuoted);
            q.dq = true;
            push(q);
            commandPosition = false;
            continue;
        }
        case u'<':
            if (pos + 1 < end && src.at(pos + 1) == u'<') {
                if (!hereDocOperator(src, pos, out))
                    return Refused;
                continue;
            }
            break;
        case u'\n':
            out.append(c);
            ++pos;
            tilde = false;
            commandPosition = true;
            if (!pending.isEmpty()) {
                // In "cat <<A $(" followed by a newline the operator was queued at depth 1, but
                // the stack now holds 2 frames, so the text is refused.
                for (const PendingHereDoc &h : std::as_const(pending)) {
                    if (h.depth != stack.size())
                        return Refused; // the body would start inside another construct
                }
                if (!startHereDoc(src, pos, out))
                    return Refused;
            }
            continue;
        case u';':
            out.append(c);
            ++pos;
            tilde = false;
            commandPosition = true;
            // Recognizes ";;", ";;&" and ";&", which end a branch. Back in the pattern phase, the
            // next ")" belongs to a pattern and does not close a frame.
            if (f.kind == Case && f.phase == CaseBody && pos < end && src.at(pos) == u';') {
                out.append(src.at(pos++));
                if (pos < end && src.at(pos) == u'&')
                    out.append(src.at(pos++));
                f.phase = CasePattern;
            } else if (f.kind == Case && f.phase == CaseBody && pos < end && src.at(pos) == u'&') {
                out.append(src.at(pos++));
                f.phase = CasePattern;
            }
            continue;
        case u'&':
        case u'|':
            out.append(c);
            ++pos;
            tilde = false;
            commandPosition = true;
            continue;
        case u'(':
            out.append(c);
            ++pos;
            // A pattern may start with an optional "(". No frame is pushed for it, so the
            // following ")" ends the pattern as usual.
            if (f.kind == Case && f.phase == CasePattern)
                continue;
            // Arithmetic is considered only where a command may begin.
            if (commandPosition && pos < end && src.at(pos) == u'(') {
                out.append(src.at(pos++));
                push(frame(Arith));
                continue;
            }
            {
                Frame s = frame(Command);
                s.closer = u')';
                push(s);
            }
            commandPosition = true;
            continue;
        case u')':
            if (f.kind == Case && f.phase == CasePattern) {
                out.append(c);
                ++pos;
                f.phase = CaseBody;
                commandPosition = true;
                continue;
            }
            if (f.kind == Command && f.closer == u')') {
                out.append(c);
                ++pos;
                pop();
                commandPosition = false;
                continue;
            }
            // The bracket closes nothing opened here. It stays unconsumed, so a caller that embeds
            // the command in a larger text can carry on from it.
            return Stopped;
        case u'{': {
            out.append(c);
            ++pos;
            // Groups and brace expansions share this frame. Its closer tells commandForm() to
            // quote values in full, so that a comma in one does not split it.
            Frame g = frame(Command);
            g.closer = u'}';
            push(g);
            commandPosition = true;
            continue;
        }
        case u'}':
            if (f.kind == Command && f.closer == u'}') {
                out.append(c);
                ++pos;
                pop();
                commandPosition = false;
                continue;
            }
            return Stopped;
        case u'~':
            tilde = true;
            break;
        // A blank ends a tilde prefix but leaves commandPosition alone, so an indented "case" is
        // still recognized.
        case u' ':
        case u'\t':
        case u'/':
        case u'>':
            tilde = false;
            out.append(c);
            ++pos;
            continue;
        default:
            break;
        }
        out.append(c);
        ++pos;
        commandPosition = false;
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
    QStringList words;
    int pos = 0;
    while (pos < str.size()) {
        const int n = offer(str, pos, words);
        if (n == 0) {
            ++pos;
        } else if (n < 0) {
            // n is negative here, so this moves forward.
            pos -= n;
        } else {
            const QString value = words.join(QLatin1Char(' '));
            words.clear();
            str.replace(pos, n, value);
            // Continues behind the inserted text, so a value that looks like a macro is not
            // expanded again and cannot cause an endless loop.
            pos += int(value.size());
        }
    }
}

// Expands from pos on, and reports in pos where scanning ended, as an index into the new string.
// The string is changed even when false is returned: after a refusal it has expanded text up to
// pos and the original text from there.
bool VMacroExpanderBase::expandMacrosShellQuote(QString &str, int &pos)
{
    const auto offerAt = [this](const QString &s, int p, QStringList &ret) {
        return offer(s, p, ret);
    };
    ShellScanner<decltype(offerAt)> scanner(offerAt, d->escapeChar, false);
    // A start position outside the string is moved to the nearest end.
    const qsizetype start = qBound(qsizetype(0), qsizetype(pos), str.size());
    // The output begins with the text before pos, so positions in it already fit the final string,
    // and the scanner can see which character precedes the first one it reads.
    QString out = str.left(start);
    out.reserve(str.size() + 16);
    qsizetype p = start;
    const Status status = scanner.run(str, p, out);
    switch (status) {
    case Done:
        str = out;
        pos = int(str.size());
        return scanner.closed();
    case Stopped:
        // With "%f) x" and the value a, the string becomes "a) x" and pos is 1, the index of the
        // parenthesis. The result is true if nothing was left open before it.
        pos = int(out.size());
        str = out + QStringView(str).mid(p);
        return scanner.closed();
    case Unterminated:
        str = out + QStringView(str).mid(p);
        pos = int(str.size());
        return false;
    case Refused:
        break;
    }
    pos = int(out.size());
    str = out + QStringView(str).mid(p);
    return false;
}
bool VMacroExpanderBase::expandMacrosShellQuote(QString &str)
{
    int pos = 0;
    // Stopping at an unmatched bracket can still give true above, but then pos is short of the
    // end. Comparing it with the size makes that a failure when the whole string was meant.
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
        // A doubled escape character stands for the character itself and is handed back like a
        // value.
        ret.append(QString(escapeChar()));
        return 2;
    }
    if (next == u'{') {
        const int close = int(str.indexOf(QLatin1Char('}'), pos + 2));
        if (close < 0 || close == pos + 2)
            return 0;
        const int len = close - (pos + 2);
        // The 3 counts the escape character and the two braces: "%{ab}" has a name of 2 and a
        // macro length of 5.
        return lookupMacro(str.mid(pos + 2, len), ret) ? len + 3 : 0;
    }
    int end = pos + 1;
    // Takes the longest run of word characters and looks up just that, so "%foobar" does not fall
    // back to a macro named foo. Braces are the way to end a name earlier.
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
