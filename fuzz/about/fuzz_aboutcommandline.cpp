// SPDX-License-Identifier: LGPL-2.1-or-later
// Parses arbitrary command lines with the options of VAboutData and acts on them. Fields
// separated by zero bytes: flags, component name, display name, version, homepage, bug
// address, custom author text, the arguments (one a line), then author name and address pairs.
// --desktopfile sets exactly its value; --author and --license print and end the process with
// status 0, which runs in a child process so that the fuzzer goes on.

#include <VAboutData>

#include <QtCore/qcommandlineparser.h>
#include <QtCore/qcoreapplication.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *why)
{
    std::fprintf(stderr, "about command line: %s\n", why);
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts =
            QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto field = [&parts](int i) {
        return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString();
    };
    const uint8_t flags = parts.at(0).isEmpty() ? 0 : uint8_t(parts.at(0).at(0));
    VAboutData about(field(1), field(2), field(3), QStringLiteral("A fuzzed application"),
            VAboutLicense::LicenseKey(int(flags % 11) - 2), QString(), QString(), field(4),
            field(5));
    if (flags & 0x10)
        about.setCustomAuthorText(field(6), field(6));
    for (int i = 8; i + 1 < parts.size() && i < 40; i += 2)
        about.addAuthor(field(i), QString(), field(i + 1));

    QStringList args { QStringLiteral("fuzz_aboutcommandline") };
    args += field(7).split(QLatin1Char('\n'));
    QCommandLineParser parser;
    if (!about.setupCommandLine(&parser))
        fail("the parser refused the standard options");
    if (!parser.parse(args))
        return 0; // unknown options: the application reports them, not the about data
    const QString before = about.desktopFileName();
    const QString value = parser.value(QStringLiteral("desktopfile"));
    if (!parser.isSet(QStringLiteral("author")) && !parser.isSet(QStringLiteral("license"))) {
        about.processCommandLine(&parser);
        if (about.desktopFileName() != (value.isEmpty() ? before : value))
            fail("--desktopfile did not set exactly its value");
        return 0;
    }
    // Printing ends the process: only now and then, in a child, as a fork costs milliseconds.
    if (!(flags & 0x20))
        return 0;
    int out[2];
    if (pipe(out) != 0)
        return 0;
    const pid_t child = fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        // Runs before the fuzzer's own exit handler, which would take the exit for a fault.
        std::atexit([] {
            std::fflush(stdout);
            _exit(0);
        });
        about.processCommandLine(&parser);
        _exit(3); // processCommandLine() came back
    }
    ::close(out[1]);
    QByteArray printed;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            printed.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status))
        fail("printing the author or licence information crashed");
    if (WEXITSTATUS(status) == 3)
        fail("--author or --license did not end the process");
    if (printed.isEmpty() || !printed.endsWith('\n'))
        fail("nothing printed, or a line without its end");
    if (parser.isSet(QStringLiteral("author"))) {
        for (const VAboutPerson &author : about.authors()) {
            if (!printed.contains(QByteArray("\n    ") + author.name().toLocal8Bit()))
                fail("an author is missing from --author");
        }
    }
    return 0;
}
