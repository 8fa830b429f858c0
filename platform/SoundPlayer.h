#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

inline constexpr unsigned SND_SYNC = 0;
inline constexpr unsigned SND_ASYNC = 1;
inline constexpr unsigned SND_NODEFAULT = 2;
inline constexpr unsigned SND_LOOP = 8;

// Plays a sound file in the background; a null or empty name stops the sound that is playing.
// Always plays in the background and returns at once, whatever the sound server does; there is no
// system default sound, so SND_NODEFAULT changes nothing and an unplayable file stays silent.
// The result is false only when the name does not lead to a regular file.
bool sndPlaySound(const char* name, unsigned flags);

// The one background player behind sndPlaySound. Each play runs on a worker thread of its own
// that decodes the file with libsndfile and feeds the sound server through libpulse-simple.
// The caller never waits for a worker: a newer request makes the older worker stale, and a stale
// worker flushes its stream and ends at its next write, however long the server takes.
class SoundPlayer {
public:
    static SoundPlayer& instance();

    bool play(const QByteArray& path, bool loop);
    void stop();

    // Workers still alive, stale ones included; tests wait for this to reach zero before they
    // change the environment that libpulse reads.
    int runningWorkers() const;

private:
    struct Shared {
        std::atomic<std::uint64_t> generation{0};
        std::atomic<int> workers{0};
        std::mutex mutex;
        std::condition_variable streamClosed;
        int openStreams = 0;
    };

    SoundPlayer() = default;
    static void run(std::shared_ptr<Shared> shared, std::uint64_t generation, QByteArray path,
                    bool loop);

    // Workers hold their own reference, so a worker that outlives the player stays valid.
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
