// SPDX-License-Identifier: LGPL-2.1-or-later
// expandMacrosShellQuote on arbitrary commands and values: never a crash or a hang. The input is
// the command, a NUL byte, then the value of the macros %f and %{word}.

#include <VMacroExpander>

#include <cstdint>
#include <cstring>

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
    return 0;
}
