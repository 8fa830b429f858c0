// The view's cache of composed pieces: a piece is found only for exactly the source bytes it was
// kept with, read where they lie, also where only the part said to have changed is read, and
// the cache stays within its bounds, keeping the latest.
#include "view/PieceCache.h"

#include <QtTest>

#include <random>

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
    void changedPartFindsOnlyTheSameBytes_data();
    void changedPartFindsOnlyTheSameBytes();
    void stateTooLargeToKeepIsNotTakenForTheLast();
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

void TestPieceCache::changedPartFindsOnlyTheSameBytes_data() {
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<int>("secondRows");
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<bool>("rowParts");
    // Few enough rows for a bit each, and so many that rows share bits; with room for every
    // state, and with so little that states go, the last of a piece among them; whole rows
    // painted, and parts of rows.
    QTest::newRow("a bit a row, all kept") << 7 << 9 << 100000 << false;
    QTest::newRow("rows sharing bits, all kept") << 61 << 90 << 100000 << false;
    QTest::newRow("a bit a row, states going") << 7 << 9 << 12 << false;
    QTest::newRow("rows sharing bits, states going") << 61 << 90 << 12 << false;
    QTest::newRow("parts of rows, a bit a row, all kept") << 7 << 9 << 100000 << true;
    QTest::newRow("parts of rows, rows sharing bits, all kept") << 61 << 90 << 100000 << true;
    QTest::newRow("parts of rows, states going") << 7 << 9 << 40 << true;
}

// Eight pieces, each read from two blocks of different widths, as a panel's painting changes
// them a few rows at a time, sometimes to the bytes they held: the part painted since a piece
// was last found or kept is told to the cache, and every state found is checked against the
// bytes themselves.
void TestPieceCache::changedPartFindsOnlyTheSameBytes() {
    QFETCH(int, firstRows);
    QFETCH(int, secondRows);
    QFETCH(int, maxEntries);
    QFETCH(bool, rowParts);
    const bool allKept = maxEntries > 1000;
    constexpr std::size_t firstBytes = 8;
    constexpr std::size_t secondBytes = 12;
    constexpr int pieces = 8;
    const int sourceRows = firstRows + secondRows;
    struct Piece {
        std::vector<uchar> first, second;
        PieceCache::Part changed = PieceCache::Everything;
        // Every state kept, by the pixel value it was kept with, and the one found or kept last.
        std::vector<std::vector<uchar>> states;
        std::size_t last = 0;
    };
    std::vector<Piece> model(pieces);
    for (Piece& piece : model) {
        piece.first.assign(std::size_t(firstRows) * firstBytes, 0);
        piece.second.assign(std::size_t(secondRows) * secondBytes, 0);
    }
    const auto sourceOf = [&](const Piece& piece) -> PieceCache::Source {
        return {{piece.first.data(), firstBytes, std::ptrdiff_t(firstBytes), firstRows},
                {piece.second.data(), secondBytes, std::ptrdiff_t(secondBytes), secondRows}};
    };
    const auto bytesOf = [&](const Piece& piece) {
        std::vector<uchar> bytes = piece.first;
        bytes.insert(bytes.end(), piece.second.begin(), piece.second.end());
        return bytes;
    };
    // The bytes of a row painted: the whole row, or the start, the middle or the end of it,
    // the last reaching past the narrower block's end.
    struct Span {
        std::size_t from, to;
    };
    const std::vector<Span> spans = rowParts ? std::vector<Span>{{0, 4}, {4, 8}, {6, 12}}
                                             : std::vector<Span>{{0, PieceCache::WholeRow}};
    PieceCache cache(std::size_t(maxEntries), 1 << 30);
    std::mt19937 random(7);
    int found = 0;
    for (int step = 0; step < 3000; ++step) {
        Piece& piece = model[random() % pieces];
        const int index = int(&piece - model.data());
        // One of four places painted, rows of it in either block, to one of three contents:
        // the second and third differ from the first in one byte, the first painted in the
        // middle row or the last painted in the last row.
        const int place = int(random() % 4);
        const Span span = spans[random() % spans.size()];
        const int first = place * sourceRows / 4;
        const int length = std::max(2, sourceRows / 6);
        const int content = int(random() % 3);
        const int odd = content == 0 ? -1 : first + content * (length - 1) / 2;
        for (int row = first; row < first + length; ++row) {
            std::vector<uchar>& block = row < firstRows ? piece.first : piece.second;
            const std::size_t rowBytes = row < firstRows ? firstBytes : secondBytes;
            const int inBlock = row < firstRows ? row : row - firstRows;
            const std::size_t from = std::min(span.from, rowBytes);
            const std::size_t to = std::min(span.to, rowBytes);
            const auto rowStart = block.begin() + std::ptrdiff_t(std::size_t(inBlock) * rowBytes);
            std::fill(rowStart + std::ptrdiff_t(from), rowStart + std::ptrdiff_t(to), uchar(row));
            if (row == odd)
                rowStart[std::ptrdiff_t(content == 1 ? from : to - 1)] = uchar(0xa0 + content);
            piece.changed.Add(PieceCache::RowBits(row, row, sourceRows), span.from, span.to);
        }
        if (random() % 4 == 0)
            continue;
        const std::vector<uchar> bytes = bytesOf(piece);
        bool unchanged = false;
        const std::vector<quint32>* pixels =
            cache.Find(index, sourceOf(piece), piece.changed, &unchanged);
        const auto same = std::find(piece.states.begin(), piece.states.end(), bytes);
        if (pixels) {
            const auto kept = std::size_t(pixels->front());
            QVERIFY2(kept < piece.states.size() && piece.states[kept] == bytes,
                     qPrintable(QStringLiteral("step %1: a state of other bytes").arg(step)));
            QVERIFY2(unchanged == (kept == piece.last),
                     qPrintable(QStringLiteral("step %1: unchanged said wrongly").arg(step)));
            piece.last = kept;
            ++found;
        } else {
            QVERIFY2(!allKept || same == piece.states.end(),
                     qPrintable(QStringLiteral("step %1: a kept state not found").arg(step)));
            piece.last = piece.states.size();
            cache.Keep(index, sourceOf(piece), pixelsOf(quint32(piece.states.size())));
            piece.states.push_back(bytes);
        }
        piece.changed = {};
    }
    // The states come back often enough to be found.
    QVERIFY(found > 500);
}

// The caller says which rows changed since the state it last found or kept; a state the cache
// would not keep is not the one it holds, and its rows must not be read against another.
void TestPieceCache::stateTooLargeToKeepIsNotTakenForTheLast() {
    PieceCache cache(16, 2000);
    Rows source = rowsOf(4, 12, 12, 1);
    cache.Keep(1, source.source(), pixelsOf(1));
    // Row 0 painted to other bytes: nothing kept is like it, and its pixels are too many.
    source.bytes[0] ^= 0xff;
    QVERIFY(!cache.Find(1, source.source(), {PieceCache::RowBits(0, 0, 4)}));
    cache.Keep(1, source.source(), std::vector<quint32>(1000, 2));
    // Row 2 painted again to the bytes it had.
    QVERIFY(!cache.Find(1, source.source(), {PieceCache::RowBits(2, 2, 4)}));
}

QTEST_MAIN(TestPieceCache)
#include "tst_piececache.moc"
