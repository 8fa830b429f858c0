#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

// Stands between the program and a scheduler's socket: passes on as many connections as it was
// told to and takes every later one without ever answering, as a print system does that stops
// responding half-way through a job. Works through the event loop of the thread it lives on.
class StallingProxy : public QObject {
public:
    StallingProxy(const QString& path, const QString& upstream);
    ~StallingProxy() override;
    StallingProxy(const StallingProxy&) = delete;
    StallingProxy& operator=(const StallingProxy&) = delete;

    bool listening() const { return m_listener >= 0; }
    const QString& path() const { return m_path; }
    // The next `count` connections reach the scheduler.
    void passOn(int count) { m_passOn = count; }
    // Connections taken and left unanswered so far.
    int stalled() const { return static_cast<int>(m_stalled.size()); }

private:
    struct Pipe;
    void accept();
    void forward(int client);

    QString m_path;
    QString m_upstream;
    int m_listener = -1;
    QSocketNotifier* m_accepting = nullptr;
    int m_passOn = 0;
    std::vector<int> m_stalled;
    std::vector<std::unique_ptr<Pipe>> m_pipes;
};
