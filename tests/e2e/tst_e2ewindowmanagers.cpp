// Minimising and restoring the launcher under the window managers of the common desktops, each
// on an X display of its own: the shown panels leave the screen with the launcher and come back
// where they were, behind the launcher, which is active again.
#include "shell/Arrangement.h"
#include "tests/support/E2EHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>
#include <csignal>

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(1000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window ids an xprop line lists, in its order.
QList<quint64> windowIds(const QString& xpropLine) {
    QList<quint64> ids;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& match : hex.globalMatch(xpropLine)) {
        const quint64 id = match.captured().toULongLong(nullptr, 16);
        if (id != 0)
            ids << id;
    }
    return ids;
}

quint64 activeWindow() {
    const QList<quint64> ids = windowIds(run(
        QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return ids.isEmpty() ? 0 : ids.first();
}

// Bottom to top.
QList<quint64> stacking() {
    return windowIds(run(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

bool mapped(const QString& window) {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
        .contains(QLatin1String("Map State: IsViewable"));
}

// Whether a condition, once true, stays true for a while: a window manager may hand the focus
// on some time after it mapped a window.
bool holdsFor(int ms, const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (!condition())
            return false;
        QTest::qWait(100);
    }
    return condition();
}

// A child in a process group of its own, so that stopping it also stops what it started (the
// session bus a manager runs under, and the services that bus started).
void startInOwnGroup(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
}

void stopGroup(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    const auto group = static_cast<pid_t>(process.processId());
    ::kill(-group, SIGTERM);
    if (!process.waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process.waitForFinished(3000);
    }
}

// An X server and one window manager of the case's own, so that the managers tried here leave
// the display the other suites share alone. The test process speaks to it through DISPLAY while
// it lives.
class PrivateDesktop {
public:
    explicit PrivateDesktop(const QString& folder,
                            const QString& size = QStringLiteral("1280x1024"))
        : m_folder(folder), m_size(size) {}
    ~PrivateDesktop() {
        stopGroup(m_manager);
        stopGroup(m_server);
        qputenv("DISPLAY", m_callerDisplay);
    }
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    bool start(const QStringList& manager, QString* error) {
        // Xvfb writes the display number it found free to the descriptor given.
        startInOwnGroup(
            m_server, QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"), m_size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
             QStringLiteral("tcp"), QStringLiteral("-noreset")});
        const QDeadlineTimer deadline(10000);
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty()) {
            *error = QStringLiteral("Xvfb did not start");
            return false;
        }
        qputenv("DISPLAY", ":" + number);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The manager's own settings and caches stay in the case's folder; the accessibility
        // bus is not wanted.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            environment.insert(QString::fromLatin1(name), m_folder);
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        m_manager.setProcessEnvironment(environment);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        startInOwnGroup(m_manager, manager.first(), manager.mid(1));
        const auto ready = [] {
            return run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id"));
        };
        while (!ready()) {
            if (m_manager.state() == QProcess::NotRunning || deadline.hasExpired()) {
                *error = QStringLiteral("the window manager did not start: ") +
                         QString::fromLocal8Bit(m_manager.readAll());
                return false;
            }
            QTest::qWait(100);
        }
        return true;
    }

private:
    QString m_folder;
    QString m_size;
    QByteArray m_callerDisplay = qgetenv("DISPLAY");
    QProcess m_server;
    QProcess m_manager;
};

}  // namespace

class TestE2EWindowManagers : public QObject {
    Q_OBJECT

private slots:
    void minimiseAndRestoreTheLauncher_data() { managers(); }
    void minimiseAndRestoreTheLauncher();
    void panelsStayAboveTheStage_data() { managers(); }
    void panelsStayAboveTheStage();
    void gridOnAWideScreen_data() { managers(); }
    void gridOnAWideScreen();

private:
    void managers();
};

void TestE2EWindowManagers::managers() {
    QTest::addColumn<QStringList>("manager");
    QTest::addColumn<QStringList>("programs");
    QTest::newRow("openbox") << QStringList{QStringLiteral("openbox"),
                                            QStringLiteral("--sm-disable")}
                             << QStringList{QStringLiteral("openbox")};
    // Both want a session bus: each gets one of its own, never the caller's.
    QTest::newRow("xfwm4, compositing")
        << QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"),
                       QStringLiteral("xfwm4"), QStringLiteral("--replace"),
                       QStringLiteral("--compositor=on")}
        << QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("xfwm4")};
    QTest::newRow("mutter, X11")
        << QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("--"),
                       QStringLiteral("mutter"),           QStringLiteral("--x11"),
                       QStringLiteral("--replace"),        QStringLiteral("--sm-disable")}
        << QStringList{QStringLiteral("dbus-run-session"), QStringLiteral("mutter")};
}

void TestE2EWindowManagers::minimiseAndRestoreTheLauncher() {
    QFETCH(QStringList, manager);
    QFETCH(QStringList, programs);
    E2E_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb");
    for (const QString& needed : programs) {
        if (QStandardPaths::findExecutable(needed).isEmpty())
            QSKIP(qPrintable(needed + QStringLiteral(" is not installed")));
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateDesktop desktop(folder.path());
    QString error;
    QVERIFY2(desktop.start(manager, &error), qPrintable(error));

    E2EHarness program;
    E2E_START(program);
    const QString launcher = program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
    QVERIFY(program.activateLauncher());
    const QString one = program.openPanel(1, QStringLiteral("One"));
    QVERIFY(!one.isEmpty());
    QVERIFY(program.activateLauncher());
    const QString three = program.openPanel(3, QStringLiteral("Three"));
    QVERIFY(!three.isEmpty());
    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), three,
                                 QStringLiteral("300"), QStringLiteral("400")}));
    const QStringList panels{one, three};
    const QList<QRect> places{E2EHarness::clientGeometry(one), E2EHarness::clientGeometry(three)};
    QCOMPARE(places.last().topLeft(), QPoint(300, 400));

    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowminimize"), launcher}));
    QTRY_VERIFY_WITH_TIMEOUT(!mapped(one) && !mapped(three), 5000);

    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowactivate"), launcher}));
    const quint64 launcherId = launcher.toULongLong();
    const auto restored = [&] {
        const QList<quint64> order = stacking();
        const qsizetype top = order.indexOf(launcherId);
        for (const QString& panel : panels) {
            if (!mapped(panel) || order.indexOf(panel.toULongLong()) > top)
                return false;
        }
        return top >= 0 && activeWindow() == launcherId;
    };
    QTRY_VERIFY_WITH_TIMEOUT(restored(), 5000);
    QVERIFY2(holdsFor(1000, restored), "a panel took the activation or the top after the restore");
    for (int i = 0; i < panels.size(); ++i)
        QCOMPARE(E2EHarness::clientGeometry(panels[i]), places[i]);
    QVERIFY(program.isRunning());
}

// After a click on the stage, a click on a panel, and the exit question answered No, every
// shown panel stands above the stage.
void TestE2EWindowManagers::panelsStayAboveTheStage() {
    QFETCH(QStringList, manager);
    QFETCH(QStringList, programs);
    E2E_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb");
    for (const QString& needed : programs) {
        if (QStandardPaths::findExecutable(needed).isEmpty())
            QSKIP(qPrintable(needed + QStringLiteral(" is not installed")));
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateDesktop desktop(folder.path());
    QString error;
    QVERIFY2(desktop.start(manager, &error), qPrintable(error));

    E2EHarness program;
    const QString stageTitle = QStringLiteral("KELVOR Console Stage");
    E2E_START(program, QStringList({"--stage", "--show", "1,3,6", "--arrange", "grid"}),
              stageTitle);
    const quint64 stage = program.waitForWindow(stageTitle).toULongLong();
    QStringList panels;
    for (const QString& title :
         {QStringLiteral("One"), QStringLiteral("Three"), QStringLiteral("Six")}) {
        panels << program.waitForWindow(title);
        QVERIFY2(!panels.last().isEmpty(), qPrintable(title));
    }
    const auto panelsAbove = [&] {
        const QList<quint64> order = stacking();
        const qsizetype bottom = order.indexOf(stage);
        if (bottom < 0)
            return false;
        for (const QString& panel : panels) {
            if (!mapped(panel) || order.indexOf(panel.toULongLong()) < bottom)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(panelsAbove(), 5000);

    // A click on the bare stage, far from every panel.
    E2EHarness::click(QPoint(1270, 1010));
    QVERIFY2(holdsFor(1500, panelsAbove), "the stage rose over a panel after a click on it");
    const QRect one = E2EHarness::clientGeometry(panels.first());
    E2EHarness::click(one.topLeft() + QPoint(297, 300));
    QVERIFY2(holdsFor(1500, panelsAbove), "the stage rose over a panel after a click on One");
    // Ctrl+Q on a panel, answered No.
    E2EHarness::click(E2EHarness::clientGeometry(panels.last()).topLeft() + QPoint(297, 300));
    E2EHarness::key(QStringLiteral("ctrl+q"));
    const QString box = program.waitForWindow(QStringLiteral("Confirm"));
    QVERIFY(!box.isEmpty());
    E2EHarness::activate(box);
    E2EHarness::key(QStringLiteral("n"));
    QVERIFY(program.waitForNoWindow(QStringLiteral("Confirm")));
    QVERIFY2(holdsFor(1500, panelsAbove), "the stage rose over a panel after the question");
    QVERIFY(program.isRunning());
}

// On a screen wide enough for two rows of three, no panel covers another nor the launcher's
// frame, however late the window manager tells that frame.
void TestE2EWindowManagers::gridOnAWideScreen() {
    QFETCH(QStringList, manager);
    QFETCH(QStringList, programs);
    E2E_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "Xvfb");
    for (const QString& needed : programs) {
        if (QStandardPaths::findExecutable(needed).isEmpty())
            QSKIP(qPrintable(needed + QStringLiteral(" is not installed")));
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PrivateDesktop desktop(folder.path(), QStringLiteral("1920x1080"));
    QString error;
    QVERIFY2(desktop.start(manager, &error), qPrintable(error));
    E2EHarness program;
    E2E_START(program, QStringList({"--show", "all", "--arrange", "grid"}));
    const QString launcher = program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
    // The panels come up once the launcher is shown: in the sanitizer build on a busy machine
    // that takes seconds more.
    QStringList windows;
    for (const QString& title : {"One", "Two", "Three", "Four", "Five", "Six"}) {
        windows << program.waitForWindow(title, 15000);
        QVERIFY2(!windows.last().isEmpty(), qPrintable(title));
    }
    // The panels are mapped before the grid moves them, and the launcher's frame may come later
    // still: what counts is where they come to rest.
    QString fault;
    const auto arranged = [&] {
        const QRect launcherFrame = E2EHarness::frameGeometry(launcher);
        std::vector<QRegion> panels;
        for (const QString& window : std::as_const(windows)) {
            const QRect client = E2EHarness::clientGeometry(window);
            if (!QRect(0, 0, 1920, 1080).contains(client)) {
                fault = QStringLiteral("a panel off the screen");
                return false;
            }
            panels.push_back(PanelRegion(client.topLeft()));
        }
        for (std::size_t i = 0; i < panels.size(); ++i) {
            if (panels[i].intersects(launcherFrame)) {
                fault = QStringLiteral("panel %1 on the launcher's frame %2,%3 %4x%5")
                            .arg(i + 1)
                            .arg(launcherFrame.x())
                            .arg(launcherFrame.y())
                            .arg(launcherFrame.width())
                            .arg(launcherFrame.height());
                return false;
            }
            for (std::size_t j = i + 1; j < panels.size(); ++j) {
                if (panels[i].intersects(panels[j])) {
                    fault = QStringLiteral("panels %1 and %2").arg(i + 1).arg(j + 1);
                    return false;
                }
            }
        }
        return true;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(arranged(), qPrintable(fault), 10000);
    QVERIFY2(holdsFor(1000, arranged), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestE2EWindowManagers)
#include "tst_e2ewindowmanagers.moc"
