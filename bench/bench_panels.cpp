// What the two timers of the console cost: instructions per random-light tick and per
// twin-circle tick (callgrind, N ticks against none), pixels repainted per tick, and the CPU
// time and wake-ups of the real program over a minute with both timers off and both running.
//
//   bench_panels [--seconds S] [--ticks N] [--skip-cpu] [--skip-callgrind]
//
// The CPU figures need Xvfb, openbox and xdotool; the instruction counts need valgrind. A part
// whose tools are missing is skipped with a note. Figures are printed, nothing is asserted.
#include "controls/Yellow.h"
#include "panels/Pan4.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Menus.h"
#include "platform/Random.h"
#include "platform/Timer.h"
#include "shell/Console.h"
#include "shell/Main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// The kind chooses the handler that tick() calls, the set-up in prepare() and the word passed to
// the callgrind child. On that command line "twin" selects Twin and any other word selects Random.
enum class TickKind { Random, Twin };

// The program as its entry builds it, without entering the message loop.
class Program {
public:
    // A QApplication must already exist. The seed is a constant and is set before the forms are
    // built, so that separate processes start from the same random state and their counts can be
    // compared.
    Program() {
        SetRandSeed(0);
        m_application = std::make_unique<TApplication>();
        m_application->ExceptionHook = [](const QString& message) {
            std::fprintf(stderr, "platform error: %s\n", qPrintable(message));
        };
        CreateConsoleForms();
        MainForm->Show();
        settle();
    }
    // The application is reset by hand because a member is otherwise destroyed after the
    // destructor's body, which would put it after ForgetConsoleForms(). The order matters to
    // measurePaints(), which runs twice in one process and builds the forms anew.
    ~Program() {
        m_application.reset();
        ForgetConsoleForms();
    }
    // Static because it reaches the panels through the global forms, not through the object. A
    // Program must be alive when it is called.
    static void showAllPanels() {
        for (int number = 1; number <= 6; ++number)
            PanelByNumber(number)->Show();
        settle();
    }
    // Handles what is queued and returns without waiting for more. Real timers that have fallen
    // due can fire in here too, which is why prepare() switches the twin-circle timer off.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<TApplication> m_application;
};

// One tick of a timer's handler followed by the paints it asked for, as the loop would run it.
void tick(TickKind kind) {
    // The handler is called directly with its own timer as the sender, so a tick does not depend
    // on the timer's interval or on its being enabled.
    if (kind == TickKind::Random)
        MainForm->Timer_RandomTimer(MainForm->Timer_Random);
    else
        FormPanel4->Timer_TwinCirclesTimer(FormPanel4->Timer_TwinCircles);
    Program::settle();
}

// Brings the console to the state in which ticks are counted. Everything done here lies outside
// the measured part: measurePaints() installs its observer afterwards, and the callgrind runs
// cancel it by subtraction.
void prepare(TickKind kind) {
    Program::showAllPanels();
    if (kind == TickKind::Twin) {
        // The click comes before the timer is disabled, so that nothing the menu's handler does to
        // the timer can undo the switching off.
        FormPanel4->MenuItem_Popup_Clockwise_Clockwise->Click();
        // The ticks measured are the ones called here, not the timer's own, which would come
        // on top of them as the slow run under callgrind goes by.
        FormPanel4->Timer_TwinCircles->SetEnabled(false);
    }
    Program::settle();
}

// Runs under callgrind: build, show, then N ticks; the difference to N = 0 is the ticks' cost.
int runTicks(TickKind kind, int count) {
    // With a count of 0 the loop is skipped and what remains is building, preparing and tearing
    // down. A run with N ticks contains the same work, so it drops out of the difference.
    Program program;
    prepare(kind);
    for (int i = 0; i < count; ++i)
        tick(kind);
    return 0;
}

void measurePaints(TickKind kind, int count) {
    Program program;
    prepare(kind);
    qint64 pixels = 0;
    qint64 rects = 0;
    // Installed after prepare(), so the first paints of the windows are not counted. Areas are
    // added up rectangle by rectangle, so a pixel painted twice in a tick counts twice. The width
    // is widened to 64 bits before the multiplication.
    TWinControl::PaintObserver = [&](TWinControl*, const QRect& rect) {
        pixels += qint64(rect.width()) * rect.height();
        ++rects;
    };
    // Counts lamps whose state differs between the start and the end of a tick. A lamp that is
    // switched and switched back within one tick adds nothing.
    qint64 changedLamps = 0;
    for (int i = 0; i < count; ++i) {
        QList<int> before;
        if (kind == TickKind::Random) {
            for (int number = 1; number <= 6; ++number) {
                TPanelFrame* panel = PanelByNumber(number);
                for (int c = 0; c < panel->ComponentCount(); ++c) {
                    if (auto* lamp = dynamic_cast<TYellowLight*>(panel->Components(c)))
                        before << lamp->LightSwitch();
                }
            }
        }
        tick(kind);
        if (kind == TickKind::Random) {
            // The list has no lamp names in it: index matches a lamp to its earlier state purely
            // by position. Both walks must therefore go through panels 1 to 6 and their components
            // in the same order, and a tick must not add or remove lamps.
            int index = 0;
            for (int number = 1; number <= 6; ++number) {
                TPanelFrame* panel = PanelByNumber(number);
                for (int c = 0; c < panel->ComponentCount(); ++c) {
                    if (auto* lamp = dynamic_cast<TYellowLight*>(panel->Components(c)))
                        changedLamps += lamp->LightSwitch() != before[index++] ? 1 : 0;
                }
            }
        }
    }
    // The observer holds references to this function's local counters, so it has to be removed
    // before they go out of scope. Doing it here also keeps the teardown of the Program out of the
    // figures.
    TWinControl::PaintObserver = nullptr;
    if (kind == TickKind::Random) {
        std::printf("random-light tick, all six panels shown, %d ticks:\n", count);
        std::printf("  lamps changed per tick      %8.2f of 29\n", double(changedLamps) / count);
        std::printf("  rectangles painted per tick %8.2f\n", double(rects) / count);
        // The bracketed figure is what repainting just the changed lamps would take. With 1000
        // changes in 200 ticks it is 1000 x 1024 / 200 = 5120.0 pixels; a larger painted figure
        // means that more than those lamps was repainted.
        std::printf("  pixels painted per tick     %8.1f (changed lamps x 32 x 32 = %.1f)\n",
                    double(pixels) / count, double(changedLamps) * 1024 / count);
    } else {
        std::printf("twin-circle tick, Panel Four shown, %d ticks:\n", count);
        std::printf("  rectangles painted per tick %8.2f\n", double(rects) / count);
        std::printf("  pixels painted per tick     %8.1f (four changed dots: 4 x 9 x 9 = 324)\n",
                    double(pixels) / count);
    }
}

// Starts this same executable again under valgrind in its --run mode and reads the total from the
// file callgrind leaves. A run that fails, times out or leaves no readable total gives nullopt,
// which the caller must check.
std::optional<qint64> callgrindInstructions(const QString& valgrind, TickKind kind, int count) {
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The settings go to a folder made for this run and deleted on return, so the run with ticks
    // and the run without start from the same empty configuration.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    process.setProcessEnvironment(environment);
    process.start(valgrind,
                  {QStringLiteral("--tool=callgrind"), QStringLiteral("-q"),
                   QStringLiteral("--callgrind-out-file=") + out,
                   QCoreApplication::applicationFilePath(), QStringLiteral("--run"),
                   kind == TickKind::Random ? QStringLiteral("random") : QStringLiteral("twin"),
                   QString::number(count)});
    // The limit is in milliseconds: 30 x 60 x 1000 is half an hour. If it passes, the QProcess
    // destructor kills the child on return.
    if (!process.waitForFinished(30 * 60 * 1000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        return std::nullopt;
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // MultilineOption lets ^ match at the start of any line in the file. A line "summary: 123456"
    // yields 123456; the first matching line wins, and of several numbers on it the first is
    // taken.
    const QRegularExpression total(QStringLiteral("^(?:summary|totals):\\s+(\\d+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(QString::fromLatin1(file.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

void measureInstructions(int count) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("instructions per tick: skipped, valgrind not found\n");
        return;
    }
    for (TickKind kind : {TickKind::Random, TickKind::Twin}) {
        // Example: 1,200,000,000 instructions with 200 ticks and 1,000,000,000 with none give
        // 200,000,000 / 200 = 1,000,000 per tick. The division is between integers and drops the
        // remainder.
        const auto none = callgrindInstructions(valgrind, kind, 0);
        const auto some = callgrindInstructions(valgrind, kind, count);
        const char* name = kind == TickKind::Random ? "random-light tick (29 lamps, all shown)"
                                                    : "twin-circle tick (Panel Four shown)";
        if (!none || !some) {
            std::printf("instructions per %s: callgrind failed\n", name);
            continue;
        }
        std::printf("instructions per %s: %lld (%d ticks: %lld, none: %lld)\n", name,
                    (*some - *none) / count, count, *some, *none);
    }
}

// CPU time and context switches of a running process.
struct Usage {
    // These are running totals since the process or thread began, so a single reading says little;
    // report() prints the difference of two.
    double cpuSeconds = 0;
    qint64 voluntaryMain = 0;
    qint64 involuntaryMain = 0;
    qint64 voluntaryAll = 0;
    qint64 involuntaryAll = 0;
};

// The ^ is essential: without it "voluntary_ctxt_switches" would also match inside
// "nonvoluntary_ctxt_switches". A file that cannot be opened, as when a thread has just ended, or
// a missing field counts as 0.
qint64 statusField(const QString& path, const char* field) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression re(QStringLiteral("^%1:\\s+(\\d+)").arg(QLatin1String(field)),
                                QRegularExpression::MultilineOption);
    return re.match(QString::fromLatin1(file.readAll())).captured(1).toLongLong();
}

Usage usageOf(qint64 pid) {
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // Fields after the command name, which ends with the last ')'.
        const QString text = QString::fromLatin1(stat.readAll());
        // Cutting after the last ')' copes with command names that hold spaces or brackets. Index
        // 0 is then the state, the third field of the stat line, so 11 and 12 are fields 14 and
        // 15, user and system time. At 100 clock ticks a second, 250 and 50 make 3.00 s.
        const QStringList fields =
            text.mid(text.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
        const double ticks = double(sysconf(_SC_CLK_TCK));
        usage.cpuSeconds = (fields.value(11).toLongLong() + fields.value(12).toLongLong()) / ticks;
    }
    const QString main = QStringLiteral("/proc/%1/status").arg(pid);
    usage.voluntaryMain = statusField(main, "voluntary_ctxt_switches");
    usage.involuntaryMain = statusField(main, "nonvoluntary_ctxt_switches");
    // The directory has an entry for the main thread as well, so the all-thread sums include the
    // main-thread figures above and the two must not be added together.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = tasks.filePath(task + QStringLiteral("/status"));
        usage.voluntaryAll += statusField(path, "voluntary_ctxt_switches");
        usage.involuntaryAll += statusField(path, "nonvoluntary_ctxt_switches");
    }
    return usage;
}

void report(const char* state, const Usage& from, const Usage& to, int seconds) {
    std::printf("%s, %d s:\n", state, seconds);
    // The percentage is of one core over the nominal span: 0.6 s of CPU in 60 s prints as 1.000 %.
    // Several busy threads can take it above 100.
    std::printf("  CPU time                      %8.3f s (%.3f %%)\n",
                to.cpuSeconds - from.cpuSeconds,
                100.0 * (to.cpuSeconds - from.cpuSeconds) / seconds);
    std::printf("  context switches, main thread %8lld voluntary, %lld involuntary\n",
                to.voluntaryMain - from.voluntaryMain, to.involuntaryMain - from.involuntaryMain);
    std::printf("  context switches, all threads %8lld voluntary, %lld involuntary\n",
                to.voluntaryAll - from.voluntaryAll, to.involuntaryAll - from.involuntaryAll);
}

// Counts the program's poll calls for a while with strace, if it is there.
void countPolls(qint64 pid, int seconds) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return;
    // With -c strace prints its table to standard error when it stops. It is therefore interrupted
    // with SIGINT, which makes it detach and leave the program running, and its output is read
    // after it has finished.
    QProcess process;
    process.start(strace, {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-e"),
                           QStringLiteral("trace=poll,ppoll,epoll_wait,select,pselect6"),
                           QStringLiteral("-p"), QString::number(pid)});
    if (!process.waitForStarted())
        return;
    QThread::sleep(seconds);
    ::kill(pid_t(process.processId()), SIGINT);
    process.waitForFinished(10000);
    const QString summary = QString::fromLocal8Bit(process.readAllStandardError());
    std::printf("  strace -c over %d s (the tracer itself adds switches):\n", seconds);
    // The two words cover the traced calls: "poll" also matches ppoll and epoll_wait, "select"
    // also matches pselect6. Other output of strace, such as its attach messages, is mostly
    // dropped this way.
    for (const QString& line : summary.split(u'\n')) {
        if (line.contains(QLatin1String("poll")) || line.contains(QLatin1String("select")) ||
            line.contains(QLatin1String("total")))
            std::printf("    %s\n", qPrintable(line.trimmed()));
    }
}

// Ties a helper process to a scope, so that an early return from measureCpu() stops it too.
// Objects go in reverse order of declaration, so the window manager ends before the X server it is
// connected to.
class Tool {
public:
    Tool(const QString& program, const QStringList& arguments, const QString& display) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    // Asks politely first and kills after five seconds. The last wait gives a killed process time
    // to be collected before QProcess itself is destroyed.
    ~Tool() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

QString xdotool(const QString& display, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("xdotool"), arguments);
    // This limit also bounds "search --sync", which waits for a window to appear. If none does
    // within 20 seconds the result is normally an empty string, so callers can test for that.
    process.waitForFinished(20000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Where a window's client area lies on the screen.
QRect windowGeometry(const QString& display, const QString& window) {
    const QString shell =
        xdotool(display, {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    // Picks one number out of lines of the form KEY=value: "HEIGHT=120" gives 120. The optional
    // minus sign allows for windows partly off the screen, and a missing key gives 0.
    auto value = [&shell](const char* key) {
        const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)").arg(QLatin1String(key)),
                                    QRegularExpression::MultilineOption);
        return re.match(shell).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

void measureCpu(int seconds) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("CPU of the program: skipped, %s not found\n", tool);
            return;
        }
    }
    // An X server's socket file bears its display number, so an existing file marks a number as
    // taken. If X90 and X91 exist, the display becomes :92.
    int number = 90;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    Tool x(QStringLiteral("Xvfb"),
           {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp")},
           display);
    QElapsedTimer waiting;
    waiting.start();
    // Clients can connect once the socket is there, so the window manager has to wait for it. The
    // wait gives up after ten seconds.
    while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
           waiting.elapsed() < 10000)
        QThread::msleep(50);
    Tool windowManager(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, display);
    QThread::sleep(1);

    QTemporaryDir settings;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    // main() has set the platform to offscreen in this process, and the child would inherit it.
    // Without this override there would be no X window for xdotool to find and click.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KELVOR_BINARY), {});
    if (!program.waitForStarted()) {
        std::printf("CPU of the program: the program did not start\n");
        return;
    }
    const qint64 pid = program.processId();
    // The search may print several window ids, one to a line; the first is kept for all later
    // clicks.
    const QString launcher =
        xdotool(display, {QStringLiteral("search"), QStringLiteral("--sync"),
                          QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("Main Console from a Vestrel")})
            .section(u'\n', 0, 0);
    QThread::sleep(3);

    Usage from = usageOf(pid);
    QThread::sleep(seconds);
    // The second reading is taken before countPolls(), so the switches and the slowdown that
    // tracing causes stay out of the reported span.
    Usage to = usageOf(pid);
    report("both timers off", from, to, seconds);
    countPolls(pid, 10);

    // Simulation > Random Light Simulation: a click on the menu's title in the menu bar, then
    // the first item. Points are relative to the window's client area (xdotool's reported
    // position counts the frame twice under openbox, its relative moves do not).
    auto clickAt = [&display](const QString& window, int x, int y, int button) {
        xdotool(display, {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                          QString::number(x), QString::number(y), QStringLiteral("click"),
                          QString::number(button)});
    };
    // The pauses let the menu open before the keys arrive and let the choice take effect
    // afterwards. Down moves to the first item and Return chooses it.
    auto chooseFirstItem = [&display] {
        QThread::msleep(500);
        xdotool(display, {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200"),
                          QStringLiteral("Down"), QStringLiteral("Return")});
        QThread::msleep(500);
    };
    clickAt(launcher, 80, 9, 1);
    chooseFirstItem();
    // Button "Four", the fourth of six in the row at the bottom of the launcher, then the first
    // rotation of the twin circles' pop-up menu, opened over the box.
    const int launcherHeight = windowGeometry(display, launcher).height();
    clickAt(launcher, 180, launcherHeight - 16, 1);
    // The anchors demand a title that is exactly "Four", so a window whose title merely contains
    // the word is not taken for the panel.
    const QString four = xdotool(display, {QStringLiteral("search"), QStringLiteral("--sync"),
                                           QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("^Four$")})
                             .section(u'\n', 0, 0);
    if (four.isEmpty()) {
        std::printf("CPU of the program: Panel Four did not open\n");
    } else {
        clickAt(four, 230, 210, 3);
        chooseFirstItem();
    }
    // Leaves the opening of the panel and the menu clicks outside the second span.
    QThread::sleep(3);

    from = usageOf(pid);
    QThread::sleep(seconds);
    to = usageOf(pid);
    report("both timers running (Panel Four shown)", from, to, seconds);
    countPolls(pid, 10);

    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    program.waitForFinished(2000);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Copied before a QApplication exists, because its constructor takes the options it knows out
    // of argv, and because --run must be recognised before the application is set up.
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    // The value is the argument after the name. With "--ticks 50" it is 50; if the name is absent
    // or stands last, the fallback is used. Text that is not a number gives 0.
    auto option = [&arguments](const char* name, int fallback) {
        const int at = arguments.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
    };

    // The mode callgrindInstructions() starts: --run, the kind, the count. It must come first on
    // the command line, and it returns before any measuring, so a child does not start children of
    // its own.
    if (arguments.value(0) == QLatin1String("--run")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const TickKind kind =
            arguments.value(1) == QLatin1String("twin") ? TickKind::Twin : TickKind::Random;
        return runTicks(kind, arguments.value(2).toInt());
    }

    // Output to a pipe or file is otherwise buffered in blocks. Line by line, the figures appear
    // as they are found and keep their order with what the child processes write.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    // Qt picks its platform when the application is constructed, so this has to be set before the
    // next line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int ticks = option("--ticks", 200);
    // The Program inside the first call is gone before the second builds its own, so the two never
    // share the global forms.
    measurePaints(TickKind::Random, ticks);
    measurePaints(TickKind::Twin, ticks);
    std::fflush(stdout);
    if (!arguments.contains(QLatin1String("--skip-callgrind")))
        measureInstructions(ticks);
    std::fflush(stdout);
    if (!arguments.contains(QLatin1String("--skip-cpu")))
        measureCpu(option("--seconds", 60));
    return 0;
}
