#include <sndfile.h>
#include <sys/stat.h>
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
               int rate = 44100, int channels = 1) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double frame = double(i / static_cast<std::size_t>(channels));
        samples[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * 440.0 * frame / rate));
    }
    return writeFrames(path, format, samples, rate, channels);
}

// True when the server named by PULSE_SERVER has a playing stream.
bool serverHasStream() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    return pactl.waitForFinished(5000) && !pactl.readAllStandardOutput().trimmed().isEmpty();
}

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

}  // namespace

class TestSoundPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void loopIsGaplessAndStopSilences();
    void files_data();
    void files();
    void noNameStops_data();
    void noNameStops();
    void anyLengthLoopsWithoutGaps_data();
    void anyLengthLoopsWithoutGaps();
    void withoutLoopPlaysOnce_data();
    void withoutLoopPlaysOnce();
    void streamCarriesApplicationName();
    void newPlayReplacesOld();
    void changedFileIsReadAgain();
    void noServerIsSilence();
    void stuckServerNeverBlocksCaller();

private:
    bool requireServer();
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Records for the given time from now on; returns where the recording stood at the start, or
    // -1 when the recording stalled.
    qsizetype recordFor(int milliseconds);
    void waitForWorkers();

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

void TestSoundPlayer::cleanup() {
    sndPlaySound(nullptr, SND_ASYNC);
    waitForWorkers();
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

qsizetype TestSoundPlayer::recordFor(int milliseconds) {
    const qsizetype start = m_sink.position();
    const qsizetype end = start + PulseSink::samplesFor(milliseconds);
    if (!QTest::qWaitFor([&] { return m_sink.position() >= end; }, milliseconds + 5000))
        return -1;
    return start;
}

void TestSoundPlayer::waitForWorkers() {
    QTRY_COMPARE_WITH_TIMEOUT(SoundPlayer::instance().runningWorkers(), 0, 10000);
}

void TestSoundPlayer::loopIsGaplessAndStopSilences() {
    REQUIRE_SERVER();
    const qsizetype played = m_sink.position();
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    QVERIFY(recordFor(2600) >= 0);
    const qsizetype stopped = m_sink.position();
    QVERIFY(sndPlaySound(nullptr, SND_ASYNC));
    QVERIFY(recordFor(600) >= 0);

    const qsizetype start = m_sink.firstSound(played, stopped);
    QVERIFY2(start >= 0, "nothing was heard");
    QVERIFY(start - played < PulseSink::samplesFor(500));
    // Five times round the 0.4 s file with no gap longer than 5 ms.
    const qsizetype gap = m_sink.longestSilence(start, start + PulseSink::samplesFor(2000));
    QVERIFY2(gap < PulseSink::samplesFor(5),
             qPrintable(QStringLiteral("gap of %1 samples").arg(gap)));

    const qsizetype last = m_sink.lastSound(stopped, m_sink.position());
    qInfo("sound ended %.1f ms of recording after the stop call",
          double(last - stopped) * 1000.0 / PulseSink::sampleRate);
    QVERIFY(last < stopped + PulseSink::samplesFor(150));
    QCOMPARE(m_sink.firstSound(stopped + PulseSink::samplesFor(150), m_sink.position()), -1);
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
    // Also proves that no worker hangs on the file.
    waitForWorkers();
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
    QTRY_VERIFY_WITH_TIMEOUT(m_sink.firstSound(m_sink.position() - 480, m_sink.position()) >= 0,
                             5000);
    sndPlaySound(name.isNull() ? nullptr : name.constData(), flags);
    const qsizetype stopped = m_sink.position();
    QVERIFY(recordFor(500) >= 0);
    QCOMPARE(m_sink.firstSound(stopped + PulseSink::samplesFor(150), m_sink.position()), -1);
}

// Sounds shorter than one write wrap round inside it; one too long to hold in memory (over
// a million samples) is read on from its file and rewound.
void TestSoundPlayer::anyLengthLoopsWithoutGaps_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("seconds");
    QVERIFY(m_dir.isValid());
    const QString single = path(QStringLiteral("one-sample.wav"));
    QVERIFY(writeFrames(single, SF_FORMAT_WAV | SF_FORMAT_PCM_16, {0.5f}, 44100, 1));
    const QString tenMs = path(QStringLiteral("ten-ms.wav"));
    QVERIFY(writeTone(tenMs, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.01));
    const QString overChunk = path(QStringLiteral("over-a-chunk.wav"));
    QVERIFY(writeTone(overChunk, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.052));
    const QString streamed = path(QStringLiteral("streamed.wav"));
    QVERIFY(writeTone(streamed, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2.8, 0.5, 48000, 8));

    QTest::newRow("one sample") << single << 1;
    QTest::newRow("10 ms") << tenMs << 1;
    QTest::newRow("a little over one write") << overChunk << 1;
    QTest::newRow("read from the file, past its end") << streamed << 3;
}

void TestSoundPlayer::anyLengthLoopsWithoutGaps() {
    QFETCH(QString, name);
    QFETCH(int, seconds);
    REQUIRE_SERVER();

    const qsizetype played = m_sink.position();
    QVERIFY(sndPlaySound(name.toUtf8().constData(), kLoopFlags));
    QVERIFY(recordFor(seconds * 1000 + 600) >= 0);
    const qsizetype start = m_sink.firstSound(played, m_sink.position());
    QVERIFY2(start >= 0, "nothing was heard");
    const qsizetype end = start + PulseSink::samplesFor(seconds * 1000);
    QVERIFY(end <= m_sink.position());
    const qsizetype gap = m_sink.longestSilence(start, end);
    QVERIFY2(gap < PulseSink::samplesFor(5),
             qPrintable(QStringLiteral("gap of %1 samples").arg(gap)));
}

// Without the loop flag the sound plays once, whole, the last part-filled write included.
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
    QVERIFY(recordFor(milliseconds + 1500) >= 0);
    const qsizetype first = m_sink.firstSound(played, m_sink.position());
    QVERIFY2(first >= 0, "nothing was heard");
    const qsizetype last = m_sink.lastSound(first, m_sink.position());
    const double heard = double(last - first) * 1000.0 / PulseSink::sampleRate;
    // A new stream may lose its first few ms in the server; a lost last write (30 ms of both
    // files) or a second round is beyond the bounds.
    QVERIFY2(heard > milliseconds - 25 && heard < milliseconds + 10,
             qPrintable(QStringLiteral("heard for %1 ms").arg(heard)));
    // The worker ends on its own once the sound has played out.
    waitForWorkers();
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

void TestSoundPlayer::newPlayReplacesOld() {
    REQUIRE_SERVER();
    const QString quiet = path(QStringLiteral("quiet.wav"));
    QVERIFY(writeTone(quiet, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4, 0.0));
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    QTRY_VERIFY_WITH_TIMEOUT(m_sink.firstSound(m_sink.position() - 480, m_sink.position()) >= 0,
                             5000);
    QVERIFY(sndPlaySound(quiet.toUtf8().constData(), kLoopFlags));
    const qsizetype switched = m_sink.position();
    QVERIFY(recordFor(700) >= 0);
    QCOMPARE(m_sink.firstSound(switched + PulseSink::samplesFor(150), m_sink.position()), -1);
}

void TestSoundPlayer::changedFileIsReadAgain() {
    REQUIRE_SERVER();
    const QString file = path(QStringLiteral("changing.wav"));
    QVERIFY(writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4, 0.0));
    QVERIFY(sndPlaySound(file.toUtf8().constData(), kLoopFlags));
    qsizetype start = recordFor(500);
    QVERIFY(start >= 0);
    QCOMPARE(m_sink.firstSound(start, m_sink.position()), -1);
    sndPlaySound(nullptr, SND_ASYNC);
    waitForWorkers();

    QVERIFY(writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.4));
    QVERIFY(sndPlaySound(file.toUtf8().constData(), kLoopFlags));
    start = recordFor(600);
    QVERIFY(start >= 0);
    QVERIFY2(m_sink.firstSound(start, m_sink.position()) >= 0, "the new content was not heard");
}

void TestSoundPlayer::noServerIsSilence() {
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER",
            QFile::encodeName(QStringLiteral("unix:") + path(QStringLiteral("no-server"))));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    sndPlaySound(nullptr, SND_ASYNC);
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    // The worker gives up on its own; no error reaches the caller.
    waitForWorkers();
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

void TestSoundPlayer::stuckServerNeverBlocksCaller() {
    QTemporaryDir serverDir;
    QVERIFY(serverDir.isValid());
    const QString scripts = QStringLiteral(KELVOR_SOURCE_DIR "/scripts/");
    QProcess start;
    start.start(scripts + QStringLiteral("pulse-start.sh"), {serverDir.path()});
    QVERIFY(start.waitForFinished(30000));
    if (start.exitCode() != 0) {
        const QByteArray why = start.readAllStandardError();
        if (PulseSink::servicesRequired())
            QFAIL(why.constData());
        QSKIP(
            qPrintable(QStringLiteral("no private sound server: ") + QString::fromLocal8Bit(why)));
    }
    QFile pidFile(serverDir.filePath(QStringLiteral("pulse.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t server = pid_t(pidFile.readAll().trimmed().toInt());
    QVERIFY(server > 0);

    const QByteArray saved = qgetenv("PULSE_SERVER");
    const QByteArray savedSink = qgetenv("PULSE_SINK");
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") +
                                              serverDir.filePath(QStringLiteral("native"))));
    qunsetenv("PULSE_SINK");
    auto restore = qScopeGuard([&] {
        ::kill(server, SIGCONT);
        QProcess::execute(scripts + QStringLiteral("pulse-stop.sh"), {serverDir.path()});
    });

    // Playing first, so a worker is in the middle of writing when the server stops.
    QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
    QTRY_VERIFY_WITH_TIMEOUT(serverHasStream(), 10000);
    QCOMPARE(::kill(server, SIGSTOP), 0);

    QElapsedTimer timer;
    for (int i = 0; i < 3; ++i) {
        timer.start();
        QVERIFY(sndPlaySound(m_tone.toUtf8().constData(), kLoopFlags));
        QVERIFY2(timer.elapsed() < 500, "play waited for the stuck server");
        timer.start();
        sndPlaySound(nullptr, SND_ASYNC);
        QVERIFY2(timer.elapsed() < 500, "stop waited for the stuck server");
    }
    QVERIFY(SoundPlayer::instance().runningWorkers() > 0);

    ::kill(server, SIGCONT);
    // Once the server answers again, every stale worker ends.
    QTRY_COMPARE_WITH_TIMEOUT(SoundPlayer::instance().runningWorkers(), 0, 20000);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    if (!savedSink.isNull())
        qputenv("PULSE_SINK", savedSink);
}

QTEST_GUILESS_MAIN(TestSoundPlayer)
#include "tst_soundplayer.moc"
