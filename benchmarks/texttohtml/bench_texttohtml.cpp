// SPDX-License-Identifier: LGPL-2.1-or-later
// Throughput of convertToHtml with every feature on (links, phone numbers, emphasis,
// whitespace, emoticons) over about 10 MB of mail-like text, and, for scale, of Qt's own HTML
// escaping followed by one regular-expression pass that links URLs.

#include <VTextToHTML>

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
    printf("all features / (escaping + regex): %.2fx (target at least 0.6x): %s\n", qt / ours,
            qt / ours >= 0.6 ? "met" : "MISSED");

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

    // Time per byte from 10 KB to 100 MB, all features on: the same mix of text, repeated
    // calls for the small sizes so that each measures about as much work.
    printf("all features, time per input byte by input size:\n");
    double fastest = 1e9;
    double slowest = 0;
    for (const qsizetype bytes : { qsizetype(10'000), qsizetype(100'000), qsizetype(1'000'000),
                 qsizetype(10'000'000), qsizetype(100'000'000) }) {
        const QString sample = makeText(bytes);
        const qsizetype sampleBytes = sample.toUtf8().size();
        const int calls = int(std::max<qsizetype>(1, 20'000'000 / bytes));
        const double t = bestSeconds(
                [&] {
                    for (int i = 0; i < calls; ++i)
                        outSize += VTextToHTML::convertToHtml(sample, flags).size();
                },
                bytes >= 100'000'000 ? 2 : 5);
        const double nsPerByte = t * 1e9 / (double(calls) * sampleBytes);
        fastest = std::min(fastest, nsPerByte);
        slowest = std::max(slowest, nsPerByte);
        printf("  %9lld bytes: %.2f ns/byte (%d calls)\n", static_cast<long long>(sampleBytes),
                nsPerByte, calls);
    }
    printf("slowest / fastest: %.2fx (target at most 1.5x): %s\n", slowest / fastest,
            slowest / fastest <= 1.5 ? "met" : "MISSED");

    // The rows above convert the same text again and again: below 1 MB it stays in the cache,
    // as text just typed or received would. Here each call converts another text of a 32 MB
    // pool instead, read from memory as the large inputs are.
    printf("all features, a different text for each call (32 MB pool):\n");
    double coldFastest = 1e9;
    double coldSlowest = 0;
    for (const qsizetype bytes : { qsizetype(10'000), qsizetype(100'000), qsizetype(1'000'000),
                 qsizetype(10'000'000) }) {
        const QString pool = makeText(32'000'000);
        QList<QString> samples;
        for (qsizetype at = 0; at + bytes <= pool.size(); at += bytes)
            samples.append(pool.mid(at, bytes));
        const double t = bestSeconds(
                [&] {
                    for (const QString &sample : std::as_const(samples))
                        outSize += VTextToHTML::convertToHtml(sample, flags).size();
                },
                3);
        const double nsPerByte = t * 1e9 / (double(samples.size()) * bytes);
        coldFastest = std::min(coldFastest, nsPerByte);
        coldSlowest = std::max(coldSlowest, nsPerByte);
        printf("  %9lld characters: %.2f ns/character (%lld texts)\n",
                static_cast<long long>(bytes), nsPerByte, static_cast<long long>(samples.size()));
    }
    printf("slowest / fastest: %.2fx\n", coldSlowest / coldFastest);
    return 0;
}
