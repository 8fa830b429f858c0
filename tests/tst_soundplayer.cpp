#include <sndfile.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <vector>

#include "platform/SoundPlayer.h"
#include "support/PulseSink.h"

namespace {

constexpr unsigned kLoopFlags = SND_ASYNC | SND_LOOP;
// A call that returns "at once" does so well within this, even in a sanitizer build on a busy
// machine; one that waits for a stuck server does not return at all.
constexpr int kPromptMs = 500;

bool writeFrames(const QString& path, int format, const std::vector<float>& samples, int rate,
                 int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto frames = sf_count_t(samples.size()) / channels;
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// Writes a sine tone (or silence at amplitude 0) in the given libsndfile format, the same on
// every channel.
bool writeTone(const QString& path, int format, double seconds, double amplitude = 0.5,
               int rate = 44100, int channels = 1, double frequency = 440.0) {
    const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double frame = double(i / static_cast<std::size_t>(channels));
        samples[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * frame / rate));
    }
    return writeFrames(path, format, samples, rate, channels);
}

// A 500 Hz tone at the recording's own rate, a whole number of its 96-sample periods long, so
// that looped it is one smooth wave: a jump in the recording is the player's doing.
bool writeSmoothLoop(const QString& path, int periods, int channels) {
    constexpr int rate = PulseSink::sampleRate;
    return writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, periods * 96.0 / rate, 0.5, rate,
                     channels, 500.0);
}
// The steepest step of that tone is 16384 * 2 pi * 500 / 48000 = 1072 a sample; mixing its
// channels down may change that a little, not by half again.
constexpr int kSmoothStep = 1600;

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    return bytes;
}

QString milliseconds(qsizetype samples) {
    return QString::number(double(samples) * 1000.0 / PulseSink::sampleRate, 'f', 1) +
           QStringLiteral(" ms");
}

// A sound server of a case's own, started and stopped with the project's scripts, that the case
// may also freeze (SIGSTOP) and thaw. Its null sink is "nullsink".
class PrivateServer {
public:
    explicit PrivateServer(const QString& folder) : m_folder(folder) {}
    ~PrivateServer() { stop(); }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Empty on success, else why not.
    QString start() {
        QProcess script;
        script.start(scripts() + QStringLiteral("pulse-start.sh"), {m_folder});
        if (!script.waitForFinished(30000) || script.exitCode() != 0)
            return QStringLiteral("no private sound server: ") +
                   QString::fromLocal8Bit(script.readAllStandardError());
        QFile pidFile(m_folder + QStringLiteral("/pulse.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return QStringLiteral("no pulse.pid");
        m_pid = pid_t(pidFile.readAll().trimmed().toInt());
        return m_pid > 0 ? QString() : QStringLiteral("no pid in pulse.pid");
    }
    void stop() {
        if (m_pid <= 0)
            return;
        QProcess::execute(scripts() + QStringLiteral("pulse-stop.sh"), {m_folder});
        m_pid = 0;
    }
    bool freeze() const { return ::kill(m_pid, SIGSTOP) == 0; }
    bool thaw() const { return ::kill(m_pid, SIGCONT) == 0; }

    QByteArray address() const {
        return QFile::encodeName(QStringLiteral("unix:") + m_folder + QStringLiteral("/native"));
    }
    // The streams playing on it; -1 when it cannot be asked.
    int streams() const {
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(address()));
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                              QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
            return -1;
        const QByteArray listing = pactl.readAllStandardOutput().trimmed();
        return listing.isEmpty() ? 0 : int(listing.count('\n') + 1);  // a line a stream
    }

private:
    static QString scripts() { return QStringLiteral(KELVOR_SOURCE_DIR "/scripts/"); }

    QString m_folder;
    pid_t m_pid = 0;
};

}  // namespace

class TestSoundPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void loopIsGaplessAndStopIsHeardAtOnce();
    void files_data();
    void files();
    void noNameStops_data();
    void noNameStops();
    void anyLengthLoopsSmoothly_data();
    void anyLengthLoopsSmoothly();
    void withoutLoopPlaysOnce_data();
    void withoutLoopPlaysOnce();
    void streamCarriesApplicationName();
    void newPlayReplacesOld();
    void changedFileIsReadAgain();
    void noServerIsSilence();
    void stuckServerNeverBlocksCaller();
    void serverThatComesBackIsUsed();

private:
    bool requireServer();
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Records for the given time from now on; returns where the recording stood at the start, or
    // -1 when the recording stalled.
    qsizetype recordFor(int milliseconds);
    // Waits until the tone is heard; returns where it began, or -1.
    qsizetype waitForSound(qsizetype from);
    // Waits until the player has closed its stream and the server has let it go, then records
    // another second; true when its second half is silent. The recording lags the server by
    // less than half a second, however busy the machine.
    bool silentOnceStreamIsGone();
    void waitUntilIdle();

    QTemporaryDir m_dir;
    PulseSink m_sink;
    bool m_haveSink = false;
    QString m_setupError;
    QString m_tone;
};

void TestSoundPlayer::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_tone = path(QStringLiteral("hum.wav"));
    QVERIFY(writeTone(m_tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4));
    if (PulseSink::serverAddress().isEmpty())
        m_setupError = QStringLiteral("PULSE_SERVER is not set");
    else
        m_haveSink = m_sink.start(&m_setupError);
}

// The next case starts on a recording that holds all of this case's sound: the recording lags
// the server, and on a busy machine the tail of a stopped sound could otherwise arrive after
// the next case took its starting position.
void TestSoundPlayer::cleanup() {
    sndPlaySound(nullptr, SND_ASYNC);
    waitUntilIdle();
    if (!m_haveSink)
        return;
    QTRY_COMPARE_WITH_TIMEOUT(m_sink.streamCount(), 0, 10000);
    const qsizetype quiet = m_sink.positionAt(PulseSink::clock()) + PulseSink::samplesFor(100);
    QTRY_VERIFY_WITH_TIMEOUT(m_sink.position() >= quiet, 10000);
}

void TestSoundPlayer::cleanupTestCase() {
    m_sink.finish();
}

bool TestSoundPlayer::requireServer() {
    if (m_haveSink)
        return true;
    if (PulseSink::servicesRequired())
        qCritical("no sound server: %s", qPrintable(m_setupError));
    return false;
}

#define REQUIRE_SERVER()                                            \
    do {                                                            \
        if (!requireServer()) {                                     \
            if (PulseSink::servicesRequired())                      \
                QFAIL("a sound server is required");                \
            QSKIP("no sound server (start one, set PULSE_SERVER)"); \
        }                                                           \
    } while (false)

#define REQUIRE_PRIVATE_SERVER(server)         \
    do {                                       \
        const QString why = (server).start();  \
        if (!why.isEmpty()) {                  \
            if (PulseSink::servicesRequired()) \
                QFAIL(qPrintable(why));        \
            QSKIP(qPrintable(why));            \
        }                                      \
    } while (false)

qsizetype TestSoundPlayer::recordFor(int milliseconds) {
    const qsizetype start = m_sink.position();
    const qsizetype end = start + PulseSink::samplesFor(milliseconds);
    if (!QTest::qWaitFor([&] { return m_sink.position() >= end; }, milliseconds + 5000))
        return -1;
    return start;
}

qsizetype TestSoundPlayer::waitForSound(qsizetype from) {
    qsizetype first = -1;
    const bool heard = QTest::qWaitFor(
        [&] {
            first = m_sink.firstSound(from, m_sink.position());
            return first >= 0;
        },
        10000);
    return heard ? first : -1;
}

bool TestSoundPlayer::silentOnceStreamIsGone() {
    waitUntilIdle();
    if (!QTest::qWaitFor([&] { return m_sink.streamCount() == 0; }, 10000))
        return false;
    const qsizetype start = recordFor(1000);
    return start >= 0 &&
           m_sink.firstSound(start + PulseSink::samplesFor(500), m_sink.position()) == -1;
}

void TestSoundPlayer::waitUntilIdle() {
    QTRY_VERIFY_WITH_TIMEOUT(SoundPlayer::instance().idle(), 10000);
}

// Five times round a 0.4 s tone without a gap; the stop is heard at once. How soon is measured
// against the time of the stop call (bench_sound gives the figure); the bound here only has
// to hold on a busy machine and still tell a flushed stream from one that plays out the two
// seconds the server holds.
void TestSoundPlayer::loopIsGaplessAndStopIsHeardAtOnce() {
    REQUIRE_SERVER();
    const qsizetype played = m_sink.position();
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    const qsizetype start = waitForSound(played);
    QVERIFY2(start >= 0, "nothing was heard");
    QVERIFY(recordFor(2300) >= 0);
    const qsizetype gap = m_sink.longestSilence(start, start + PulseSink::samplesFor(2000));
    QVERIFY2(gap < PulseSink::samplesFor(5),
             qPrintable(QStringLiteral("gap of ") + milliseconds(gap)));

    const qint64 stopCall = PulseSink::clock();
    QVERIFY(sndPlaySound(nullptr, SND_ASYNC));
    QVERIFY(silentOnceStreamIsGone());
    const qsizetype stopped = m_sink.positionAt(stopCall);
    const qsizetype late = m_sink.lastSound(start, m_sink.position()) - stopped;
    qInfo("the sound ended %s after the stop call", qPrintable(milliseconds(late)));
    QVERIFY2(late < PulseSink::samplesFor(300), qPrintable(milliseconds(late)));
}

void TestSoundPlayer::files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("audible");
    QVERIFY(m_dir.isValid());

    struct Encoding {
        const char* row;
        const char* file;
        int format;
    };
    const Encoding encodings[] = {
        {"8-bit PCM", "u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {"16-bit PCM", "s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"24-bit PCM", "s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"32-bit float", "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"extensible format", "extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
        {"IMA ADPCM", "ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
        {"Microsoft ADPCM", "msadpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM},
    };
    for (const Encoding& encoding : encodings) {
        const QString file = path(QString::fromLatin1(encoding.file));
        QVERIFY(writeTone(file, encoding.format, 0.4));
        QTest::newRow(encoding.row) << file << true << true;
    }

    const QString whole = path(QStringLiteral("whole.wav"));
    QVERIFY(writeTone(whole, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4));
    QFile wholeFile(whole);
    QVERIFY(wholeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = wholeFile.readAll();
    QVERIFY(writeBytes(path(QStringLiteral("header-cut.wav")), bytes.left(30)));
    QVERIFY(writeBytes(path(QStringLiteral("data-cut.wav")), bytes.left(bytes.size() / 2)));
    QVERIFY(writeBytes(path(QStringLiteral("empty.wav")), {}));
    QVERIFY(writeBytes(path(QStringLiteral("random.wav")), randomBytes(20000)));
    QVERIFY(writeBytes(path(QStringLiteral("notes.wav")),
                       QByteArray("Not a sound at all.\n").repeated(500)));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.wav")));
    const QString fifo = path(QStringLiteral("pipe.wav"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 || errno == EEXIST);

    // A path far beyond the launcher's 512 characters still reaches the player whole.
    QString deep = m_dir.path();
    while (deep.size() < 700)
        deep += QStringLiteral("/a-rather-long-folder-name-for-the-hum-sound");
    QVERIFY(QDir().mkpath(deep));
    const QString longPath = deep + QStringLiteral("/hum.wav");
    QVERIFY(writeTone(longPath, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4));

    QTest::newRow("data part cut off") << path(QStringLiteral("data-cut.wav")) << true << true;
    QTest::newRow("path of 700 characters") << longPath << true << true;
    QTest::newRow("header cut off") << path(QStringLiteral("header-cut.wav")) << true << false;
    QTest::newRow("empty file") << path(QStringLiteral("empty.wav")) << true << false;
    QTest::newRow("random bytes") << path(QStringLiteral("random.wav")) << true << false;
    QTest::newRow("text, not a sound") << path(QStringLiteral("notes.wav")) << true << false;
    QTest::newRow("missing file") << path(QStringLiteral("missing.wav")) << false << false;
    QTest::newRow("folder") << path(QStringLiteral("folder.wav")) << false << false;
    QTest::newRow("named pipe") << fifo << false << false;
}

void TestSoundPlayer::files() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(bool, audible);
    REQUIRE_SERVER();

    QCOMPARE(sndPlaySound(name.toUtf8().constData(), kLoopFlags), accepted);
    const qsizetype start = recordFor(800);
    QVERIFY(start >= 0);
    const qsizetype end = start + PulseSink::samplesFor(800);
    if (audible)
        QVERIFY2(m_sink.firstSound(start, end) >= 0, "nothing was heard");
    else
        QCOMPARE(m_sink.firstSound(start, end), -1);
    sndPlaySound(nullptr, SND_ASYNC);
    // Also proves that nothing hangs on the file.
    waitUntilIdle();
}

void TestSoundPlayer::noNameStops_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<unsigned>("flags");
    QTest::newRow("no name") << QByteArray() << SND_ASYNC;
    QTest::newRow("empty name with the loop flag") << QByteArray("") << kLoopFlags;
}

void TestSoundPlayer::noNameStops() {
    QFETCH(QByteArray, name);
    QFETCH(unsigned, flags);
    REQUIRE_SERVER();

    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    QVERIFY2(waitForSound(m_sink.position()) >= 0, "nothing was heard");
    QVERIFY(sndPlaySound(name.isNull() ? nullptr : name.constData(), flags));
    QVERIFY2(silentOnceStreamIsGone(), "still heard after the stop");
}

// Sounds far shorter than what the server asks for at a time wrap round many times inside one
// request; one too long to hold in memory (over a million samples) is read on from its file and
// rewound. That one's length (134400 frames, 2^8 * 525) is no whole number of any power-of-two
// block the server may lend, so the wrap falls inside a block: the rest of the block must be
// read from the file's start to where the block's first part ended, or the wave jumps or
// falls silent there. Each tone is a whole number of periods, so correct looping is one smooth
// wave.
void TestSoundPlayer::anyLengthLoopsSmoothly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("seconds");
    QVERIFY(m_dir.isValid());
    const QString single = path(QStringLiteral("one-sample.wav"));
    QVERIFY(
        writeFrames(single, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {0.5f}, PulseSink::sampleRate, 1));
    const QString tenMs = path(QStringLiteral("ten-ms.wav"));
    QVERIFY(writeSmoothLoop(tenMs, 5, 1));
    const QString odd = path(QStringLiteral("fifty-two-ms.wav"));
    QVERIFY(writeSmoothLoop(odd, 26, 2));
    const QString streamed = path(QStringLiteral("streamed.wav"));
    QVERIFY(writeSmoothLoop(streamed, 1400, 8));

    QTest::newRow("one sample") << single << 1;
    QTest::newRow("10 ms") << tenMs << 1;
    QTest::newRow("52 ms, stereo") << odd << 1;
    QTest::newRow("2.8 s in eight channels, read from the file past its end") << streamed << 4;
}

void TestSoundPlayer::anyLengthLoopsSmoothly() {
    QFETCH(QString, name);
    QFETCH(int, seconds);
    REQUIRE_SERVER();

    const qsizetype played = m_sink.position();
    QVERIFY(sndPlaySound(name.toUtf8().constData(), kLoopFlags));
    const qsizetype start = waitForSound(played);
    QVERIFY2(start >= 0, "nothing was heard");
    QVERIFY(recordFor(seconds * 1000 + 100) >= 0);
    const qsizetype end = start + PulseSink::samplesFor(seconds * 1000);
    QVERIFY(end <= m_sink.position());
    const qsizetype gap = m_sink.longestSilence(start, end);
    QVERIFY2(gap < PulseSink::samplesFor(5),
             qPrintable(QStringLiteral("gap of ") + milliseconds(gap)));
    const int step = m_sink.largestStep(start, end);
    QVERIFY2(step < kSmoothStep, qPrintable(QStringLiteral("the wave jumps by %1").arg(step)));
}

// Without the loop flag the sound plays once, whole, the last part-filled request included:
// the recording holds its length of sound, not twice that and not a part short. Silences
// the server may put in on a busy machine do not count.
void TestSoundPlayer::withoutLoopPlaysOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("milliseconds");
    QVERIFY(m_dir.isValid());
    const QString held = path(QStringLiteral("once.wav"));
    QVERIFY(writeTone(held, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.43));
    const QString streamed = path(QStringLiteral("once-streamed.wav"));
    QVERIFY(writeTone(streamed, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2.83, 0.5, 48000, 8));
    QTest::newRow("held in memory") << held << 430;
    QTest::newRow("read from the file") << streamed << 2830;
}

void TestSoundPlayer::withoutLoopPlaysOnce() {
    QFETCH(QString, name);
    QFETCH(int, milliseconds);
    REQUIRE_SERVER();

    const qsizetype played = m_sink.position();
    QVERIFY(sndPlaySound(name.toUtf8().constData(), SND_ASYNC));
    const qsizetype first = waitForSound(played);
    QVERIFY2(first >= 0, "nothing was heard");
    // The player lets go of the stream on its own once the sound has played out.
    QTRY_VERIFY_WITH_TIMEOUT(SoundPlayer::instance().idle(), milliseconds + 10000);
    QVERIFY(silentOnceStreamIsGone());
    const qsizetype heard =
        m_sink.audibleSamples(first, m_sink.position(), PulseSink::samplesFor(2));
    QVERIFY2(std::abs(heard - PulseSink::samplesFor(milliseconds)) < PulseSink::samplesFor(20),
             qPrintable(QStringLiteral("heard for ") + ::milliseconds(heard)));
}

void TestSoundPlayer::streamCarriesApplicationName() {
    REQUIRE_SERVER();
    const QString saved = QCoreApplication::applicationName();
    auto restore = qScopeGuard([&] { QCoreApplication::setApplicationName(saved); });
    QCoreApplication::setApplicationName(QStringLiteral("Hum Test \u00e4"));
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    QTRY_COMPARE_WITH_TIMEOUT(PulseSink::streamApplicationNames(),
                              QStringList{QStringLiteral("Hum Test \u00e4")}, 5000);
}

// The old sound ends as soon as a new one is asked for, although the new one is silence.
void TestSoundPlayer::newPlayReplacesOld() {
    REQUIRE_SERVER();
    const QString quiet = path(QStringLiteral("quiet.wav"));
    QVERIFY(writeTone(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4, 0.0));
    const qsizetype played = m_sink.position();
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    const qsizetype first = waitForSound(played);
    QVERIFY2(first >= 0, "nothing was heard");
    const qint64 switchCall = PulseSink::clock();
    QVERIFY(sndPlaySound(quiet.toUtf8().constData(), kLoopFlags));
    QTRY_COMPARE_WITH_TIMEOUT(m_sink.streamCount(), 1, 10000);
    QVERIFY(recordFor(1000) >= 0);
    const qsizetype late =
        m_sink.lastSound(first, m_sink.position()) - m_sink.positionAt(switchCall);
    QVERIFY2(late < PulseSink::samplesFor(300),
             qPrintable(QStringLiteral("the old sound went on for ") + milliseconds(late)));
}

void TestSoundPlayer::changedFileIsReadAgain() {
    REQUIRE_SERVER();
    const QString file = path(QStringLiteral("changing.wav"));
    QVERIFY(writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4, 0.0));
    QVERIFY(sndPlaySound(file.toUtf8().constData(), kLoopFlags));
    QTRY_COMPARE_WITH_TIMEOUT(m_sink.streamCount(), 1, 10000);
    qsizetype start = recordFor(500);
    QVERIFY(start >= 0);
    QCOMPARE(m_sink.firstSound(start, m_sink.position()), -1);
    sndPlaySound(nullptr, SND_ASYNC);
    waitUntilIdle();

    QVERIFY(writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4));
    QVERIFY(sndPlaySound(file.toUtf8().constData(), kLoopFlags));
    QVERIFY2(waitForSound(m_sink.position()) >= 0, "the new content was not heard");
}

// No error reaches the caller, nothing waits, and the player gives up on its own.
void TestSoundPlayer::noServerIsSilence() {
    SoundPlayer player(
        QFile::encodeName(QStringLiteral("unix:") + path(QStringLiteral("no-server"))));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(player.play(m_tone.toUtf8(), true));
    player.stop();
    QVERIFY(player.play(m_tone.toUtf8(), true));
    QVERIFY(timer.elapsed() < kPromptMs);
    QTRY_VERIFY_WITH_TIMEOUT(player.idle(), 10000);
}

// A server that stops answering (SIGSTOP) holds up no caller, however often the user toggles,
// and costs one connection: the one that was open, or for a player that had none, the one
// pending. Once it answers again the last request is played and no stream is left behind.
void TestSoundPlayer::stuckServerNeverBlocksCaller() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateServer server(folder.path());
    REQUIRE_PRIVATE_SERVER(server);
    auto thaw = qScopeGuard([&] { server.thaw(); });
    const QByteArray tone = m_tone.toUtf8();
    QElapsedTimer timer;
    // Each request is taken up before the next, so that each reaches the connection.
    auto toggle = [&](SoundPlayer& player, int times) {
        for (int i = 0; i < times; ++i) {
            timer.start();
            QVERIFY(player.play(tone, true));
            QVERIFY2(timer.elapsed() < kPromptMs, "play waited for the stuck server");
            QTRY_VERIFY_WITH_TIMEOUT(!player.busy(), 10000);
            timer.start();
            player.stop();
            QVERIFY2(timer.elapsed() < kPromptMs, "stop waited for the stuck server");
            QTRY_VERIFY_WITH_TIMEOUT(!player.busy(), 10000);
        }
    };

    // Playing when the server stops: the streams of the plays made meanwhile are closed once
    // the server answers.
    SoundPlayer playing(server.address(), "nullsink");
    QVERIFY(playing.play(tone, true));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), 1, 10000);
    QVERIFY(server.freeze());
    toggle(playing, 5);
    QCOMPARE(playing.connectionAttempts(), 1);
    QVERIFY(server.thaw());
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(playing.idle(), 10000);

    // Connecting when the server stops: one connection waits, and the last play uses it.
    QVERIFY(server.freeze());
    SoundPlayer connecting(server.address(), "nullsink");
    toggle(connecting, 5);
    QVERIFY(connecting.play(tone, true));
    QTRY_COMPARE_WITH_TIMEOUT(connecting.connectionAttempts(), 1, 10000);
    QVERIFY(!connecting.idle());
    QVERIFY(server.thaw());
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), 1, 10000);
    connecting.stop();
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), 0, 10000);
    QCOMPARE(connecting.connectionAttempts(), 1);
}

// The connection lives as long as the server: once the server has gone, a play finds no one
// and gives up, and once it is back, the next play connects to it.
void TestSoundPlayer::serverThatComesBackIsUsed() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateServer server(folder.path());
    REQUIRE_PRIVATE_SERVER(server);
    const QByteArray tone = m_tone.toUtf8();
    SoundPlayer player(server.address(), "nullsink");
    QVERIFY(player.play(tone, true));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), 1, 10000);

    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(player.idle(), 10000);
    QVERIFY(player.play(tone, true));
    QTRY_VERIFY_WITH_TIMEOUT(player.idle(), 10000);

    REQUIRE_PRIVATE_SERVER(server);
    QVERIFY(player.play(tone, true));
    QTRY_COMPARE_WITH_TIMEOUT(server.streams(), 1, 10000);
    QCOMPARE(player.connectionAttempts(), 3);
}

int main(int argc, char** argv) {
    // A case that hangs is ended by QtTest, naming itself, well before the test runner's limit.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "120000");
    QCoreApplication app(argc, argv);
    TestSoundPlayer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soundplayer.moc"
