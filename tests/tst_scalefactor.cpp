// The program's scale factor: whole numbers only, so that its pixel art stays crisp.
#include "platform/Application.h"

#include <QtTest>

// Checks how TApplication::WholeScaleFactors() rewrites a scale setting given as text: a single
// factor, a list split by semicolons, or name=factor pairs. Numbers above zero become whole and at
// least 1, while other text must come back unchanged.
class TestScaleFactor : public QObject {
    Q_OBJECT

private slots:
    void wholeScaleFactors_data();
    void wholeScaleFactors();
};

void TestScaleFactor::wholeScaleFactors_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("rounded");
    QTest::newRow("1 stays 1") << "1"
                               << "1";
    QTest::newRow("1.25 stays 1") << "1.25"
                                  << "1";
    QTest::newRow("1.5 doubles") << "1.5"
                                 << "2";
    QTest::newRow("1.75 doubles") << "1.75"
                                  << "2";
    QTest::newRow("2 stays 2") << "2"
                               << "2";
    // With 1.5 giving 2, this pins halves to rounding up; rounding halves to the even number would
    // give 2 here.
    QTest::newRow("2.5 is 3") << "2.5"
                              << "3";
    // Plain rounding would give 0, so the result is held at 1.
    QTest::newRow("below one half is still 1") << "0.4"
                                               << "1";
    QTest::newRow("one factor per screen") << "1.5;1.25"
                                           << "2;1";
    // Only the factors change; screen names, order and separators stay.
    QTest::newRow("named screens") << "HDMI-1=1.5;eDP-1=2.25"
                                   << "HDMI-1=2;eDP-1=2";
    QTest::newRow("no number is left as it is") << "big"
                                                << "big";
    QTest::newRow("zero is left for Qt to refuse") << "0"
                                                   << "0";
    QTest::newRow("negative is left for Qt to refuse") << "-2"
                                                       << "-2";
    QTest::newRow("empty") << ""
                           << "";
}

void TestScaleFactor::wholeScaleFactors() {
    QFETCH(QString, given);
    QFETCH(QString, rounded);
    QCOMPARE(TApplication::WholeScaleFactors(given), rounded);
}

// Only strings are handled, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestScaleFactor)
#include "tst_scalefactor.moc"
