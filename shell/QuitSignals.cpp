/*
 * Carries a quit signal out of the handler, where hardly any call is allowed, into the Qt event
 * loop by way of a non-blocking pipe. The handler and the object share only the pipe's write end,
 * held in a global, so one instance at a time can be served.
 */
#include "shell/QuitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end for the handler; a signal handler can reach nothing else.
volatile sig_atomic_t signalPipe = -1;

void onSignal(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: the byte may be lost.
    if (signalPipe >= 0 && ::write(signalPipe, &byte, 1) < 0) {
    }
    errno = saved;
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : m_quit(std::move(quit)) {
    int ends[2];
    // Without a pipe no handler is installed, and the signals keep the action they had.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = FileDescriptor(ends[0]);
    m_write = FileDescriptor(ends[1]);
    m_notifier = std::make_unique<QSocketNotifier>(m_read.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::signalled);
    // Set before the handlers go in, so the first signal already finds the pipe.
    signalPipe = m_write.get();
    for (const int signal : quitSignals)
        handle(signal, onSignal);
}

QuitSignals::~QuitSignals() {
    // The handlers go first, while the pipe is still open.
    for (const int signal : quitSignals)
        handle(signal, SIG_DFL);
    signalPipe = -1;
}

void QuitSignals::signalled() {
    char bytes[16];
    // Empties the pipe, so signals that arrived together make one call to quit; the read end does
    // not block, which ends the loop.
    while (::read(m_read.get(), bytes, sizeof bytes) > 0) {
    }
    m_quit();
}
