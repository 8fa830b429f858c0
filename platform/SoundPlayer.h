#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

inline constexpr unsigned SND_SYNC = 0;
inline constexpr unsigned SND_ASYNC = 1;
inline constexpr unsigned SND_NODEFAULT = 2;
inline constexpr unsigned SND_LOOP = 8;

// Plays a sound file in the background; a null or empty name stops the sound that is playing.
// Always plays in the background and returns at once, whatever the sound server does; there is no
// system default sound, so SND_NODEFAULT changes nothing and an unplayable file stays silent.
// The result is false only when the name does not lead to a regular file.
bool sndPlaySound(const char* name, unsigned flags);

// What the player shares with its workers; defined beside the player.
struct SoundPlayerShared;

// The one background player behind sndPlaySound. Each play runs on a worker thread of its own
// that decodes the file with libsndfile and feeds the sound server through libpulse-simple.
// The caller never waits for a worker: a newer request makes the older worker stale, and a stale
// worker flushes its stream and ends at its next write, however long the server takes.
// The stream carries the application's title (or, without one, its name) as its client name.
class SoundPlayer {
public:
    static SoundPlayer& instance();

    bool play(const QByteArray& path, bool loop);
    void stop();

    // Workers still alive, stale ones included; tests wait for this to reach zero before they
    // change the environment that libpulse reads.
    int runningWorkers() const;

    // One play as the worker sees it: taken on the caller's thread, so the worker reads nothing
    // of the application.
    struct Request {
        QByteArray path;
        QByteArray clientName;
        bool loop = false;
        std::uint64_t generation = 0;
    };

private:
    SoundPlayer();
    static void run(std::shared_ptr<SoundPlayerShared> shared, Request request);

    // Workers hold their own reference, so a worker that outlives the player stays valid.
    std::shared_ptr<SoundPlayerShared> m_shared;
};
