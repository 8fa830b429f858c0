// The program's pseudo-random generator gives the same sequence as the original.
#include "platform/Random.h"

#include <QtTest>

class TestRandom : public QObject {
    Q_OBJECT

private slots:
    void sequenceFromStateZero();
    void seedRestartsTheSequence();
    void staysInRange_data();
    void staysInRange();
};

void TestRandom::sequenceFromStateZero() {
    // The generator's state is shared by all the cases, so each one seeds it first. Otherwise the
    // draws would depend on which case ran before.
    SetRandSeed(0);
    QList<std::uint32_t> drawn;
    for (int i = 0; i < 20; ++i)
        drawn.append(Random(5));
    const QList<std::uint32_t> expected{0, 0, 4, 1, 1, 3, 1, 0, 1, 2, 0, 2, 0, 4, 0, 1, 4, 1, 3, 1};
    QCOMPARE(drawn, expected);
}

void TestRandom::seedRestartsTheSequence() {
    SetRandSeed(12345);
    const std::uint32_t first = Random(1000);
    const std::uint32_t state = RandSeed();
    // This extra draw moves the state on, so the comparisons below test the reseeding and not a
    // state that never moved.
    Random(1000);
    SetRandSeed(12345);
    QCOMPARE(Random(1000), first);
    QCOMPARE(RandSeed(), state);
}

void TestRandom::staysInRange_data() {
    QTest::addColumn<std::uint32_t>("range");
    // With a range of 1 the only draw that passes is 0.
    QTest::newRow("one value") << std::uint32_t(1);
    QTest::newRow("two values") << std::uint32_t(2);
    // The largest 32-bit range: draws up to 0xFFFFFFFE pass.
    QTest::newRow("largest range") << std::uint32_t(0xFFFFFFFFu);
}

void TestRandom::staysInRange() {
    QFETCH(std::uint32_t, range);
    SetRandSeed(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i)
        QVERIFY(Random(range) < range);
}

QTEST_MAIN(TestRandom)
#include "tst_random.moc"
