// How long sndPlaySound takes to return when it starts and stops the hum, and how much CPU the
// process uses while the hum loops.
//   bench_sound [--repeat N] [--cpu SECONDS] [FILE.wav]
// Without a file it plays a 0.4 s tone of its own. PULSE_SERVER picks the sound server.

#include <sys/resource.h>

#include <sndfile.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/SoundPlayer.h"

namespace {

bool writeTone(const QString& path) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> samples(17640);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
    sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return true;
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

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    int repeat = 1000;
    int cpuSecondsWanted = 10;
    QString file;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == u"--repeat" && !arguments.isEmpty())
            repeat = std::max(1, arguments.takeFirst().toInt());
        else if (argument == u"--cpu" && !arguments.isEmpty())
            cpuSecondsWanted = std::max(0, arguments.takeFirst().toInt());
        else
            file = argument;
    }
    QTemporaryDir dir;
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("hum.wav"));
        if (!writeTone(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    const QByteArray name = QFile::encodeName(file);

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

    if (cpuSecondsWanted > 0) {
        sndPlaySound(name.constData(), SND_ASYNC | SND_LOOP);
        QThread::msleep(500);
        const double cpuBefore = cpuSeconds();
        timer.start();
        QThread::sleep(cpuSecondsWanted);
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        sndPlaySound(nullptr, SND_ASYNC);
        std::printf("loop  %.1f s of hum: %.3f s CPU, %.2f %% of one core\n", wall, cpu,
                    100.0 * cpu / wall);
    }
    waitForWorkers();
    return 0;
}
