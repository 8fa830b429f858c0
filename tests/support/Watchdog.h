#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the test process with a message when the code it guards has not returned in time. A case
// that could block for ever (opening a named pipe nobody writes to) keeps one for its risky
// step, so it fails in seconds and says where, long before the test runner's own time-out.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, const QString& what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};
