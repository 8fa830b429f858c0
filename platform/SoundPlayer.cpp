#include "platform/SoundPlayer.h"

#include "platform/Application.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileDescriptor.h"

#include <dlfcn.h>
#include <pulse/channelmap.h>
#include <pulse/sample.h>
#include <pulse/simple.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Each write wakes this worker and the sound server once, so fewer, larger chunks cost less:
// 50 ms chunks into a 200 ms server buffer keep the hum at about 1 % of a core, program and
// server together. The worker writes only when a chunk fits and sleeps in between where a stop
// wakes it, so a stop is heard within a few ms however large the chunks.
constexpr pa_usec_t kServerBufferUsec = 200'000;
constexpr int kChunksPerSecond = 20;
constexpr pa_usec_t kChunkUsec = 1'000'000 / kChunksPerSecond;
// A sound of up to this many samples (4 MiB of floats) is decoded once and looped in memory; a
// longer one is read on from its file and rewound at its end.
constexpr sf_count_t kWholeSoundSamples = sf_count_t(1) << 20;
constexpr sf_count_t kDecodeBlockFrames = 1 << 16;
// How long a new sound waits for the previous stream to close before it plays anyway.
constexpr auto kHandOverWait = std::chrono::milliseconds(300);

// The decoder and the sound server's client libraries, opened on the first play rather than
// linked: together they pull in a dozen codec libraries, and loading those at start-up would
// slow the start of every run for a sound that most runs never play. Opened once, never closed.
struct SoundLibraries {
    decltype(&::sf_open_fd) sf_open_fd = nullptr;
    decltype(&::sf_readf_float) sf_readf_float = nullptr;
    decltype(&::sf_seek) sf_seek = nullptr;
    decltype(&::sf_close) sf_close = nullptr;
    decltype(&::pa_sample_spec_valid) pa_sample_spec_valid = nullptr;
    decltype(&::pa_channel_map_init_extend) pa_channel_map_init_extend = nullptr;
    decltype(&::pa_usec_to_bytes) pa_usec_to_bytes = nullptr;
    decltype(&::pa_simple_new) pa_simple_new = nullptr;
    decltype(&::pa_simple_write) pa_simple_write = nullptr;
    decltype(&::pa_simple_flush) pa_simple_flush = nullptr;
    decltype(&::pa_simple_drain) pa_simple_drain = nullptr;
    decltype(&::pa_simple_get_latency) pa_simple_get_latency = nullptr;
    decltype(&::pa_simple_free) pa_simple_free = nullptr;
};

std::optional<SoundLibraries> openSoundLibraries() {
    void* sndfile = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    void* pulse = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    void* simple = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    SoundLibraries l;
    const bool complete =
        resolveSymbol(sndfile, "sf_open_fd", l.sf_open_fd) &&
        resolveSymbol(sndfile, "sf_readf_float", l.sf_readf_float) &&
        resolveSymbol(sndfile, "sf_seek", l.sf_seek) &&
        resolveSymbol(sndfile, "sf_close", l.sf_close) &&
        resolveSymbol(pulse, "pa_sample_spec_valid", l.pa_sample_spec_valid) &&
        resolveSymbol(pulse, "pa_channel_map_init_extend", l.pa_channel_map_init_extend) &&
        resolveSymbol(pulse, "pa_usec_to_bytes", l.pa_usec_to_bytes) &&
        resolveSymbol(simple, "pa_simple_new", l.pa_simple_new) &&
        resolveSymbol(simple, "pa_simple_write", l.pa_simple_write) &&
        resolveSymbol(simple, "pa_simple_flush", l.pa_simple_flush) &&
        resolveSymbol(simple, "pa_simple_drain", l.pa_simple_drain) &&
        resolveSymbol(simple, "pa_simple_get_latency", l.pa_simple_get_latency) &&
        resolveSymbol(simple, "pa_simple_free", l.pa_simple_free);
    if (!complete)
        return std::nullopt;
    return l;
}

// Null when a library is missing: then every sound stays silent.
const SoundLibraries* soundLibraries() {
    static const std::optional<SoundLibraries> libraries = openSoundLibraries();
    return libraries ? &*libraries : nullptr;
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { soundLibraries()->sf_close(file); }
};

struct PulseCloser {
    void operator()(pa_simple* stream) const { soundLibraries()->pa_simple_free(stream); }
};

using SoundFile = std::unique_ptr<SNDFILE, SndFileCloser>;
using PulseStream = std::unique_ptr<pa_simple, PulseCloser>;

class WorkerCount {
public:
    explicit WorkerCount(std::atomic<int>& count) : m_count(count) {}
    ~WorkerCount() { --m_count; }
    WorkerCount(const WorkerCount&) = delete;
    WorkerCount& operator=(const WorkerCount&) = delete;

private:
    std::atomic<int>& m_count;
};

bool isRegularFile(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Decoded float data may hold anything a file claims; keep it within what the server expects.
void sanitize(float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float value = samples[i];
        samples[i] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    }
}

// The sound server gets the application's title, as the desktop's volume control shows it.
QByteArray clientName() {
    if (Application && !Application->Title().isEmpty())
        return Application->Title().toUtf8();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName().toUtf8();
    return QByteArray(program_invocation_short_name);
}

// A decoded sound handed out in whole chunks of any length: at its end it wraps round to its
// start inside the chunk. A short sound is held in memory, a long one read on from its file and
// rewound, so the cost of looping per second is the same whatever the sound's length.
class LoopedSound {
public:
    // Null when the file holds nothing playable.
    static std::unique_ptr<LoopedSound> open(const SoundLibraries& api, const QByteArray& path);

    const SF_INFO& info() const { return m_info; }
    // Fills `frames` frames; fewer only at the end of a sound that does not loop, or when the
    // file can no longer be read.
    sf_count_t fill(float* out, sf_count_t frames, bool loop);

private:
    LoopedSound(const SoundLibraries& api, FileDescriptor fd, SoundFile file, const SF_INFO& info)
        : m_api(api), m_descriptor(std::move(fd)), m_file(std::move(file)), m_info(info) {}
    bool load();
    sf_count_t fillFromMemory(float* out, sf_count_t frames, bool loop);
    sf_count_t fillFromFile(float* out, sf_count_t frames, bool loop);
    std::size_t samples(sf_count_t frames) const {
        return static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_info.channels);
    }

    const SoundLibraries& m_api;
    FileDescriptor m_descriptor;  // outlives the decoder that reads through it
    SoundFile m_file;
    SF_INFO m_info;
    bool m_streaming = false;
    std::vector<float> m_whole;  // the whole sound, when it is held in memory
    sf_count_t m_wholeFrames = 0;
    sf_count_t m_position = 0;        // next frame of m_whole
    sf_count_t m_framesThisPass = 0;  // frames read from the file since its last rewind
};

std::unique_ptr<LoopedSound> LoopedSound::open(const SoundLibraries& api, const QByteArray& path) {
    FileDescriptor fd = openRegularFile(path.constData());
    if (fd.get() < 0)
        return nullptr;
    SF_INFO info{};
    // The decoder reads through the descriptor and leaves it to us to close.
    SoundFile file(api.sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
    if (!file || info.frames <= 0 || info.channels < 1 ||
        info.channels > static_cast<int>(PA_CHANNELS_MAX))
        return nullptr;
    std::unique_ptr<LoopedSound> sound(new LoopedSound(api, std::move(fd), std::move(file), info));
    if (!sound->load())
        return nullptr;
    return sound;
}

// Reads the sound into memory unless it is longer than kWholeSoundSamples; the frame count the
// header claims is not trusted for the size. False when there is nothing to play.
bool LoopedSound::load() {
    const sf_count_t mostFrames = kWholeSoundSamples / m_info.channels + 1;
    sf_count_t total = 0;
    while (total < mostFrames) {
        const sf_count_t wanted = std::min(kDecodeBlockFrames, mostFrames - total);
        m_whole.resize(samples(total + wanted));
        const sf_count_t got = m_api.sf_readf_float(m_file.get(), &m_whole[samples(total)], wanted);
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
    return m_api.sf_seek(m_file.get(), 0, SEEK_SET) == 0;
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
        const sf_count_t got =
            m_api.sf_readf_float(m_file.get(), out + samples(filled), frames - filled);
        if (got > 0) {
            filled += got;
            m_framesThisPass += got;
            continue;
        }
        // A file that gave nothing since its rewind has gone empty: stop rather than spin.
        if (!loop || m_framesThisPass == 0 || m_api.sf_seek(m_file.get(), 0, SEEK_SET) < 0)
            break;
        m_framesThisPass = 0;
    }
    sanitize(out, samples(filled));
    return filled;
}

}  // namespace

struct SoundPlayerShared {
    std::atomic<std::uint64_t> generation{0};
    std::atomic<int> workers{0};
    std::mutex mutex;
    std::condition_variable streamClosed;
    int openStreams = 0;
};

namespace {

// One stream at a time: waits until the previous sound has flushed and closed its stream (or
// kHandOverWait has passed), then holds the turn until it is destroyed.
class StreamTurn {
public:
    StreamTurn(SoundPlayerShared& shared, std::uint64_t generation)
        : m_shared(shared), m_generation(generation) {
        std::unique_lock lock(m_shared.mutex);
        m_shared.streamClosed.wait_for(lock, kHandOverWait,
                                       [&] { return m_shared.openStreams == 0 || stale(); });
        if (stale())
            return;
        ++m_shared.openStreams;
        m_held = true;
    }
    ~StreamTurn() {
        if (!m_held)
            return;
        {
            std::lock_guard lock(m_shared.mutex);
            --m_shared.openStreams;
        }
        m_shared.streamClosed.notify_all();
    }
    StreamTurn(const StreamTurn&) = delete;
    StreamTurn& operator=(const StreamTurn&) = delete;

    bool held() const { return m_held; }
    // A newer play or a stop has come since this worker's request.
    bool stale() const { return m_shared.generation.load() != m_generation; }
    // Sleeps for the given time unless the turn is or goes stale first.
    void sleepUnlessStale(std::chrono::microseconds duration) const {
        std::unique_lock lock(m_shared.mutex);
        m_shared.streamClosed.wait_for(lock, duration, [&] { return stale(); });
    }

private:
    SoundPlayerShared& m_shared;
    const std::uint64_t m_generation;
    bool m_held = false;
};

// May block for as long as the server does not answer; only this worker waits for it.
PulseStream openStream(const SoundLibraries& api, const SF_INFO& info,
                       const QByteArray& clientName) {
    pa_sample_spec sampleSpec{};
    sampleSpec.format = PA_SAMPLE_FLOAT32NE;
    sampleSpec.rate = static_cast<std::uint32_t>(std::max(info.samplerate, 0));
    sampleSpec.channels = static_cast<std::uint8_t>(info.channels);
    if (!api.pa_sample_spec_valid(&sampleSpec))
        return nullptr;
    pa_channel_map map;
    api.pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(api.pa_usec_to_bytes(kServerBufferUsec, &sampleSpec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    return PulseStream(api.pa_simple_new(nullptr, clientName.constData(), PA_STREAM_PLAYBACK,
                                         nullptr, "hum", &sampleSpec, &map, &attr, &error));
}

// Waits until the server holds little enough sound for the next chunk to fit, so the write
// does not block where a stop cannot reach the worker.
void waitForRoom(const SoundLibraries& api, pa_simple* stream, const StreamTurn& turn) {
    int error = 0;
    const pa_usec_t queued = api.pa_simple_get_latency(stream, &error);
    const pa_usec_t room = kServerBufferUsec - kChunkUsec;
    if (queued != static_cast<pa_usec_t>(-1) && queued > room)
        turn.sleepUnlessStale(std::chrono::microseconds(queued - room));
}

// Writes the sound in whole chunks until it ends, the server fails or the turn goes stale; a
// stale stream is flushed so the sound stops at once, a finished one drained so it plays out.
void feed(const SoundLibraries& api, pa_simple* stream, LoopedSound& sound, bool loop,
          const StreamTurn& turn) {
    const int channels = sound.info().channels;
    const sf_count_t chunkFrames = std::max(1, sound.info().samplerate / kChunksPerSecond);
    std::vector<float> chunk(static_cast<std::size_t>(chunkFrames * channels));
    int error = 0;
    bool failed = false;
    while (!turn.stale()) {
        waitForRoom(api, stream, turn);
        if (turn.stale())
            break;
        const sf_count_t frames = sound.fill(chunk.data(), chunkFrames, loop);
        const std::size_t bytes = static_cast<std::size_t>(frames * channels) * sizeof(float);
        if (frames > 0 && api.pa_simple_write(stream, chunk.data(), bytes, &error) < 0) {
            failed = true;
            break;
        }
        if (frames < chunkFrames)
            break;
    }
    if (turn.stale())
        api.pa_simple_flush(stream, &error);
    else if (!failed)
        api.pa_simple_drain(stream, &error);
}

// A worker checks the generation under the mutex before it sleeps; taking the mutex between the
// change and the notification keeps the wake-up from falling between the two.
void wakeWorkers(SoundPlayerShared& shared) {
    { std::lock_guard lock(shared.mutex); }
    shared.streamClosed.notify_all();
}

}  // namespace

bool sndPlaySound(const char* name, unsigned flags) {
    if (name == nullptr || *name == '\0') {
        SoundPlayer::instance().stop();
        return true;
    }
    return SoundPlayer::instance().play(QByteArray(name), (flags & SND_LOOP) != 0);
}

SoundPlayer::SoundPlayer() : m_shared(std::make_shared<SoundPlayerShared>()) {}

SoundPlayer& SoundPlayer::instance() {
    // Never destroyed: detached workers may still run while the program exits.
    static SoundPlayer* player = new SoundPlayer;
    return *player;
}

bool SoundPlayer::play(const QByteArray& path, bool loop) {
    const std::uint64_t generation = ++m_shared->generation;
    wakeWorkers(*m_shared);
    if (!isRegularFile(path.constData()))
        return false;
    Request request{path, clientName(), loop, generation};
    ++m_shared->workers;
    try {
        std::thread(&SoundPlayer::run, m_shared, std::move(request)).detach();
    } catch (const std::system_error&) {
        --m_shared->workers;
        return false;
    }
    return true;
}

void SoundPlayer::stop() {
    ++m_shared->generation;
    wakeWorkers(*m_shared);
}

int SoundPlayer::runningWorkers() const {
    return m_shared->workers.load();
}

void SoundPlayer::run(std::shared_ptr<SoundPlayerShared> shared, Request request) {
    WorkerCount count(shared->workers);
    // Opened here, on the worker, so that the first Sound On returns as fast as any other.
    const SoundLibraries* api = soundLibraries();
    if (!api)
        return;
    const std::unique_ptr<LoopedSound> sound = LoopedSound::open(*api, request.path);
    if (!sound)
        return;
    // Declared before the stream, so the stream is closed before the turn passes on.
    const StreamTurn turn(*shared, request.generation);
    if (!turn.held())
        return;
    const PulseStream stream = openStream(*api, sound->info(), request.clientName);
    if (stream)
        feed(*api, stream.get(), *sound, request.loop, turn);
}
