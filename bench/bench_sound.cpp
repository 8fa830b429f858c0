// How long sndPlaySound takes to return when it starts and stops the hum, how much CPU looping
// a hum costs, in this process and in the sound server, for sounds from one sample to a minute
// long (the cost per second of looping should not depend on the sound's length), and how soon
// a stop is heard.
//   bench_sound [--repeat N] [--seconds S] [--rounds R] [--stops K] [--server-pid PID] [FILE.wav]
// Without a file it loops stereo 44.1 kHz tones of its own (1 sample, 10 ms, 1 s, 60 s), each for
// S seconds (default 10), R times (default 1), after an idle round that shows the server's cost
// without a stream. The sound goes to a null sink of the benchmark's own with no recorder
// attached, as a desktop's sink has none. Then a recorder is attached and the 1 s tone (or the
// file) is stopped K times (default 20); the stop latency is the time from the stop call to the
// last sound in the recording. PULSE_SERVER picks the sound server; its pid is read from
// --server-pid or, for a server that scripts/pulse-start.sh started, from pulse.pid beside its
// socket. CPU is CPU time (user + system) over wall time, so other work on the machine disturbs
// it little.

#include <sys/resource.h>
#include <unistd.h>

#include <sndfile.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/SoundPlayer.h"
#include "support/PulseSink.h"

namespace {

struct Options {
    int repeat = 1000;
    int seconds = 10;
    int rounds = 1;
    int stops = 20;
    long serverPid = 0;
    QString file;
};

struct Sound {
    QString label;
    QString path;
};

// A stereo sine at 44.1 kHz.
bool writeTone(const QString& path, sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i / 2) / 44100.0));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

void waitUntilQuiet() {
    while (!SoundPlayer::instance().idle())
        QThread::msleep(1);
}

void report(const char* what, std::vector<double> values, const char* unit = "us") {
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    auto at = [&](double share) { return values[std::size_t(share * double(values.size() - 1))]; };
    std::printf("%-5s n=%zu  min %.1f %s  median %.1f %s  p99 %.1f %s  max %.1f %s\n", what,
                values.size(), values.front(), unit, at(0.5), unit, at(0.99), unit, values.back(),
                unit);
    std::fflush(stdout);
}

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User + system time of another process, from /proc; negative when it cannot be read.
double processCpuSeconds(long pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it are plain numbers.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after ')'.
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks / double(sysconf(_SC_CLK_TCK));
}

long serverPidBesideSocket() {
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (!server.startsWith(u"unix:"))
        return 0;
    QFile pidFile(QFileInfo(server.mid(5)).absolutePath() + QStringLiteral("/pulse.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pidFile.readAll().trimmed().toLong();
}

void measureReturnTimes(const QByteArray& name, int repeat) {
    std::vector<double> plays;
    std::vector<double> stops;
    QElapsedTimer timer;
    for (int i = 0; i < repeat; ++i) {
        timer.start();
        sndPlaySound(name.constData(), SND_ASYNC | SND_LOOP);
        plays.push_back(double(timer.nsecsElapsed()) / 1000.0);
        // Let the worker reach the server, as between two clicks of the user.
        if (i % 50 == 0)
            QThread::msleep(100);
        timer.start();
        sndPlaySound(nullptr, SND_ASYNC);
        stops.push_back(double(timer.nsecsElapsed()) / 1000.0);
        waitUntilQuiet();
    }
    report("play", plays);
    report("stop", stops);
}

// Loops the sound (none: stays silent) for the given time and prints the CPU share of this
// process and of the server.
void measureLoop(const Sound& sound, const Options& options) {
    if (!sound.path.isEmpty())
        sndPlaySound(QFile::encodeName(sound.path).constData(), SND_ASYNC | SND_LOOP);
    QThread::msleep(500);
    const double ownBefore = ownCpuSeconds();
    const double serverBefore = processCpuSeconds(options.serverPid);
    QElapsedTimer timer;
    timer.start();
    QThread::sleep(static_cast<unsigned long>(options.seconds));
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const double own = ownCpuSeconds() - ownBefore;
    const double serverAfter = processCpuSeconds(options.serverPid);
    sndPlaySound(nullptr, SND_ASYNC);
    waitUntilQuiet();
    std::printf("loop %-9s %.1f s: program %5.2f %% of a core", qPrintable(sound.label), wall,
                100.0 * own / wall);
    if (serverBefore >= 0 && serverAfter >= 0)
        std::printf(", server %5.2f %%, together %5.2f %%",
                    100.0 * (serverAfter - serverBefore) / wall,
                    100.0 * (own + serverAfter - serverBefore) / wall);
    std::printf("\n");
    std::fflush(stdout);
}

// Takes in what the recorder delivers for the given time, noting each arrival at once.
void recordFor(PulseSink& sink, int milliseconds) {
    const qint64 end = PulseSink::clock() + qint64(milliseconds) * 1'000'000;
    while (PulseSink::clock() < end)
        sink.waitForSamples(5);
}

// Loops the sound, stops it once it has been heard for a while, and returns how long after the
// stop call the last sound was recorded, in ms; negative when nothing was heard.
double stopLatency(PulseSink& sink, const QByteArray& path) {
    const qsizetype played = sink.position();
    sndPlaySound(path.constData(), SND_ASYNC | SND_LOOP);
    const qint64 giveUp = PulseSink::clock() + 10'000'000'000;
    qsizetype first = -1;
    while (PulseSink::clock() < giveUp &&
           (first < 0 || sink.position() - first < PulseSink::samplesFor(1200))) {
        sink.waitForSamples(5);
        first = sink.firstSound(played, sink.position());
    }
    if (first < 0)
        return -1;
    const qint64 stopped = PulseSink::clock();
    sndPlaySound(nullptr, SND_ASYNC);
    recordFor(sink, 500);
    waitUntilQuiet();
    const qsizetype at = sink.positionAt(stopped);
    const qsizetype last = sink.lastSound(first, sink.position());
    return double(last - at) * 1000.0 / PulseSink::sampleRate;
}

void measureStopLatency(PulseSink& sink, const QByteArray& path, int stops) {
    QString error;
    if (stops == 0)
        return;
    // A recorder of 2 ms latency keeps the sink from rendering more than that ahead of time,
    // which the recording's clock could not tell from a late stop.
    if (!sink.record(&error, 2)) {
        std::printf("stop latency not measured: %s\n", qPrintable(error));
        return;
    }
    std::vector<double> latencies;
    for (int i = 0; i < stops; ++i) {
        const double latency = stopLatency(sink, path);
        if (latency < -100) {
            std::printf("stop latency not measured: nothing was heard\n");
            return;
        }
        latencies.push_back(latency);
    }
    report("stop heard", latencies, "ms");
}

Options parseOptions(QStringList arguments) {
    Options options;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        const bool valued = !arguments.isEmpty();
        if (argument == u"--repeat" && valued)
            options.repeat = std::max(0, arguments.takeFirst().toInt());
        else if (argument == u"--seconds" && valued)
            options.seconds = std::max(1, arguments.takeFirst().toInt());
        else if (argument == u"--rounds" && valued)
            options.rounds = std::max(1, arguments.takeFirst().toInt());
        else if (argument == u"--stops" && valued)
            options.stops = std::max(0, arguments.takeFirst().toInt());
        else if (argument == u"--server-pid" && valued)
            options.serverPid = arguments.takeFirst().toLong();
        else
            options.file = argument;
    }
    if (options.serverPid == 0)
        options.serverPid = serverPidBesideSocket();
    return options;
}

// The tones of the benchmark, or the one file the user named.
std::vector<Sound> soundsToLoop(const Options& options, const QTemporaryDir& dir) {
    if (!options.file.isEmpty())
        return {{QFileInfo(options.file).fileName(), options.file}};
    const struct {
        const char* label;
        sf_count_t frames;
    } lengths[] = {{"1 sample", 1}, {"10 ms", 441}, {"1 s", 44100}, {"60 s", 60 * 44100}};
    std::vector<Sound> sounds;
    for (const auto& length : lengths) {
        const QString path =
            dir.filePath(QString::fromLatin1(length.label) + QStringLiteral(".wav"));
        if (!writeTone(path, length.frames)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return {};
        }
        sounds.push_back({QString::fromLatin1(length.label), path});
    }
    return sounds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments().mid(1));
    QTemporaryDir dir;
    const std::vector<Sound> sounds = soundsToLoop(options, dir);
    if (sounds.empty())
        return 1;

    // The sound goes to a sink of our own on the server, recorded only at the end.
    PulseSink sink;
    QString error;
    if (!sink.load(&error)) {
        std::fprintf(stderr, "no sound server: %s\n", qPrintable(error));
        return 1;
    }
    if (options.repeat > 0)
        measureReturnTimes(QFile::encodeName(sounds.back().path), options.repeat);
    if (options.serverPid <= 0)
        std::printf("server pid unknown (--server-pid): only this process is measured\n");
    measureLoop({QStringLiteral("(idle)"), QString()}, options);
    for (int round = 0; round < options.rounds; ++round) {
        for (const Sound& sound : sounds)
            measureLoop(sound, options);
    }
    waitUntilQuiet();
    const Sound& stopped = sounds.size() > 2 ? sounds[2] : sounds.front();
    measureStopLatency(sink, QFile::encodeName(stopped.path), options.stops);
    return 0;
}
