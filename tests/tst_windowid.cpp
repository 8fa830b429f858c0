// An X window id read from the command line or from XSCREENSAVER_WINDOW, by one rule.
#include "shell/WindowId.h"

#include <QtTest>

// Table-driven check of ParseWindowId. Each row of read_data holds a text, whether it must parse
// and the id it must give; Qt Test runs read once per row. A new input form needs only a new row.
class TestWindowId : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestWindowId::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("id");
    QTest::newRow("decimal") << "4194317" << true << quint32(4194317);
    QTest::newRow("hex, lower-case prefix") << "0x40000d" << true << quint32(0x40000d);
    QTest::newRow("hex, upper-case prefix and digits") << "0X40000D" << true << quint32(0x40000d);
    // Base detection by C rules would take this as octal and give 2097152.
    QTest::newRow("leading zero is decimal, never octal")
        << "010000000" << true << quint32(10000000);
    QTest::newRow("blanks around") << " 0x1e00007\n" << true << quint32(0x1e00007);
    QTest::newRow("largest 32-bit id") << "4294967295" << true << quint32(0xffffffff);
    // Ten digits follow the prefix, yet the value fits: the limit is on the value, not on the
    // length of the text.
    QTest::newRow("largest hex id with leading zeros")
        << "0x00ffffffff" << true << quint32(0xffffffff);
    // Zero is well formed but still refused. In the refused rows the id column is only a filler
    // that read never compares.
    QTest::newRow("zero") << "0" << false << quint32(0);
    QTest::newRow("hex zero") << "0x0" << false << quint32(0);
    QTest::newRow("one past 32 bits, decimal") << "4294967296" << false << quint32(0);
    QTest::newRow("one past 32 bits, hex") << "0x100000000" << false << quint32(0);
    // This is ten times 2 to the 64th, so a 64-bit sum that wrapped would end at 0.
    QTest::newRow("past 64 bits") << "184467440737095516160" << false << quint32(0);
    QTest::newRow("prefix without digits") << "0x" << false << quint32(0);
    QTest::newRow("sign") << "+12" << false << quint32(0);
    QTest::newRow("negative") << "-1" << false << quint32(0);
    QTest::newRow("letters after digits") << "12ab" << false << quint32(0);
    QTest::newRow("blank inside") << "12 34" << false << quint32(0);
    QTest::newRow("empty") << "" << false << quint32(0);
}

void TestWindowId::read() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, id);
    const std::optional<std::uint32_t> parsed = ParseWindowId(text);
    QCOMPARE(parsed.has_value(), valid);
    // QCOMPARE leaves the function on a mismatch, so a value is present whenever this dereference
    // is reached.
    if (valid)
        QCOMPARE(*parsed, id);
}

QTEST_GUILESS_MAIN(TestWindowId)
#include "tst_windowid.moc"
