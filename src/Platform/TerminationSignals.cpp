/*
 * Relays process signals to the event loop through a non-blocking pipe kept in file-wide state,
 * because a plain handler has no object to reach. The constructor makes the pipe and its notifier
 * before it installs the handlers, and the destructor restores the old handlers before it closes
 * the pipe. That order gives a handler somewhere to write while it is installed.
 */
#include "Platform/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "Platform/Log.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[std::size(kSignals)];
int g_pipe[2] = {-1, -1};

// Runs on whichever thread the kernel picks: only async-signal-safe calls.
void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to quit.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    // write() may change errno, which the interrupted code may be about to read.
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // An object made while another is active gets no notifier, so its destructor leaves the first
    // one's handlers and pipe alone.
    if (g_pipe[0] >= 0) {
        Log::line("TerminationSignals", "already installed");
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log::line("TerminationSignals", std::string("pipe failed: ") + std::strerror(errno));
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::drain()
{
    unsigned char numbers[64];
    ssize_t n = 0;
    // The read end does not block, so once the pipe is empty read() returns -1 and the loop ends.
    while ((n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT received(numbers[i]);
    }
}
