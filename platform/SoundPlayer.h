#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

inline constexpr unsigned SND_SYNC = 0;
inline constexpr unsigned SND_ASYNC = 1;
inline constexpr unsigned SND_NODEFAULT = 2;
inline constexpr unsigned SND_LOOP = 8;

// Plays a sound file in the background; a null or empty name stops the sound that is playing.
// Always plays in the background and returns at once, whatever the sound server does; there is no
// system default sound, so SND_NODEFAULT changes nothing and an unplayable file stays silent.
// The result is false only when the name does not lead to a regular file.
bool sndPlaySound(const char* name, unsigned flags);

class PulseOutput;

// The background player behind sndPlaySound. The caller only leaves its request and returns; one
// worker thread takes the newest request, decodes the file with libsndfile and hands the sound
// to the sound server through libpulse's asynchronous API (PulseOutput). A newer request makes
// an older one stale, even halfway through decoding it, and a new play or a stop silences the
// sound that plays before anything else. Each stream carries the application's title (or,
// without one, its name) as its application name.
class SoundPlayer {
public:
    // A null server or sink leaves the choice to the client library, as the program's own player
    // does: the environment, the client configuration, the server's default sink.
    explicit SoundPlayer(QByteArray server = {}, QByteArray sink = {});
    // Stops the sound and ends the player's threads.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // The player of sndPlaySound, alive until the program ends.
    static SoundPlayer& instance();

    bool play(const QByteArray& path, bool loop);
    void stop();

    // A request waits for the worker or is being worked on.
    bool busy() const;
    // Not busy, and no sound waits for the server or plays.
    bool idle() const;
    // How often the player began to connect to the sound server.
    int connectionAttempts() const;

    // One request as the worker sees it: taken on the caller's thread, so the worker reads nothing
    // of the application. A null path stops.
    struct Request {
        QByteArray path;
        QByteArray clientName;
        bool loop = false;
        std::uint64_t generation = 0;
    };

private:
    bool post(Request request);
    void work();
    void handle(const Request& request);
    bool stale(const Request& request) const;

    const QByteArray m_server;
    const QByteArray m_sink;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_request;  // the newest request, not yet taken by the worker
    // Of the newest request; read by the worker without the lock, so that its checks between
    // decoded blocks never hold up a caller.
    std::atomic<std::uint64_t> m_generation{0};
    bool m_working = false;
    bool m_quit = false;
    std::unique_ptr<PulseOutput> m_output;  // made by the worker for the first play
    std::thread m_worker;                   // started with the first play
};
