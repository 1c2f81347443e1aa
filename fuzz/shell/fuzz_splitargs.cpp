// SPDX-License-Identifier: LGPL-2.1-or-later
// splitArgs on arbitrary text: never a crash or a hang, no escape gives a word U+0000 (sh
// cannot pass one), and whatever it splits, joinArgs of the words splits back to the same words.

#include <VShell>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the options; home expansion only without a user name to look up.
    const VShell::Options options = VShell::Options(data[0] & 3);
    const QString text =
            QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    VShell::Errors error;
    const QStringList words = VShell::splitArgs(text, options, &error);
    if (error != VShell::SplitOk && !words.isEmpty())
        abort();
    for (const QString &w : words) {
        if (w.contains(QChar(0)) && !text.contains(QChar(0)))
            abort(); // only a NUL of the text itself may be in a word
    }
    if (error == VShell::SplitOk) {
        VShell::Errors again;
        if (VShell::splitArgs(VShell::joinArgs(words), VShell::NoOptions, &again) != words
                || again != VShell::SplitOk)
            abort();
    }
    return 0;
}
