#pragma once

#include "platform/FileDescriptor.h"

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the terminal closed) into a call on the window thread: the
// handler only writes a byte to a pipe, and the event loop reads it and runs quit. While it
// lives the three signals no longer end the program on their own.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals() override;

private:
    void signalled();

    std::function<void()> m_quit;
    FileDescriptor m_read;
    FileDescriptor m_write;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
