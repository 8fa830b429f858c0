#include "platform/LoopedSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A sound of up to this many samples (4 MiB of floats) is decoded once and looped in memory; a
// longer one is read on from its file and rewound at its end.
constexpr sf_count_t kWholeSoundSamples = sf_count_t(1) << 20;
// Read in blocks of this many samples, asking between blocks whether the sound is still wanted.
constexpr sf_count_t kDecodeBlockSamples = sf_count_t(1) << 16;

// Decoded float data may hold anything a file claims; keep it within what the server expects.
void sanitize(float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float value = samples[i];
        samples[i] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
}

}  // namespace

std::unique_ptr<LoopedSound> LoopedSound::open(const SoundLibraries& api, const QByteArray& path,
                                               const std::function<bool()>& cancelled) {
    FileDescriptor fd = openRegularFile(path.constData());
    if (!fd)
        return nullptr;
    SF_INFO info{};
    // The decoder reads through the descriptor and leaves it to us to close.
    SNDFILE* file = api.sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE);
    if (!file)
        return nullptr;
    std::unique_ptr<LoopedSound> sound(new LoopedSound(api, std::move(fd), file, info));
    if (info.frames <= 0 || info.channels < 1 || info.channels > static_cast<int>(PA_CHANNELS_MAX))
        return nullptr;
    if (!sound->load(cancelled))
        return nullptr;
    return sound;
}

LoopedSound::~LoopedSound() {
    m_api.sf_close(m_file);
}

// Reads the sound into memory unless it is longer than kWholeSoundSamples; the frame count the
// header claims is not trusted for the size. False when there is nothing to play or the sound
// is no longer wanted.
bool LoopedSound::load(const std::function<bool()>& cancelled) {
    const sf_count_t mostFrames = kWholeSoundSamples / m_info.channels + 1;
    const sf_count_t blockFrames = std::max<sf_count_t>(1, kDecodeBlockSamples / m_info.channels);
    sf_count_t total = 0;
    while (total < mostFrames) {
        if (cancelled())
            return false;
        const sf_count_t wanted = std::min(blockFrames, mostFrames - total);
        m_whole.resize(samples(total + wanted));
        const sf_count_t got = m_api.sf_readf_float(m_file, &m_whole[samples(total)], wanted);
        if (got <= 0)
            break;
        total += got;
    }
    if (total < mostFrames) {
        m_whole.resize(samples(total));
        m_whole.shrink_to_fit();
        sanitize(m_whole.data(), m_whole.size());
        m_wholeFrames = total;
        return total > 0;
    }
    std::vector<float>().swap(m_whole);
    m_streaming = true;
    return m_api.sf_seek(m_file, 0, SEEK_SET) == 0;
}

sf_count_t LoopedSound::fill(float* out, sf_count_t frames, bool loop) {
    return m_streaming ? fillFromFile(out, frames, loop) : fillFromMemory(out, frames, loop);
}

sf_count_t LoopedSound::fillFromMemory(float* out, sf_count_t frames, bool loop) {
    sf_count_t filled = 0;
    while (filled < frames) {
        if (m_position == m_wholeFrames) {
            if (!loop)
                break;
            m_position = 0;
        }
        const sf_count_t count = std::min(frames - filled, m_wholeFrames - m_position);
        std::memcpy(out + samples(filled), &m_whole[samples(m_position)],
                    samples(count) * sizeof(float));
        filled += count;
        m_position += count;
    }
    return filled;
}

sf_count_t LoopedSound::fillFromFile(float* out, sf_count_t frames, bool loop) {
    sf_count_t filled = 0;
    while (filled < frames) {
        const sf_count_t got = m_api.sf_readf_float(m_file, out + samples(filled), frames - filled);
        if (got > 0) {
            filled += got;
            m_framesThisPass += got;
            continue;
        }
        // A file that gave nothing since its rewind has gone empty: stop rather than spin.
        if (!loop || m_framesThisPass == 0 || m_api.sf_seek(m_file, 0, SEEK_SET) < 0)
            break;
        m_framesThisPass = 0;
    }
    sanitize(out, samples(filled));
    return filled;
}
