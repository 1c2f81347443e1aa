// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vshell.h"

#include "vuser.h"

#include <QtCore/qdir.h>
#include <QtCore/qvarlengtharray.h>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <vector>

namespace {
// Bit c % 8 of byte c / 8 is set for the ASCII characters of the class. Tab and newline are
// meta: sh splits words at them.
constexpr unsigned char metaTable[16] = { 0x00, 0x06, 0x00, 0x00, 0xdc, 0x07, 0x00, 0xd8, 0x00,
    0x00, 0x00, 0x38, 0x01, 0x00, 0x00, 0x38 };
// Both tables share the layout described above; inTable() picks the byte and the bit. splitArgs()
// consults metaTable, and only under RejectMeta, while quoteArg() consults this one.
constexpr unsigned char quoteTable[16] = { 0xff, 0xff, 0xff, 0xff, 0xdf, 0x07, 0x00, 0xd8, 0x00,
    0x00, 0x00, 0x38, 0x01, 0x00, 0x00, 0x78 };

// The c < 128 test comes first so that the index stays within the 16 bytes; any character beyond
// ASCII counts as not in the class. For 'a' (97) the lookup reads byte 97 >> 3 = 12 and bit 97 & 7
// = 1.
inline bool inTable(const unsigned char *table, char16_t c)
{
    return c < 128 && (table[c >> 3] & (1 << (c & 7)));
}

// What ends a run of ordinary characters: a space or a quoting character, and with RejectMeta
// also a meta-character. One table lookup per character of the run.
struct RunEnd
{
    unsigned char bits[16];
};

constexpr RunEnd runEnd(const unsigned char *base, const char *ends)
{
    RunEnd t {};
    for (int i = 0; i < 16; ++i)
        t.bits[i] = base ? base[i] : 0;
    for (; *ends; ++ends)
        t.bits[*ends >> 3] |= 1 << (*ends & 7);
    return t;
}

constexpr RunEnd plainRunEnd = runEnd(nullptr, " \\'\"$");
constexpr RunEnd metaRunEnd = runEnd(metaTable, " \\'\"$");
// The same inside double quotes, where RejectMeta fails on "$" and "`".
constexpr RunEnd quotedRunEnd = runEnd(nullptr, "\"\\");
constexpr RunEnd quotedMetaRunEnd = runEnd(nullptr, "\"\\$`");

// These characters can open a quote or an escape outside quotes. splitArgs() has to stop a run of
// ordinary text at each of them, whatever the options.
inline bool isQuoteMeta(char16_t c)
{
    return c == u'\\' || c == u'\'' || c == u'"' || c == u'$';
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool isNameChar(char16_t c)
{
    return c == u'_' || isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// Returns -1 rather than 0 for a character that is no hex digit, because 0 is a real digit value;
// callers test for >= 0.
inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The home directory the account database records for the account `name`.
QString databaseHome(const QByteArray &name)
{
    // getpwnam_r() stores the strings of the record in this buffer, so pw_dir is valid only while
    // the buffer lives and is converted to a QString before returning.
    std::vector<char> buffer(1024);
    for (;;) {
        passwd pw;
        passwd *result = nullptr;
        const int rc = getpwnam_r(name.constData(), &pw, buffer.data(), buffer.size(), &result);
        // ERANGE means the buffer was too small: it doubles from 1024 bytes up to 16 MiB (1 <<
        // 24). At that size the test fails and the lookup ends with an empty string, which bounds
        // the loop.
        if (rc == ERANGE && buffer.size() < (size_t(1) << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown account is reported as rc 0 with a null result, so both are checked.
        return rc == 0 && result ? QString::fromLocal8Bit(result->pw_dir) : QString();
    }
}

// An empty result means "no such home", and both callers rely on it: splitArgs() then leaves the
// tilde text unexpanded, and tildeExpand() returns an empty string.
QString homeDirOf(const QString &name)
{
    if (name.isEmpty())
        return QDir::homePath();
    // Only a bare "~" means HOME, which VUser::homeDir() would give for the process's own account;
    // "~name" is that account's directory, as in sh. VUser also refuses names that the 8-bit
    // form would not spell exactly (a zero character, say).
    return VUser(name).isValid() ? databaseHome(name.toLocal8Bit()) : QString();
}

// Words the shell would not take as a plain command word even without special characters:
// reserved words, and NAME=... which in command position is an assignment.
bool needsQuotingAsWord(const QString &word)
{
    static const char *const reserved[] = { "case", "coproc", "do", "done", "elif", "else", "esac",
        "fi", "for", "function", "if", "in", "select", "then", "time", "until", "while" };
    if (word.size() <= 8) {
        for (const char *r : reserved) {
            if (word == QLatin1String(r))
                return true;
        }
    }
    const char16_t first = word.at(0).unicode();
    if (first != u'_' && !isAsciiLetter(first))
        return false;
    for (qsizetype i = 1; i < word.size(); ++i) {
        const char16_t c = word.at(i).unicode();
        if (c == u'=')
            return true;
        if (c == u'+') // bash's NAME+=value
            return i + 1 < word.size() && word.at(i + 1) == u'=';
        if (!isNameChar(c))
            return false;
    }
    return false;
}

// Below this many characters the words of one split share one block; above it each word gets
// its own, so that a word kept from a long text does not keep all of it alive.
constexpr qsizetype sharedWordsLimit = 4096;

// The words laid out in `chars`, each followed by a NUL (QString's own termination), ending at
// the offsets in `ends`.
template <typename Chars, typename Ends> QStringList makeWords(const Chars &chars, const Ends &ends)
{
    QStringList words(ends.size());
    QString *out = words.data();
    qsizetype start = 0;
    if (chars.size() > sharedWordsLimit) {
        for (const qsizetype end : ends) {
            *out++ = QString(chars.constData() + start, end - start);
            start = end + 1;
        }
        return words;
    }
    // One allocation for all of them, the word's own being most of the cost of a split: each
    // word is a slice of the block and holds one reference to it, all set at once rather than
    // one atomic increment each. A word changed later detaches as any shared string does.
    QString block(chars.constData(), chars.size());
    QString::DataPointer &all = block.data_ptr();
    int slices = 0;
    for (const qsizetype end : ends) {
        if (end != start)
            ++slices;
        start = end + 1;
    }
    if (slices == 0) {
        for (qsizetype i = 0; i < ends.size(); ++i)
            out[i] = QString(chars.constData(), 0); // an empty word, as ever
        return words;
    }
    all.d_ptr()->ref_.storeRelaxed(slices); // the block is not shared yet
    start = 0;
    for (const qsizetype end : ends) {
        if (end == start)
            *out = QString(chars.constData(), 0);
        else
            *out = QString(QString::DataPointer(all.d_ptr(), all.data() + start, end - start));
        ++out;
        start = end + 1;
    }
    // Its own reference went to the slices: let go of the block without releasing it.
    all.d = nullptr;
    all.ptr = nullptr;
    all.size = 0;
    return words;
}

// QVarLengthArray::append() of a range goes out of line for every run; most runs are short.
template <typename Chars> inline void appendRun(Chars &chars, const QChar *from, qsizetype n)
{
    const qsizetype at = chars.size();
    chars.resize(at + n);
    std::memcpy(static_cast<void *>(chars.data() + at), from, size_t(n) * sizeof(QChar));
}
} // namespace

QStringList VShell::splitArgs(const QString &text, Options options, Errors *error)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.unicode());
    const qsizetype length = text.size();
    const bool rejectMeta = options & RejectMeta;
    const unsigned char *const runEndTable = rejectMeta ? metaRunEnd.bits : plainRunEnd.bits;
    const unsigned char *const quotedEndTable =
            rejectMeta ? quotedMetaRunEnd.bits : quotedRunEnd.bits;
    bool firstWord = rejectMeta;
    qsizetype pos = 0;
    // All words are built here one after another, and copied out once at the end.
    QVarLengthArray<QChar, 512> word;
    QVarLengthArray<qsizetype, 32> ends;
    const auto endWord = [&] {
        ends.append(word.size());
        word.append(QChar(0));
    };
    const auto done = [&] {
        if (error)
            *error = SplitOk;
        return makeWords(word, ends);
    };

    const auto fail = [&](Errors code) {
        if (error)
            *error = code;
        return QStringList();
    };

    for (;;) {
        char16_t c;
        do {
            if (pos >= length)
                return done();
            c = data[pos++];
            if (c == u'\\' && pos < length && data[pos] == u'\n') { // a line continuation
                ++pos;
                c = u' ';
            }
        } while (c == u' ');
        if (rejectMeta && c == u'~' && !(options & ExpandHome))
            return fail(SplitHasMeta); // sh would expand it

        if ((options & ExpandHome) && c == u'~') {
            const qsizetype start = pos;
            bool expand = true;
            for (; pos < length; ++pos) {
                c = data[pos];
                if (c == u'/' || c == u' ')
                    break;
                if (isQuoteMeta(c)) {
                    expand = false;
                    break;
                }
                if (rejectMeta && inTable(metaTable, c))
                    return fail(SplitHasMeta);
            }
            QString home;
            if (expand)
                home = homeDirOf(text.mid(start, pos - start));
            if (home.isEmpty()) {
                pos = start;
                c = u'~';
            } else {
                appendRun(word, home.constData(), home.size());
                if (pos >= length) {
                    endWord();
                    return done();
                }
                ++pos; // over the space or '/'
                if (c == u' ') {
                    endWord();
                    firstWord = false;
                    continue;
                }
            }
        }

        if (firstWord && (c == u'_' || isAsciiLetter(c))) {
            qsizetype p = pos;
            while (p < length && isNameChar(data[p]))
                ++p;
            if (p >= length) {
                appendRun(word, text.constData() + pos - 1, length - pos + 1);
                endWord();
                return done();
            }
            if (data[p] == u'=')
                return fail(SplitHasMeta);
        }

        for (;;) {
            if (c == u'\'') {
                qsizetype close = pos;
                while (close < length && data[close] != u'\'')
                    ++close;
                if (close >= length)
                    return fail(SplitBadQuote);
                appendRun(word, text.constData() + pos, close - pos);
                pos = close + 1;
            } else if (c == u'"') {
                for (;;) {
                    const qsizetype start = pos;
                    while (pos < length && !inTable(quotedEndTable, data[pos]))
                        ++pos;
                    appendRun(word, text.constData() + start, pos - start);
                    if (pos >= length)
                        return fail(SplitBadQuote);
                    c = data[pos++];
                    if (c == u'"')
                        break;
                    if (c == u'\\') {
                        if (pos >= length)
                            return fail(SplitBadQuote);
                        const char16_t e = data[pos++];
                        if (e == u'\n')
                            continue; // a line continuation
                        if (e == u'"' || e == u'\\' || (rejectMeta && (e == u'$' || e == u'`')))
                            word.append(QChar(e));
                        else {
                            word.append(QChar(u'\\'));
                            word.append(QChar(e));
                        }
                    } else if (rejectMeta && (c == u'$' || c == u'`')) {
                        return fail(SplitHasMeta);
                    } else {
                        word.append(QChar(c));
                    }
                }
            } else if (c == u'$' && pos < length && data[pos] == u'\'') {
                ++pos;
                // As bash: the string ends at a NUL (the rest up to the quote is dropped), and
                // bytes from \x and octal escapes are read as UTF-8, a byte that forms no
                // character giving U+FFFD.
                bool cut = false;
                QByteArray bytes;
                const auto put = [&](char16_t ch) {
                    if (ch == 0)
                        cut = true;
                    if (!cut)
                        word.append(QChar(ch));
                };
                const auto flush = [&] {
                    if (bytes.isEmpty())
                        return;
                    const QString decoded = QString::fromUtf8(bytes);
                    bytes.clear();
                    if (!cut)
                        appendRun(word, decoded.constData(), decoded.size());
                };
                const auto putByte = [&](int b) {
                    if (b == 0) {
                        flush();
                        cut = true;
                    } else if (b < 128 && bytes.isEmpty()) {
                        put(char16_t(b));
                    } else {
                        bytes.append(char(b));
                    }
                };
                for (;;) {
                    if (pos >= length)
                        return fail(SplitBadQuote);
                    c = data[pos++];
                    if (c == u'\'')
                        break;
                    if (c != u'\\') {
                        flush();
                        put(c);
                        continue;
                    }
                    if (pos >= length)
                        return fail(SplitBadQuote);
                    const char16_t e = data[pos++];
                    // Reads up to `max` hex digits; the count read, 0 when none.
                    const auto hexDigits = [&](int max, char32_t *value) {
                        int n = 0;
                        *value = 0;
                        while (n < max && pos < length && hexValue(data[pos]) >= 0) {
                            *value = *value * 16 + char32_t(hexValue(data[pos++]));
                            ++n;
                        }
                        return n;
                    };
                    if (e == u'x' || (e >= u'0' && e <= u'7')) {
                        int value;
                        if (e == u'x') {
                            char32_t v;
                            if (hexDigits(2, &v) == 0) { // no digit: kept as it is
                                flush();
                                put(u'\\');
                                put(u'x');
                                continue;
                            }
                            value = int(v);
                        } else {
                            value = e - u'0';
                            for (int i = 0;
                                    i < 2 && pos < length && data[pos] >= u'0' && data[pos] <= u'7';
                                    ++i)
                                value = value * 8 + (data[pos++] - u'0');
                        }
                        putByte(value & 0xff);
                        continue;
                    }
                    flush();
                    switch (e) {
                    case u'a':
                        put(0x07);
                        break;
                    case u'b':
                        put(0x08);
                        break;
                    case u'e':
                    case u'E':
                        put(0x1b);
                        break;
                    case u'f':
                        put(0x0c);
                        break;
                    case u'n':
                        put(0x0a);
                        break;
                    case u'r':
                        put(0x0d);
                        break;
                    case u't':
                        put(0x09);
                        break;
                    case u'v':
                        put(0x0b);
                        break;
                    case u'\\':
                    case u'\'':
                    case u'"':
                    case u'?':
                        put(e);
                        break;
                    case u'c': {
                        if (pos >= length)
                            return fail(SplitBadQuote);
                        if (data[pos] == u'\'') { // "\c" ends the text: kept as it is
                            put(u'\\');
                            put(u'c');
                            break;
                        }
                        const char16_t x = data[pos++];
                        if (x == u'\\' && pos < length && data[pos] == u'\\')
                            ++pos; // "\c\\" is the control character of the backslash
                        if (x == u'?')
                            put(0x7f);
                        else
                            put(x < 256 ? char16_t(x & 31) : char16_t(0));
                        break;
                    }
                    case u'u':
                    case u'U': {
                        char32_t value;
                        if (hexDigits(e == u'u' ? 4 : 8, &value) == 0) { // no digit: kept
                            put(u'\\');
                            put(e);
                        } else if (value > 0x10ffff || (value >= 0xd800 && value < 0xe000)) {
                            put(QChar::ReplacementCharacter); // no such character
                        } else if (QChar::requiresSurrogates(value)) {
                            put(QChar::highSurrogate(value));
                            put(QChar::lowSurrogate(value));
                        } else {
                            put(char16_t(value));
                        }
                        break;
                    }
                    default:
                        put(u'\\');
                        put(e);
                    }
                }
                flush();
            } else if (c == u'\\') {
                if (pos >= length)
                    return fail(SplitBadQuote);
                if (data[pos] == u'\n')
                    ++pos; // a line continuation
                else
                    word.append(QChar(data[pos++]));
            } else {
                if (rejectMeta && inTable(metaTable, c))
                    return fail(SplitHasMeta);
                // Take the whole run of ordinary characters at once.
                const qsizetype start = pos - 1;
                while (pos < length && !inTable(runEndTable, data[pos]))
                    ++pos;
                appendRun(word, text.constData() + start, pos - start);
            }
            if (pos >= length || data[pos] == u' ')
                break;
            c = data[pos++];
        }
        endWord();
        firstWord = false;
    }
}

QString VShell::quoteArg(const QString &word)
{
    if (word.isEmpty())
        return QStringLiteral("''");
    // A leading "=" would make one shell put a command's path in its place.
    bool quote = word.startsWith(QLatin1Char('=')) || needsQuotingAsWord(word);
    for (qsizetype i = 0; !quote && i < word.size(); ++i)
        quote = inTable(quoteTable, word.at(i).unicode());
    // A lone surrogate has no encoding; some encoders write "?", which the shell would glob.
    if (!quote && !QStringView(word).isValidUtf16())
        quote = true;
    if (!quote)
        return word;
    QString result;
    result.reserve(word.size() + 2);
    result.append(QLatin1Char('\''));
    // A single quote cannot appear inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    for (const QChar c : word) {
        if (c == u'\'')
            result.append(QLatin1String("'\\''"));
        else
            result.append(c);
    }
    result.append(QLatin1Char('\''));
    return result;
}

QString VShell::joinArgs(const QStringList &words)
{
    QString result;
    for (const QString &w : words) {
        // quoteArg() never returns an empty string, as an empty word becomes a pair of quotes, so
        // the result is empty only before the first word.
        if (!result.isEmpty())
            result.append(QLatin1Char(' '));
        result.append(quoteArg(w));
    }
    return result;
}

QString VShell::tildeExpand(const QString &path)
{
    if (path.startsWith(QLatin1Char('~'))) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return homeDirOf(path.mid(1));
        // For "~joe/x" the slash is at 4, so the name is the 3 characters from 1 and "/x" is added
        // to the home directory.
        const QString home = homeDirOf(path.mid(1, slash - 1));
        // Without this return an unknown user's "~name/x" would turn into the absolute path "/x".
        if (home.isEmpty())
            return QString();
        return home + QStringView(path).mid(slash);
    }
    if (path.size() >= 2 && path.startsWith(QLatin1String("\\~")))
        return path.mid(1);
    return path;
}

QString VShell::tildeCollapse(const QString &path)
{
    // With home "/home/joe", "/home/joe/x" becomes "~/x"; an empty path skips the lookup.
    if (!path.isEmpty()) {
        const QString home = QDir::homePath();
        if (path.startsWith(home))
            return QLatin1Char('~') + QStringView(path).mid(home.size());
    }
    return path;
}
