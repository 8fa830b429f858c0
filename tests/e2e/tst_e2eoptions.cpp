// The command line on the real program under X: refusals before any window, panels shown and
// laid out, the random lights and twin circles running with no menu used, places remembered
// across runs only when asked, and the stage.
#include "shell/Places.h"
#include "tests/support/E2EHarness.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QScreen>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#ifdef KELVOR_HAVE_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace {

const QString panelTitles[] = {"One", "Two", "Three", "Four", "Five", "Six"};
// Panel Four's twin-circle box in window pixels.
const QRect twinCircleBox(224, 116, 139, 101);
const QColor litDot(255, 255, 0);

QRect screenRect() {
    return QGuiApplication::primaryScreen()->geometry();
}

QString placesFile(const E2EHarness& program) {
    return program.configHome() + QStringLiteral("/kelvor-console/places.conf");
}

QRect panelRect(const E2EHarness& program, int number) {
    const QString window = program.waitForWindow(panelTitles[number - 1]);
    return window.isEmpty() ? QRect() : E2EHarness::clientGeometry(window);
}

bool endWithSignal(E2EHarness& program) {
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    return program.waitForExit(10000) && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

// Whether the pointer's picture has any pixel that shows.
bool pointerVisible() {
#ifdef KELVOR_HAVE_XFIXES
    Display* display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    bool visible = true;
    if (display && XFixesQueryExtension(display, &event, &error)) {
        if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
            visible = false;
            for (int i = 0; i < image->width * image->height; ++i)
                visible |= (image->pixels[i] >> 24) != 0;
            XFree(image);
        }
    }
    if (display)
        XCloseDisplay(display);
    return visible;
#else
    return true;
#endif
}

// Moves the pointer and looks at once whether it shows. A machine under load may take longer
// than the stage's idle time between the two: a look that came too late is taken again.
bool pointerShowsAfterMoving(QPoint at) {
    for (int tries = 0; tries < 5; ++tries) {
        QElapsedTimer sinceMove;
        E2EHarness::moveTo(at + QPoint(tries * 7, tries * 5));
        sinceMove.start();
        if (pointerVisible())
            return true;
        if (sinceMove.elapsed() < 2500)
            return false;
    }
    return false;
}

// The X server's own screen saver, through its extension: set for a case, read, and put back
// as the case found it.
class XScreenSaver {
public:
    XScreenSaver() : m_connection(xcb_connect(nullptr, nullptr)) {
        const auto cookie = xcb_get_screen_saver(m_connection);
        if (auto* reply = xcb_get_screen_saver_reply(m_connection, cookie, nullptr)) {
            m_saved = *reply;
            std::free(reply);
        }
    }
    ~XScreenSaver() {
        xcb_set_screen_saver(m_connection, static_cast<int16_t>(m_saved.timeout),
                             static_cast<int16_t>(m_saved.interval), m_saved.prefer_blanking,
                             m_saved.allow_exposures);
        xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    XScreenSaver(const XScreenSaver&) = delete;
    XScreenSaver& operator=(const XScreenSaver&) = delete;

    bool available() const {
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(m_connection, &xcb_screensaver_id);
        return extension && extension->present;
    }
    // As "xset s SECONDS SECONDS", and the idle count started again.
    void set(int seconds) {
        xcb_set_screen_saver(m_connection, static_cast<int16_t>(seconds),
                             static_cast<int16_t>(seconds), XCB_BLANKING_DEFAULT,
                             XCB_EXPOSURES_DEFAULT);
        xcb_force_screen_saver(m_connection, XCB_SCREEN_SAVER_RESET);
        xcb_flush(m_connection);
    }
    bool on() const {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const auto cookie = xcb_screensaver_query_info(m_connection, screen->root);
        auto* reply = xcb_screensaver_query_info_reply(m_connection, cookie, nullptr);
        const bool saving = reply && reply->state == XCB_SCREENSAVER_STATE_ON;
        std::free(reply);
        return saving;
    }

private:
    xcb_connection_t* m_connection;
    xcb_get_screen_saver_reply_t m_saved{};
};

// Whether a condition stays true for that long, looked at every 100 ms.
bool holdsFor(int ms, const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (!condition())
            return false;
        QTest::qWait(100);
    }
    return condition();
}

// A message bus of the case's own, never the caller's session bus: a daemon listening in the
// case's folder, stopped with the case.
class PrivateBus {
public:
    explicit PrivateBus(const QString& folder)
        : m_address(QStringLiteral("unix:path=") + folder + QStringLiteral("/bus")) {
        QFile config(folder + QStringLiteral("/bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
            "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
            "busconfig.dtd\">\n<busconfig><type>session</type><listen>");
        config.write(m_address.toUtf8());
        config.write(
            "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
            "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        // Its complaint that it may not raise its descriptor limit is of no interest here.
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // Nor does it outlive a case that fails on the way.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                        QStringLiteral("--config-file=") + config.fileName()});
        // The daemon prints its address once it listens.
        const QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && m_daemon.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        if (!m_daemon.canReadLine())
            return;
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("kelvor-test-bus")));
    }
    ~PrivateBus() {
        m_connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kelvor-test-bus"));
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool connected() const { return m_connection && m_connection->isConnected(); }
    QDBusConnection& connection() { return *m_connection; }
    QString address() const { return m_address; }

private:
    QString m_address;
    QProcess m_daemon;
    std::unique_ptr<QDBusConnection> m_connection;
};

}  // namespace

// The desktop's screen saver as the stage sees it on the bus: notes each call.
class StandInScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    static constexpr uint cookie = 4711;
    QStringList inhibitedBy;
    QList<uint> released;

public slots:
    uint Inhibit(const QString& application, const QString& reason) {
        inhibitedBy << application + QStringLiteral(": ") + reason;
        return cookie;
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

namespace {

// The ways a run ends that count as normal, each as a user or the system would take it.
enum class Ending { FileExit, CloseLauncher, StageCtrlQ, Term, Interrupt, HangUp };

bool answerYes(const E2EHarness& program) {
    const QString box = program.waitForWindow(QStringLiteral("Confirm"));
    if (box.isEmpty())
        return false;
    // Yes is the default button. On a loaded machine the box can take the focus after the key
    // was sent, so the key is sent again while the box stays.
    for (int tries = 0; tries < 3; ++tries) {
        E2EHarness::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
        E2EHarness::key(QStringLiteral("Return"));
        if (program.waitForNoWindow(QStringLiteral("Confirm"), 3000))
            return true;
    }
    return false;
}

// Ends the run that way; whether it ended.
bool end(E2EHarness& program, Ending ending) {
    const auto signal = [&](int number) {
        ::kill(static_cast<pid_t>(program.processId()), number);
        return true;
    };
    bool asked = false;
    switch (ending) {
        case Ending::FileExit:
            program.chooseMenuItem(QStringLiteral("alt+f"), QStringLiteral("x"));
            asked = answerYes(program);
            break;
        case Ending::CloseLauncher:
            asked = E2EHarness::requestClose(
                        program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle))) &&
                    answerYes(program);
            break;
        case Ending::StageCtrlQ: {
            const QString stage = program.waitForWindow(QStringLiteral("KELVOR Console Stage"));
            const QRect area = E2EHarness::clientGeometry(stage);
            E2EHarness::click(area.bottomRight() - QPoint(5, 5));
            E2EHarness::key(QStringLiteral("ctrl+q"));
            asked = answerYes(program);
            break;
        }
        case Ending::Term:
            asked = signal(SIGTERM);
            break;
        case Ending::Interrupt:
            asked = signal(SIGINT);
            break;
        case Ending::HangUp:
            asked = signal(SIGHUP);
            break;
    }
    return asked && program.waitForExit(10000);
}

}  // namespace

Q_DECLARE_METATYPE(Ending)

class TestE2EOptions : public QObject {
    Q_OBJECT

private slots:
    void badOptionsRefuseBeforeAnyWindow_data();
    void badOptionsRefuseBeforeAnyWindow();
    void refusalsAfterQtAreOneLine_data();
    void refusalsAfterQtAreOneLine();
    void gridWithLightsAndCircles();
    void placesRememberedOnlyWhenAsked();
    void shownPanelsRememberedAtEveryEnd_data();
    void shownPanelsRememberedAtEveryEnd();
    void killLosesNothingSavedBefore();
    void stage();
    void stageHoldsTheScreenSaverOffAndEndsWithCtrlQ_data();
    void stageHoldsTheScreenSaverOffAndEndsWithCtrlQ();
    void stageInhibitsTheDesktopSaverOnItsBus_data();
    void stageInhibitsTheDesktopSaverOnItsBus();
    void stageRunsWithoutABus();
};

void TestE2EOptions::badOptionsRefuseBeforeAnyWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");
    QTest::newRow("unknown option") << QStringList{"--fullscreen"}
                                    << "kelvor-console: unknown option '--fullscreen' (see --help)";
    QTest::newRow("--show 7") << QStringList{"--show", "7"}
                              << "kelvor-console: --show: '7' is no panel number (1 to 6, or all)";
    QTest::newRow("--circles up,down") << QStringList{"--circles", "up,down"}
                                       << "kelvor-console: --circles: 'up,down' is none of cw,cw / "
                                          "ccw,ccw / cw,ccw / ccw,cw / off";
    QTest::newRow("--hum-file of no file")
        << QStringList{"--hum", "--hum-file", "/nonexistent/hum.wav"}
        << "kelvor-console: --hum-file: '/nonexistent/hum.wav' is no file";
}

void TestE2EOptions::badOptionsRefuseBeforeAnyWindow() {
    E2E_REQUIRE_DISPLAY();
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KELVOR_BINARY), arguments);
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), line + u'\n');
}

// What Qt reads itself, or says while it starts, ends in the program's own one line too.
void TestE2EOptions::refusalsAfterQtAreOneLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withoutRuntimeFolder");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    // A display number that no server of this machine serves.
    const QString missing = QStringLiteral(":%1").arg(7000 + ::getpid() % 2000);
    QTest::newRow("-display of a missing server")
        << QStringList{"-display", missing} << false << 1
        << QStringLiteral("kelvor-console: cannot open the display %1 (-display)").arg(missing);
    QTest::newRow("--screen nope without XDG_RUNTIME_DIR")
        << QStringList{"--screen", "nope"} << true << 2
        << QStringLiteral("kelvor-console: --screen: no screen is named 'nope' (screens: %1)")
               .arg(QGuiApplication::primaryScreen()->name());
}

void TestE2EOptions::refusalsAfterQtAreOneLine() {
    E2E_REQUIRE_DISPLAY();
    QFETCH(QStringList, arguments);
    QFETCH(bool, withoutRuntimeFolder);
    QFETCH(int, status);
    QFETCH(QString, line);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (withoutRuntimeFolder)
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KELVOR_BINARY), arguments);
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()), line + u'\n');
}

void TestE2EOptions::gridWithLightsAndCircles() {
    E2E_REQUIRE_DISPLAY();
    E2EHarness program;
    E2E_START(program, QStringList({"--show", "all", "--arrange", "grid", "--lights", "--circles",
                                    "cw,cw"}));
    QVERIFY(program.waitForWindow(panelTitles[5]) != QString());
    std::vector<QRect> panels;
    for (int number = 1; number <= 6; ++number) {
        const QRect panel = panelRect(program, number);
        QVERIFY2(screenRect().contains(panel), qPrintable(panelTitles[number - 1]));
        panels.push_back(panel);
    }
    // Where the screen holds two rows of three, no window covers another.
    if (screenRect().width() >= 3 * 594 && screenRect().height() >= 2 * 358) {
        for (std::size_t i = 0; i < panels.size(); ++i) {
            for (std::size_t j = i + 1; j < panels.size(); ++j)
                QVERIFY(!panels[i].intersects(panels[j]));
        }
    }
    // No menu was touched: the dots circle and the lamps change on their own.
    const QRect box = twinCircleBox.translated(panels[3].topLeft());
    QTRY_VERIFY_WITH_TIMEOUT(
        E2EHarness::countColour(E2EHarness::grab(box), box.translated(-box.topLeft()), litDot) > 0,
        5000);
    const QImage before = E2EHarness::grab(panels[0]);
    QTRY_VERIFY_WITH_TIMEOUT(E2EHarness::grab(panels[0]) != before, 5000);
}

void TestE2EOptions::placesRememberedOnlyWhenAsked() {
    E2E_REQUIRE_DISPLAY();
    E2EHarness program;
    // Without --remember a run leaves no places file, however it ends.
    E2E_START(program, QStringList({"--show", "2,5", "--arrange", "grid"}));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForExit(10000));
    QVERIFY(!QFile::exists(placesFile(program)));

    E2E_START(program, QStringList({"--show", "2,5", "--arrange", "grid", "--remember"}));
    const QRect two = panelRect(program, 2);
    const QRect five = panelRect(program, 5);
    QVERIFY(endWithSignal(program));
    QVERIFY(QFile::exists(placesFile(program)));

    // The next run puts them back where they stood, with no --show.
    E2E_START(program, QStringList({"--arrange", "saved"}));
    QCOMPARE(panelRect(program, 2), two);
    QCOMPARE(panelRect(program, 5), five);
    QVERIFY(program.visibleWindows(panelTitles[0]).isEmpty());
    program.kill();

    // A place beyond a smaller screen is moved just onto it; a damaged one goes to the grid.
    QFile file(placesFile(program));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Panel3]\nShown=true\nScreen=%1\nLeft=5000\nTop=20\n"
                              "[Panel6]\nShown=true\nScreen=%1\nLeft=x\nTop=20\n")
                   .arg(QGuiApplication::primaryScreen()->name())
                   .toUtf8());
    file.close();
    const QByteArray written = [&] {
        QFile again(placesFile(program));
        again.open(QIODevice::ReadOnly);
        return again.readAll();
    }();
    E2E_START(program, QStringList({"--arrange", "saved"}));
    const QRect three = panelRect(program, 3);
    QCOMPARE(three.topLeft(), QPoint(screenRect().right() + 1 - 594, 20));
    QVERIFY(screenRect().contains(panelRect(program, 6)));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForExit(10000));
    // Without --remember that run changed nothing in the file.
    QFile after(placesFile(program));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), written);
}

void TestE2EOptions::shownPanelsRememberedAtEveryEnd_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("stage");
    QTest::newRow("File > Exit") << Ending::FileExit << false;
    QTest::newRow("closing the launcher") << Ending::CloseLauncher << false;
    QTest::newRow("Ctrl+Q on the stage") << Ending::StageCtrlQ << true;
    QTest::newRow("SIGTERM") << Ending::Term << false;
    QTest::newRow("SIGINT") << Ending::Interrupt << false;
    QTest::newRow("SIGHUP") << Ending::HangUp << false;
}

void TestE2EOptions::shownPanelsRememberedAtEveryEnd() {
    E2E_REQUIRE_DISPLAY();
    QFETCH(Ending, ending);
    QFETCH(bool, stage);
    E2EHarness program;
    QStringList arguments{"--show", "2,4", "--arrange", "grid"};
    if (stage)
        arguments << QStringLiteral("--stage");
    const QString firstWindow = stage ? QStringLiteral("KELVOR Console Stage")
                                      : QString::fromLatin1(E2EHarness::launcherTitle);

    // Without --remember the same end writes nothing.
    E2E_START(program, arguments, firstWindow);
    QVERIFY(!panelRect(program, 4).isEmpty());
    QVERIFY(end(program, ending));
    QVERIFY(!QFile::exists(placesFile(program)));

    E2E_START(program, arguments + QStringList{"--remember"}, firstWindow);
    const QRect two = panelRect(program, 2);
    const QRect four = panelRect(program, 4);
    QVERIFY(end(program, ending));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const std::optional<PanelPlaces> saved = ReadPlacesFile(placesFile(program));
    QVERIFY(saved.has_value());
    for (int number = 1; number <= 6; ++number)
        QCOMPARE((*saved)[number - 1].shown, number == 2 || number == 4);

    // The next run shows them where they stood.
    E2E_START(program, QStringList{"--arrange", "saved"});
    QCOMPARE(panelRect(program, 2), two);
    QCOMPARE(panelRect(program, 4), four);
    QVERIFY(program.visibleWindows(panelTitles[0]).isEmpty());
    program.kill();
}

void TestE2EOptions::killLosesNothingSavedBefore() {
    E2E_REQUIRE_DISPLAY();
    E2EHarness program;
    E2E_START(program, QStringList({"--show", "3", "--arrange", "grid", "--remember"}));
    QVERIFY(!panelRect(program, 3).isEmpty());
    QVERIFY(endWithSignal(program));
    QFile file(placesFile(program));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    E2E_START(program, QStringList({"--show", "1,6", "--arrange", "grid", "--remember"}));
    QVERIFY(!panelRect(program, 6).isEmpty());
    ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
    QVERIFY(program.waitForExit(10000));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), saved);
}

void TestE2EOptions::stage() {
    E2E_REQUIRE_DISPLAY();
    E2EHarness program;
    E2E_START(program, QStringList({"--stage", "--show", "1"}),
              QStringLiteral("KELVOR Console Stage"));
    const QString stage = program.waitForWindow(QStringLiteral("KELVOR Console Stage"));
    QCOMPARE(E2EHarness::clientGeometry(stage), screenRect());
    const QRect panel = panelRect(program, 1);
    QVERIFY(panel.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(program.visibleWindows(E2EHarness::launcherTitle).isEmpty(), 5000);
    // Black wherever no panel stands, the panel's white face above it; a click on the stage
    // leaves the panel above.
    const QPoint bare(screenRect().right() - 5, screenRect().bottom() - 5);
    QVERIFY(!panel.contains(bare));
    E2EHarness::click(bare);
    QTRY_COMPARE_WITH_TIMEOUT(E2EHarness::pixel(bare), QColor(Qt::black), 5000);
    QCOMPARE(E2EHarness::pixel(panel.topLeft() + QPoint(300, 200)), QColor(Qt::white));
#ifdef KELVOR_HAVE_XFIXES
    QVERIFY(pointerShowsAfterMoving(bare - QPoint(20, 20)));
    QTRY_VERIFY_WITH_TIMEOUT(!pointerVisible(), 10000);
    E2EHarness::moveTo(bare - QPoint(40, 40));
    QTRY_VERIFY_WITH_TIMEOUT(pointerVisible(), 5000);
#endif
    program.kill();
}

void TestE2EOptions::stageHoldsTheScreenSaverOffAndEndsWithCtrlQ_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("onStage");
    // How long the saver, set to come on after 5 s, must stay off: the view's stage is the same
    // stage, so a shorter look past the 5 s does for it.
    QTest::addColumn<int>("holdMs");
    QTest::newRow("--stage") << QStringList{"--stage", "--show", "1"}
                             << QStringLiteral("KELVOR Console Stage") << 15000;
    QTest::newRow("--stage --view")
        << QStringList{"--stage", "--view"} << QStringLiteral("KELVOR Console") << 8000;
}

// X's own screen saver set to start after 5 s idle: on stage it stays off, the launcher is
// minimised and the pointer hides, Ctrl+Q asks to exit; after the run the saver works again.
void TestE2EOptions::stageHoldsTheScreenSaverOffAndEndsWithCtrlQ() {
    E2E_REQUIRE_DISPLAY();
    QFETCH(QStringList, arguments);
    QFETCH(QString, onStage);
    QFETCH(int, holdMs);
    XScreenSaver saver;
    E2E_REQUIRE(saver.available(), "the X screen-saver extension");
    E2EHarness program;
    E2E_START(program, arguments, onStage);
    QVERIFY(!program.waitForWindow(onStage).isEmpty());
    saver.set(5);
    QVERIFY2(holdsFor(holdMs, [&] { return !saver.on(); }), "the screen saver came on");
    QVERIFY(program.visibleWindows(E2EHarness::launcherTitle).isEmpty());
#ifdef KELVOR_HAVE_XFIXES
    QVERIFY(!pointerVisible());
#endif

    const QRect screen = screenRect();
    E2EHarness::click(screen.bottomRight() - QPoint(5, 5));
    E2EHarness::key(QStringLiteral("ctrl+q"));
    QVERIFY(answerYes(program));
    QVERIFY(program.waitForExit(10000));
    QCOMPARE(program.exitCode(), 0);
    // Nothing of the run holds the saver off any more.
    QTRY_VERIFY_WITH_TIMEOUT(saver.on(), 10000);
}

void TestE2EOptions::stageInhibitsTheDesktopSaverOnItsBus_data() {
    QTest::addColumn<Ending>("ending");
    // Ctrl+Q on the stage is the launcher's File > Exit.
    QTest::newRow("File > Exit") << Ending::StageCtrlQ;
    QTest::newRow("SIGTERM") << Ending::Term;
}

// On a session bus the stage asks the desktop's screen saver to hold off, in the program's
// name and with a reason, and lets go of that same hold as it ends.
void TestE2EOptions::stageInhibitsTheDesktopSaverOnItsBus() {
    E2E_REQUIRE_DISPLAY();
    QFETCH(Ending, ending);
    E2EHarness program;
    PrivateBus bus(program.tempPath());
    E2E_REQUIRE(bus.connected(), "a private message bus (dbus-daemon)");
    StandInScreenSaver saver;
    QVERIFY(bus.connection().registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                            QDBusConnection::ExportAllSlots));
    QVERIFY(bus.connection().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    E2E_START(program, QStringList({"--stage", "--show", "1"}),
              QStringLiteral("KELVOR Console Stage"));
    QTRY_COMPARE_WITH_TIMEOUT(saver.inhibitedBy.size(), 1, 5000);
    QVERIFY2(saver.inhibitedBy.first().startsWith(QLatin1String("kelvor-console: ")) &&
                 saver.inhibitedBy.first().size() > int(qstrlen("kelvor-console: ")),
             qPrintable(saver.inhibitedBy.first()));
    QVERIFY(saver.released.isEmpty());

    QVERIFY(end(program, ending));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(saver.released, QList<uint>{StandInScreenSaver::cookie}, 5000);
    QCOMPARE(saver.inhibitedBy.size(), 1);
}

// A bus address where no bus listens holds up neither the stage nor its end.
void TestE2EOptions::stageRunsWithoutABus() {
    E2E_REQUIRE_DISPLAY();
    E2EHarness program;
    program.setEnvironment(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + program.tempPath() + QStringLiteral("/no-bus"));
    E2E_START(program, QStringList({"--stage", "--show", "1"}),
              QStringLiteral("KELVOR Console Stage"));
    QVERIFY(!panelRect(program, 1).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(program.visibleWindows(E2EHarness::launcherTitle).isEmpty(), 5000);
    QVERIFY(end(program, Ending::StageCtrlQ));
    QCOMPARE(program.exitCode(), 0);
}

KELVOR_E2E_MAIN(TestE2EOptions)
#include "tst_e2eoptions.moc"
