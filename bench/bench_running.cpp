// What the running console costs while nobody touches it: the six panels shown with the random
// lights and the twin circles running, and the same in the console view, against a bare Qt
// program that repaints strips of the same rhythm (bare_six_panels), as Qt sets it up and with
// the pixels handed to X over the socket, as the console does. For each: the CPU of the
// program and of the X server, in per cent of one core, and the program's wake-ups per second
// (the times its threads were put on a processor). The programs take turns, round after round,
// so that all see the same machine; the figures are medians with their spread over the rounds,
// and the console's against the bare program's are taken round by round. The console always
// hands its pixels over the socket: the fair yardstick is the bare program doing the same, and
// with its windows cut to the panels' trapezoid, as the X server then clips and records every
// drawing against the outline's hundreds of rows (under Xvfb, whose cursor is drawn by
// software and watches every drawing, most of the X server's work).
// Needs an X display with a window manager (DISPLAY). Prints the figures; asserts nothing.
//
//   bench_running [--seconds S] [--rounds N] [--settle S] [--console LABEL=PATH]...
//
// --console adds a console program to compare (an earlier build, say); the default is this
// build's. Per-process times are the kernel's own, so other work on the machine does not count.

#include "shell/Arrangement.h"
#include "view/ConsoleView.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Time on a processor and times put on one, thread by thread: a thread that ends takes its
// figures with it (Qt's pooled threads end after a while idle), so the figures of a span are
// summed over the threads there at its end.
struct Usage {
    std::map<QString, std::pair<double, double>> threads;  // cpu ns, runs
};

Usage usageOf(qint64 pid) {
    Usage usage;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        usage.threads[task] = {fields.value(0).toDouble(), fields.value(2).toDouble()};
    }
    return usage;
}

// Processor time and runs between two readings: a thread begun since counts from nothing, one
// ended since counts nothing of the span (an idle pooled thread ends having done nothing in it).
std::pair<double, double> spent(const Usage& before, const Usage& after) {
    double cpuNs = 0, runs = 0;
    for (const auto& [thread, figures] : after.threads) {
        const auto earlier = before.threads.find(thread);
        const std::pair<double, double> start =
            earlier == before.threads.end() ? std::pair<double, double>() : earlier->second;
        cpuNs += figures.first - start.first;
        runs += figures.second - start.second;
    }
    return {cpuNs, runs};
}

// The process that listens on the display's local socket: the X server.
qint64 xServerPid() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString number = display.section(u':', 1).section(u'.', 0, 0);
    const QByteArray path = "/tmp/.X11-unix/X" + number.toLatin1();
    QFile unixSockets(QStringLiteral("/proc/net/unix"));
    if (!unixSockets.open(QIODevice::ReadOnly))
        return -1;
    QByteArray inode;
    for (const QByteArray& line : unixSockets.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.last() == path) {
            inode = fields[6];
            break;
        }
    }
    if (inode.isEmpty())
        return -1;
    const QString wanted = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 value = pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System)) {
            char target[64] = {};
            const QByteArray link = QFile::encodeName(fds.filePath(fd));
            if (readlink(link.constData(), target, sizeof target - 1) > 0 &&
                wanted == QLatin1String(target))
                return value;
        }
    }
    return -1;
}

struct Subject {
    QString label;
    QString program;
    QStringList arguments;
    // Set in the program's environment.
    QStringList environment = {};
};

struct Sample {
    double programCpu = 0;  // per cent of one core
    double serverCpu = 0;
    double wakeUps = 0;  // per second
};

Sample measure(const Subject& subject, qint64 server, int settleSeconds, int seconds) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QStringLiteral("/tmp/kelvor-bench-config"));
    for (const QString& pair : subject.environment)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(subject.program, subject.arguments);
    Sample sample;
    if (!process.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_running: %s did not start\n", qPrintable(subject.program));
        return sample;
    }
    QThread::sleep(settleSeconds);
    const Usage program0 = usageOf(process.processId());
    const Usage server0 = usageOf(server);
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(seconds);
    const Usage program1 = usageOf(process.processId());
    const Usage server1 = usageOf(server);
    const double elapsedNs = double(clock.nsecsElapsed());
    process.kill();
    process.waitForFinished(3000);
    const auto [programNs, programRuns] = spent(program0, program1);
    sample.programCpu = 100.0 * programNs / elapsedNs;
    sample.serverCpu = 100.0 * spent(server0, server1).first / elapsedNs;
    sample.wakeUps = programRuns / (elapsedNs / 1e9);
    return sample;
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

QString shown(const Spread& s, int decimals) {
    return QStringLiteral("%1 (%2-%3)")
        .arg(s.median, 0, 'f', decimals)
        .arg(s.low, 0, 'f', decimals)
        .arg(s.high, 0, 'f', decimals);
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != u"xcb") {
        std::fprintf(stderr, "bench_running: needs an X display with a window manager\n");
        return 1;
    }
    // Past start-up, and past the view's first round of the states its pieces come back to
    // (the random lights take a while to show each lamp's both ways): the console as it runs.
    int seconds = 20, rounds = 3, settle = 15;
    std::vector<std::pair<QString, QString>> consoles;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == u"--seconds")
            seconds = std::max(1, value.toInt());
        else if (name == u"--rounds")
            rounds = std::max(1, value.toInt());
        else if (name == u"--settle")
            settle = std::max(1, value.toInt());
        else if (name == u"--console")
            consoles.emplace_back(value.section(u'=', 0, 0), value.section(u'=', 1));
    }
    if (consoles.empty())
        consoles.emplace_back(QStringLiteral("console"), QStringLiteral(KELVOR_BINARY));
    const qint64 server = xServerPid();
    if (server < 0) {
        std::fprintf(stderr, "bench_running: found no X server listening on %s\n",
                     qPrintable(qEnvironmentVariable("DISPLAY")));
        return 1;
    }

    // The bare program's windows stand where the console's grid puts the panels.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList places;
    for (const QPoint& place : GridPlaces(6, area))
        places << QStringLiteral("%1,%2").arg(place.x()).arg(place.y());
    const QSize viewSize = ConsoleView::PreferredSize(area.size());
    const QString bare = QStringLiteral(KELVOR_BUILD_DIR "/bench/bare_six_panels");
    const QString mode = QStringLiteral("cw,cw");

    std::vector<Subject> subjects;
    const int bareSix = 0, bareSixSocket = 1, bareSixShaped = 2, firstSix = 3;
    subjects.push_back({QStringLiteral("bare Qt, six windows"), bare, places});
    // The console hands its pixels to X over the socket; so does this one.
    subjects.push_back({QStringLiteral("bare Qt, six, no shared memory"),
                        bare,
                        places,
                        {QStringLiteral("QT_XCB_NO_MITSHM=1")}});
    // And its windows are trapezoids, which the X server clips every drawing to.
    subjects.push_back({QStringLiteral("bare Qt, six trapezoids, no sh. mem."),
                        bare,
                        QStringList{QStringLiteral("--shaped")} + places,
                        {QStringLiteral("QT_XCB_NO_MITSHM=1")}});
    for (const auto& [label, path] : consoles)
        subjects.push_back({label + QStringLiteral(", six panels"),
                            path,
                            {QStringLiteral("--show"), QStringLiteral("all"),
                             QStringLiteral("--arrange"), QStringLiteral("grid"),
                             QStringLiteral("--lights"), QStringLiteral("--circles"), mode}});
    const QStringList viewArguments = {
        QStringLiteral("--view"),
        QStringLiteral("%1x%2").arg(viewSize.width()).arg(viewSize.height())};
    const int bareView = int(subjects.size()), bareViewSocket = bareView + 1,
              firstView = bareView + 2;
    subjects.push_back({QStringLiteral("bare Qt, one view-sized window"), bare, viewArguments});
    subjects.push_back({QStringLiteral("bare Qt, view-sized, no shared mem."),
                        bare,
                        viewArguments,
                        {QStringLiteral("QT_XCB_NO_MITSHM=1")}});
    for (const auto& [label, path] : consoles)
        subjects.push_back({label + QStringLiteral(", view"),
                            path,
                            {QStringLiteral("--view"), QStringLiteral("--lights"),
                             QStringLiteral("--circles"), mode}});

    std::map<int, std::vector<Sample>> samples;
    for (int round = 0; round < rounds; ++round) {
        // Alternate, so that all see the same machine load.
        for (int i = 0; i < int(subjects.size()); ++i)
            samples[i].push_back(measure(subjects[i], server, settle, seconds));
    }

    std::printf(
        "running, %d rounds of %d s each, taking turns; median (lowest-highest); CPU in %% "
        "of one core\n",
        rounds, seconds);
    std::printf("%-34s %20s %20s %20s %20s\n", "", "program CPU", "X server CPU", "together",
                "wake-ups/s");
    for (int i = 0; i < int(subjects.size()); ++i) {
        std::vector<double> program, serverCpu, together, wakeUps;
        for (const Sample& s : samples[i]) {
            program.push_back(s.programCpu);
            serverCpu.push_back(s.serverCpu);
            together.push_back(s.programCpu + s.serverCpu);
            wakeUps.push_back(s.wakeUps);
        }
        std::printf(
            "%-34s %20s %20s %20s %20s\n", qPrintable(subjects[i].label),
            qPrintable(shown(spreadOf(program), 3)), qPrintable(shown(spreadOf(serverCpu), 3)),
            qPrintable(shown(spreadOf(together), 3)), qPrintable(shown(spreadOf(wakeUps), 1)));
    }

    // Program and X server together, one against the other within each round.
    const auto ratio = [&](int subject, int yardstick) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const Sample& a = samples[subject][std::size_t(round)];
            const Sample& b = samples[yardstick][std::size_t(round)];
            if (b.programCpu + b.serverCpu > 0)
                ratios.push_back((a.programCpu + a.serverCpu) / (b.programCpu + b.serverCpu));
        }
        return shown(spreadOf(ratios), 2);
    };
    std::printf("\nprogram + X server, as times the other in the same round; median (spread)\n");
    for (int c = 0; c < int(consoles.size()); ++c) {
        const QString& label = consoles[std::size_t(c)].first;
        std::printf("%-50s %s\n",
                    qPrintable(label + QStringLiteral(" six panels / bare six, same transport")),
                    qPrintable(ratio(firstSix + c, bareSixSocket)));
        std::printf("%-50s %s\n",
                    qPrintable(label + QStringLiteral(" six panels / bare six, shared memory")),
                    qPrintable(ratio(firstSix + c, bareSix)));
        std::printf("%-50s %s\n",
                    qPrintable(label + QStringLiteral(" six panels / bare six trapezoids")),
                    qPrintable(ratio(firstSix + c, bareSixShaped)));
        std::printf("%-50s %s\n", qPrintable(label + QStringLiteral(" view / its six panels")),
                    qPrintable(ratio(firstView + c, firstSix + c)));
        std::printf("%-50s %s\n",
                    qPrintable(label + QStringLiteral(" view / bare view, same transport")),
                    qPrintable(ratio(firstView + c, bareViewSocket)));
    }
    return 0;
}
