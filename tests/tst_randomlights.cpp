// The random light simulation across the whole program: the lamp patterns of the first ticks,
// one draw per lamp with hidden panels included, stop and restart, the menu's check mark, the
// timer's first tick, and repaints of changed lamps only.
#include "controls/Yellow.h"
#include "panels/PanelFrame.h"
#include "platform/Menus.h"
#include "platform/Random.h"
#include "platform/Timer.h"
#include "shell/Main.h"
#include "tests/support/PanelProgram.h"

#include <QElapsedTimer>
#include <QImage>
#include <QtTest>

namespace {

constexpr int LampCount = 29;

// The generator as the program documents it, written out independently.
class Lcg {
public:
    std::uint32_t draw(std::uint32_t range) {
        m_state = m_state * 134775813u + 1u;
        return static_cast<std::uint32_t>((std::uint64_t(m_state) * range) >> 32);
    }
    std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state = 0;
};

using Pattern = QList<TOnOff>;

// The states of the 29 lamps after each of the first ticks from the program's start.
QList<Pattern> expectedPatterns(int ticks) {
    Lcg generator;
    QList<Pattern> patterns;
    for (int tick = 0; tick < ticks; ++tick) {
        Pattern pattern;
        for (int lamp = 0; lamp < LampCount; ++lamp)
            pattern << (generator.draw(5) < 2 ? bulbOn : bulbOff);
        patterns << pattern;
    }
    return patterns;
}

Pattern currentPattern() {
    Pattern pattern;
    for (TYellowLight* lamp : PanelProgram::lamps())
        pattern << lamp->LightSwitch();
    return pattern;
}

QString describe(const Pattern& pattern) {
    QString text;
    for (TOnOff state : pattern)
        text += state == bulbOn ? u'1' : u'0';
    return text;
}

void tick() {
    MainForm->Timer_RandomTimer(nullptr);
}

void clickSimulationItem() {
    MainForm->MenuItem_Simulation_RandomLightSimulation->Click();
}

}  // namespace

class TestRandomLights : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void generatorGivesTheDocumentedDraws();
    void stoppedAtStart();
    void patternOfTick_data();
    void patternOfTick();
    void firstTickOnPanelOne();
    void oneDrawPerLampHiddenPanelsIncluded();
    void hiddenPanelShowsTheLastTick();
    void checkMarkAndTimerFollowTheItem();
    void restartContinuesTheSequence();
    void firstTickComesOneIntervalAfterStarting();
    void onlyChangedLampsRepaint_data();
    void onlyChangedLampsRepaint();

private:
    std::unique_ptr<PanelProgram> m_program;
};

void TestRandomLights::init() {
    m_program = std::make_unique<PanelProgram>();
}

void TestRandomLights::cleanup() {
    if (m_program)
        QVERIFY2(m_program->errors().isEmpty(), qPrintable(m_program->errors().join(u'\n')));
    m_program.reset();
}

void TestRandomLights::generatorGivesTheDocumentedDraws() {
    const QList<std::uint32_t> documented{0, 0, 4, 1, 1, 3, 1, 0, 1, 2,
                                          0, 2, 0, 4, 0, 1, 4, 1, 3, 1};
    Lcg model;
    QList<std::uint32_t> fromModel;
    QList<std::uint32_t> fromProgram;
    for (int i = 0; i < documented.size(); ++i) {
        fromModel << model.draw(5);
        fromProgram << Random(5);
    }
    QCOMPARE(fromModel, documented);
    QCOMPARE(fromProgram, documented);
}

void TestRandomLights::stoppedAtStart() {
    QCOMPARE(PanelProgram::lamps().size(), LampCount);
    QVERIFY(!MainForm->MenuItem_Simulation_RandomLightSimulation->Checked());
    QVERIFY(!MainForm->Timer_Random->Enabled());
    QCOMPARE(MainForm->Timer_Random->Interval(), 1200);
    QCOMPARE(describe(currentPattern()), QString(LampCount, u'0'));
    QCOMPARE(RandSeed(), 0u);
}

void TestRandomLights::patternOfTick_data() {
    QTest::addColumn<int>("ticks");
    QTest::newRow("first tick") << 1;
    QTest::newRow("second tick") << 2;
    QTest::newRow("third tick") << 3;
    QTest::newRow("tenth tick") << 10;
}

// Every run gives the same patterns: those of the generator from state 0, one draw per lamp,
// panel One to Six, each panel's lamps in component order, on for draws 0 and 1.
void TestRandomLights::patternOfTick() {
    QFETCH(int, ticks);
    const QList<Pattern> expected = expectedPatterns(ticks);
    for (int i = 0; i < ticks; ++i) {
        tick();
        QCOMPARE(describe(currentPattern()), describe(expected[i]));
    }
}

void TestRandomLights::firstTickOnPanelOne() {
    tick();
    QList<TOnOff> panelOne;
    for (int i = 1; i <= 5; ++i) {
        auto* lamp = dynamic_cast<TYellowLight*>(
            PanelProgram::panel(1)->FindComponent(QStringLiteral("YellowLight%1").arg(i)));
        QVERIFY(lamp);
        panelOne << lamp->LightSwitch();
    }
    QCOMPARE(panelOne, (QList<TOnOff>{bulbOn, bulbOn, bulbOff, bulbOn, bulbOn}));
}

// All panels are hidden here; a tick still takes exactly 29 draws and sets every lamp.
void TestRandomLights::oneDrawPerLampHiddenPanelsIncluded() {
    for (int number = 1; number <= 6; ++number)
        QVERIFY(!PanelProgram::panel(number)->Visible());
    Lcg model;
    for (int i = 0; i < LampCount; ++i)
        model.draw(5);
    tick();
    QCOMPARE(RandSeed(), model.state());
    QCOMPARE(describe(currentPattern()), describe(expectedPatterns(1).first()));
}

// Panel Six is shown after two ticks: its lamps show the second tick's states.
void TestRandomLights::hiddenPanelShowsTheLastTick() {
    tick();
    tick();
    TPanelFrame* six = PanelProgram::panel(6);
    m_program->show(six);
    const QImage shot = m_program->grab(six);
    const Pattern pattern = expectedPatterns(2).last();
    const QList<TYellowLight*> lamps = PanelProgram::lamps();
    for (int i = LampCount - 6; i < LampCount; ++i) {
        const QPoint centre = lamps[i]->BoundsRect().topLeft() + QPoint(16, 16);
        const QColor expected = pattern[i] == bulbOn ? QColor(255, 255, 0) : QColor(128, 128, 0);
        QCOMPARE(QColor(shot.pixel(centre)), expected);
    }
}

// Each click inverts the check mark and sets the timer to match; the click itself neither
// changes a lamp nor takes a draw.
void TestRandomLights::checkMarkAndTimerFollowTheItem() {
    TMenuItem* item = MainForm->MenuItem_Simulation_RandomLightSimulation;
    for (bool running : {true, false, true, false}) {
        clickSimulationItem();
        QCOMPARE(item->Checked(), running);
        QCOMPARE(MainForm->Timer_Random->Enabled(), running);
        QCOMPARE(RandSeed(), 0u);
        QCOMPARE(describe(currentPattern()), QString(LampCount, u'0'));
    }
}

// Stopping leaves the lamps as the last tick set them; a restarted simulation carries on with
// the sequence instead of repeating it.
void TestRandomLights::restartContinuesTheSequence() {
    const QList<Pattern> expected = expectedPatterns(3);
    clickSimulationItem();
    tick();
    tick();
    clickSimulationItem();
    QCOMPARE(describe(currentPattern()), describe(expected[1]));
    clickSimulationItem();
    QCOMPARE(describe(currentPattern()), describe(expected[1]));
    tick();
    QCOMPARE(describe(currentPattern()), describe(expected[2]));
}

// The real timer: nothing before about one full interval after starting, then one tick.
void TestRandomLights::firstTickComesOneIntervalAfterStarting() {
    QElapsedTimer clock;
    clickSimulationItem();
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(RandSeed() != 0u, 10000);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 1100, qPrintable(QStringLiteral("first tick after %1 ms").arg(elapsed)));
    QCOMPARE(describe(currentPattern()), describe(expectedPatterns(1).first()));
    clickSimulationItem();
}

void TestRandomLights::onlyChangedLampsRepaint_data() {
    QTest::addColumn<int>("ticks");
    QTest::newRow("first tick") << 1;
    QTest::newRow("second tick") << 2;
    QTest::newRow("third tick") << 3;
    QTest::newRow("fourth tick") << 4;
}

// With all six panels shown, a tick paints exactly the squares of the lamps whose state
// changed, each once, on its own panel.
void TestRandomLights::onlyChangedLampsRepaint() {
    QFETCH(int, ticks);
    for (int number = 1; number <= 6; ++number)
        m_program->show(PanelProgram::panel(number));
    for (int i = 1; i < ticks; ++i)
        tick();
    m_program->settle();
    const Pattern before = currentPattern();

    tick();
    QCoreApplication::processEvents();

    const Pattern after = currentPattern();
    const QList<TYellowLight*> lamps = PanelProgram::lamps();
    QStringList expected;
    int unchanged = 0;
    for (int i = 0; i < LampCount; ++i) {
        if (before[i] != after[i]) {
            const QRect r = lamps[i]->BoundsRect();
            expected << QStringLiteral("%1 %2,%3 %4x%5")
                            .arg(lamps[i]->Owner()->Name())
                            .arg(r.x())
                            .arg(r.y())
                            .arg(r.width())
                            .arg(r.height());
        } else {
            ++unchanged;
        }
    }
    QVERIFY(unchanged > 0);
    QStringList painted;
    for (const PanelProgram::Paint& paint : m_program->paints()) {
        painted << QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(paint.control->Name())
                       .arg(paint.rect.x())
                       .arg(paint.rect.y())
                       .arg(paint.rect.width())
                       .arg(paint.rect.height());
    }
    expected.sort();
    painted.sort();
    QCOMPARE(painted, expected);
}

QTEST_MAIN(TestRandomLights)
#include "tst_randomlights.moc"
