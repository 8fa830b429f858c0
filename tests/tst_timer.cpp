// Timers: stopped until enabled, a full interval after enabling, undisturbed by enabling
// them again, silent once disabled.
#include "platform/Timer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

class TestTimer : public QObject {
    Q_OBJECT

private slots:
    void newTimerIsStopped();
    void enablingStartsAFullInterval_data();
    void enablingStartsAFullInterval();
    void enablingARunningTimerKeepsItsRhythm();
    void disablingStopsTicks();
};

namespace {

// Runs the event loop until a short single shot has fired; what was due before it has run.
void drainFor(int ms) {
    bool done = false;
    QTimer::singleShot(ms, [&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
}

}  // namespace

void TestTimer::newTimerIsStopped() {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(10);
    QVERIFY(!timer.Enabled());
    drainFor(100);
    QCOMPARE(ticks, 0);
}

void TestTimer::enablingStartsAFullInterval_data() {
    QTest::addColumn<bool>("restart");
    QTest::newRow("first enabling") << false;
    QTest::newRow("disabled and enabled again half-way") << true;
}

void TestTimer::enablingStartsAFullInterval() {
    QFETCH(bool, restart);
    TTimer timer(nullptr);
    QElapsedTimer clock;
    qint64 firstTick = -1;
    timer.OnTimer = [&](TObject* sender) {
        QCOMPARE(sender, &timer);
        if (firstTick < 0)
            firstTick = clock.elapsed();
    };
    timer.SetInterval(300);
    timer.SetEnabled(true);
    clock.start();
    if (restart) {
        drainFor(150);
        timer.SetEnabled(false);
        timer.SetEnabled(true);
        clock.restart();
    }
    QTRY_VERIFY_WITH_TIMEOUT(firstTick >= 0, 5000);
    // A tick never comes before a whole interval has passed since the enabling.
    QVERIFY2(firstTick >= 295, qPrintable(QString::number(firstTick)));
}

void TestTimer::enablingARunningTimerKeepsItsRhythm() {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(100);
    timer.SetEnabled(true);
    // Enabled again far more often than the interval: a restart each time would never tick.
    QTimer nagger;
    QObject::connect(&nagger, &QTimer::timeout, [&] { timer.SetEnabled(true); });
    nagger.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, 5000);
}

void TestTimer::disablingStopsTicks() {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    QTRY_VERIFY(ticks > 0);
    timer.SetEnabled(false);
    const int stoppedAt = ticks;
    drainFor(100);
    QCOMPARE(ticks, stoppedAt);
    QVERIFY(!timer.Enabled());
}

QTEST_MAIN(TestTimer)
#include "tst_timer.moc"
