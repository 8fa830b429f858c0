// The view's cache of composed pieces: a piece is found only for exactly the source bytes it was
// kept with, read where they lie, and the cache stays within its bounds, keeping the latest.
#include "view/PieceCache.h"

#include <QtTest>

namespace {

// Source bytes as one block of rows, as the view reads them out of a panel's picture.
struct Rows {
    std::vector<uchar> bytes;
    std::size_t rowBytes;
    std::ptrdiff_t stride;
    int rows;

    PieceCache::Source source() const { return {{bytes.data(), rowBytes, stride, rows}}; }
};

Rows rowsOf(int rows, std::size_t rowBytes, std::ptrdiff_t stride, uchar seed) {
    Rows result{std::vector<uchar>(std::size_t(stride) * std::size_t(rows)), rowBytes, stride,
                rows};
    for (std::size_t i = 0; i < result.bytes.size(); ++i)
        result.bytes[i] = uchar(seed + i * 7);
    return result;
}

std::vector<quint32> pixelsOf(quint32 value) {
    return std::vector<quint32>(16, value);
}

}  // namespace

class TestPieceCache : public QObject {
    Q_OBJECT

private slots:
    void findsOnlyTheSameBytes_data();
    void findsOnlyTheSameBytes();
    void staysWithinItsBounds_data();
    void staysWithinItsBounds();
    void pieceAboveTheByteBoundIsNotKept();
};

void TestPieceCache::findsOnlyTheSameBytes_data() {
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("changedAt");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("found");
    // Kept: piece 3, 4 rows of 12 bytes, 16 apart; -1 changes no byte.
    QTest::newRow("the same bytes") << 3 << -1 << 4 << true;
    QTest::newRow("first byte one higher") << 3 << 0 << 4 << false;
    QTest::newRow("last byte of the last row one higher") << 3 << 3 * 16 + 11 << 4 << false;
    QTest::newRow("a byte between the rows changed: not read") << 3 << 12 << 4 << true;
    QTest::newRow("a row fewer") << 3 << -1 << 3 << false;
    QTest::newRow("the same bytes, another piece") << 4 << -1 << 4 << false;
}

void TestPieceCache::findsOnlyTheSameBytes() {
    QFETCH(int, piece);
    QFETCH(int, changedAt);
    QFETCH(int, rows);
    QFETCH(bool, found);
    PieceCache cache(16, 1 << 20);
    const Rows kept = rowsOf(4, 12, 16, 1);
    cache.Keep(3, kept.source(), pixelsOf(0xff102030));
    // A second state of the same piece, tried first since it is the latest.
    cache.Keep(3, rowsOf(4, 12, 16, 2).source(), pixelsOf(0xff405060));
    Rows asked = kept;
    asked.rows = rows;
    if (changedAt >= 0)
        ++asked.bytes[std::size_t(changedAt)];
    const std::vector<quint32>* pixels = cache.Find(piece, asked.source());
    QCOMPARE(pixels != nullptr, found);
    if (pixels)
        QCOMPARE(*pixels, pixelsOf(0xff102030));
}

void TestPieceCache::staysWithinItsBounds_data() {
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<int>("maxBytes");
    QTest::newRow("entries bound") << 10 << (1 << 20);
    // Each entry holds 48 source bytes and 64 of pixels besides its own record.
    QTest::newRow("bytes bound") << 1000 << 4000;
}

void TestPieceCache::staysWithinItsBounds() {
    QFETCH(int, maxEntries);
    QFETCH(int, maxBytes);
    PieceCache cache{std::size_t(maxEntries), std::size_t(maxBytes)};
    std::vector<Rows> states;
    for (int i = 0; i < 200; ++i) {
        states.push_back(rowsOf(4, 12, 12, uchar(i)));
        cache.Keep(i % 5, states.back().source(), pixelsOf(quint32(i)));
        QVERIFY(cache.Entries() <= std::size_t(maxEntries));
        QVERIFY(cache.Bytes() <= std::size_t(maxBytes));
        // The piece just kept is there whatever went.
        const std::vector<quint32>* latest = cache.Find(i % 5, states.back().source());
        QVERIFY(latest);
        QCOMPARE(latest->front(), quint32(i));
    }
    QVERIFY(!cache.Find(0, states.front().source()));
    cache.Clear();
    QCOMPARE(cache.Entries(), std::size_t(0));
    QCOMPARE(cache.Bytes(), std::size_t(0));
    QVERIFY(!cache.Find(199 % 5, states.back().source()));
}

void TestPieceCache::pieceAboveTheByteBoundIsNotKept() {
    PieceCache cache(16, 100);
    const Rows big = rowsOf(4, 12, 12, 1);
    cache.Keep(1, big.source(), pixelsOf(1));
    QVERIFY(!cache.Find(1, big.source()));
    QCOMPARE(cache.Bytes(), std::size_t(0));
}

QTEST_MAIN(TestPieceCache)
#include "tst_piececache.moc"
