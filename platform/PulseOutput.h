#pragma once

#include "platform/LoopedSound.h"
#include "platform/SoundLibraries.h"

#include <QByteArray>
#include <atomic>
#include <memory>

// The sound server as the player sees it: one threaded main loop for the output's life, one
// connection to the server at a time (made on the first play, made again at a play after the
// server went away) and at most one stream on it. Nothing here waits for the server: requests
// are sent and the main loop's thread takes the answers, so a server that hangs holds up
// nothing but its own pending connection.
class PulseOutput {
public:
    // A null server or sink leaves the choice to the client library (environment, client
    // configuration, the server's default sink).
    PulseOutput(const SoundLibraries& api, QByteArray server, QByteArray sink);
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // False when the main loop could not be started; then every play stays silent.
    bool valid() const { return m_mainLoop != nullptr; }

    // Plays the sound on a new stream in place of the one playing, connecting first when there
    // is no connection. The client name names the stream's application.
    void play(std::unique_ptr<LoopedSound> sound, bool loop, const QByteArray& clientName);
    // Stops the sound at once (cork and flush) and closes its stream.
    void silence();

    // A sound waits for the server or plays.
    bool busy() const { return m_busy.load(); }
    // How often a connection to the server was begun.
    int connectionAttempts() const { return m_connectionAttempts.load(); }

private:
    class Lock;

    static void contextStateChanged(pa_context* context, void* self);
    static void streamStateChanged(pa_stream* stream, void* self);
    static void streamWantsData(pa_stream* stream, size_t bytes, void* self);
    static void streamDrained(pa_stream* stream, int success, void* self);
    static void abandonedStreamStateChanged(pa_stream* stream, void* self);

    void connect();
    void dropConnection();
    void openStream();
    void closeStream();
    void writeSound(size_t bytes);
    void finishSound();
    void forget(pa_operation* operation) const;
    void updateBusy() { m_busy = m_sound != nullptr; }

    const SoundLibraries& m_api;
    const QByteArray m_server;
    const QByteArray m_sink;
    pa_threaded_mainloop* m_mainLoop = nullptr;

    // Held under the main loop's lock.
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::unique_ptr<LoopedSound> m_sound;  // waits for m_stream, or plays on it
    bool m_loop = false;
    bool m_lastWritten = false;  // a sound without loop has been handed over whole
    QByteArray m_clientName;

    std::atomic<bool> m_busy{false};
    std::atomic<int> m_connectionAttempts{0};
};
