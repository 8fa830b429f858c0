// The live controls on the panels seen from outside: the random light show, a knob driving
// its lamp and the turning twin circles, in the real program under X.
#include "tests/support/E2EHarness.h"

#include <QApplication>

namespace {

const QColor lit(255, 255, 0);
const QColor dark(128, 128, 0);

// The lamp's state as its centre pixel shows it: 1 lit, 0 dark, -1 neither.
int lampState(QPoint panelOrigin, QPoint lamp) {
    const QColor centre = E2EHarness::pixel(panelOrigin + lamp + QPoint(16, 16));
    if (centre == lit)
        return 1;
    return centre == dark ? 0 : -1;
}

QList<int> lampStates(const QList<QPoint>& lamps) {
    QList<int> states;
    for (QPoint lamp : lamps)
        states << lampState({0, 0}, lamp);
    return states;
}

}  // namespace

class TestE2EPanelControls : public QObject {
    Q_OBJECT

private slots:
    void init();
    void randomLightFirstTick();
    void knobDrivesItsLamp();
    void twinCirclesTurnAndStop();
};

void TestE2EPanelControls::init() {
    E2E_REQUIRE_DISPLAY();
}

void TestE2EPanelControls::randomLightFirstTick() {
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());
    const QList<QPoint> lamps{{232, 100}, {280, 100}, {328, 100}, {196, 140}, {364, 140}};
    QTRY_COMPARE(lampStates(lamps), QList<int>({0, 0, 0, 0, 0}));

    // Simulation has no access letter: from File one step to the right.
    QVERIFY(program.chooseMenuItem(QStringLiteral("alt+f"), QStringLiteral("Right Return")));
    // The launcher came to the front for its menu; its button brings the open panel back.
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());
    // The generator starts at 0 in every run, so the first tick is always the same.
    QTRY_COMPARE_WITH_TIMEOUT(lampStates(lamps), QList<int>({1, 1, 0, 1, 1}), 5000);
}

void TestE2EPanelControls::knobDrivesItsLamp() {
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(6, QStringLiteral("Six")).isEmpty());
    // SmallKnob_FarLeft at the top of its 64-pixel track, and YellowLight_TopLeft.
    const QPoint knob(247, 114);
    const QPoint lamp(176, 96);
    const QPoint down(0, 60);
    QTRY_COMPARE(lampState({0, 0}, lamp), 0);

    // The red knob at the bottom stop, and the lamp still dark.
    const QRect bottomOfTrack(240, 150, 14, 19);
    auto redAtBottom = [&] {
        return E2EHarness::countColour(E2EHarness::grab(bottomOfTrack),
                                       QRect(QPoint(), bottomOfTrack.size()), QColor(255, 0, 0));
    };
    QCOMPARE(redAtBottom(), 0);
    E2EHarness::drag(knob, knob + down);
    QTRY_VERIFY(redAtBottom() > 20);
    QCOMPARE(lampState({0, 0}, lamp), 0);
    E2EHarness::drag(bottomOfTrack.center(), knob - down);
    QTRY_COMPARE(lampState({0, 0}, lamp), 1);
    E2EHarness::drag(knob, knob + down);
    QTRY_COMPARE(lampState({0, 0}, lamp), 0);
}

void TestE2EPanelControls::twinCirclesTurnAndStop() {
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(4, QStringLiteral("Four")).isEmpty());
    const QRect box(224, 116, 139, 101);
    const QPoint inBox(293, 212);
    auto yellowInBox = [&] {
        return E2EHarness::countColour(E2EHarness::grab(box), QRect(QPoint(), box.size()), lit);
    };
    QTRY_VERIFY(E2EHarness::countColour(E2EHarness::grab(box), QRect(QPoint(), box.size()), dark) >
                0);
    QCOMPARE(yellowInBox(), 0);

    auto choose = [&](const QString& keys) {
        const int before = static_cast<int>(program.visibleWindows().size());
        E2EHarness::click(inBox, 3);
        if (!program.waitForWindowCount(before + 1))
            return false;
        E2EHarness::key(keys);
        return program.waitForWindowCount(before);
    };
    // The first item, "Clockwise - Clockwise".
    QVERIFY(choose(QStringLiteral("Down Return")));
    QTRY_VERIFY(yellowInBox() > 0);
    const QImage turning = E2EHarness::grab(box);
    QTRY_VERIFY(E2EHarness::grab(box) != turning);
    QVERIFY(yellowInBox() > 0);

    // The last item, "Off".
    QVERIFY(choose(QStringLiteral("Up Return")));
    QTRY_COMPARE(yellowInBox(), 0);
}

KELVOR_E2E_MAIN(TestE2EPanelControls)
#include "tst_e2epanelcontrols.moc"
