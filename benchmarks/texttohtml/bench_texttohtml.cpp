// SPDX-License-Identifier: LGPL-2.1-or-later
// Throughput of convertToHtml with every feature on (links, phone numbers, emphasis,
// whitespace, emoticons) over about 10 MB of mail-like text, and, for scale, of Qt's own HTML
// escaping followed by one regular-expression pass that links URLs; and, side by side in one
// run, against the earlier character-by-character scan that the tests keep as their reference.

#include <VTextToHTML>

#include "texttohtmlreference.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qlist.h>
#include <QtCore/qrandom.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstring.h>

#include <algorithm>
#include <cstdio>

static QString makeText(qsizetype bytes)
{
    static const char *const pieces[] = {
        "Hello",
        "there,",
        "see",
        "https://example.org/path/to/page?x=1&y=2",
        "for",
        "details.",
        "Mail",
        "me",
        "at",
        "someone.else@example.com",
        "or",
        "call",
        "+49 30 1234567",
        "now.",
        ":-)",
        "this",
        "is",
        "*really*",
        "important",
        "and",
        "<b>not</b>",
        "markup",
        "&",
        "so",
        "on;",
        "www.example.net",
        "has",
        "more",
        ";-)",
        "text",
        "in",
        "the",
        "body",
        "of",
        "a",
        "message",
        "that",
        "goes",
        "on",
        "and",
        "on",
        "without",
        "any",
        "special",
        "meaning",
        "\"quoted\"",
        "words",
        "(like",
        "this)",
        "tab\tseparated",
        "values",
        "_under_",
        "<3",
    };
    QRandomGenerator rng(42); // fixed: the same text on every run
    QString text;
    text.reserve(bytes + 100);
    int column = 0;
    while (text.size() < bytes) {
        const QLatin1String word(pieces[rng.bounded(int(std::size(pieces)))]);
        text += word;
        column += word.size() + 1;
        if (column > 72) {
            text += QLatin1Char('\n');
            column = 0;
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}

template <typename F> static double bestSeconds(F f, int rounds)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

int main()
{
    const QString text = makeText(10 * 1000 * 1000);
    const double megabytes = text.toUtf8().size() / 1e6;
    const VTextToHTML::Options flags = VTextToHTML::PreserveWhitespace
            | VTextToHTML::ReplaceEmoticons | VTextToHTML::HighlightMarkup
            | VTextToHTML::LinkPhoneNumbers;

    qsizetype outSize = 0;
    const double ours =
            bestSeconds([&] { outSize = VTextToHTML::convertToHtml(text, flags).size(); }, 5);

    static const QRegularExpression url(QStringLiteral(R"((https?://|www\.)[^\s<>&"]+)"));
    qsizetype qtSize = 0;
    const double qt = bestSeconds(
            [&] {
                QString html = text.toHtmlEscaped();
                html.replace(url, QStringLiteral(R"(<a href="\0">\0</a>)"));
                qtSize = html.size();
            },
            5);

    printf("input: %.1f MB (UTF-8)\n", megabytes);
    printf("convertToHtml, all features: %.3f s, %.0f MB/s (%lld characters out)\n", ours,
            megabytes / ours, static_cast<long long>(outSize));
    printf("toHtmlEscaped + regex linkify: %.3f s, %.0f MB/s (%lld characters out)\n", qt,
            megabytes / qt, static_cast<long long>(qtSize));
    printf("all features / (escaping + regex): %.2fx (at least 0.6x: %s; goal at least 1.0x: %s)\n",
            qt / ours, qt / ours >= 0.6 ? "met" : "MISSED", qt / ours >= 1.0 ? "met" : "MISSED");

    // Where the time goes: each feature on its own.
    const struct
    {
        const char *name;
        VTextToHTML::Options flags;
    } features[] = {
        { "escaping only (NoLinks)", VTextToHTML::NoLinks },
        { "URL and address links", {} },
        { "links + phone numbers", VTextToHTML::LinkPhoneNumbers },
        { "links + emphasis", VTextToHTML::HighlightMarkup },
        { "links + whitespace", VTextToHTML::PreserveWhitespace },
        { "links + emoticons", VTextToHTML::ReplaceEmoticons },
    };
    for (const auto &f : features) {
        const double t = bestSeconds([&] { VTextToHTML::convertToHtml(text, f.flags); }, 3);
        printf("  %-26s %.3f s, %.0f MB/s\n", f.name, t, megabytes / t);
    }

    // Time per byte from 10 KB to 100 MB, all features on. Each call converts another text of
    // a 32 MB pool (the 100 MB input is its own pool), so that every size reads its input from
    // memory and writes its output to memory, as a caller converting new messages does.
    // Converting one small text again and again would keep it and its HTML in the core's
    // caches, which only small sizes can profit from; that is shown below, without target.
    printf("all features, time per input character by input size, a different text for each "
           "call:\n");
    double fastest = 1e9;
    double slowest = 0;
    {
        const QString pool = makeText(32'000'000);
        for (const qsizetype bytes : { qsizetype(10'000), qsizetype(100'000), qsizetype(1'000'000),
                     qsizetype(10'000'000), qsizetype(100'000'000) }) {
            QList<QString> samples;
            if (bytes > pool.size()) {
                samples.append(makeText(bytes));
            } else {
                for (qsizetype at = 0; at + bytes <= pool.size(); at += bytes)
                    samples.append(pool.mid(at, bytes));
            }
            qsizetype characters = 0;
            for (const QString &sample : std::as_const(samples))
                characters += sample.size();
            const double t = bestSeconds(
                    [&] {
                        for (const QString &sample : std::as_const(samples))
                            outSize += VTextToHTML::convertToHtml(sample, flags).size();
                    },
                    bytes >= 100'000'000 ? 2 : 3);
            const double nsPerCharacter = t * 1e9 / double(characters);
            fastest = std::min(fastest, nsPerCharacter);
            slowest = std::max(slowest, nsPerCharacter);
            printf("  %9lld characters: %.2f ns/character (%lld texts)\n",
                    static_cast<long long>(bytes), nsPerCharacter,
                    static_cast<long long>(samples.size()));
        }
    }
    printf("slowest / fastest: %.2fx (target at most 1.5x): %s\n", slowest / fastest,
            slowest / fastest <= 1.5 ? "met" : "MISSED");

    // For comparison, the same text converted again and again: below 1 MB it and its HTML
    // stay in the caches.
    printf("all features, the same text on each call (cache-resident when small):\n");
    double warmFastest = 1e9;
    double warmSlowest = 0;
    for (const qsizetype bytes : { qsizetype(10'000), qsizetype(100'000), qsizetype(1'000'000),
                 qsizetype(10'000'000) }) {
        const QString sample = makeText(bytes);
        const int calls = int(std::max<qsizetype>(1, 20'000'000 / bytes));
        const double t = bestSeconds(
                [&] {
                    for (int i = 0; i < calls; ++i)
                        outSize += VTextToHTML::convertToHtml(sample, flags).size();
                },
                5);
        const double nsPerCharacter = t * 1e9 / (double(calls) * sample.size());
        warmFastest = std::min(warmFastest, nsPerCharacter);
        warmSlowest = std::max(warmSlowest, nsPerCharacter);
        printf("  %9lld characters: %.2f ns/character (%d calls)\n",
                static_cast<long long>(sample.size()), nsPerCharacter, calls);
    }
    printf("slowest / fastest: %.2fx\n", warmSlowest / warmFastest);

    // The earlier scan and this one, all features, interleaved call by call so that both see
    // the same load; the output is the same byte for byte (the tests check that).
    printf("all features, earlier scan (A) and this one (B), interleaved, best of each:\n");
    for (const qsizetype bytes : { qsizetype(1'000), qsizetype(100'000), qsizetype(10'000'000),
                 qsizetype(100'000'000) }) {
        const QString sample = makeText(bytes);
        const int calls = int(std::max<qsizetype>(1, 10'000'000 / bytes));
        double a = 1e9;
        double b = 1e9;
        for (int round = 0; round < (bytes >= 100'000'000 ? 2 : 5); ++round) {
            a = std::min(a,
                    bestSeconds(
                            [&] {
                                for (int i = 0; i < calls; ++i)
                                    outSize += TextToHtmlReference::convertToHtml(sample, flags)
                                                       .size();
                            },
                            1));
            b = std::min(b,
                    bestSeconds(
                            [&] {
                                for (int i = 0; i < calls; ++i)
                                    outSize += VTextToHTML::convertToHtml(sample, flags).size();
                            },
                            1));
        }
        const double perCall = 1e9 / (double(calls) * sample.size());
        printf("  %9lld characters: A %.2f ns/character, B %.2f ns/character, B is %.2fx as fast\n",
                static_cast<long long>(sample.size()), a * perCall, b * perCall, a / b);
    }
    return 0;
}
