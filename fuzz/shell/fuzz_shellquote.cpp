// SPDX-License-Identifier: LGPL-2.1-or-later
// expandMacrosShellQuote on arbitrary commands and values: never a crash or a hang, a refusal
// always names a macro inside the command, and a command without macros is never refused. The
// input is the command, a NUL byte, then the value of the macros %f and %{word}.

#include <VMacroExpander>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
class OneValue : public VCharMacroExpander
{
public:
    explicit OneValue(const QString &value) : value(value) { }

protected:
    bool lookupMacro(QChar name, QStringList &ret) override
    {
        if (name != QLatin1Char('f'))
            return false;
        ret.append(value);
        return true;
    }

private:
    const QString value;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *nul = memchr(bytes, 0, size);
    const size_t split = nul ? size_t(static_cast<const char *>(nul) - bytes) : size;
    const QString command = QString::fromUtf8(bytes, qsizetype(split));
    const QString value = split < size
            ? QString::fromUtf8(bytes + split + 1, qsizetype(size - split - 1))
            : QStringLiteral("a b");
    const QHash<QChar, QString> chars { { QLatin1Char('f'), value } };
    const QHash<QString, QStringList> words { { QStringLiteral("word"), { value, value } },
        { QStringLiteral("none"), {} } };
    VMacroExpander::expandMacrosShellQuote(command, chars);
    VMacroExpander::expandMacrosShellQuote(command, words);
    VMacroExpander::expandMacrosShellQuote(command, words, QChar());
    VMacroExpander::expandMacros(command, chars);

    OneValue expander(value);
    QString result = command;
    if (!expander.expandMacrosShellQuote(result)) {
        const int at = expander.refusedAt();
        // A refusal points at a macro of the command, or at the backquotes holding one.
        if (at >= 0
                && (expander.refusedLength() <= 0 || at + expander.refusedLength() > command.size()
                        || (command.at(at) != QLatin1Char('%')
                                && command.at(at) != QLatin1Char('`'))))
            abort();
        if (at >= 0 && !command.contains(QLatin1Char('%')))
            abort();
    } else if (expander.refusedAt() != -1) {
        abort();
    }
    return 0;
}
