// How long sndPlaySound takes to return when it starts and stops the hum, and how much CPU
// looping a hum costs, in this process and in the sound server, for sounds from one sample to a
// minute long: the cost per second of looping should not depend on the sound's length.
//   bench_sound [--repeat N] [--seconds S] [--rounds R] [--server-pid PID] [FILE.wav]
// Without a file it loops tones of its own (1 sample, 10 ms, 1 s, 60 s), each for S seconds
// (default 10), R times (default 1), after an idle round that shows the server's cost without a
// stream. PULSE_SERVER picks the sound server; its pid is read from --server-pid or, for a server
// that scripts/pulse-start.sh started, from pulse.pid beside its socket. CPU is CPU time (user +
// system) over wall time, so other work on the machine disturbs it little.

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

namespace {

struct Options {
    int repeat = 1000;
    int seconds = 10;
    int rounds = 1;
    long serverPid = 0;
    QString file;
};

struct Sound {
    QString label;
    QString path;
};

bool writeTone(const QString& path, sf_count_t frames) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

void waitForWorkers() {
    while (SoundPlayer::instance().runningWorkers() > 0)
        QThread::msleep(1);
}

void report(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double share) { return micros[std::size_t(share * double(micros.size() - 1))]; };
    std::printf("%-5s n=%zu  min %.1f us  median %.1f us  p99 %.1f us  max %.1f us\n", what,
                micros.size(), micros.front(), at(0.5), at(0.99), micros.back());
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
        waitForWorkers();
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
    waitForWorkers();
    std::printf("loop %-9s %.1f s: program %5.2f %% of a core", qPrintable(sound.label), wall,
                100.0 * own / wall);
    if (serverBefore >= 0 && serverAfter >= 0)
        std::printf(", server %5.2f %%, together %5.2f %%",
                    100.0 * (serverAfter - serverBefore) / wall,
                    100.0 * (own + serverAfter - serverBefore) / wall);
    std::printf("\n");
    std::fflush(stdout);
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

    if (options.repeat > 0)
        measureReturnTimes(QFile::encodeName(sounds.back().path), options.repeat);
    if (options.serverPid <= 0)
        std::printf("server pid unknown (--server-pid): only this process is measured\n");
    measureLoop({QStringLiteral("(idle)"), QString()}, options);
    for (int round = 0; round < options.rounds; ++round) {
        for (const Sound& sound : sounds)
            measureLoop(sound, options);
    }
    waitForWorkers();
    return 0;
}
