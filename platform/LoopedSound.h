#pragma once

#include "platform/FileDescriptor.h"
#include "platform/SoundLibraries.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

// A decoded sound handed out in runs of any length: at its end it wraps round to its start
// inside the run. A short sound is held in memory, a long one read on from its file and
// rewound, so the cost of looping per second is the same whatever the sound's length.
class LoopedSound {
public:
    // Null when the file holds nothing playable, or when `cancelled` says true while the
    // sound is read in: a newer request has made this one pointless.
    static std::unique_ptr<LoopedSound> open(const SoundLibraries& api, const QByteArray& path,
                                             const std::function<bool()>& cancelled);
    ~LoopedSound();
    LoopedSound(const LoopedSound&) = delete;
    LoopedSound& operator=(const LoopedSound&) = delete;

    int channels() const { return m_info.channels; }
    int sampleRate() const { return m_info.samplerate; }
    // Fills `frames` frames; fewer only at the end of a sound that does not loop, or when the
    // file can no longer be read.
    sf_count_t fill(float* out, sf_count_t frames, bool loop);

private:
    LoopedSound(const SoundLibraries& api, FileDescriptor fd, SNDFILE* file, const SF_INFO& info)
        : m_api(api), m_descriptor(std::move(fd)), m_file(file), m_info(info) {}
    bool load(const std::function<bool()>& cancelled);
    sf_count_t fillFromMemory(float* out, sf_count_t frames, bool loop);
    sf_count_t fillFromFile(float* out, sf_count_t frames, bool loop);
    std::size_t samples(sf_count_t frames) const {
        return static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_info.channels);
    }

    const SoundLibraries& m_api;
    FileDescriptor m_descriptor;  // outlives the decoder that reads through it
    SNDFILE* m_file;
    SF_INFO m_info;
    bool m_streaming = false;
    std::vector<float> m_whole;  // the whole sound, when it is held in memory
    sf_count_t m_wholeFrames = 0;
    sf_count_t m_position = 0;        // next frame of m_whole
    sf_count_t m_framesThisPass = 0;  // frames read from the file since its last rewind
};
