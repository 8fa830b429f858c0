/*
 * Runs a thread that waits for the destructor's signal and ends the process if the limit passes
 * first.
 */
#include "tests/support/Watchdog.h"

#include <cstdio>
#include <cstdlib>

Watchdog::Watchdog(std::chrono::milliseconds limit, const QString& what) {
    const QByteArray message = what.toLocal8Bit();
    m_thread = std::thread([this, limit, message] {
        std::unique_lock lock(m_mutex);
        if (m_finished.wait_for(lock, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAIL!  : watchdog: %s did not return within %lld ms\n",
                     message.constData(), static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // Skips destructors and exit handlers, which could wait for the very code that is stuck.
        std::_Exit(EXIT_FAILURE);
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_one();
    m_thread.join();
}
