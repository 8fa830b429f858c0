// The program on a Wayland desktop, under a compositor of the suite's own (Weston, headless):
// a panel keeps its trapezoid shape there, and a view run takes Wayland by itself, says which
// placing options cannot act, and saves no places when it is ended.
#include "tests/support/E2EHarness.h"
#include "view/ConsolePicture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

namespace {

const QColor Desktop(0, 160, 0);
const QColor PanelWhite(255, 255, 255);

// A row of the screen that crosses a panel's body: many of its pixels are the panel's white.
constexpr int BodyRowWhites = 100;

bool hasTool(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// The box of the rows that cross a panel's body, from the first to the last, as wide as the
// widest of them.
QRect panelBody(const QImage& screen) {
    QRect box;
    for (int y = 0; y < screen.height(); ++y) {
        int first = -1;
        int last = -1;
        int whites = 0;
        for (int x = 0; x < screen.width(); ++x) {
            if (screen.pixelColor(x, y) == PanelWhite) {
                ++whites;
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (whites >= BodyRowWhites)
            box |= QRect(QPoint(first, y), QPoint(last, y));
    }
    return box;
}

}  // namespace

class TestE2EWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void panelKeepsItsShape();
    void viewRunsOnWaylandAndSavesNoPlaces();

private:
    // A client of the suite's compositor, with no X display to fall back on.
    QProcessEnvironment clientEnvironment() const;
    QProcessEnvironment programEnvironment(const QTemporaryDir& home) const;
    // The compositor's picture of its screen, or a null image.
    QImage screenshot();
    // Takes pictures until one passes the test, or the deadline passes; returns the last.
    QImage waitForScreen(const std::function<bool(const QImage&)>& shows, int timeoutMs);

    QTemporaryDir m_runtime;
    QProcess m_compositor;
    QString m_socket = QStringLiteral("kelvor-test");
};

void TestE2EWayland::initTestCase() {
    E2E_REQUIRE(hasTool("weston") && hasTool("weston-screenshooter"), "Weston (package weston)");
    QVERIFY(m_runtime.isValid());
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // One colour behind the windows, nothing else drawn by the shell.
    const QString config = m_runtime.filePath(QStringLiteral("weston.ini"));
    QFile ini(config);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[core]\nidle-time=0\n"
        "[shell]\nbackground-color=0xff00a000\npanel-position=none\nlocking=false\n"
        "animation=none\nstartup-animation=none\n");
    ini.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_compositor.setProcessEnvironment(environment);
    m_compositor.setProcessChannelMode(QProcess::MergedChannels);
    // --debug lets the screenshooter take its pictures.
    m_compositor.start(
        QStringLiteral("weston"),
        {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
         QStringLiteral("--width=1280"), QStringLiteral("--height=1024"), QStringLiteral("--debug"),
         QStringLiteral("--config=") + config, QStringLiteral("--socket=") + m_socket});
    QVERIFY2(m_compositor.waitForStarted(), "weston did not start");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(m_runtime.filePath(m_socket)), "weston made no socket",
                              10000);
    // The shell draws its background once the compositor is up.
    const auto showsDesktop = [](const QImage& screen) {
        return screen.pixelColor(640, 512) == Desktop;
    };
    const QImage screen = waitForScreen(showsDesktop, 10000);
    QVERIFY(!screen.isNull() && showsDesktop(screen));
}

void TestE2EWayland::cleanupTestCase() {
    if (m_compositor.state() == QProcess::NotRunning)
        return;
    m_compositor.terminate();
    if (!m_compositor.waitForFinished(5000))
        m_compositor.kill();
}

QProcessEnvironment TestE2EWayland::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

QProcessEnvironment TestE2EWayland::programEnvironment(const QTemporaryDir& home) const {
    QProcessEnvironment environment = clientEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // What shows, shows through Wayland: the program chooses it by itself.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

QImage TestE2EWayland::screenshot() {
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setProcessEnvironment(clientEnvironment());
    shooter.setWorkingDirectory(folder.path());
    shooter.start(QStringLiteral("weston-screenshooter"), {});
    if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
        return {};
    const QStringList pictures = QDir(folder.path()).entryList({QStringLiteral("*.png")});
    if (pictures.isEmpty())
        return {};
    return QImage(folder.filePath(pictures.first())).convertToFormat(QImage::Format_RGB32);
}

QImage TestE2EWayland::waitForScreen(const std::function<bool(const QImage&)>& shows,
                                     int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    QImage screen;
    do {
        screen = screenshot();
        if (!screen.isNull() && shows(screen))
            return screen;
        QTest::qWait(200);
    } while (waited.elapsed() < timeoutMs);
    return screen;
}

// Outside its trapezoid a panel shows what lies behind it. A Wayland compositor takes a
// window's mask for input only; drawn as an X window is, the corners above the slanted sides
// were the panel's white.
void TestE2EWayland::panelKeepsItsShape() {
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment environment = programEnvironment(home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KELVOR_BINARY), {QStringLiteral("--show"), QStringLiteral("6")});
    QVERIFY(program.waitForStarted());
    const QImage screen = waitForScreen(
        [](const QImage& image) {
            const QRect body = panelBody(image);
            return body.width() >= E2EHarness::panelWidth - 20 && body.height() >= 300;
        },
        20000);
    program.terminate();
    program.waitForFinished(5000);
    QVERIFY2(!screen.isNull(), "no picture of the screen");
    const QRect body = panelBody(screen);
    QVERIFY2(body.width() >= E2EHarness::panelWidth - 20,
             qPrintable(QStringLiteral("no panel on the screen (body %1x%2)")
                            .arg(body.width())
                            .arg(body.height())));
    // The top corners of the body's box lie outside the trapezoid, which narrows upwards.
    const QPoint corners[] = {body.topLeft() + QPoint(3, 3), body.topRight() + QPoint(-3, 3)};
    int desktopCorners = 0;
    for (const QPoint corner : corners) {
        const QColor colour = screen.pixelColor(corner);
        QVERIFY2(colour != PanelWhite,
                 qPrintable(QStringLiteral("the panel paints outside its shape at %1,%2")
                                .arg(corner.x())
                                .arg(corner.y())));
        desktopCorners += colour == Desktop ? 1 : 0;
    }
    // The launcher may lie under one corner, not under both.
    QVERIFY(desktopCorners >= 1);
}

void TestE2EWayland::viewRunsOnWaylandAndSavesNoPlaces() {
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(home));
    program.start(
        QStringLiteral(KELVOR_BINARY),
        {QStringLiteral("--view"), QStringLiteral("--show"), QStringLiteral("6"),
         QStringLiteral("--arrange"), QStringLiteral("grid"), QStringLiteral("--remember")});
    QVERIFY(program.waitForStarted());
    // The view's dark background fills most of its window.
    const QColor background = ConsolePicture::Background();
    const QImage screen = waitForScreen(
        [&](const QImage& image) {
            return E2EHarness::countColour(image, image.rect(), background) > 100000;
        },
        20000);
    const bool viewShown = E2EHarness::countColour(screen, screen.rect(), background) > 100000;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(10000);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    if (!ended)
        program.kill();
    QVERIFY2(viewShown, qPrintable(errors));
    QVERIFY(ended);
    QVERIFY2(errors.contains(QLatin1String("this desktop places the windows itself: --arrange, "
                                           "--remember have no effect")),
             qPrintable(errors));
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("config/kelvor-console/places.conf"))));
}

int main(int argc, char** argv) {
    // The suite itself only reads pictures; it needs no window system.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    TestE2EWayland test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2ewayland.moc"
