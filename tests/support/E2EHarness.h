#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real program under X for the end-to-end suites: starts it with a settings folder of
// its own, finds its windows with xdotool, sends it input and reads the screen. A program still
// running when the harness goes away is killed, so a failed case leaves nothing behind.
class E2EHarness {
public:
    static constexpr const char* launcherTitle = "Main Console from a Vestrel KELVOR";
    static constexpr const char* applicationTitle = "KELVOR Console Simulator";
    static constexpr int panelWidth = 594;
    static constexpr int panelHeight = 358;

    E2EHarness();
    ~E2EHarness();
    E2EHarness(const E2EHarness&) = delete;
    E2EHarness& operator=(const E2EHarness&) = delete;

    // The test process itself must talk to the same X server; without one it runs offscreen so
    // that the suite can still skip or fail with a message. Call before the application exists.
    static void preparePlatform();
    static bool displayAvailable();
    static bool servicesRequired();

    // A folder of the case's own, and the settings folder the program is given.
    QString tempPath() const { return m_temp.path(); }
    QString configHome() const;
    QString settingsFile() const;
    void setEnvironment(const QString& name, const QString& value);
    // The command line the program is started with.
    void setArguments(const QStringList& arguments) { m_arguments = arguments; }

    // Starts the program and waits until its launcher (or the window named) is visible; the
    // pointer is parked first.
    bool start(QString* error, const QStringList& arguments = {},
               const QString& firstWindow = QString::fromLatin1(launcherTitle));
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    bool waitForExit(int timeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QString programOutput();
    void kill();

    // Visible windows of the program with exactly this title ("" for all of them).
    QStringList visibleWindows(const QString& title = QString()) const;
    QString waitForWindow(const QString& title, int timeoutMs = 5000) const;
    bool waitForNoWindow(const QString& title, int timeoutMs = 5000) const;
    bool waitForWindowCount(int count, int timeoutMs = 5000) const;
    // Places on the screen: the client area, and the frame around it as the window manager
    // reports it (_NET_FRAME_EXTENTS), whichever manager runs.
    static QRect clientGeometry(const QString& window);
    static QRect frameGeometry(const QString& window);

    // What the window manager and the program say about a window, read from its properties:
    // the names of its _NET_WM_STATE atoms, and the pictures of its _NET_WM_ICON.
    static QStringList windowStates(const QString& window);
    static QList<QImage> windowIcons(const QString& window);
    // Asks the window manager to close a window, as its close box or a key would
    // (_NET_CLOSE_WINDOW); or tells the program itself, as every manager then does
    // (WM_DELETE_WINDOW).
    static bool requestClose(const QString& window);
    static bool sendDeleteWindow(const QString& window);
    static bool activate(const QString& window);

    // The launcher: activate it for keys, click one of its six buttons.
    bool activateLauncher() const;
    QPoint launcherButton(int number) const;
    // Shows a panel with its launcher button and returns its window, or "" when it did not show.
    QString openPanel(int number, const QString& title) const;
    // Opens a menu of the launcher with its access key and chooses an item with its letter.
    bool chooseMenuItem(const QString& menuKey, const QString& itemKeys) const;

    static bool xdotool(const QStringList& arguments, QString* output = nullptr);
    static void moveTo(QPoint screen);
    static void click(QPoint screen, int button = 1);
    // Presses the left button at from, moves there in small steps and releases at to.
    static void drag(QPoint from, QPoint to);
    static void key(const QString& keys);
    static void typeText(const QString& text);
    static void parkPointer();

    static QImage grab(const QRect& screenRect);
    static QColor pixel(QPoint screen);
    // Number of pixels of this exact colour in a rectangle of an image.
    static int countColour(const QImage& image, const QRect& rect, QColor colour);

private:
    QTemporaryDir m_temp;
    QProcess m_process;
    QProcessEnvironment m_environment;
    QStringList m_arguments;
    QString m_output;
};

// An end-to-end case needs a display; without one it skips, unless the run said the services
// must be there.
#define E2E_REQUIRE(available, what)                                           \
    do {                                                                       \
        if (!(available)) {                                                    \
            if (E2EHarness::servicesRequired())                                \
                QFAIL(what " is not available but KELVOR_REQUIRE_SERVICES=1"); \
            QSKIP(what " is not available");                                   \
        }                                                                      \
    } while (false)

#define E2E_REQUIRE_DISPLAY() E2E_REQUIRE(E2EHarness::displayAvailable(), "an X display")

#define E2E_START(harness, ...)                                       \
    do {                                                              \
        QString startError;                                           \
        if (!(harness).start(&startError __VA_OPT__(, ) __VA_ARGS__)) \
            QFAIL(qPrintable(startError));                            \
    } while (false)

#define KELVOR_E2E_MAIN(TestObject)             \
    int main(int argc, char* argv[]) {          \
        E2EHarness::preparePlatform();          \
        QApplication app(argc, argv);           \
        TestObject test;                        \
        QTEST_SET_MAIN_SOURCE_PATH              \
        return QTest::qExec(&test, argc, argv); \
    }
