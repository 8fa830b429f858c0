#include "platform/SoundPlayer.h"

#include "platform/Application.h"
#include "platform/LoopedSound.h"
#include "platform/PulseOutput.h"
#include "platform/SoundLibraries.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <QCoreApplication>

#include <cerrno>
#include <system_error>

namespace {

bool isRegularFile(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The sound server gets the application's title, as the desktop's volume control shows it.
QByteArray clientName() {
    if (Application && !Application->Title().isEmpty())
        return Application->Title().toUtf8();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName().toUtf8();
    return QByteArray(program_invocation_short_name);
}

}  // namespace

bool sndPlaySound(const char* name, unsigned flags) {
    if (name == nullptr || *name == '\0') {
        SoundPlayer::instance().stop();
        return true;
    }
    return SoundPlayer::instance().play(QByteArray(name), (flags & SND_LOOP) != 0);
}

SoundPlayer::SoundPlayer(QByteArray server, QByteArray sink)
    : m_server(std::move(server)), m_sink(std::move(sink)) {}

SoundPlayer::~SoundPlayer() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    m_output.reset();
}

SoundPlayer& SoundPlayer::instance() {
    // Never destroyed: the sound may go on playing while the program exits.
    static SoundPlayer* player = new SoundPlayer;
    return *player;
}

bool SoundPlayer::play(const QByteArray& path, bool loop) {
    // What is not a regular file is refused before anything opens it: a named pipe would block.
    if (!isRegularFile(path.constData())) {
        stop();
        return false;
    }
    return post({path, clientName(), loop, 0});
}

void SoundPlayer::stop() {
    post({});
}

// Leaves the request for the worker in place of any it has not taken yet; never waits for the
// worker, which takes this lock only for moments.
bool SoundPlayer::post(Request request) {
    std::unique_lock lock(m_mutex);
    request.generation = ++m_generation;
    if (!m_worker.joinable()) {
        if (request.path.isNull())
            return true;  // nothing has played yet
        try {
            m_worker = std::thread(&SoundPlayer::work, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    m_request = std::move(request);
    lock.unlock();
    m_wake.notify_one();
    return true;
}

void SoundPlayer::work() {
    // Decoding is batch work: woken by a request, the worker should not push aside the thread
    // that posted it, which has a window to serve.
    const sched_param batch{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_request; });
            if (m_quit)
                return;
            request = std::move(*m_request);
            m_request.reset();
            m_working = true;
        }
        handle(request);
        const std::lock_guard lock(m_mutex);
        m_working = false;
    }
}

// A new play silences the old sound first, so that the switch is heard at once however long
// the new file takes to read.
void SoundPlayer::handle(const Request& request) {
    if (m_output)
        m_output->silence();
    if (request.path.isNull())
        return;
    // Opened here, on the worker, so that the first Sound On returns as fast as any other.
    const SoundLibraries* api = soundLibraries();
    if (!api)
        return;
    if (!m_output) {
        auto output = std::make_unique<PulseOutput>(*api, m_server, m_sink);
        const std::lock_guard lock(m_mutex);
        m_output = std::move(output);
    }
    std::unique_ptr<LoopedSound> sound =
        LoopedSound::open(*api, request.path, [&] { return stale(request); });
    if (sound && !stale(request))
        m_output->play(std::move(sound), request.loop, request.clientName);
}

bool SoundPlayer::stale(const Request& request) const {
    return request.generation != m_generation.load();
}

bool SoundPlayer::busy() const {
    const std::lock_guard lock(m_mutex);
    return m_request || m_working;
}

bool SoundPlayer::idle() const {
    const std::lock_guard lock(m_mutex);
    return !m_request && !m_working && (!m_output || !m_output->busy());
}

int SoundPlayer::connectionAttempts() const {
    const std::lock_guard lock(m_mutex);
    return m_output ? m_output->connectionAttempts() : 0;
}
