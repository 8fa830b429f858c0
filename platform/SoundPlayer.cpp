#include "platform/SoundPlayer.h"

#include "platform/FileDescriptor.h"

#include <dlfcn.h>
#include <pulse/channelmap.h>
#include <pulse/sample.h>
#include <pulse/simple.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Small enough that a stop is heard within a few ms, large enough to ride out a busy moment.
constexpr pa_usec_t kServerBufferUsec = 50'000;
constexpr int kChunksPerSecond = 100;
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
    decltype(&::pa_simple_free) pa_simple_free = nullptr;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = library ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
    return function != nullptr;
}

std::optional<SoundLibraries> openSoundLibraries() {
    void* sndfile = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    void* pulse = ::dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    void* simple = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    SoundLibraries l;
    const bool complete =
        resolve(sndfile, "sf_open_fd", l.sf_open_fd) &&
        resolve(sndfile, "sf_readf_float", l.sf_readf_float) &&
        resolve(sndfile, "sf_seek", l.sf_seek) && resolve(sndfile, "sf_close", l.sf_close) &&
        resolve(pulse, "pa_sample_spec_valid", l.pa_sample_spec_valid) &&
        resolve(pulse, "pa_channel_map_init_extend", l.pa_channel_map_init_extend) &&
        resolve(pulse, "pa_usec_to_bytes", l.pa_usec_to_bytes) &&
        resolve(simple, "pa_simple_new", l.pa_simple_new) &&
        resolve(simple, "pa_simple_write", l.pa_simple_write) &&
        resolve(simple, "pa_simple_flush", l.pa_simple_flush) &&
        resolve(simple, "pa_simple_drain", l.pa_simple_drain) &&
        resolve(simple, "pa_simple_free", l.pa_simple_free);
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

}  // namespace

bool sndPlaySound(const char* name, unsigned flags) {
    if (name == nullptr || *name == '\0') {
        SoundPlayer::instance().stop();
        return true;
    }
    return SoundPlayer::instance().play(QByteArray(name), (flags & SND_LOOP) != 0);
}

SoundPlayer& SoundPlayer::instance() {
    // Never destroyed: detached workers may still run while the program exits.
    static SoundPlayer* player = new SoundPlayer;
    return *player;
}

bool SoundPlayer::play(const QByteArray& path, bool loop) {
    const std::uint64_t generation = ++m_shared->generation;
    m_shared->streamClosed.notify_all();
    if (!isRegularFile(path.constData()))
        return false;
    ++m_shared->workers;
    try {
        std::thread(&SoundPlayer::run, m_shared, generation, path, loop).detach();
    } catch (const std::system_error&) {
        --m_shared->workers;
        return false;
    }
    return true;
}

void SoundPlayer::stop() {
    ++m_shared->generation;
    m_shared->streamClosed.notify_all();
}

int SoundPlayer::runningWorkers() const {
    return m_shared->workers.load();
}

void SoundPlayer::run(std::shared_ptr<Shared> shared, std::uint64_t generation, QByteArray path,
                      bool loop) {
    WorkerCount count(shared->workers);
    auto stale = [&] { return shared->generation.load() != generation; };

    // Opened here, on the worker, so that the first Sound On returns as fast as any other.
    const SoundLibraries* api = soundLibraries();
    if (!api)
        return;
    FileDescriptor fd = openRegularFile(path.constData());
    if (fd.get() < 0)
        return;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(
        api->sf_open_fd(fd.get(), SFM_READ, &info, SF_FALSE));
    if (!file || info.frames <= 0)
        return;

    pa_sample_spec sampleSpec{};
    sampleSpec.format = PA_SAMPLE_FLOAT32NE;
    sampleSpec.rate = static_cast<std::uint32_t>(std::max(info.samplerate, 0));
    sampleSpec.channels = static_cast<std::uint8_t>(std::clamp(info.channels, 0, 255));
    if (info.channels < 1 || info.channels > static_cast<int>(PA_CHANNELS_MAX) ||
        !api->pa_sample_spec_valid(&sampleSpec))
        return;
    pa_channel_map map;
    api->pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength =
        static_cast<std::uint32_t>(api->pa_usec_to_bytes(kServerBufferUsec, &sampleSpec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);

    // One stream at a time: let the previous sound flush and close before this one starts.
    {
        std::unique_lock lock(shared->mutex);
        shared->streamClosed.wait_for(lock, kHandOverWait,
                                      [&] { return shared->openStreams == 0 || stale(); });
        if (stale())
            return;
        ++shared->openStreams;
    }
    auto closeStream = [&] {
        {
            std::lock_guard lock(shared->mutex);
            --shared->openStreams;
        }
        shared->streamClosed.notify_all();
    };

    int error = 0;
    // May block for as long as the server does not answer; only this worker waits for it.
    std::unique_ptr<pa_simple, PulseCloser> stream(
        api->pa_simple_new(nullptr, "KELVOR Console Simulator", PA_STREAM_PLAYBACK, nullptr, "hum",
                           &sampleSpec, &map, &attr, &error));
    if (!stream) {
        closeStream();
        return;
    }

    const sf_count_t chunkFrames = std::max<sf_count_t>(1, sampleSpec.rate / kChunksPerSecond);
    std::vector<float> buffer(static_cast<std::size_t>(chunkFrames) * sampleSpec.channels);
    sf_count_t framesThisPass = 0;
    bool failed = false;
    // The file stays open and is rewound at its end, so the loop has no gap.
    while (!stale()) {
        const sf_count_t frames = api->sf_readf_float(file.get(), buffer.data(), chunkFrames);
        if (frames <= 0) {
            if (!loop || framesThisPass == 0 || api->sf_seek(file.get(), 0, SEEK_SET) < 0)
                break;
            framesThisPass = 0;
            continue;
        }
        framesThisPass += frames;
        const std::size_t samples = static_cast<std::size_t>(frames) * sampleSpec.channels;
        sanitize(buffer.data(), samples);
        if (api->pa_simple_write(stream.get(), buffer.data(), samples * sizeof(float), &error) <
            0) {
            failed = true;
            break;
        }
    }
    if (stale())
        api->pa_simple_flush(stream.get(), &error);
    else if (!failed)
        api->pa_simple_drain(stream.get(), &error);
    stream.reset();
    closeStream();
}
