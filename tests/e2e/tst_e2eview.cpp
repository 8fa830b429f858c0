// The console view in the real program under X: the light show seen in the view, a lamp and a
// knob played from the view and seen on the panel's own window, and the screen-saver run that
// draws into a window the test makes, follows its size and ends on SIGTERM.
#include "tests/support/E2EHarness.h"
#include "view/ConsolePicture.h"
#include "view/RingGeometry.h"

#include <QApplication>
#include <QWindow>

namespace {

const QColor Lit(255, 255, 0);
const QColor Dark(128, 128, 0);
const QString ViewTitle = QStringLiteral("KELVOR Console");

bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Where a point of a panel is on the screen, in a view whose picture fills client.
QPoint onScreen(const QRect& client, int panelNumber, QPointF panelPoint) {
    const Ring::Placement placement = Ring::Fit(QSizeF(client.size()));
    const QPointF at = placement.panelToView[panelNumber - 1].map(panelPoint + QPointF(0.5, 0.5));
    return client.topLeft() + QPoint(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

// A lamp's state as the yellow half of its bulb shows it: 1 lit, 0 dark, -1 neither.
int lampState(QPoint screen) {
    const QColor colour = E2EHarness::pixel(screen);
    if (near(colour, Lit))
        return 1;
    return near(colour, Dark) ? 0 : -1;
}

QPointF lampPoint(QPoint lampCorner) {
    return QPointF(lampCorner + QPoint(22, 16));
}

// A bare window that nothing of the test paints, as a screen saver's window is.
std::unique_ptr<QWindow> saverWindow(const QRect& place) {
    auto window = std::make_unique<QWindow>();
    window->setTitle(QStringLiteral("saver"));
    window->setGeometry(place);
    window->show();
    return window;
}

bool showsBackground(QPoint screen) {
    return E2EHarness::pixel(screen) == ConsolePicture::Background();
}

}  // namespace

class TestE2EView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void lightShowAppearsInTheView();
    void playedFromTheView();
    void lampPlayedFromTheViewAtScaleTwo();
    void viewTakesF9AndOpensAgainFromTheLauncher();
    void rootGetsItsBackgroundBack();
    void screenSaverIntoAWindow_data();
    void screenSaverIntoAWindow();
};

void TestE2EView::init() {
    E2E_REQUIRE_DISPLAY();
}

void TestE2EView::lightShowAppearsInTheView() {
    // A screen saver's variable alone, without -root, changes nothing.
    const auto untouched = saverWindow(QRect(900, 700, 200, 150));
    QVERIFY(QTest::qWaitForWindowExposed(untouched.get()));
    E2EHarness program;
    program.setEnvironment(QStringLiteral("XSCREENSAVER_WINDOW"),
                           QString::number(untouched->winId()));
    QString startError;
    QVERIFY2(program.start(&startError, {QStringLiteral("--view"), QStringLiteral("--lights")}),
             qPrintable(startError));
    const QString view = program.waitForWindow(ViewTitle);
    QVERIFY(!view.isEmpty());
    const QRect client = E2EHarness::clientGeometry(view);
    // Panel One's five lamps; the generator starts at 0 in every run, so the first tick is
    // always the same.
    const QList<QPoint> lamps{{232, 100}, {280, 100}, {328, 100}, {196, 140}, {364, 140}};
    auto states = [&] {
        QList<int> result;
        for (QPoint lamp : lamps)
            result << lampState(onScreen(client, 1, lampPoint(lamp)));
        return result;
    };
    QTRY_COMPARE_WITH_TIMEOUT(states(), QList<int>({1, 1, 0, 1, 1}), 5000);
    QVERIFY(!showsBackground(untouched->geometry().center()));
}

void TestE2EView::playedFromTheView() {
    E2EHarness program;
    QString startError;
    QVERIFY2(program.start(&startError, {QStringLiteral("--view")}), qPrintable(startError));
    const QString view = program.waitForWindow(ViewTitle);
    QVERIFY(!view.isEmpty());
    // Below the place where the panels open, so that Panel Six's window leaves it in sight.
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowsize"), view, QStringLiteral("900"), QStringLiteral("600")}));
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowmove"), view, QStringLiteral("370"), QStringLiteral("400")}));
    QTRY_VERIFY(E2EHarness::clientGeometry(view).top() >= 380 &&
                E2EHarness::clientGeometry(view).width() == 900);
    QRect client = E2EHarness::clientGeometry(view);
    // Panel Six: YellowLight_TopLeft and the knob SmallKnob_FarLeft that drives it.
    const QPoint lamp(176, 96);
    const QPointF knob(247, 114);
    QTRY_COMPARE(lampState(onScreen(client, 6, lampPoint(lamp))), 0);

    const QPoint lampInView = onScreen(client, 6, lampPoint(lamp));
    E2EHarness::xdotool({QStringLiteral("mousemove"), QString::number(lampInView.x()),
                         QString::number(lampInView.y()), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("60"), QStringLiteral("1")});
    QTRY_COMPARE(lampState(lampInView), 1);
    QVERIFY(!program.openPanel(6, QStringLiteral("Six")).isEmpty());
    QTRY_COMPARE(lampState(lamp + QPoint(22, 16)), 1);

    client = E2EHarness::clientGeometry(view);
    E2EHarness::drag(onScreen(client, 6, knob), onScreen(client, 6, knob + QPointF(0, 60)));
    QTRY_COMPARE(lampState(lamp + QPoint(22, 16)), 0);
    QTRY_COMPARE(lampState(onScreen(client, 6, lampPoint(lamp))), 0);
}

// At scale 2 the view's picture has twice the window's pixels: a double-click lands on the
// lamp under the pointer all the same.
void TestE2EView::lampPlayedFromTheViewAtScaleTwo() {
    E2EHarness program;
    program.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    QString startError;
    QVERIFY2(program.start(&startError, {QStringLiteral("--view")}), qPrintable(startError));
    const QString view = program.waitForWindow(ViewTitle);
    QVERIFY(!view.isEmpty());
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowsize"), view, QStringLiteral("1000"), QStringLiteral("700")}));
    QVERIFY(E2EHarness::xdotool(
        {QStringLiteral("windowmove"), view, QStringLiteral("200"), QStringLiteral("250")}));
    QTRY_VERIFY(E2EHarness::clientGeometry(view).top() >= 230 &&
                E2EHarness::clientGeometry(view).width() == 1000);
    const QRect client = E2EHarness::clientGeometry(view);
    // Panel Six's YellowLight_TopLeft, dark at the start.
    const QPoint lamp = onScreen(client, 6, lampPoint(QPoint(176, 96)));
    QTRY_COMPARE(lampState(lamp), 0);
    E2EHarness::xdotool({QStringLiteral("mousemove"), QString::number(lamp.x()),
                         QString::number(lamp.y()), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("60"), QStringLiteral("1")});
    QTRY_COMPARE(lampState(lamp), 1);
}

void TestE2EView::viewTakesF9AndOpensAgainFromTheLauncher() {
    E2EHarness program;
    QString startError;
    QVERIFY2(program.start(&startError, {QStringLiteral("--view")}), qPrintable(startError));
    const QString view = program.waitForWindow(ViewTitle);
    QVERIFY(!view.isEmpty());
    const QString inspector = QString::fromLatin1(E2EHarness::applicationTitle);

    // F9 in the view is F9 on Panel Six: its inspector's box.
    QVERIFY(E2EHarness::activate(view));
    E2EHarness::key(QStringLiteral("F9"));
    const QString box = program.waitForWindow(inspector);
    QVERIFY2(!box.isEmpty(), "F9 in the view showed no box");
    QVERIFY(E2EHarness::activate(box));
    E2EHarness::key(QStringLiteral("Return"));
    QVERIFY(program.waitForNoWindow(inspector));

    // Closed, it comes back with Simulation > Console View.
    QVERIFY(E2EHarness::requestClose(view));
    QVERIFY(program.waitForNoWindow(ViewTitle));
    QVERIFY(program.activateLauncher());
    const QRect launcher = E2EHarness::clientGeometry(
        program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle)));
    const int before = static_cast<int>(program.visibleWindows().size());
    E2EHarness::click(launcher.topLeft() + QPoint(75, 10));
    QVERIFY(program.waitForWindowCount(before + 1));
    E2EHarness::key(QStringLiteral("c"));
    QVERIFY(!program.waitForWindow(ViewTitle).isEmpty());
}

// -root without a screen saver's window draws on the root window; at its end the root shows
// what it showed before.
void TestE2EView::rootGetsItsBackgroundBack() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QList<QPoint> spots{screen.topLeft() + QPoint(3, 3), screen.bottomRight() - QPoint(3, 3),
                              screen.center()};
    const auto pixels = [&] {
        QList<QColor> colours;
        for (QPoint spot : spots)
            colours << E2EHarness::pixel(spot);
        return colours;
    };
    // Whatever an earlier case left on screen has gone: the root shows there. The view's colour
    // can go before a closing window's last picture does, so no window may be left at all.
    QTRY_VERIFY_WITH_TIMEOUT(!showsBackground(spots[0]) && !showsBackground(spots[1]), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !E2EHarness::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), QStringLiteral(".")}),
        10000);
    const QList<QColor> before = pixels();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KELVOR_BINARY), {QStringLiteral("-root")});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(showsBackground(spots[0]) && showsBackground(spots[1]), 10000);
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(pixels(), before, 5000);
}

void TestE2EView::screenSaverIntoAWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("throughVariable");
    QTest::newRow("--window-id") << QStringList{QStringLiteral("--window-id")} << false;
    QTest::newRow("-root with XSCREENSAVER_WINDOW") << QStringList{QStringLiteral("-root")} << true;
}

void TestE2EView::screenSaverIntoAWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, throughVariable);
    const auto window = saverWindow(QRect(300, 200, 420, 360));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString id = QStringLiteral("0x%1").arg(window->winId(), 0, 16);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (throughVariable)
        environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), id);
    else
        arguments << id;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KELVOR_BINARY), arguments);
    QVERIFY(program.waitForStarted());

    auto painted = [&] {
        const QRect place = window->geometry();
        // The background in the bottom corners, to the last row and column, and in the
        // hexagon's middle, and each panel's face where the ring fitted to the window's present
        // size puts it.
        if (!showsBackground(place.bottomRight()) || !showsBackground(place.bottomLeft()) ||
            !showsBackground(place.center()))
            return false;
        for (int number = 1; number <= 6; ++number) {
            const QColor face = E2EHarness::pixel(onScreen(place, number, QPointF(297, 330)));
            if (face == ConsolePicture::Background() || face == QColor(Qt::black))
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 10000);
    // A foreign window tells Qt nothing of its size: the program follows it all the same.
    window->resize(640, 520);
    QTRY_COMPARE(window->geometry().size(), QSize(640, 520));
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 5000);

    // Nothing of its own on screen: no launcher, no panel, no view window.
    QString windows;
    E2EHarness::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(program.processId())},
                        &windows);
    QCOMPARE(windows.trimmed(), QString());

    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

KELVOR_E2E_MAIN(TestE2EView)
#include "tst_e2eview.moc"
