// SPDX-License-Identifier: LGPL-2.1-or-later
// tessel fuzzy, html, random, squeeze and text, and the tour's text sections.

#include "commands.h"
#include "output.h"

#include <VFuzzyMatcher>
#include <VRandom>
#include <VStringHandler>
#include <VTextToHTML>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// ---- fuzzy: a streaming, multi-threaded filter over candidate lines ----

struct Candidate
{
    // A match does not hold its text, only where to find it: block is the index in FuzzyFilter's
    // m_blocks, and offset and length count bytes from the start of that block's data. This keeps
    // the records small to sort, but the filter has to outlive them.
    int score;
    quint32 block;
    quint32 offset;
    quint32 length;
};

struct Block
{
    // Whole lines separated by newlines. filter() drops the text when nothing in the block
    // matched.
    QByteArray data;
    // Written only by the one worker that took this block, so it needs no lock. sortedMatches()
    // empties it after the workers have ended.
    std::vector<Candidate> matches;
};

// Reads blocks of whole lines; workers filter and score them while the next block is read.
class FuzzyFilter
{
public:
    // Rank as paths always (Yes) or when the first lines look like paths (Auto).
    enum class Paths { Auto, Yes };
    // With Yes the answer is fixed here; with Auto m_paths starts false and run() sets it from the
    // first block.
    FuzzyFilter(const QString &pattern, Paths paths)
        : m_pattern(pattern), m_pathsMode(paths), m_paths(paths == Paths::Yes)
    {
    }
    // Final once run() has returned. The caller needs it to mark ranges with the same matcher that
    // gave the scores.
    bool paths() const { return m_paths; }

    // Reads fd to its end, leaves closing it to the caller, and returns only after all workers
    // have been joined. It sets *error only when it returns false. Call it once, before
    // sortedMatches() and blockData(), neither of which takes the lock.
    bool run(int fd, QString *error);
    // Moves the matches out of the blocks, so a second call returns nothing. The text stays behind
    // for blockData().
    std::vector<Candidate> sortedMatches();
    const QByteArray &blockData(quint32 block) const { return m_blocks[block].data; }

private:
    void work();
    void filter(Block &block, quint32 index);

    const QString m_pattern;
    const Paths m_pathsMode;
    bool m_paths; // decided before the first worker starts
    // Only the thread in run() adds to or indexes the deque while workers are active; they reach
    // their block through the pointer in the queue. push_back on a deque leaves references to its
    // elements valid, which a vector would not.
    std::deque<Block> m_blocks; // addresses stay put while it grows
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::pair<Block *, quint32>> m_queue; // pointers: the deque may grow meanwhile
    // Guarded by m_mutex, like m_queue. It means that no more blocks will be queued, not that the
    // queue is empty.
    bool m_done = false;
};

// Whether most of the first lines name files: at least 90 % of the first 1000 non-empty lines
// contain a "/".
static bool looksLikePaths(const QByteArray &data)
{
    int lines = 0;
    int withSlash = 0;
    // Stops after 1000 counted lines or at the end of data, whichever comes first. Empty lines are
    // stepped over without being counted.
    for (qsizetype start = 0; start < data.size() && lines < 1000;) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        if (end > start) {
            ++lines;
            if (memchr(data.constData() + start, '/', end - start))
                ++withSlash;
        }
        start = end + 1;
    }
    // Integer form of the 90 % test: 9 of 10 lines give 90 >= 90 and pass, 8 of 10 give 80 and
    // fail. Without the first condition, data with no countable line would pass as 0 >= 0.
    return lines > 0 && withSlash * 10 >= lines * 9;
}

void FuzzyFilter::filter(Block &block, quint32 index)
{
    const char *const data = block.data.constData();
    const qsizetype size = block.data.size();
    std::vector<char16_t> wide;
    QString converted;
    // A block holds at least one line, which may be empty (the input "\n" is one empty line).
    for (qsizetype start = 0;;) {
        const char *nl = static_cast<const char *>(memchr(data + start, '\n', size - start));
        const qsizetype end = nl ? nl - data : size;
        const qsizetype length = end - start;

        // Most candidate lists are ASCII: widen in place and skip the UTF-8 decoder.
        QStringView line;
        if (std::size_t(length) > wide.size())
            wide.resize(length);
        bool ascii = true;
        for (qsizetype i = 0; i < length; ++i) {
            const unsigned char c = data[start + i];
            ascii &= c < 0x80;
            wide[i] = c;
        }
        if (ascii) {
            line = QStringView(wide.data(), length);
        } else {
            converted = QString::fromUtf8(data + start, length);
            line = converted;
        }

        if (VFuzzyMatcher::matchSimple(m_pattern, line)) {
            const VFuzzyMatcher::MatchResult r = m_paths
                    ? VFuzzyMatcher::matchPath(m_pattern, line)
                    : VFuzzyMatcher::match(m_pattern, line);
            if (r.isMatch)
                block.matches.push_back({ r.score, index, quint32(start), quint32(length) });
        }
        if (!nl)
            break;
        start = end + 1;
    }
    if (block.matches.empty())
        block.data = QByteArray();
}

void FuzzyFilter::work()
{
    for (;;) {
        std::pair<Block *, quint32> item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested before sleeping, so a worker started after its block was
            // queued finds it even though the notification came too early.
            m_ready.wait(lock, [this] { return m_done || !m_queue.empty(); });
            // Reached with an empty queue only when m_done is set. Blocks still queued at that
            // time are worked off first, so none is lost at the end of input.
            if (m_queue.empty())
                return;
            // Takes the newest block first. The order makes no difference to the result, since
            // matches are kept in each block and gathered in block order.
            item = m_queue.back();
            m_queue.pop_back();
        }
        // Outside the lock, so that other workers and the reader can go on meanwhile.
        filter(*item.first, item.second);
    }
}

bool FuzzyFilter::run(int fd, QString *error)
{
    constexpr qsizetype blockSize = 1 << 20;
    // Leaves one thread for reading: 8 gives 7 workers, 1 still gives 1, and anything from 32 up
    // gives 31.
    const int threads = std::clamp(QThread::idealThreadCount() - 1, 1, 31);
    std::vector<std::thread> workers;

    // The unfinished last line of one block, put in front of the next so that no line is split
    // between blocks.
    QByteArray carry;
    bool ok = true;
    for (bool eof = false; !eof;) {
        QByteArray data = carry;
        carry.clear();
        const qsizetype base = data.size();
        data.resize(base + blockSize);
        qsizetype filled = base;
        // A pipe often returns less than was asked for, so reading goes on until the buffer is
        // full or the input ends. An interrupted read is simply repeated.
        while (filled < data.size()) {
            const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *error = QString::fromLocal8Bit(strerror(errno));
                // Leaves through the normal end of the loop instead of returning, because the
                // workers still have to be told to stop and be joined: destroying a joinable
                // std::thread ends the program.
                ok = false;
                eof = true;
                break;
            }
            if (n == 0) {
                eof = true;
                break;
            }
            filled += n;
        }
        data.truncate(filled);
        // Before the end of input the buffer may stop in the middle of a line. "ab\ncd" is cut
        // into "ab\n" for this block and "cd" for carry. At the end of input the last line is
        // complete even without a newline, so nothing is held back.
        if (!eof) {
            const qsizetype lastNewline = data.lastIndexOf('\n');
            if (lastNewline < 0) {
                carry = data; // a line longer than a block: keep reading
                continue;
            }
            carry = data.mid(lastNewline + 1);
            data.truncate(lastNewline + 1);
        }
        if (data.isEmpty())
            continue;
        if (data.endsWith('\n'))
            data.chop(1);

        // Has to come before the first push, because workers read m_paths without the lock. The
        // thread start and the mutex then make the value visible to them. Only the first block is
        // examined; later ones do not change the choice.
        if (m_blocks.empty() && m_pathsMode == Paths::Auto)
            m_paths = looksLikePaths(data);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The index the block is about to get, taken before the push. Candidates carry it so that
        // blockData() can find their text.
        const quint32 index = quint32(m_blocks.size());
        m_blocks.push_back(Block { data, {} });
        m_queue.emplace_back(&m_blocks.back(), index);
        lock.unlock();
        m_ready.notify_one();
        // Start workers only as input arrives, so that small inputs cost no threads.
        if (workers.size() < std::size_t(threads) && m_blocks.size() > workers.size())
            workers.emplace_back([this] { work(); });
    }
    {
        // Set under the mutex, so that it cannot fall between a worker's test of the condition and
        // its going to sleep. That worker would miss the wake-up and join() would wait forever.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ready.notify_all();
    for (std::thread &t : workers)
        t.join();
    return ok;
}

std::vector<Candidate> FuzzyFilter::sortedMatches()
{
    // In input order first; then a stable sort by score keeps ties in input order.
    std::vector<Candidate> all;
    // Counts first, so that the gathered list is allocated once.
    std::size_t total = 0;
    for (const Block &b : m_blocks)
        total += b.matches.size();
    all.reserve(total);
    for (Block &b : m_blocks) {
        all.insert(all.end(), b.matches.begin(), b.matches.end());
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // it. Otherwise all matches would be held twice during the sort.
        std::vector<Candidate>().swap(b.matches);
    }
    // The minimum and maximum below are dereferenced, which needs at least one element.
    if (all.empty())
        return all;
    // Among paths of equal score the shorter is more likely the one meant.
    if (m_paths) {
        // This must run before the sort by score. As both score sorts are stable, length becomes
        // the second criterion and input order the third. Length is in bytes.
        std::stable_sort(all.begin(), all.end(),
                [](const Candidate &a, const Candidate &b) { return a.length < b.length; });
    }

    const auto [minIt, maxIt] = std::minmax_element(all.begin(), all.end(),
            [](const Candidate &a, const Candidate &b) { return a.score < b.score; });
    // Computed in 64 bits, because the difference of two int scores may not fit in an int.
    const qint64 range = qint64(maxIt->score) - minIt->score + 1;
    // The counting sort needs one counter for each possible score, which pays only if the range is
    // not far larger than the number of matches. With 10 matches the limit is 1064; a wider range
    // goes to the comparison sort.
    if (range > qint64(4 * all.size() + 1024)) {
        std::stable_sort(all.begin(), all.end(),
                [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
        return all;
    }
    // Scores span a narrow range: a counting sort is linear and stable.
    const int maxScore = maxIt->score;
    // Scores 5, 3, 5 give a range of 3 and counters 0, 2, 0, 1, shifted by one place. Summing
    // turns them into 0, 2, 2, 3: the first slot for score 5 is 0 and for score 3 it is 2. Each
    // placement advances its slot, so the result is 5, 5, 3 with the two fives in their earlier
    // order.
    std::vector<std::size_t> counts(range + 1, 0);
    for (const Candidate &c : all)
        ++counts[maxScore - c.score + 1];
    for (qint64 i = 1; i <= range; ++i)
        counts[i] += counts[i - 1];
    std::vector<Candidate> sorted(all.size());
    for (const Candidate &c : all)
        sorted[counts[maxScore - c.score]++] = c;
    return sorted;
}

class Output
{
public:
    // A last resort for early exits. It cannot report an error, so callers that care have to call
    // flush() themselves.
    ~Output() { flush(); }
    void append(const char *data, qsizetype size)
    {
        m_buffer.append(data, size);
        // Collects about 1 MiB before each write, so that short lines do not cost a system call
        // each.
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    void append(const QByteArray &data) { append(data.constData(), data.size()); }
    void append(char c) { append(&c, 1); }
    // Writes everything or marks the output as failed. write() may take only part of the data,
    // hence the loop. The buffer is emptied even after a failure, and m_failed is never reset, so
    // one lost write makes every later flush() return false.
    bool flush()
    {
        const char *p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero is treated as a failure too, since retrying a write that makes no progress
            // could loop forever.
            if (n <= 0) {
                m_failed = true;
                break;
            }
            p += n;
            left -= n;
        }
        m_buffer.clear();
        return !m_failed;
    }
    bool failed() const { return m_failed; }

private:
    QByteArray m_buffer;
    bool m_failed = false;
};

// Decodes the line first, because the ranges count UTF-16 units and not bytes. Bytes that are not
// valid UTF-8 therefore come out as replacement characters. The paths argument has to agree with
// how the line was scored, or the marks may not explain the score.
QByteArray markRanges(
        const QString &pattern, const QByteArray &lineBytes, bool terminal, bool paths = false)
{
    const QString line = QString::fromUtf8(lineBytes);
    const QList<VFuzzyMatcher::MatchRange> ranges = paths
            ? VFuzzyMatcher::matchedPathRanges(pattern, line)
            : VFuzzyMatcher::matchedRanges(pattern, line);
    const QLatin1String open(terminal ? "\033[1m" : "[");
    const QLatin1String close(terminal ? "\033[0m" : "]");
    QString marked;
    qsizetype at = 0;
    // Relies on ranges that are in ascending order and do not overlap, as sliced() needs a
    // non-negative length. For "xconfy" and a range with start 1 and length 4 this adds "x", "[",
    // "conf" and "]", and the rest "y" follows after the loop.
    for (const VFuzzyMatcher::MatchRange &r : ranges) {
        marked += QStringView(line).sliced(at, r.start - at);
        marked += open;
        marked += QStringView(line).sliced(r.start, r.length);
        marked += close;
        at = r.start + r.length;
    }
    marked += QStringView(line).sliced(at);
    return marked.toUtf8();
}

} // namespace

int runFuzzy(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption scores(
            QStringLiteral("scores"), QStringLiteral("Print each line's score before it"));
    const QCommandLineOption ranges(
            QStringLiteral("ranges"), QStringLiteral("Mark the matched characters"));
    const QCommandLineOption paths(QStringLiteral("paths"),
            QStringLiteral("Rank the lines as file paths (the default when at least 90 % of "
                           "the first 1000 lines contain a \"/\")"));
    parser.addOption(scores);
    parser.addOption(ranges);
    parser.addOption(paths);
    parser.addPositionalArgument(QStringLiteral("PATTERN"), QStringLiteral("What to look for"));
    parser.addPositionalArgument(
            QStringLiteral("FILE"), QStringLiteral("Candidate lines (default: standard input)"));
    int status = ExitOk;
    if (!parseCommand(parser, "fuzzy", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || positional.size() > 2)
        return usageError("fuzzy", QStringLiteral("fuzzy takes a pattern and at most one file"));
    const QString pattern = positional.at(0);

    int fd = STDIN_FILENO;
    // "-" means standard input, as does leaving the file out.
    if (positional.size() == 2 && positional.at(1) != QLatin1String("-")) {
        fd = ::open(QFile::encodeName(positional.at(1)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return failure(QStringLiteral("cannot open \"%1\": %2")
                                   .arg(positional.at(1), QString::fromLocal8Bit(strerror(errno))));
    }

    FuzzyFilter filter(pattern,
            parser.isSet(paths) ? FuzzyFilter::Paths::Yes : FuzzyFilter::Paths::Auto);
    QString error;
    const bool readOk = filter.run(fd, &error);
    // Only a descriptor opened here is closed, and that happens before the result is looked at, so
    // that the failure path closes it too.
    if (fd != STDIN_FILENO)
        ::close(fd);
    if (!readOk)
        return failure(QStringLiteral("cannot read the candidates: %1").arg(error));

    const std::vector<Candidate> matches = filter.sortedMatches();
    const bool withScores = parser.isSet(scores);
    const bool withRanges = parser.isSet(ranges);
    const bool terminal = colourOutput();
    // Output writes straight to the descriptor and bypasses the stream behind out(). Anything
    // still buffered there would otherwise appear after the matches.
    out().flush();
    Output output;
    for (const Candidate &c : matches) {
        // Points into the filter's own block, so filter must stay alive until the loop ends. The
        // same holds for fromRawData() below, which does not copy.
        const char *line = filter.blockData(c.block).constData() + c.offset;
        if (withScores) {
            output.append(QByteArray::number(c.score));
            output.append('\t');
        }
        if (withRanges)
            output.append(markRanges(pattern, QByteArray::fromRawData(line, c.length), terminal,
                    filter.paths()));
        else
            output.append(line, c.length);
        output.append('\n');
        if (output.failed())
            break;
    }
    // An explicit flush, because the last part of the output is usually still buffered and its
    // failure has to reach the exit code.
    if (!output.flush())
        return failure(QStringLiteral("cannot write the matches"));
    return matches.empty() ? ExitFailure : ExitOk; // no match is a failure, as for grep
}

int runHtml(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption whitespace(QStringLiteral("preserve-whitespace"),
            QStringLiteral("Keep runs of spaces and tabs visible"));
    const QCommandLineOption emoticons(
            QStringLiteral("emoticons"), QStringLiteral("Replace emoticons by emoji"));
    const QCommandLineOption noLinks(
            QStringLiteral("no-links"), QStringLiteral("Do not link URLs and addresses"));
    const QCommandLineOption markup(QStringLiteral("markup"),
            QStringLiteral("Render *bold*, /italic/, _underline_, -strike-"));
    const QCommandLineOption phone(QStringLiteral("phone"), QStringLiteral("Link phone numbers"));
    const QCommandLineOption maxUrl(QStringLiteral("max-url"),
            QStringLiteral("Longest URL to link (default 4096)"), QStringLiteral("N"),
            QStringLiteral("4096"));
    const QCommandLineOption maxAddress(QStringLiteral("max-address"),
            QStringLiteral("Longest address to link (default 255)"), QStringLiteral("N"),
            QStringLiteral("255"));
    parser.addOptions({ whitespace, emoticons, noLinks, markup, phone, maxUrl, maxAddress });
    int status = ExitOk;
    if (!parseCommand(parser, "html", args, &status))
        return status;
    if (!parser.positionalArguments().isEmpty())
        return usageError(
                "html", QStringLiteral("html reads standard input and takes no arguments"));
    bool urlOk = false;
    bool addressOk = false;
    // When an option is not given, value() returns its declared default, so 4096 and 255 pass
    // through the same check as user input. Zero is accepted.
    const int urlLen = parser.value(maxUrl).toInt(&urlOk);
    const int addressLen = parser.value(maxAddress).toInt(&addressOk);
    if (!urlOk || urlLen < 0)
        return usageError("html", QStringLiteral("--max-url needs a non-negative number"));
    if (!addressOk || addressLen < 0)
        return usageError("html", QStringLiteral("--max-address needs a non-negative number"));

    VTextToHTML::Options flags;
    flags.setFlag(VTextToHTML::PreserveWhitespace, parser.isSet(whitespace));
    flags.setFlag(VTextToHTML::ReplaceEmoticons, parser.isSet(emoticons));
    flags.setFlag(VTextToHTML::NoLinks, parser.isSet(noLinks));
    flags.setFlag(VTextToHTML::HighlightMarkup, parser.isSet(markup));
    flags.setFlag(VTextToHTML::LinkPhoneNumbers, parser.isSet(phone));

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read standard input"));
    // The whole input is read before anything is converted, so nothing appears until standard
    // input ends.
    const QString text = QString::fromUtf8(in.readAll());
    const QByteArray html = VTextToHTML::convertToHtml(text, flags, urlLen, addressLen).toUtf8();
    // The result goes through stdio instead of out(), so text pending there has to leave first. A
    // short fwrite() or a failing fflush() is reported; without the flush, an error such as a full
    // disk could go unnoticed. No newline is added to the HTML.
    out().flush();
    if (fwrite(html.constData(), 1, html.size(), stdout) != std::size_t(html.size())
            || fflush(stdout) != 0)
        return failure(QStringLiteral("cannot write the result"));
    return ExitOk;
}

int runRandom(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("LENGTH"), QStringLiteral("Number of characters"));
    int status = ExitOk;
    if (!parseCommand(parser, "random", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError("random", QStringLiteral("random takes one LENGTH"));
    bool ok = false;
    // Zero is allowed and prints an empty line.
    const int length = positional.at(0).toInt(&ok);
    if (!ok || length < 0)
        return usageError("random", QStringLiteral("LENGTH must be a non-negative number"));
    out() << VRandom::randomString(length) << Qt::endl;
    return ExitOk;
}

namespace {

struct SqueezeSide
{
    const char *name;
    const char *arguments;
    QString (*squeeze)(const QString &text, int maxlen);
};

const SqueezeSide squeezeSides[] = {
    { "left", "MAXLEN TEXT", VStringHandler::lsqueeze },
    { "center", "MAXLEN TEXT", VStringHandler::csqueeze },
    { "right", "MAXLEN TEXT", VStringHandler::rsqueeze },
};

} // namespace

CommandDetails squeezeDetails()
{
    return withActions(1, squeezeSides);
}

int runSqueeze(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("SIDE"), QStringLiteral("left, center or right"));
    parser.addPositionalArgument(QStringLiteral("MAXLEN"), QStringLiteral("Longest result wanted"));
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("The text to shorten"));
    int status = ExitOk;
    if (!parseCommand(parser, "squeeze", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 3)
        return usageError("squeeze", QStringLiteral("squeeze takes SIDE, MAXLEN and TEXT"));
    bool ok = false;
    const int maxlen = positional.at(1).toInt(&ok);
    if (!ok)
        return usageError("squeeze", QStringLiteral("MAXLEN must be a number"));
    // Below four there is no room for "..." and a character: the text would come back longer.
    if (maxlen < 4)
        return usageError("squeeze", QStringLiteral("MAXLEN must be at least 4"));
    const SqueezeSide *side = findAction(squeezeSides, positional.at(0));
    if (!side)
        return usageError("squeeze", QStringLiteral("unknown side \"%1\"").arg(positional.at(0)));
    out() << side->squeeze(positional.at(2), maxlen) << Qt::endl;
    return ExitOk;
}

namespace {

struct TextOperation
{
    const char *name;
    const char *arguments;
    QStringList (*apply)(const QStringList &arguments, int limit); // the lines to print
};

const TextOperation textOperations[] = {
    { "capwords", "TEXT",
      [](const QStringList &a, int) { return QStringList { VStringHandler::capwords(a.at(0)) }; } },
    { "tagurls", "TEXT",
      [](const QStringList &a, int) { return QStringList { VStringHandler::tagUrls(a.at(0)) }; } },
    { "obscure", "TEXT",
      [](const QStringList &a, int) { return QStringList { VStringHandler::obscure(a.at(0)) }; } },
    { "wrap", "TEXT",
      [](const QStringList &a, int) {
          return QStringList { VStringHandler::preProcessWrap(a.at(0)) };
      } },
    { "length", "TEXT",
      [](const QStringList &a, int) {
          return QStringList { QString::number(VStringHandler::logicalLength(a.at(0))) };
      } },
    { "split", "SEP TEXT",
      [](const QStringList &a, int limit) {
          return VStringHandler::perlSplit(a.at(0), a.at(1), limit);
      } },
};

} // namespace

CommandDetails textDetails()
{
    return withActions(1, textOperations);
}

int runText(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption max(QStringLiteral("max"),
            QStringLiteral("split: at most N parts (0: no limit)"), QStringLiteral("N"),
            QStringLiteral("0"));
    parser.addOption(max);
    QStringList names;
    for (const TextOperation &operation : textOperations)
        names << QLatin1String(operation.name);
    const QString last = names.takeLast();
    parser.addPositionalArgument(QStringLiteral("OPERATION"),
            names.join(QLatin1String(", ")) + QLatin1String(" or ") + last);
    parser.addPositionalArgument(
            QStringLiteral("ARGS"), QStringLiteral("TEXT, or SEP TEXT for split"));
    int status = ExitOk;
    if (!parseCommand(parser, "text", args, &status))
        return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError("text", QStringLiteral("text needs an operation"));
    const QString &name = positional.at(0);
    int limit = 0;
    if (name == QLatin1String("split")) {
        if (positional.size() != 3)
            return usageError("text", QStringLiteral("text split takes SEP and TEXT"));
        bool ok = false;
        limit = parser.value(max).toInt(&ok);
        if (!ok || limit < 0)
            return usageError("text", QStringLiteral("--max needs a non-negative number"));
    } else {
        if (parser.isSet(max))
            return usageError("text", QStringLiteral("--max applies to split only"));
        if (positional.size() != 2)
            return usageError("text", QStringLiteral("text %1 takes one TEXT").arg(name));
    }
    const TextOperation *operation = findAction(textOperations, name);
    if (!operation)
        return usageError("text", QStringLiteral("unknown operation \"%1\"").arg(name));
    for (const QString &line : operation->apply(positional.mid(1), limit))
        out() << line << Qt::endl;
    return ExitOk;
}

bool tourFuzzy(QTextStream &out)
{
    const QString pattern = QStringLiteral("conf");
    // entryList() sorts by name unless told otherwise, so the stable sort below leaves names of
    // equal score in that order.
    const QStringList names = QDir(QStringLiteral("/usr/bin")).entryList(QDir::Files);
    if (names.isEmpty()) {
        out << "/usr/bin has no files to search" << Qt::endl;
        return false;
    }
    struct Hit
    {
        int score;
        QString name;
    };
    std::vector<Hit> hits;
    for (const QString &name : names) {
        // Filters with matchSimple() before scoring, as FuzzyFilter does, but in a single thread
        // and without ranking as paths: these are bare file names.
        if (!VFuzzyMatcher::matchSimple(pattern, name))
            continue;
        hits.push_back({ VFuzzyMatcher::match(pattern, name).score, name });
    }
    std::stable_sort(
            hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.score > b.score; });
    out << "Fuzzy search for \"" << pattern << "\" over " << names.size()
        << " names in /usr/bin: " << hits.size() << " match" << Qt::endl;
    // Shows at most the five best. No hit at all still counts as success; only an empty listing
    // makes the section return false.
    for (std::size_t i = 0; i < hits.size() && i < 5; ++i) {
        // A field width stays in force on a QTextStream until it is changed, so it is set back to
        // 0 before the name is written. Otherwise all later text would be padded as well.
        out << "  " << qSetFieldWidth(4) << hits[i].score << qSetFieldWidth(0) << "  "
            << QString::fromUtf8(markRanges(pattern, hits[i].name.toUtf8(), false)) << Qt::endl;
    }
    return true;
}

bool tourHtml(QTextStream &out)
{
    // The sample holds a URL followed directly by a comma, and an emoticon, so one line shows both
    // linking and replacement. ReplaceEmoticons is passed because the emoticon is to be converted
    // too.
    const QString text = QStringLiteral("Docs at https://example.org/manual, thanks :-)");
    out << "Plain text: " << text << Qt::endl
        << "As HTML:    " << VTextToHTML::convertToHtml(text, VTextToHTML::ReplaceEmoticons)
        << Qt::endl;
    return true;
}
