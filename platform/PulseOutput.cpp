/*
 * Streams one sound at a time to the PulseAudio server through asynchronous calls. play() stores
 * the sound and starts the step that is missing; the connection's state callback opens the stream
 * once it is ready, and the stream's write callback then pulls samples from the sound. play(),
 * silence() and the destructor take the main loop's lock, and callbacks run with it already held,
 * so the private methods use the shared pointers without locking. A step that gives up resets
 * m_sound, and updateBusy() must follow so that busy() agrees.
 */
#include "platform/PulseOutput.h"

#include <algorithm>
#include <utility>

namespace {

// The server holds up to 2 s of the sound and asks for more in half seconds, so the server and
// the main loop's thread each wake about twice a second while the hum plays. A stop does not
// wait for any of it to play out: it corks the stream and flushes what the server holds.
constexpr pa_usec_t kServerBufferUsec = 2'000'000;
constexpr pa_usec_t kRequestUsec = 500'000;

// The caller frees the list, since the library copies it. Null, when none could be allocated, is
// accepted by both constructors it is passed to.
pa_proplist* applicationProperties(const SoundLibraries& api, const QByteArray& clientName) {
    pa_proplist* properties = api.pa_proplist_new();
    if (properties)
        api.pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, clientName.constData());
    return properties;
}

}  // namespace

// Holds the main loop's lock, which its thread gives up only while it waits for the server.
class PulseOutput::Lock {
public:
    // Needs a main loop that exists, and must not be built in a callback: the library forbids
    // taking this lock on the loop's own thread.
    explicit Lock(const PulseOutput& output) : m_output(output) {
        m_output.m_api.pa_threaded_mainloop_lock(m_output.m_mainLoop);
    }
    ~Lock() { m_output.m_api.pa_threaded_mainloop_unlock(m_output.m_mainLoop); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    const PulseOutput& m_output;
};

PulseOutput::PulseOutput(const SoundLibraries& api, QByteArray server, QByteArray sink)
    : m_api(api), m_server(std::move(server)), m_sink(std::move(sink)) {
    m_mainLoop = m_api.pa_threaded_mainloop_new();
    // A loop that cannot start is freed and nulled, which makes valid() false and turns later
    // calls into early returns.
    if (m_mainLoop && m_api.pa_threaded_mainloop_start(m_mainLoop) < 0) {
        m_api.pa_threaded_mainloop_free(m_mainLoop);
        m_mainLoop = nullptr;
    }
}

PulseOutput::~PulseOutput() {
    if (!m_mainLoop)
        return;
    {
        // The lock must be released before the loop is stopped: stopping joins the loop's thread,
        // which needs the lock to finish.
        const Lock lock(*this);
        m_sound.reset();
        dropConnection();
    }
    m_api.pa_threaded_mainloop_stop(m_mainLoop);
    m_api.pa_threaded_mainloop_free(m_mainLoop);
}

void PulseOutput::play(std::unique_ptr<LoopedSound> sound, bool loop,
                       const QByteArray& clientName) {
    if (!m_mainLoop)
        return;
    const Lock lock(*this);
    closeStream();
    m_sound = std::move(sound);
    m_loop = loop;
    m_clientName = clientName;
    // A context that failed was nulled by dropConnection(), so one that is still set is either
    // ready or connecting.
    if (!m_context)
        connect();
    else if (m_api.pa_context_get_state(m_context) == PA_CONTEXT_READY)
        openStream();
    // Otherwise the connection is on its way; the stream opens once it is ready.
    updateBusy();
}

void PulseOutput::silence() {
    if (!m_mainLoop)
        return;
    const Lock lock(*this);
    closeStream();
    // The connection stays open for the next play. If it is still being made, the missing sound
    // keeps contextStateChanged() from opening a stream.
    m_sound.reset();
    updateBusy();
}

void PulseOutput::connect() {
    pa_proplist* properties = applicationProperties(m_api, m_clientName);
    m_context = m_api.pa_context_new_with_proplist(m_api.pa_threaded_mainloop_get_api(m_mainLoop),
                                                   m_clientName.constData(), properties);
    if (properties)
        m_api.pa_proplist_free(properties);
    if (!m_context) {
        m_sound.reset();
        return;
    }
    m_api.pa_context_set_state_callback(m_context, &PulseOutput::contextStateChanged, this);
    ++m_connectionAttempts;
    // constData() of a null array points to an empty string, so null has to be passed on
    // explicitly.
    const char* server = m_server.isNull() ? nullptr : m_server.constData();
    // A failing connect may already have run the state callback, which drops the context;
    // dropConnection() then finds null and returns.
    if (m_api.pa_context_connect(m_context, server, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        m_sound.reset();
        dropConnection();
    }
}

void PulseOutput::dropConnection() {
    // The stream goes first, while the context can still carry its cork and flush.
    closeStream();
    if (!m_context)
        return;
    pa_context* context = std::exchange(m_context, nullptr);
    // Disconnecting reports a state change of its own, so the callback is removed before it.
    m_api.pa_context_set_state_callback(context, nullptr, nullptr);
    m_api.pa_context_disconnect(context);
    m_api.pa_context_unref(context);
}

void PulseOutput::contextStateChanged(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (context != output->m_context)
        return;
    switch (output->m_api.pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            if (output->m_sound && !output->m_stream)
                output->openStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // The server is gone; the next play connects anew.
            output->m_sound.reset();
            output->dropConnection();
            break;
        default:
            break;
    }
    output->updateBusy();
}

// Expects a ready context, a sound and no open stream. On failure it leaves m_sound null, and the
// caller updates busy().
void PulseOutput::openStream() {
    pa_sample_spec sampleSpec{};
    sampleSpec.format = PA_SAMPLE_FLOAT32NE;
    // A negative rate becomes 0, which the validity check refuses.
    sampleSpec.rate = static_cast<std::uint32_t>(std::max(m_sound->sampleRate(), 0));
    sampleSpec.channels = static_cast<std::uint8_t>(m_sound->channels());
    if (!m_api.pa_sample_spec_valid(&sampleSpec)) {
        m_sound.reset();
        return;
    }
    pa_channel_map map;
    m_api.pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    // The stream names the application itself: the connection may be older than the title.
    pa_proplist* properties = applicationProperties(m_api, m_clientName);
    m_stream = m_api.pa_stream_new_with_proplist(m_context, "hum", &sampleSpec, &map, properties);
    if (properties)
        m_api.pa_proplist_free(properties);
    if (!m_stream) {
        m_sound.reset();
        return;
    }
    m_api.pa_stream_set_state_callback(m_stream, &PulseOutput::streamStateChanged, this);
    m_api.pa_stream_set_write_callback(m_stream, &PulseOutput::streamWantsData, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // For 44100 Hz stereo, a frame is 8 bytes, so this is 705600 bytes and minreq is 176400. The
    // fields set to -1 take the server's defaults.
    attributes.tlength =
        static_cast<std::uint32_t>(m_api.pa_usec_to_bytes(kServerBufferUsec, &sampleSpec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq =
        static_cast<std::uint32_t>(m_api.pa_usec_to_bytes(kRequestUsec, &sampleSpec));
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    m_lastWritten = false;
    const char* sink = m_sink.isNull() ? nullptr : m_sink.constData();
    if (m_api.pa_stream_connect_playback(m_stream, sink, &attributes, PA_STREAM_NOFLAGS, nullptr,
                                         nullptr) < 0) {
        closeStream();
        m_sound.reset();
    }
}

void PulseOutput::closeStream() {
    if (!m_stream)
        return;
    // Nulled first, so that a callback still due for this stream, such as its drain, no longer
    // matches m_stream and returns.
    pa_stream* stream = std::exchange(m_stream, nullptr);
    m_lastWritten = false;
    m_api.pa_stream_set_write_callback(stream, nullptr, nullptr);
    m_api.pa_stream_set_state_callback(stream, nullptr, nullptr);
    switch (m_api.pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            // Cork first, so the server stops taking from the stream at once, then throw away what
            // it still holds.
            if (m_context && m_api.pa_context_get_state(m_context) == PA_CONTEXT_READY) {
                forget(m_api.pa_stream_cork(stream, 1, nullptr, nullptr));
                forget(m_api.pa_stream_flush(stream, nullptr, nullptr));
            }
            m_api.pa_stream_disconnect(stream);
            m_api.pa_stream_unref(stream);
            break;
        case PA_STREAM_CREATING:
            // The server has not answered yet: closed once it does, or with the connection.
            m_api.pa_stream_set_state_callback(stream, &PulseOutput::abandonedStreamStateChanged,
                                               this);
            break;
        // A stream that never connected or has already ended needs no disconnect, only its
        // reference released.
        default:
            m_api.pa_stream_unref(stream);
            break;
    }
}

// Sees an unanswered stream to its end without touching the current one. Disconnecting a ready
// stream leads to the terminated state, which comes back here and releases the reference.
void PulseOutput::abandonedStreamStateChanged(pa_stream* stream, void* self) {
    const SoundLibraries& api = static_cast<PulseOutput*>(self)->m_api;
    switch (api.pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            api.pa_stream_disconnect(stream);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            api.pa_stream_set_state_callback(stream, nullptr, nullptr);
            api.pa_stream_unref(stream);
            break;
        default:
            break;
    }
}

void PulseOutput::streamStateChanged(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (stream != output->m_stream)
        return;
    const pa_stream_state_t state = output->m_api.pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        output->closeStream();
        output->m_sound.reset();
        output->updateBusy();
    }
}

void PulseOutput::streamWantsData(pa_stream* stream, size_t bytes, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (stream == output->m_stream && output->m_sound)
        output->writeSound(bytes);
}

// Hands the server the bytes it asked for, in the buffers it lends; at the end of a sound that
// does not loop, lets the stream play out and then closes it.
void PulseOutput::writeSound(size_t bytes) {
    const size_t frameBytes = static_cast<size_t>(m_sound->channels()) * sizeof(float);
    // Only whole frames may be written: with 8-byte frames, a request for 1003 bytes becomes 1000.
    size_t wanted = bytes / frameBytes * frameBytes;
    while (wanted > 0 && !m_lastWritten) {
        void* data = nullptr;
        size_t size = wanted;
        if (m_api.pa_stream_begin_write(m_stream, &data, &size) < 0 || !data)
            return;
        // The lent buffer may be smaller or larger than asked. If 176400 bytes are wanted and
        // 65536 lent, 8192 frames go out and 110864 bytes remain for the next round.
        const sf_count_t frames = static_cast<sf_count_t>(std::min(size, wanted) / frameBytes);
        // Less than one frame makes no progress, so the loop would never end; the buffer is given
        // back instead.
        if (frames == 0) {
            m_api.pa_stream_cancel_write(m_stream);
            return;
        }
        const sf_count_t got = m_sound->fill(static_cast<float*>(data), frames, m_loop);
        if (got <= 0)
            m_api.pa_stream_cancel_write(m_stream);
        else if (m_api.pa_stream_write(m_stream, data, static_cast<size_t>(got) * frameBytes,
                                       nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        // A short fill counts as the end of the sound, whatever m_loop says.
        if (got < frames) {
            finishSound();
            return;
        }
        wanted -= static_cast<size_t>(frames) * frameBytes;
    }
}

void PulseOutput::finishSound() {
    // Stops later write requests from reading the sound again. m_sound itself stays until the
    // drain is reported, so busy() holds while the tail plays.
    m_lastWritten = true;
    forget(m_api.pa_stream_drain(m_stream, &PulseOutput::streamDrained, this));
}

void PulseOutput::streamDrained(pa_stream* stream, int, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (stream != output->m_stream)
        return;
    output->closeStream();
    output->m_sound.reset();
    output->updateBusy();
}

// Gives up only our reference: the operation still runs and its callback still comes. Null means
// the request could not be made.
void PulseOutput::forget(pa_operation* operation) const {
    if (operation)
        m_api.pa_operation_unref(operation);
}
