// The live controls on the panels seen from outside: the random light show, a knob driving
// its lamp and the turning twin circles, in the real program under X.
#include "tests/support/E2EHarness.h"

#include <QApplication>
#include <QDeadlineTimer>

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

// Panel One's lamps, the first five that each tick of the light show visits.
const QList<QPoint> panelOneLamps{{232, 100}, {280, 100}, {328, 100}, {196, 140}, {364, 140}};

// The five lamps in one picture of the screen, so that a sample never straddles a tick.
QList<int> panelOneStates() {
    const QImage shot = E2EHarness::grab(QRect(0, 0, 400, 180));
    QList<int> states;
    for (QPoint lamp : panelOneLamps) {
        const QColor centre = shot.pixelColor(lamp + QPoint(16, 16));
        states << (centre == lit ? 1 : centre == dark ? 0 : -1);
    }
    return states;
}

// Panel One's lamps after each of the first sixteen ticks, worked out apart from the program
// from the generator: the state starts at 0, each draw sets it to state x 134775813 + 1 modulo
// 2^32 and yields (state x 5) div 2^32; a lamp is lit for 0 and 1. A tick draws once for each
// of the 29 lamps, so Panel One takes draws 29k to 29k + 4 of tick k + 1. Ticks 9 and 10, and
// 11 and 12, look alike and stand here once.
const QList<QList<int>> panelOneTicks{
    {1, 1, 0, 1, 1}, {1, 0, 1, 0, 1}, {0, 1, 1, 0, 0}, {1, 0, 0, 1, 1}, {1, 1, 1, 1, 0},
    {0, 1, 1, 0, 0}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {1, 0, 0, 1, 1},
    {1, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 1}};

// Whether the patterns seen, in order, are successive ticks of the table from any tick on. A
// test slowed down by a loaded machine may miss a tick between two looks, so one or two may
// be passed over; it never sees them out of order.
bool followsTheTicks(const QList<QList<int>>& seen) {
    constexpr qsizetype mostMissed = 2;
    for (qsizetype start = 0; start < panelOneTicks.size(); ++start) {
        qsizetype at = start;
        bool fits = panelOneTicks[at] == seen.value(0);
        for (qsizetype i = 1; fits && i < seen.size(); ++i) {
            const qsizetype from = at;
            do {
                ++at;
            } while (at < panelOneTicks.size() && at - from <= mostMissed + 1 &&
                     panelOneTicks[at] != seen[i]);
            fits = at < panelOneTicks.size() && at - from <= mostMissed + 1 &&
                   panelOneTicks[at] == seen[i];
        }
        if (fits)
            return true;
    }
    return false;
}

QString describe(const QList<QList<int>>& patterns) {
    QStringList text;
    for (const QList<int>& pattern : patterns) {
        QString one;
        for (int state : pattern)
            one += state == 1 ? u'1' : state == 0 ? u'0' : u'?';
        text << one;
    }
    return text.join(QStringLiteral(", "));
}

}  // namespace

class TestE2EPanelControls : public QObject {
    Q_OBJECT

private slots:
    void init();
    void randomLightFollowsTheSequence();
    void knobDrivesItsLamp();
    void twinCirclesTurnAndStop();
};

void TestE2EPanelControls::init() {
    E2E_REQUIRE_DISPLAY();
}

// The light show draws from a generator that starts at 0 in every run, so whichever ticks the
// test sees, they are the table's, in its order.
void TestE2EPanelControls::randomLightFollowsTheSequence() {
    E2EHarness program;
    E2E_START(program);
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());
    const QList<int> allDark{0, 0, 0, 0, 0};
    QTRY_COMPARE(panelOneStates(), allDark);

    // Simulation has no access letter: from File one step to the right.
    QVERIFY(program.chooseMenuItem(QStringLiteral("alt+f"), QStringLiteral("Right Return")));
    // The launcher came to the front for its menu; its button brings the open panel back.
    QVERIFY(!program.openPanel(1, QStringLiteral("One")).isEmpty());

    // A pattern counts once two looks in a row agree on it, so that a half-painted tick or a
    // pixel not yet updated is not taken for one.
    QList<QList<int>> seen;
    QList<int> previous;
    const QDeadlineTimer deadline(30000);
    while (seen.size() < 4 && !deadline.hasExpired()) {
        const QList<int> now = panelOneStates();
        const QList<int> last = seen.isEmpty() ? allDark : seen.constLast();
        if (now == previous && now != last && !now.contains(-1))
            seen << now;
        previous = now;
        QTest::qWait(50);
    }
    QVERIFY2(seen.size() == 4, qPrintable(QStringLiteral("ticks seen: ") + describe(seen)));
    QVERIFY2(followsTheTicks(seen), qPrintable(QStringLiteral("seen: %1; the ticks give: %2")
                                                   .arg(describe(seen), describe(panelOneTicks))));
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
