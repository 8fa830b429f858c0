// Named resources: the "not found" error, and decoding icon and cursor files, including
// damaged ones.
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Resources.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

#include <functional>

namespace {

// Checks how named resources are found and how icon and cursor bytes become pictures. iconFile()
// builds a valid 142-byte file, and the damage tables cut or change one thing in a copy of it, so
// a failing row points at one check in DecodeIcon(). A missing name makes Data(), Image() and
// LoadFromResourceName() raise EResNotFound, while LoadCursor() returns an empty optional and
// DecodeIcon() answers damage with a null image. The names marked missing outlive a test, so
// cleanup() clears them after every data row.
void put16(QByteArray& data, int at, quint16 value) {
    qToLittleEndian(value, data.data() + at);
}

void put32(QByteArray& data, int at, quint32 value) {
    qToLittleEndian(value, data.data() + at);
}

// An icon (type 1) or cursor (type 2) file with one 4-bit 2 x 2 picture: top row black and
// red, bottom row white and a transparent pixel at the right.
QByteArray iconFile(quint16 type, QPoint hotSpot = {}) {
    const int width = 2, height = 2, bits = 4;
    // Rows are padded to 4 bytes: two 4-bit pixels need one byte and two mask bits need one, yet
    // both strides are 4. The entry is then 40 + 64 + 8 + 8 = 120 bytes, and the file 6 + 16 + 120
    // = 142.
    const int paletteSize = 16 * 4, xorStride = 4, andStride = 4;
    const int entrySize = 40 + paletteSize + xorStride * height + andStride * height;
    QByteArray data(6 + 16 + entrySize, '\0');
    put16(data, 2, type);
    put16(data, 4, 1);
    data[6] = char(width);
    data[7] = char(height);
    // These two directory fields depend on the type: a cursor keeps its hot spot where an icon
    // keeps its plane count and bit depth.
    put16(data, 6 + 4, quint16(type == 2 ? hotSpot.x() : 1));
    put16(data, 6 + 6, quint16(type == 2 ? hotSpot.y() : bits));
    put32(data, 6 + 8, entrySize);
    put32(data, 6 + 12, 22);
    const int header = 22;
    put32(data, header, 40);
    put32(data, header + 4, width);
    // The header counts the colour rows and the mask rows together, so a picture 2 high is stored
    // as 4.
    put32(data, header + 8, height * 2);
    put16(data, header + 12, 1);
    put16(data, header + 14, bits);
    const int palette = header + 40;
    // Palette entries are stored blue, green, red and a fourth byte left at 0. Index 0 is never
    // set, so the zero fill makes it black.
    auto colour = [&](int index, quint8 r, quint8 g, quint8 b) {
        data[palette + index * 4] = char(b);
        data[palette + index * 4 + 1] = char(g);
        data[palette + index * 4 + 2] = char(r);
    };
    colour(1, 255, 0, 0);
    colour(2, 255, 255, 255);
    const int xorAt = palette + paletteSize;
    // Rows run bottom-up: the bottom row (white, white) first, then the top row (black, red).
    data[xorAt] = char(0x22);
    // The high half of the byte is the left pixel: 0x01 gives index 0, black, then index 1, red.
    data[xorAt + xorStride] = char(0x01);
    const int andAt = xorAt + xorStride * height;
    // The mask has one bit per pixel from the top bit down, so 0x40, binary 01000000, marks x = 1.
    // The top row's mask stays zero, which is opaque.
    data[andAt] = char(0x40);  // bottom row, right pixel transparent
    return data;
}

}  // namespace

class TestResources : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void missingResourceRaisesNotFound_data();
    void missingResourceRaisesNotFound();
    void presentBitmapLoads();
    void decodesIcon();
    void decodesCursorHotSpot();
    void decodesPngEntry();
    void damagedIconGivesNullImage_data();
    void damagedIconGivesNullImage();
    void damagedPictureHeaderKeepsDirectorySize_data();
    void damagedPictureHeaderKeepsDirectorySize();
    void loadCursor();
};

void TestResources::cleanup() {
    Resources::SetMissingForTesting({});
}

void TestResources::missingResourceRaisesNotFound_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::function<void(const QString&)>>("load");
    // A data row takes its type from the value streamed in, so the lambdas are wrapped in the
    // column's exact std::function type first; a bare lambda would not match the column.
    const std::function<void(const QString&)> data = [](const QString& n) { Resources::Data(n); };
    const std::function<void(const QString&)> image = [](const QString& n) { Resources::Image(n); };
    const std::function<void(const QString&)> bitmap = [](const QString& n) {
        TBitmap().LoadFromResourceName(HInstance, n);
    };
    QTest::newRow("raw data of an unknown name") << "NO_SUCH_RESOURCE" << data;
    QTest::newRow("bitmap of an unknown name") << "NO_SUCH_RESOURCE" << bitmap;
    QTest::newRow("bitmap made missing") << "BITMAP_YELLOW_BULB_ON" << bitmap;
    QTest::newRow("image made missing after it was loaded once") << "KNOB_SMALL_BASE" << image;
}

void TestResources::missingResourceRaisesNotFound() {
    QFETCH(QString, name);
    QFETCH(std::function<void(const QString&)>, load);
    // Must run before the name is marked missing: marked first, it would raise here, outside the
    // try block. The last data row thus proves that an earlier load does not hide a missing
    // resource.
    Resources::Image("KNOB_SMALL_BASE");  // cached
    if (name != "NO_SUCH_RESOURCE")
        Resources::SetMissingForTesting({name});
    try {
        load(name);
        // Reached only when load() returns normally; an exception of another type is not caught
        // here and fails the test too.
        QFAIL("no error raised");
    } catch (const EResNotFound& error) {
        QCOMPARE(error.Message(), "Resource " + name + " not found");
    }
}

void TestResources::presentBitmapLoads() {
    TBitmap bitmap;
    bitmap.LoadFromResourceName(HInstance, "BITMAP_YELLOW_BULB_ON");
    QCOMPARE(QSize(bitmap.Width(), bitmap.Height()), QSize(32, 32));
    QVERIFY(Resources::Exists("BITMAP_YELLOW_BULB_ON"));
    QVERIFY(!Resources::Exists("NO_SUCH_RESOURCE"));
}

void TestResources::decodesIcon() {
    // Starts at a value no file here holds, so the final (0, 0) proves that DecodeIcon() wrote it.
    // The icon has 1 and 4 in the fields a cursor uses, so reading them as a hot spot would give
    // (1, 4).
    QPoint hotSpot(-1, -1);
    const QImage image = Resources::DecodeIcon(iconFile(1), &hotSpot);
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(1, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(0, 1), qRgb(255, 255, 255));
    QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    QCOMPARE(hotSpot, QPoint(0, 0));
}

void TestResources::decodesCursorHotSpot() {
    QPoint hotSpot;
    // The two coordinates differ, so swapping x and y would be noticed.
    const QImage image = Resources::DecodeIcon(iconFile(2, {1, 0}), &hotSpot);
    QVERIFY(!image.isNull());
    QCOMPARE(hotSpot, QPoint(1, 0));
}

void TestResources::decodesPngEntry() {
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 255, 255));
    picture.setPixel(2, 1, qRgba(0, 0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The width and height bytes of the directory entry stay 0, so the 3 x 2 expected below can
    // only come from the PNG data.
    QByteArray data(22, '\0');
    put16(data, 2, 1);
    put16(data, 4, 1);
    put32(data, 6 + 8, png.size());
    put32(data, 6 + 12, 22);
    data += png;
    const QImage image = Resources::DecodeIcon(data);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(qAlpha(image.pixel(2, 1)), 0);
}

void TestResources::damagedIconGivesNullImage_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = iconFile(1);
    // Works on a fresh copy, so damage from one row never reaches the next.
    auto with = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray copy = good;
        change(copy);
        return copy;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("directory only") << good.left(6);
    // Leaves 137 bytes. The mask starts at 22 + 40 + 64 + 8 = 134, so the colour rows are whole
    // and the cut falls in the mask.
    QTest::newRow("cut inside the pixels") << good.left(good.size() - 5);
    QTest::newRow("cut inside the bitmap header") << good.left(22 + 20);
    QTest::newRow("neither icon nor cursor") << with([](QByteArray& d) { put16(d, 2, 3); });
    QTest::newRow("reserved field set") << with([](QByteArray& d) { put16(d, 0, 1); });
    QTest::newRow("no pictures") << with([](QByteArray& d) { put16(d, 4, 0); });
    // Adding the entry's 120 bytes to this offset passes the largest signed 32-bit value, so a
    // bounds check that adds the two in that type would overflow.
    QTest::newRow("entry starts past the end")
        << with([](QByteArray& d) { put32(d, 6 + 12, 0x7FFFFFF0u); });
    // In unsigned 32-bit arithmetic 22 + 0xFFFFFFF0 wraps to 6, which would look like an end
    // inside the file.
    QTest::newRow("entry longer than the file")
        << with([](QByteArray& d) { put32(d, 6 + 8, 0xFFFFFFF0u); });
    QTest::newRow("damaged PNG entry")
        << with([](QByteArray& d) { d.replace(22, 8, QByteArray("\x89PNG\r\n\x1a\n", 8)); });
}

void TestResources::damagedIconGivesNullImage() {
    QFETCH(QByteArray, data);
    QPoint hotSpot;
    QVERIFY(Resources::DecodeIcon(data, &hotSpot).isNull());
}

void TestResources::damagedPictureHeaderKeepsDirectorySize_data() {
    QTest::addColumn<QByteArray>("data");
    const QByteArray good = iconFile(1);
    // Here the directory stays intact and only fields of the picture header at offset 22 change.
    auto with = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray copy = good;
        change(copy);
        return copy;
    };
    QTest::newRow("header size beyond the entry")
        << with([](QByteArray& d) { put32(d, 22, 0xFFFFFFFFu); });
    QTest::newRow("header size too small") << with([](QByteArray& d) { put32(d, 22, 12); });
    QTest::newRow("zero width") << with([](QByteArray& d) { put32(d, 22 + 4, 0); });
    // Read as a signed number this is -4, the good file's stored height with its sign turned.
    QTest::newRow("negative height") << with([](QByteArray& d) { put32(d, 22 + 8, 0xFFFFFFFCu); });
    // At 4 bits a pixel this row needs 2^32 bits, which wraps to 0 in 32-bit arithmetic.
    QTest::newRow("huge width") << with([](QByteArray& d) { put32(d, 22 + 4, 0x40000000u); });
    QTest::newRow("depth the data is too short for")
        << with([](QByteArray& d) { put16(d, 22 + 14, 24); });
}

void TestResources::damagedPictureHeaderKeepsDirectorySize() {
    // The icon reader takes the picture's size from the directory, not from the damaged
    // header, so a header claiming a huge picture costs nothing: the result is no picture or
    // one of the directory's size.
    QFETCH(QByteArray, data);
    const QImage image = Resources::DecodeIcon(data);
    QVERIFY2(image.isNull() || image.size() == QSize(2, 2),
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
}

void TestResources::loadCursor() {
    const std::optional<QCursor> hand = Resources::LoadCursor(HInstance, "CURSOR_HAND");
    QVERIFY(hand.has_value());
    QCOMPARE(hand->hotSpot(), QPoint(15, 7));
    QCOMPARE(hand->pixmap().size(), QSize(32, 32));
    QVERIFY(!Resources::LoadCursor(HInstance, "NO_SUCH_CURSOR").has_value());
    // The cursor has already been loaded once above, so this also checks that the earlier load
    // does not answer for a name now marked missing.
    Resources::SetMissingForTesting({"CURSOR_HAND"});
    QVERIFY(!Resources::LoadCursor(HInstance, "CURSOR_HAND").has_value());
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
