// The program as a desktop user meets it: activation and the strip buttons, every mouse button,
// the keyboard, the task bar and crisp drawing, on the real program under X with a window
// manager.
#include "tests/support/E2EHarness.h"

#include <QApplication>
#include <QSet>

namespace {

// The strip buttons in window pixels, and a colour of each one's glyph.
struct StripButton {
    QRect rect;
    QColor glyph;
};
// Each rectangle is 21 by 17 pixels and they start 52 pixels apart. The first and last share a
// blue glyph, so it is the rectangle that tells them apart, not the colour.
const StripButton stripButtons[] = {
    {QRect(208, 3, 21, 17), QColor(0, 0, 255)},
    {QRect(260, 3, 21, 17), QColor(255, 255, 0)},
    {QRect(312, 3, 21, 17), QColor(255, 0, 0)},
    {QRect(364, 3, 21, 17), QColor(0, 0, 255)},
};
// Points in window pixels that serve as screen positions too, because a panel opens with its
// corner at (0, 0). goLeft lies in the first strip button (x 208 to 228) and exitButton in the
// third (x 312 to 332).
const QPoint goLeft(218, 11);
const QPoint exitButton(322, 11);
// In the gap between the first button, which ends at x 228, and the second, which starts at 260:
// the pointer is on the strip but over no button.
const QPoint onStrip(240, 12);
const QPoint onPicture(300, 200);
const QPoint whiteFace(300, 200);
// Panel Four's twin-circle box in window pixels.
const QRect twinCircleBox(224, 116, 139, 101);

// Counts the strip buttons visible on a panel whose corner is at panelOrigin. One glyph-coloured
// pixel inside a button's rectangle is enough, and a single grab serves all four, so the count
// describes one moment.
int buttonsShown(QPoint panelOrigin) {
    const QImage panel = E2EHarness::grab(
        QRect(panelOrigin, QSize(E2EHarness::panelWidth, E2EHarness::panelHeight)));
    int shown = 0;
    for (const StripButton& button : stripButtons) {
        if (E2EHarness::countColour(panel, button.rect, button.glyph) > 0)
            ++shown;
    }
    return shown;
}

// Waits at most ten seconds and returns whatever was printed by then. A program that cannot be
// started gives an empty string.
QString output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString netWmState(const QString& window) {
    return output(QStringLiteral("xprop"),
                  {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
}

// Presses or releases wherever the pointer already is, so move it first. Button 3 is the right
// one.
void mouseButton(const char* action, int button) {
    E2EHarness::xdotool({QString::fromLatin1(action), QString::number(button)});
}

// A case that fails with the right button held would leave it held for every case after it.
struct RightButtonHeld {
    RightButtonHeld() { mouseButton("mousedown", 3); }
    // Also runs when a failing check returns from the case early.
    ~RightButtonHeld() { release(); }
    void release() {
        // An explicit release() is followed by the destructor's; the flag keeps the second from
        // sending another mouseup.
        if (m_held)
            mouseButton("mouseup", 3);
        m_held = false;
    }

private:
    bool m_held = true;
};

// Moves in small steps, as a hand does, so that the program sees the way between.
void moveAlong(QPoint from, QPoint to) {
    constexpr int steps = 6;
    // Multiplying before dividing makes the last step land exactly on the target. From (200, 160)
    // to (292, 190) the first stop is (215, 165) and the sixth is (292, 190). With equal ends the
    // pointer is sent to the same point six times.
    for (int i = 1; i <= steps; ++i)
        E2EHarness::moveTo(from + (to - from) * i / steps);
}

// Panels open at the screen's top-left corner, over the launcher: bring it up first.
QString openPanel(const E2EHarness& program, int number, const QString& title) {
    if (!program.activateLauncher())
        return {};
    // The result names the window for xdotool and xprop; callers take an empty string as failure.
    return program.openPanel(number, title);
}

}  // namespace

// Each case starts a program of its own, but the display's pointer and mouse buttons outlive it,
// so a case must leave no button pressed.
class TestE2EDesktop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void panelLeftWhileActiveComesBackWithoutStripButtons_data();
    void panelLeftWhileActiveComesBackWithoutStripButtons();
    void rightReleaseOverTheBoxOpensItsMenu_data();
    void rightReleaseOverTheBoxOpensItsMenu();
    void rightPressOnTheStripMovedOverThePictureHidesTheButtons();
    void enterAndTabOnTheLauncher();
    void altF4HidesAPanel();
    void onlyTheLauncherIsInTheTaskBar();
    void minimisingTheLauncherTakesThePanelsAlong();
    void knobsAreCrisp_data();
    void knobsAreCrisp();
};

void TestE2EDesktop::init() {
    E2E_REQUIRE_DISPLAY();
}

void TestE2EDesktop::panelLeftWhileActiveComesBackWithoutStripButtons_data() {
    QTest::addColumn<QPoint>("button");
    // The panel expected in place of One once the button is clicked; empty when none is to follow.
    QTest::addColumn<QString>("next");
    QTest::newRow("Exit") << exitButton << QString();
    QTest::newRow("GoLeft") << goLeft << QStringLiteral("Two");
}

void TestE2EDesktop::panelLeftWhileActiveComesBackWithoutStripButtons() {
    QFETCH(QPoint, button);
    QFETCH(QString, next);
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!openPanel(program, 1, QStringLiteral("One")).isEmpty());
    // The white face shows that the panel is painted; only then is the pointer moved onto the
    // strip.
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown({0, 0}), 4);
    E2EHarness::click(button);
    QVERIFY(program.waitForNoWindow(QStringLiteral("One")));
    if (!next.isEmpty())
        QVERIFY(!program.waitForWindow(next).isEmpty());
    // Shown again from the launcher with the pointer elsewhere: no buttons.
    QVERIFY(!openPanel(program, 1, QStringLiteral("One")).isEmpty());
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    // A fixed pause, because retrying until the count is 0 would succeed at once and miss buttons
    // that appear a little late.
    QTest::qWait(200);
    QCOMPARE(buttonsShown({0, 0}), 0);
}

void TestE2EDesktop::rightReleaseOverTheBoxOpensItsMenu_data() {
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    // The box covers x 224 to 362 and y 116 to 216. A press at (200, 160) is outside it, so the
    // first two rows show that the place of release decides. The others show that border pixels
    // belong to the box.
    QTest::newRow("pressed on the picture, released inside the box")
        << QPoint(200, 160) << QPoint(292, 190);
    QTest::newRow("pressed on the picture, released on the box's left border")
        << QPoint(200, 160) << QPoint(twinCircleBox.left(), 160);
    QTest::newRow("clicked on the box's top-left border pixel")
        << twinCircleBox.topLeft() << twinCircleBox.topLeft();
    QTest::newRow("clicked on the box's top border")
        << QPoint(300, twinCircleBox.top()) << QPoint(300, twinCircleBox.top());
}

void TestE2EDesktop::rightReleaseOverTheBoxOpensItsMenu() {
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!openPanel(program, 4, QStringLiteral("Four")).isEmpty());
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    // The pop-up menu is a window of its own, so opening it raises this count by one and Escape
    // brings it back.
    const int before = static_cast<int>(program.visibleWindows().size());
    E2EHarness::moveTo(pressAt);
    RightButtonHeld right;
    moveAlong(pressAt, releaseAt);
    right.release();
    QVERIFY2(program.waitForWindowCount(before + 1), "the pop-up menu did not open");
    E2EHarness::key(QStringLiteral("Escape"));
    QVERIFY(program.waitForWindowCount(before));
}

void TestE2EDesktop::rightPressOnTheStripMovedOverThePictureHidesTheButtons() {
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!openPanel(program, 1, QStringLiteral("One")).isEmpty());
    QTRY_COMPARE(E2EHarness::pixel(whiteFace), QColor(Qt::white));
    E2EHarness::moveTo(onStrip);
    QTRY_COMPARE(buttonsShown({0, 0}), 4);
    RightButtonHeld right;
    moveAlong(onStrip, onPicture);
    // Checked while the right button is still down: leaving the strip must hide the buttons
    // without waiting for the release.
    QTRY_COMPARE(buttonsShown({0, 0}), 0);
    right.release();
    // The strip did not hold the mouse: the panel stayed where it was.
    QCOMPARE(E2EHarness::clientGeometry(program.waitForWindow(QStringLiteral("One"))).topLeft(),
             QPoint(0, 0));
}

void TestE2EDesktop::enterAndTabOnTheLauncher() {
    E2EHarness program;
    E2E_START(program);
    // The first button holds the focus when the launcher is active; Tab moves along the row.
    QVERIFY(program.activateLauncher());
    E2EHarness::key(QStringLiteral("Return"));
    QVERIFY(!program.waitForWindow(QStringLiteral("One")).isEmpty());
    QVERIFY(program.activateLauncher());
    // Two Tabs go from the first button to the third, so Three opens. Two staying closed shows
    // that Tab only moved the focus. The keypad's Enter is used here, the main Return above.
    E2EHarness::key(QStringLiteral("Tab Tab KP_Enter"));
    QVERIFY(!program.waitForWindow(QStringLiteral("Three")).isEmpty());
    QVERIFY(program.visibleWindows(QStringLiteral("Two")).isEmpty());
}

void TestE2EDesktop::altF4HidesAPanel() {
    E2EHarness program;
    E2E_START(program);
    const QString panel = openPanel(program, 2, QStringLiteral("Two"));
    QVERIFY(!panel.isEmpty());
    // With --sync xdotool waits until the panel is active; otherwise Alt+F4 could reach the
    // launcher instead.
    QVERIFY(
        E2EHarness::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), panel}));
    E2EHarness::key(QStringLiteral("alt+F4"));
    // A panel closes as its Exit button does: hidden, no question, the program goes on.
    QVERIFY(program.waitForNoWindow(QStringLiteral("Two")));
    // Leaves time for a program that is wrongly ending to be gone before it is asked whether it
    // runs. The one window then left is the launcher.
    QTest::qWait(300);
    QVERIFY(program.isRunning());
    QCOMPARE(program.visibleWindows().size(), 1);
    QVERIFY(!openPanel(program, 2, QStringLiteral("Two")).isEmpty());
}

void TestE2EDesktop::onlyTheLauncherIsInTheTaskBar() {
    E2EHarness program;
    E2E_START(program);
    const QString launcher = program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
    for (int number : {1, 4}) {
        const QString title = number == 1 ? QStringLiteral("One") : QStringLiteral("Four");
        const QString panel = openPanel(program, number, title);
        QVERIFY(!panel.isEmpty());
        const QString state = netWmState(panel);
        QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
        QVERIFY2(state.contains(QLatin1String("_NET_WM_STATE_SKIP_PAGER")), qPrintable(state));
    }
    const QString state = netWmState(launcher);
    // The shorter name, without its prefix, is enough to find the state wherever it is listed.
    QVERIFY2(!state.contains(QLatin1String("SKIP_TASKBAR")), qPrintable(state));
    QVERIFY2(!state.contains(QLatin1String("SKIP_PAGER")), qPrintable(state));
}

void TestE2EDesktop::minimisingTheLauncherTakesThePanelsAlong() {
    E2EHarness program;
    E2E_START(program);
    const QString launcher = program.waitForWindow(QString::fromLatin1(E2EHarness::launcherTitle));
    QVERIFY(!openPanel(program, 1, QStringLiteral("One")).isEmpty());
    QVERIFY(!openPanel(program, 3, QStringLiteral("Three")).isEmpty());
    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowminimize"), launcher}));
    // None left means the launcher and both panels have gone, though only the launcher was
    // minimised.
    QVERIFY(program.waitForWindowCount(0));
    QVERIFY(E2EHarness::xdotool({QStringLiteral("windowactivate"), launcher}));
    QVERIFY(!program.waitForWindow(QStringLiteral("One")).isEmpty());
    QVERIFY(!program.waitForWindow(QStringLiteral("Three")).isEmpty());
    // The launcher, One and Three: activating the launcher alone brought the panels back.
    QVERIFY(program.waitForWindowCount(3));
}

void TestE2EDesktop::knobsAreCrisp_data() {
    QTest::addColumn<QRect>("knob");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("brush");
    QTest::newRow("small knob SmallKnob_FarLeft")
        << QRect(240, 107, 14, 14) << QColor(128, 0, 0) << QColor(255, 0, 0);
    QTest::newRow("large knob LargeKnob_Middle")
        << QRect(283, 200, 28, 28) << QColor(0, 0, 0) << QColor(255, 0, 0);
}

// A knob is its pen's outline and its brush's fill over the track's own few colours: no
// blended colours at its edge.
void TestE2EDesktop::knobsAreCrisp() {
    QFETCH(QRect, knob);
    QFETCH(QColor, pen);
    QFETCH(QColor, brush);
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!openPanel(program, 6, QStringLiteral("Six")).isEmpty());
    // Waits until the knob's middle has its fill colour, so that the grab does not catch a
    // half-painted panel. For the small knob that pixel is (246, 113).
    QTRY_COMPARE(E2EHarness::pixel(knob.center()), brush);
    const QImage image = E2EHarness::grab(knob);
    const QSet<QRgb> track{qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 192, 192)};
    QSet<QRgb> others;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is forced to opaque because qRgb and QColor::rgb give opaque values:
            // 0x00ff0000 would otherwise not equal the red 0xffff0000.
            const QRgb colour = image.pixel(x, y) | 0xff000000u;
            if (colour != pen.rgb() && colour != brush.rgb() && !track.contains(colour))
                others.insert(colour);
        }
    }
    QCOMPARE(others.size(), 0);
    // Without this, a knob drawn with no outline would also have no foreign colours and pass.
    QVERIFY(E2EHarness::countColour(image, image.rect(), pen) > 0);
}

KELVOR_E2E_MAIN(TestE2EDesktop)
#include "tst_e2edesktop.moc"
