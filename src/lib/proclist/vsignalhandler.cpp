// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vsignalhandler.h"

#include "private/vtesselglobal_p.h"

#include <QtCore/qset.h>
#include <QtCore/qsocketnotifier.h>
#include <QtCore/qtimer.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shared with the C handler, which may run in any thread at any time: lock-free atomics only.
std::atomic<int> writeFd { -1 };
std::atomic<int> readFd { -1 };
// Set by the first lost signal of a burst and cleared once the queue drains, so that a burst
// gives one warning line instead of thousands.
std::atomic<bool> lossReported { false };
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
        "the signal handler needs lock-free atomics");

// Async-signal-safe decimal formatting; returns the end of the digits.
char *appendNumber(char *out, long value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long v =
            negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (negative)
        *out++ = '-';
    while (n)
        *out++ = digits[--n];
    return out;
}

char *appendText(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

extern "C" void vSignalHandlerCallback(int signal)
{
    const int savedErrno = errno;
    const int fd = writeFd.load(std::memory_order_relaxed);
    // The write end is non-blocking: with a full buffer the write fails instead of hanging the
    // process inside signal context.
    const ssize_t written = fd >= 0 ? ::write(fd, &signal, sizeof(signal)) : -1;
    if (written != ssize_t(sizeof(signal)) && !lossReported.exchange(true)) {
        const int error = fd >= 0 ? errno : EBADF;
        // strsignal() and strerror() are not async-signal-safe: numbers only.
        char message[160];
        char *p = appendText(message, "signalHandler couldn't write for signal ");
        p = appendNumber(p, signal);
        p = appendText(p, " Got error: errno ");
        p = appendNumber(p, error);
        *p++ = '\n';
        [[maybe_unused]] const ssize_t ignored =
                ::write(STDERR_FILENO, message, size_t(p - message));
    }
    errno = savedErrno;
}

} // namespace

class VSignalHandlerPrivate : public QObject
{
public:
    explicit VSignalHandlerPrivate(VSignalHandler *q) : q_ptr(q) { }

    void createNotifier();
    void handleSignal();

    QSet<int> watchedSignals;
    QSocketNotifier *notifier = nullptr;
    VSignalHandler *q_ptr;

    Q_DECLARE_PUBLIC(VSignalHandler)
};

void VSignalHandlerPrivate::createNotifier()
{
    Q_Q(VSignalHandler);
    notifier = new QSocketNotifier(readFd.load(), QSocketNotifier::Read, q);
    connect(notifier, &QSocketNotifier::activated, this, &VSignalHandlerPrivate::handleSignal);
}

void VSignalHandlerPrivate::handleSignal()
{
    Q_Q(VSignalHandler);
    notifier->setEnabled(false);
    const int fd = readFd.load();
    int signal = 0;
    ssize_t n;
    do {
        n = ::read(fd, &signal, sizeof(signal));
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(sizeof(signal))) {
        notifier->setEnabled(true);
        lossReported.store(false);
        Q_EMIT q->signalReceived(signal);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A wake-up without data: nothing was lost, keep watching.
        notifier->setEnabled(true);
        return;
    }
    qCWarning(lcTessel) << "handleSignal couldn't read signal for fd" << fd
                        << " Got error:" << (n < 0 ? ::strerror(errno) : "short read");
}

VSignalHandler *VSignalHandler::self()
{
    static const std::unique_ptr<VSignalHandler> instance(new VSignalHandler);
    return instance.get();
}

VSignalHandler::VSignalHandler() : d_ptr(new VSignalHandlerPrivate(this))
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        qCWarning(lcTessel) << "Couldn't create a socketpair";
        return;
    }
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    readFd.store(fds[0]);
    writeFd.store(fds[1]);
    // Signals that arrive before the event loop runs wait in the socket buffer.
    QTimer::singleShot(0, this, [this] { d_func()->createNotifier(); });
}

VSignalHandler::~VSignalHandler()
{
    Q_D(VSignalHandler);
    for (const int signal : std::as_const(d->watchedSignals))
        ::signal(signal, SIG_DFL);
    delete d->notifier;
    d->notifier = nullptr;
    const int wfd = writeFd.exchange(-1);
    const int rfd = readFd.exchange(-1);
    if (wfd >= 0)
        ::close(wfd);
    if (rfd >= 0)
        ::close(rfd);
}

void VSignalHandler::watchSignal(int signal)
{
    Q_D(VSignalHandler);
    d->watchedSignals.insert(signal);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = vSignalHandlerCallback;
    // Block every signal while the handler runs: otherwise a signal arriving with this one
    // interrupts its handler before the first instruction and is queued ahead of it.
    sigfillset(&action.sa_mask);
    // Restart interrupted system calls, as signal() does on this platform.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}
