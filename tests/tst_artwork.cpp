// Checks the compiled-in artwork against the facts the program relies on, and that the
// generator still produces the committed files.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPolygon>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Colours are written as 0xAARRGGBB with full alpha, the form QImage::pixel() returns for an
// opaque pixel, so the tests can compare them directly.
constexpr QRgb black = 0xff000000;
constexpr QRgb white = 0xffffffff;
constexpr QRgb silver = 0xffc0c0c0;
constexpr QRgb grey = 0xff808080;
constexpr QRgb olive = 0xff808000;
constexpr QRgb yellow = 0xffffff00;
constexpr QRgb red = 0xffff0000;
constexpr QRgb maroon = 0xff800000;
constexpr QRgb navy = 0xff000080;
constexpr QRgb blue = 0xff0000ff;
// Allowed in the picture of panel 5 alone; pictureUsesOnlyItsColours() enforces this in both
// directions.
constexpr QRgb darkRed = 0xffbf0000;
// Not a colour of any opaque picture: a probe row with it only asks for "not see-through".
constexpr QRgb notWhite = 0;

// The order matters, because bitmapFormat() compares the whole colour table entry by entry. Entry
// 7 is the darker grey and entry 8 the silver, so swapping those two would fail even if the
// picture looked the same.
const QList<QRgb> standardPalette{
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xff808080,
    0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};

// Built from the source folder given at compile time, so the result does not depend on the
// directory the test is started in.
QString artDir() {
    return QStringLiteral(KELVOR_SOURCE_DIR "/resources/art");
}

QString generatorPath() {
    return QStringLiteral(KELVOR_BUILD_DIR "/tools/artgen/kelvor-artgen");
}

// Returns an empty array when the resource cannot be opened. A caller that reads at fixed offsets
// should check the size first, as bitmapFormat(), icons() and handCursor() do, to get a clear
// message instead of a read past the end.
QByteArray resourceBytes(const QString& name) {
    QFile file(":/res/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Converts to 32 bits so that images with different palettes or index orders compare by colour. A
// resource that cannot be loaded gives a null image, which stays null through the conversion.
QImage resourceImage(const QString& name) {
    return QImage(":/res/" + name).convertToFormat(QImage::Format_ARGB32);
}

// Reads the two bytes in file order whatever the byte order of the host. There is no range check,
// so the caller must know that at + 1 still lies inside the array.
quint16 le16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// As le16(), but over four bytes, so at + 3 must lie inside the array.
quint32 le32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

QString rgbText(QRgb c) {
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// One image of a single-image .ico or .cur file, decoded from its bytes: the colour and the
// AND-mask bit of every pixel.
struct IconImage {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    // One entry per pixel, row by row from the top left, although the file stores its rows from
    // the bottom up; decodeIcon() turns them over.
    QList<QRgb> colours;
    // True where the AND mask bit is set, which means see-through. Same order as the colours, so
    // one index serves both lists.
    QList<bool> clear;

    // No range check: x past the width would silently read from the next row, so callers must stay
    // within width and height.
    QRgb colour(int x, int y) const { return colours[y * width + x]; }
    bool isClear(int x, int y) const { return clear[y * width + x]; }
};

// Follows the file's own offsets: directory entry, info header, palette, colour rows, mask rows.
// It expects a palette image with a full table and at most 8 bits per pixel, and it checks
// nothing, so pass it bytes that are known to be complete.
IconImage decodeIcon(const QByteArray& b) {
    IconImage icon;
    // The directory takes 6 bytes and its first entry starts there; the image offset is 12 bytes
    // into that entry, hence byte 18.
    const int offset = int(le32(b, 18));
    const int header = offset;
    icon.width = int(le32(b, header + 4));
    // The header counts the colour rows and the mask rows together, so a 32-pixel icon says 64
    // here.
    icon.height = int(le32(b, header + 8)) / 2;
    icon.bitCount = le16(b, header + 14);
    // 4 bits give 16 entries and 1 bit gives 2. The biClrUsed field is not consulted, so a
    // shortened palette would shift everything read after it.
    const int paletteSize = 1 << icon.bitCount;
    const int palette = header + 40;
    // Rows are padded to whole 32-bit words. For 32 pixels at 4 bits this is (128 + 31) / 32 * 4 =
    // 16 bytes; the mask below, at 1 bit, takes 4.
    const int xorStride = (icon.width * icon.bitCount + 31) / 32 * 4;
    const int andStride = (icon.width + 31) / 32 * 4;
    // Palette entries take 4 bytes each. With 16 colours and 32 rows of 16 bytes, the colour data
    // starts 64 bytes after the palette does, and the mask 512 bytes after that.
    const int xorData = palette + 4 * paletteSize;
    const int andData = xorData + xorStride * icon.height;
    for (int y = 0; y < icon.height; ++y) {
        // Stored rows run from the bottom up, so picture row 0 is the last stored one, row 31 of
        // 32.
        const int row = icon.height - 1 - y;
        for (int x = 0; x < icon.width; ++x) {
            const int bit = x * icon.bitCount;
            const quint8 byte = quint8(b[xorData + row * xorStride + bit / 8]);
            // Leftmost pixels sit in the highest bits. At 4 bits, x = 0 shifts by 4 and takes the
            // high half of the byte; x = 1 shifts by 0 and takes the low half. At 1 bit, x = 0
            // shifts by 7.
            const int index = (byte >> (8 - icon.bitCount - bit % 8)) & (paletteSize - 1);
            const int p = palette + 4 * index;
            // Palette bytes are stored as blue, green, red and a spare one, so they are picked in
            // reverse. qRgb() sets full alpha, which lets the result compare with the constants
            // above.
            icon.colours << qRgb(quint8(b[p + 2]), quint8(b[p + 1]), quint8(b[p]));
            // The mask has one bit per pixel whatever the colour depth. For x = 10 it is byte 1 of
            // the row with mask 0x80 >> 2 = 0x20.
            icon.clear << bool(quint8(b[andData + row * andStride + x / 8]) & (0x80 >> (x % 8)));
        }
    }
    return icon;
}

struct BitmapSpec {
    const char* name;
    int width;
    int height;
    bool standard;  // standard Windows palette
};

// Lists 24 bitmaps: ten controls and glyphs, eight levers and six panel pictures. A bitmap added
// to the artwork needs an entry here to have its format checked, and it changes the file count in
// generatorReproducesCommittedFiles().
QList<BitmapSpec> bitmaps() {
    QList<BitmapSpec> list{
        {"BITMAP_YELLOW_BULB_ON", 32, 32, true}, {"BITMAP_YELLOW_BULB_OFF", 32, 32, true},
        {"KNOB_SMALL_BASE", 16, 64, true},       {"KNOB_LARGE_BASE", 30, 134, true},
        {"SMALLSWITCHON", 28, 28, true},         {"SMALLSWITCHOFF", 28, 28, true},
        {"GLYPH_GOLEFT", 16, 12, true},          {"GLYPH_PRINT", 16, 12, true},
        {"GLYPH_GORIGHT", 16, 12, true},         {"GLYPH_EXIT", 16, 11, true}};
    static const char* levers[] = {"BITMAP_000", "BITMAP_045", "BITMAP_090", "BITMAP_135",
                                   "BITMAP_180", "BITMAP_225", "BITMAP_270", "BITMAP_315"};
    for (const char* lever : levers)
        list.append({lever, 93, 93, true});
    static const char* panels[] = {"PICTURE_PANEL1", "PICTURE_PANEL2", "PICTURE_PANEL3",
                                   "PICTURE_PANEL4", "PICTURE_PANEL5", "PICTURE_PANEL6"};
    // The panel pictures do not claim the standard palette, so their colour table is not compared;
    // pictureUsesOnlyItsColours() checks the colours they really use.
    for (const char* panel : panels)
        list.append({panel, 594, 358, false});
    return list;
}

// Turns an image a quarter turn clockwise about the pixel (46,46) of a 93 x 93 lever.
QImage quarterTurn(const QImage& image) {
    // Pixel (x, y) moves to (92 - y, x): the tip of lever 000 at (46, 0) lands on (92, 46), where
    // lever 090 has its tip. The mapping reaches each pixel of a 93 x 93 image once, so the new
    // image needs no filling first. Another size would not fit the fixed 92.
    QImage out(image.size(), image.format());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(92 - y, x, image.pixel(x, y));
    return out;
}

// The lever's outline: everything that is not the white see-through background.
QImage silhouette(const QImage& image) {
    // Shading is flattened to black, so two levers whose highlights differ still compare equal
    // when their outlines agree. As above, each pixel is written, so the image needs no initial
    // fill.
    QImage out(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(x, y, image.pixel(x, y) == white ? white : black);
    return out;
}

}  // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// The tests share no state: they load their images afresh, so they can run singly or in a
// different order. Most read the compiled-in resources; the last one compares files on disk with a
// fresh run of the generator.
class TestArtwork : public QObject {
    Q_OBJECT

private slots:
    void bitmapFormat_data();
    void bitmapFormat();
    void pixelProbes_data();
    void pixelProbes();
    void bulbIsACircleWithAWhiteSurround_data();
    void bulbIsACircleWithAWhiteSurround();
    void leverPositionsAreQuarterTurnsOfEachOther_data();
    void leverPositionsAreQuarterTurnsOfEachOther();
    void pictureUsesOnlyItsColours_data();
    void pictureUsesOnlyItsColours();
    void pictureTrackMatchesTrackBitmap_data();
    void pictureTrackMatchesTrackBitmap();
    void grilleMeshIsChecked_data();
    void grilleMeshIsChecked();
    void sideBandsNarrowDownwards_data();
    void sideBandsNarrowDownwards();
    void visibleEdgeOfPanelIsDark_data();
    void visibleEdgeOfPanelIsDark();
    void icons_data();
    void icons();
    void handCursor();
    void programIconPngMatchesMainIcon_data();
    void programIconPngMatchesMainIcon();
    void generatorReproducesCommittedFiles();
};

void TestArtwork::bitmapFormat_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("standard");
    for (const BitmapSpec& b : bitmaps())
        QTest::newRow(b.name) << b.name << b.width << b.height << b.standard;
}

// Each bitmap is an uncompressed 4-bit BMP with a 16-entry palette, and Qt's own reader
// gives the same picture from the resource and from the file.
void TestArtwork::bitmapFormat() {
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, standard);

    const QByteArray b = resourceBytes(name);
    // 54 bytes are the 14-byte file header and the 40-byte info header. The check must come first,
    // as the reads below use offsets inside those headers.
    QVERIFY2(b.size() > 54, qPrintable("resource :/res/" + name + " is missing"));
    QCOMPARE(b.left(2), QByteArray("BM"));
    // The size recorded in the file must be the real one, so a truncated or padded file fails
    // here.
    QCOMPARE(le32(b, 2), quint32(b.size()));
    QCOMPARE(le32(b, 14), 40u);
    QCOMPARE(int(le32(b, 18)), width);
    QCOMPARE(int(le32(b, 22)), height);  // positive: rows stored bottom-up
    QCOMPARE(le16(b, 26), 1);
    QCOMPARE(le16(b, 28), 4);   // bits per pixel
    QCOMPARE(le32(b, 30), 0u);  // BI_RGB
    QCOMPARE(le32(b, 46), 16u);
    // Bytes per row at 4 bits per pixel, rounded up to a multiple of 4. Width 30 gives (120 + 31)
    // / 32 * 4 = 16, and width 93 gives 48.
    const quint32 stride = quint32((width * 4 + 31) / 32 * 4);
    // Pixel data starts right after the two headers and 16 palette entries of 4 bytes, at byte
    // 118.
    QCOMPARE(le32(b, 10), 14u + 40u + 64u);
    // Nothing may follow the last row. The 30 x 134 track, for example, must be 118 + 16 * 134 =
    // 2262 bytes long.
    QCOMPARE(quint32(b.size()), le32(b, 10) + stride * quint32(height));

    // Loaded without the conversion in resourceImage(), which would lose the palette that the next
    // checks look at.
    const QImage image(":/res/" + name);
    QCOMPARE(image.size(), QSize(width, height));
    // Qt has no 4-bit image format; its BMP reader widens such pixels to 8-bit indices and keeps
    // the 16-entry table.
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.colorCount(), 16);
    if (standard)
        QCOMPARE(image.colorTable(), standardPalette);

    const QImage fromFile(artDir() + "/" + name + ".bmp");
    QCOMPARE(fromFile, image);
}

// Each row pins one pixel of one bitmap, counted from its top left. Where a position matters,
// probes come on both sides of an edge: the short track's slot is black at (6, 9) but white at (5,
// 20) and (7, 8), so a shift of one pixel to either side shows up. When artwork moves on purpose,
// the matching probes have to move with it.
void TestArtwork::pixelProbes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("colour");

    struct Probe {
        // Becomes the name of the data row, so it is what a failure report shows.
        const char* row;
        const char* name;
        QPoint at;
        // The exact colour wanted, or notWhite where shading makes the exact value unimportant.
        QRgb colour;
    };
    const Probe probes[] = {
        // Lamps: a 24-pixel bulb with 4 white pixels on every side, silver cap above.
        {"bulb on: transparent colour white", "BITMAP_YELLOW_BULB_ON", {0, 31}, white},
        {"bulb on: glass is yellow", "BITMAP_YELLOW_BULB_ON", {15, 20}, yellow},
        {"bulb on: cap is silver", "BITMAP_YELLOW_BULB_ON", {15, 5}, silver},
        {"bulb on: outline at left", "BITMAP_YELLOW_BULB_ON", {4, 15}, black},
        {"bulb on: outline at bottom", "BITMAP_YELLOW_BULB_ON", {16, 27}, black},
        {"bulb off: transparent colour white", "BITMAP_YELLOW_BULB_OFF", {0, 31}, white},
        {"bulb off: glass is olive", "BITMAP_YELLOW_BULB_OFF", {15, 20}, olive},
        {"bulb off: cap is silver", "BITMAP_YELLOW_BULB_OFF", {15, 5}, silver},
        // Short track: frame, plate, slot columns 6-9 rows 9-54, shading, solid foot.
        {"small track: frame top left", "KNOB_SMALL_BASE", {0, 0}, black},
        {"small track: frame bottom right", "KNOB_SMALL_BASE", {15, 63}, black},
        {"small track: plate is white", "KNOB_SMALL_BASE", {3, 20}, white},
        {"small track: slot top left", "KNOB_SMALL_BASE", {6, 9}, black},
        {"small track: slot bottom right", "KNOB_SMALL_BASE", {9, 54}, black},
        {"small track: above the slot", "KNOB_SMALL_BASE", {7, 8}, white},
        {"small track: left of the slot", "KNOB_SMALL_BASE", {5, 20}, white},
        {"small track: right of the slot", "KNOB_SMALL_BASE", {10, 20}, white},
        {"small track: no shading above row 31", "KNOB_SMALL_BASE", {2, 30}, white},
        {"small track: solid beside slot from row 49", "KNOB_SMALL_BASE", {1, 49}, silver},
        {"small track: solid right of slot from row 49", "KNOB_SMALL_BASE", {14, 49}, silver},
        {"small track: below the slot", "KNOB_SMALL_BASE", {7, 55}, silver},
        {"small track: foot last row", "KNOB_SMALL_BASE", {14, 62}, silver},
        // Long track: slot columns 11-18 rows 17-116.
        {"large track: frame top left", "KNOB_LARGE_BASE", {0, 0}, black},
        {"large track: frame bottom right", "KNOB_LARGE_BASE", {29, 133}, black},
        {"large track: slot top left", "KNOB_LARGE_BASE", {11, 17}, black},
        {"large track: slot bottom right", "KNOB_LARGE_BASE", {18, 116}, black},
        {"large track: above the slot", "KNOB_LARGE_BASE", {14, 16}, white},
        {"large track: left of the slot", "KNOB_LARGE_BASE", {10, 40}, white},
        {"large track: right of the slot", "KNOB_LARGE_BASE", {19, 40}, white},
        {"large track: no shading above row 67", "KNOB_LARGE_BASE", {3, 66}, white},
        {"large track: solid from row 98", "KNOB_LARGE_BASE", {1, 98}, silver},
        {"large track: below the slot", "KNOB_LARGE_BASE", {14, 117}, silver},
        {"large track: foot last row", "KNOB_LARGE_BASE", {28, 132}, silver},
        // Levers: white see-through ground; the straight handles reach the edge.
        {"lever 000: transparent colour white", "BITMAP_000", {0, 92}, white},
        {"lever 000: tip reaches the top edge", "BITMAP_000", {46, 0}, black},
        {"lever 000: hub reaches 16 below the centre", "BITMAP_000", {46, 62}, black},
        {"lever 000: nothing below the hub", "BITMAP_000", {46, 63}, white},
        {"lever 000: hub reaches 16 left of the centre", "BITMAP_000", {30, 46}, black},
        {"lever 000: nothing left of the hub", "BITMAP_000", {29, 46}, white},
        {"lever 090: tip reaches the right edge", "BITMAP_090", {92, 46}, black},
        {"lever 180: tip reaches the bottom edge", "BITMAP_180", {46, 92}, black},
        {"lever 225: transparent colour white", "BITMAP_225", {0, 92}, white},
        {"lever 270: tip reaches the left edge", "BITMAP_270", {0, 46}, black},
        {"lever 045: handle up and right", "BITMAP_045", {70, 22}, notWhite},
        {"lever 045: tip near the corner", "BITMAP_045", {77, 15}, notWhite},
        {"lever 045: nothing up and left", "BITMAP_045", {22, 22}, white},
        {"lever 135: handle down and right", "BITMAP_135", {70, 70}, notWhite},
        {"lever 315: handle up and left", "BITMAP_315", {22, 22}, notWhite},
        // Switch: olive top row and left column, silver frame, grey right and bottom.
        {"switch on: transparent colour olive", "SMALLSWITCHON", {0, 27}, olive},
        {"switch on: top row olive", "SMALLSWITCHON", {27, 0}, olive},
        {"switch on: left column olive", "SMALLSWITCHON", {0, 14}, olive},
        {"switch on: frame top left", "SMALLSWITCHON", {1, 1}, silver},
        {"switch on: frame bottom right", "SMALLSWITCHON", {26, 26}, silver},
        {"switch on: right column grey", "SMALLSWITCHON", {27, 14}, grey},
        {"switch on: bottom row grey", "SMALLSWITCHON", {14, 27}, grey},
        {"switch on: face corner", "SMALLSWITCHON", {2, 2}, white},
        {"switch on: face far corner", "SMALLSWITCHON", {25, 25}, white},
        {"switch on: screw top left", "SMALLSWITCHON", {3, 3}, black},
        {"switch on: screw top right", "SMALLSWITCHON", {24, 3}, black},
        {"switch on: screw bottom left", "SMALLSWITCHON", {3, 24}, black},
        {"switch on: screw bottom right", "SMALLSWITCHON", {24, 24}, black},
        {"switch on: nothing above the bat", "SMALLSWITCHON", {13, 3}, white},
        {"switch on: bat tip at row 4", "SMALLSWITCHON", {13, 4}, black},
        {"switch on: bat is grey", "SMALLSWITCHON", {14, 8}, grey},
        {"switch on: bushing ends at row 18", "SMALLSWITCHON", {13, 18}, black},
        {"switch on: nothing below the bushing", "SMALLSWITCHON", {13, 19}, white},
        {"switch off: transparent colour olive", "SMALLSWITCHOFF", {0, 27}, olive},
        {"switch off: screw bottom right", "SMALLSWITCHOFF", {24, 24}, black},
        {"switch off: nothing above the bushing", "SMALLSWITCHOFF", {13, 8}, white},
        {"switch off: bushing starts at row 9", "SMALLSWITCHOFF", {13, 9}, black},
        {"switch off: bat is grey", "SMALLSWITCHOFF", {14, 19}, grey},
        {"switch off: bat tip at row 23", "SMALLSWITCHOFF", {13, 23}, black},
        {"switch off: nothing below the bat", "SMALLSWITCHOFF", {13, 24}, white},
        // Glyphs: olive ground.
        {"go left: transparent colour olive", "GLYPH_GOLEFT", {0, 11}, olive},
        {"go left: head at the left end", "GLYPH_GOLEFT", {0, 6}, navy},
        {"go left: arrow body blue", "GLYPH_GOLEFT", {8, 6}, blue},
        {"go right: transparent colour olive", "GLYPH_GORIGHT", {0, 11}, olive},
        {"go right: head at the right end", "GLYPH_GORIGHT", {15, 6}, navy},
        {"print: transparent colour olive", "GLYPH_PRINT", {0, 11}, olive},
        {"print: white sheet", "GLYPH_PRINT", {5, 1}, white},
        {"print: line of text", "GLYPH_PRINT", {7, 2}, black},
        {"print: red dot front right", "GLYPH_PRINT", {11, 7}, red},
        {"exit: transparent colour olive", "GLYPH_EXIT", {0, 10}, olive},
        {"exit: red stroke", "GLYPH_EXIT", {2, 1}, red},
        {"exit: maroon edge", "GLYPH_EXIT", {1, 1}, maroon},
        {"exit: strokes cross in the middle", "GLYPH_EXIT", {7, 5}, red},
        // The frame every picture shares.
        {"frame: top row black", "PICTURE_PANEL1", {296, 0}, black},
        {"frame: bottom row black", "PICTURE_PANEL1", {296, 357}, black},
        {"frame: top corner black", "PICTURE_PANEL1", {10, 10}, black},
        {"frame: top band starts at x 198", "PICTURE_PANEL1", {198, 1}, silver},
        {"frame: surround left of top band", "PICTURE_PANEL1", {197, 1}, black},
        {"frame: top band ends at x 395", "PICTURE_PANEL1", {395, 1}, silver},
        {"frame: surround right of top band", "PICTURE_PANEL1", {396, 1}, black},
        {"frame: top band to row 21", "PICTURE_PANEL1", {296, 21}, silver},
        {"frame: line under top band", "PICTURE_PANEL1", {296, 22}, black},
        {"frame: face is white", "PICTURE_PANEL4", {296, 200}, white},
        {"frame: front edge line", "PICTURE_PANEL1", {40, 351}, black},
        {"frame: lip first row", "PICTURE_PANEL1", {296, 352}, white},
        {"frame: lip last row", "PICTURE_PANEL1", {550, 356}, white},
        {"frame: grille frame top left", "PICTURE_PANEL2", {249, 46}, black},
        {"frame: grille frame bottom right", "PICTURE_PANEL2", {343, 88}, black},
        {"frame: left of the grille", "PICTURE_PANEL2", {248, 60}, white},
        {"frame: below the grille", "PICTURE_PANEL2", {300, 89}, white},
        // Panel One.
        {"one: second grille top left", "PICTURE_PANEL1", {249, 140}, black},
        {"one: second grille bottom right", "PICTURE_PANEL1", {343, 182}, black},
        {"one: between the mesh windows", "PICTURE_PANEL1", {296, 160}, silver},
        {"one: left housing top left", "PICTURE_PANEL1", {126, 188}, black},
        {"one: left housing bottom right", "PICTURE_PANEL1", {171, 341}, black},
        {"one: right housing top left", "PICTURE_PANEL1", {244, 188}, black},
        {"one: right housing bottom right", "PICTURE_PANEL1", {289, 341}, black},
        {"one: well top left", "PICTURE_PANEL1", {179, 198}, black},
        {"one: well bottom right", "PICTURE_PANEL1", {236, 284}, black},
        {"one: well circle", "PICTURE_PANEL1", {207, 241}, black},
        {"one: track frame top left", "PICTURE_PANEL1", {332, 185}, black},
        {"one: track frame bottom right", "PICTURE_PANEL1", {484, 258}, black},
        {"one: right of the track frame", "PICTURE_PANEL1", {485, 220}, white},
        // Panel Two.
        {"two: track frame top left", "PICTURE_PANEL2", {149, 131}, black},
        {"two: track frame bottom right", "PICTURE_PANEL2", {176, 204}, black},
        {"two: disc left", "PICTURE_PANEL2", {355, 293}, black},
        {"two: left of disc", "PICTURE_PANEL2", {354, 293}, white},
        {"two: disc right", "PICTURE_PANEL2", {435, 293}, black},
        {"two: right of disc", "PICTURE_PANEL2", {436, 293}, white},
        {"two: disc top", "PICTURE_PANEL2", {395, 253}, black},
        {"two: above disc", "PICTURE_PANEL2", {395, 252}, white},
        {"two: disc bottom", "PICTURE_PANEL2", {395, 333}, black},
        {"two: below disc", "PICTURE_PANEL2", {395, 334}, white},
        // Panel Three.
        {"three: disc left", "PICTURE_PANEL3", {354, 124}, black},
        {"three: left of disc", "PICTURE_PANEL3", {353, 124}, white},
        {"three: disc right", "PICTURE_PANEL3", {434, 124}, black},
        {"three: disc top", "PICTURE_PANEL3", {394, 84}, black},
        {"three: disc bottom", "PICTURE_PANEL3", {394, 164}, black},
        {"three: below disc", "PICTURE_PANEL3", {394, 165}, white},
        {"three: upper frame top left", "PICTURE_PANEL3", {242, 98}, black},
        {"three: upper frame bottom right", "PICTURE_PANEL3", {269, 171}, black},
        {"three: middle frame top left", "PICTURE_PANEL3", {242, 180}, black},
        {"three: middle frame bottom right", "PICTURE_PANEL3", {269, 253}, black},
        {"three: lower frame top left", "PICTURE_PANEL3", {242, 262}, black},
        {"three: fourth frame top left", "PICTURE_PANEL3", {284, 262}, black},
        {"three: fourth frame bottom right", "PICTURE_PANEL3", {311, 335}, black},
        // Panel Four: the common frame and grille only.
        {"four: empty face left", "PICTURE_PANEL4", {150, 250}, white},
        {"four: empty face right", "PICTURE_PANEL4", {450, 250}, white},
        {"four: empty face under grille", "PICTURE_PANEL4", {296, 160}, white},
        // Panel Five.
        {"five: housing left edge", "PICTURE_PANEL5", {152, 150}, black},
        {"five: housing right edge", "PICTURE_PANEL5", {250, 150}, black},
        {"five: housing top", "PICTURE_PANEL5", {201, 113}, black},
        {"five: housing rounded bottom", "PICTURE_PANEL5", {201, 268}, black},
        {"five: below the housing", "PICTURE_PANEL5", {201, 269}, white},
        {"five: rounded corner cut away", "PICTURE_PANEL5", {154, 264}, white},
        {"five: recess top left", "PICTURE_PANEL5", {160, 122}, black},
        {"five: recess top right", "PICTURE_PANEL5", {242, 122}, black},
        {"five: recess bottom", "PICTURE_PANEL5", {201, 218}, black},
        {"five: recess narrows", "PICTURE_PANEL5", {165, 215}, silver},
        {"five: bar top left", "PICTURE_PANEL5", {295, 114}, black},
        {"five: bar bottom right", "PICTURE_PANEL5", {298, 159}, black},
        {"five: left of bar", "PICTURE_PANEL5", {294, 130}, white},
        {"five: right of bar", "PICTURE_PANEL5", {299, 130}, white},
        {"five: disc left", "PICTURE_PANEL5", {64, 278}, black},
        {"five: disc right", "PICTURE_PANEL5", {144, 278}, black},
        {"five: disc top", "PICTURE_PANEL5", {104, 238}, black},
        {"five: disc bottom", "PICTURE_PANEL5", {104, 318}, black},
        {"five: framed rectangle top left", "PICTURE_PANEL5", {257, 244}, black},
        {"five: framed rectangle bottom right", "PICTURE_PANEL5", {511, 295}, black},
        {"five: framed rectangle empty", "PICTURE_PANEL5", {384, 270}, white},
        {"five: first bar outline", "PICTURE_PANEL5", {257, 310}, black},
        {"five: first bar dark red", "PICTURE_PANEL5", {274, 315}, darkRed},
        {"five: second bar dark red", "PICTURE_PANEL5", {317, 315}, darkRed},
        {"five: third bar dark red", "PICTURE_PANEL5", {361, 315}, darkRed},
        {"five: fourth bar dark red", "PICTURE_PANEL5", {405, 315}, darkRed},
        {"five: fifth bar dark red", "PICTURE_PANEL5", {449, 315}, darkRed},
        {"five: sixth bar dark red", "PICTURE_PANEL5", {493, 315}, darkRed},
        {"five: sixth bar outline", "PICTURE_PANEL5", {510, 321}, black},
        {"five: between bars", "PICTURE_PANEL5", {295, 315}, white},
        // Panel Six.
        {"six: track frame top left", "PICTURE_PANEL6", {233, 100}, black},
        {"six: track frame bottom right", "PICTURE_PANEL6", {360, 173}, black},
        {"six: housing top left", "PICTURE_PANEL6", {274, 188}, black},
        {"six: housing bottom right", "PICTURE_PANEL6", {319, 341}, black},
        {"six: left disc left", "PICTURE_PANEL6", {117, 298}, black},
        {"six: left of left disc", "PICTURE_PANEL6", {116, 298}, white},
        {"six: left disc top", "PICTURE_PANEL6", {157, 258}, black},
        {"six: right disc right", "PICTURE_PANEL6", {476, 298}, black},
        {"six: right of right disc", "PICTURE_PANEL6", {477, 298}, white},
        {"six: left bar top", "PICTURE_PANEL6", {230, 297}, black},
        {"six: left bar bottom", "PICTURE_PANEL6", {230, 301}, black},
        {"six: above left bar", "PICTURE_PANEL6", {230, 296}, white},
        {"six: below left bar", "PICTURE_PANEL6", {230, 302}, white},
        {"six: right bar", "PICTURE_PANEL6", {360, 299}, black},
        {"six: left circle left", "PICTURE_PANEL6", {201, 251}, black},
        {"six: left circle right", "PICTURE_PANEL6", {234, 251}, black},
        {"six: left circle top", "PICTURE_PANEL6", {217, 235}, black},
        {"six: left circle bottom", "PICTURE_PANEL6", {218, 268}, black},
        {"six: left circle hollow", "PICTURE_PANEL6", {217, 251}, white},
        {"six: outside left circle", "PICTURE_PANEL6", {200, 251}, white},
        {"six: right circle left", "PICTURE_PANEL6", {359, 251}, black},
        {"six: right circle right", "PICTURE_PANEL6", {392, 251}, black},
        {"six: right circle hollow", "PICTURE_PANEL6", {375, 251}, white},
    };
    for (const Probe& p : probes)
        QTest::newRow(p.row) << QString(p.name) << p.at << p.colour;
}

void TestArtwork::pixelProbes() {
    QFETCH(QString, name);
    QFETCH(QPoint, at);
    QFETCH(QRgb, colour);
    const QImage image = resourceImage(name);
    // A resource that fails to load is reported by name here, before a pixel is read from the null
    // image.
    QVERIFY2(!image.isNull(), qPrintable("cannot load :/res/" + name));
    const QRgb actual = image.pixel(at);
    // notWhite has zero alpha and so never equals an opaque pixel; comparing with it directly
    // would fail each time. It therefore switches the test to "anything except white", which the
    // slanted levers use for points on their handles.
    QVERIFY2(colour == notWhite ? actual != white : actual == colour,
             qPrintable(QStringLiteral("%1 at (%2,%3) is %4, expected %5")
                            .arg(name)
                            .arg(at.x())
                            .arg(at.y())
                            .arg(rgbText(actual), rgbText(colour))));
}

void TestArtwork::bulbIsACircleWithAWhiteSurround_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("lit") << "BITMAP_YELLOW_BULB_ON";
    QTest::newRow("dark") << "BITMAP_YELLOW_BULB_OFF";
}

// White is the see-through colour: it must fill the surround and appear nowhere in the bulb.
void TestArtwork::bulbIsACircleWithAWhiteSurround() {
    QFETCH(QString, name);
    const QImage image = resourceImage(name);
    // The bounds start beyond the opposite edges, so the first bulb pixel replaces all four of
    // them. If no pixel counted, the rectangle would come out inverted and the last check would
    // fail.
    int left = 32;
    int right = -1;
    int top = 32;
    int bottom = -1;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The centre lies between pixels 15 and 16, as it must in an image 32 pixels wide. In
            // row 15 the pixel at x = 4 gives 132.25 + 0.25, within 144, and x = 3 gives 156.5,
            // outside.
            const double dx = x - 15.5;
            const double dy = y - 15.5;
            const bool inBulb = dx * dx + dy * dy <= 12.0 * 12.0;
            // Compares both ways at once: a white pixel inside the circle fails, and so does a
            // coloured one in the surround.
            QVERIFY2((image.pixel(x, y) != white) == inBulb,
                     qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
            if (inBulb) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // QRect built from two points includes both, so columns 4 to 27 make a width of 24. This ties
    // the circle formula to the 4-pixel margin.
    QCOMPARE(QRect(QPoint(left, top), QPoint(right, bottom)), QRect(4, 4, 24, 24));
}

// The rows form two closed rings, one for the straight levers and one for the slanted ones. Going
// all the way round means that an error in any one picture breaks the two rows it takes part in.
// No row links the two rings, since a turn of 45 degrees does not map pixels onto pixels.
void TestArtwork::leverPositionsAreQuarterTurnsOfEachOther_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("000 to 090") << "BITMAP_000"
                                << "BITMAP_090";
    QTest::newRow("090 to 180") << "BITMAP_090"
                                << "BITMAP_180";
    QTest::newRow("180 to 270") << "BITMAP_180"
                                << "BITMAP_270";
    QTest::newRow("270 to 000") << "BITMAP_270"
                                << "BITMAP_000";
    QTest::newRow("045 to 135") << "BITMAP_045"
                                << "BITMAP_135";
    QTest::newRow("135 to 225") << "BITMAP_135"
                                << "BITMAP_225";
    QTest::newRow("225 to 315") << "BITMAP_225"
                                << "BITMAP_315";
    QTest::newRow("315 to 045") << "BITMAP_315"
                                << "BITMAP_045";
}

// The same lever turned about (46,46): a quarter turn of one outline gives the next but one.
void TestArtwork::leverPositionsAreQuarterTurnsOfEachOther() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    // Outlines are taken before turning, so quarterTurn() and the comparison deal with just black
    // and white.
    const QImage a = silhouette(resourceImage(from));
    const QImage b = silhouette(resourceImage(to));
    QCOMPARE(quarterTurn(a), b);
}

void TestArtwork::pictureUsesOnlyItsColours_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("darkRedAllowed");
    // Panel 5 is the one picture whose row permits dark red.
    for (int panel = 1; panel <= 6; ++panel)
        QTest::newRow(qPrintable(QStringLiteral("panel %1").arg(panel)))
            << QStringLiteral("PICTURE_PANEL%1").arg(panel) << (panel == 5);
}

void TestArtwork::pictureUsesOnlyItsColours() {
    QFETCH(QString, name);
    QFETCH(bool, darkRedAllowed);
    const QImage image = resourceImage(name);
    bool sawDarkRed = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Remembers dark red across the whole picture, because the check inside the loop can
            // only reject colours and cannot notice that one is absent.
            sawDarkRed = sawDarkRed || c == darkRed;
            const bool allowed =
                c == black || c == white || c == silver || (darkRedAllowed && c == darkRed);
            QVERIFY2(allowed,
                     qPrintable(QStringLiteral("%1 at (%2,%3)").arg(rgbText(c)).arg(x).arg(y)));
        }
    }
    // Works in both directions: panel 5 must contain dark red somewhere, and the other five must
    // not.
    QCOMPARE(sawDarkRed, darkRedAllowed);
}

void TestArtwork::pictureTrackMatchesTrackBitmap_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("track");
    QTest::addColumn<QPoint>("at");
    // The position of one track control on its panel. The control's name only labels the row; the
    // large flag chooses which of the two track bitmaps to look for.
    struct Place {
        int panel;
        const char* control;
        bool large;
        // Top left corner in picture pixels. The left long track of panel 1 at (134, 198) is 30 x
        // 134, so it ends at (163, 331), which leaves 8 pixels at the sides and 10 above and below
        // inside the housing from (126, 188) to (171, 341).
        QPoint at;
    };
    // These positions are a separate copy of the layout, so a control that moves needs a change
    // here as well as in its picture.
    const Place places[] = {
        {1, "LargeBase_Right", true, {252, 198}},
        {1, "LargeBase_Left", true, {134, 198}},
        {1, "SmallBase1", false, {338, 190}},
        {1, "SmallBase2", false, {363, 190}},
        {1, "SmallBase3", false, {388, 190}},
        {1, "SmallBase4", false, {413, 190}},
        {1, "SmallBase5", false, {438, 190}},
        {1, "SmallBase6", false, {463, 190}},
        {2, "SmallBase1", false, {155, 136}},
        {3, "SmallBase1", false, {248, 103}},
        {3, "SmallBase2", false, {248, 185}},
        {3, "SmallBase3", false, {248, 267}},
        {3, "SmallBase4", false, {290, 267}},
        {6, "LargeBase_Middle", true, {282, 198}},
        {6, "SmallBase_FarLeft", false, {239, 105}},
        {6, "SmallBase_InsideLeft", false, {264, 105}},
        {6, "SmallBase_Middle", false, {289, 105}},
        {6, "SmallBase_InsideRight", false, {314, 105}},
        {6, "SmallBase_FarRight", false, {339, 105}},
    };
    for (const Place& p : places)
        QTest::newRow(qPrintable(QStringLiteral("panel %1 %2").arg(p.panel).arg(p.control)))
            << QStringLiteral("PICTURE_PANEL%1").arg(p.panel)
            << QString(p.large ? "KNOB_LARGE_BASE" : "KNOB_SMALL_BASE") << p.at;
}

// A track control draws its bitmap over the picture, so the picture must already hold it.
void TestArtwork::pictureTrackMatchesTrackBitmap() {
    QFETCH(QString, picture);
    QFETCH(QString, track);
    QFETCH(QPoint, at);
    const QImage trackImage = resourceImage(track);
    // Cuts out a piece as large as the track and compares it pixel by pixel; both images are
    // 32-bit by then, so their differing palettes play no part. A position running over the edge
    // would bring in transparent pixels and fail.
    QCOMPARE(resourceImage(picture).copy(QRect(at, trackImage.size())), trackImage);
}

void TestArtwork::grilleMeshIsChecked_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("mesh");
    // The upper grille sits at the same place on the six panels. Both corners of the rectangle
    // belong to the mesh, so it is 75 pixels wide and 27 high.
    for (int panel = 1; panel <= 6; ++panel)
        QTest::newRow(qPrintable(QStringLiteral("panel %1 top grille").arg(panel)))
            << QStringLiteral("PICTURE_PANEL%1").arg(panel)
            << QRect(QPoint(259, 54), QPoint(333, 80));
    // The lower grille has two windows of 33 pixels each, columns 259 to 291 and 301 to 333. They
    // are tested apart because the bar between them is plain and would break the pattern.
    QTest::newRow("panel 1 lower grille, left window")
        << "PICTURE_PANEL1" << QRect(QPoint(259, 148), QPoint(291, 174));
    QTest::newRow("panel 1 lower grille, right window")
        << "PICTURE_PANEL1" << QRect(QPoint(301, 148), QPoint(333, 174));
}

// Black and silver checks over the whole mesh, and nothing of the mesh outside it.
void TestArtwork::grilleMeshIsChecked() {
    QFETCH(QString, name);
    QFETCH(QRect, mesh);
    const QImage image = resourceImage(name);
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the
    // inclusive comparisons.
    for (int y = mesh.top(); y <= mesh.bottom(); ++y) {
        for (int x = mesh.left(); x <= mesh.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // With just two colours allowed, differing from the pixel to the left and from the one
            // above forces a strict checkerboard. The first column and row skip the comparison
            // that would look outside the mesh.
            QVERIFY2(c == black || c == silver,
                     qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
            if (x > mesh.left())
                QVERIFY(c != image.pixel(x - 1, y));
            if (y > mesh.top())
                QVERIFY(c != image.pixel(x, y - 1));
        }
    }
    // Just outside, the checks stop.
    const int y = mesh.center().y();
    // Two pixels one above the other differ inside the checks, so equal ones show that the pattern
    // has ended. For the upper grille this compares rows 67 and 68 in column 258; the line below
    // does the same on the right, in column 334.
    QVERIFY(image.pixel(mesh.left() - 1, y) == image.pixel(mesh.left() - 1, y + 1));
    QVERIFY(image.pixel(mesh.right() + 1, y) == image.pixel(mesh.right() + 1, y + 1));
}

// Gives the permitted width of the band at three heights. The ranges allow for the slanted edge,
// which rounds differently from row to row. The chosen rows avoid 22 and 351, where a black line
// crosses the face and the walk would find no band.
void TestArtwork::sideBandsNarrowDownwards_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("maxWidth");
    QTest::newRow("just below the top band") << 24 << 17 << 20;
    QTest::newRow("half way down") << 190 << 8 << 13;
    QTest::newRow("just above the front edge") << 349 << 2 << 3;
}

// Walking in from either side: the dark rim, the band, one black line, then the white face.
void TestArtwork::sideBandsNarrowDownwards() {
    QFETCH(int, y);
    QFETCH(int, minWidth);
    QFETCH(int, maxWidth);
    for (int panel = 1; panel <= 6; ++panel) {
        const QImage image = resourceImage(QStringLiteral("PICTURE_PANEL%1").arg(panel));
        int x = 0;
        // Stops at the first pixel that is not black, which is where the band begins.
        while (image.pixel(x, y) == black)
            ++x;
        int band = 0;
        for (; image.pixel(x, y) == silver; ++x)
            ++band;
        QVERIFY2(band >= minWidth && band <= maxWidth, qPrintable(QString::number(band)));
        // x now stands on the first pixel past the band, so this is the dividing line; the pixel
        // after it must already be the face, which makes the line exactly one pixel wide.
        QCOMPARE(image.pixel(x, y), black);
        QCOMPARE(image.pixel(x + 1, y), white);

        // The same walk from the right edge, with x going down.
        x = image.width() - 1;
        while (image.pixel(x, y) == black)
            --x;
        band = 0;
        // The right band is white where the left one is silver. It has the same colour as the
        // face, so only the black line tells them apart, and the count would run on into the face
        // without it.
        for (; image.pixel(x, y) == white; --x)
            ++band;
        QVERIFY2(band >= minWidth && band <= maxWidth, qPrintable(QString::number(band)));
        QCOMPARE(image.pixel(x, y), black);
        QCOMPARE(image.pixel(x - 1, y), white);
    }
}

void TestArtwork::visibleEdgeOfPanelIsDark_data() {
    QTest::addColumn<QString>("name");
    for (int panel = 1; panel <= 6; ++panel)
        QTest::newRow(qPrintable(QStringLiteral("panel %1").arg(panel)))
            << QStringLiteral("PICTURE_PANEL%1").arg(panel);
}

// The window is cut to the panel's trapezoid; the first pixels inside the cut on either
// side must be the picture's dark rim, a few pixels wide, in every row.
void TestArtwork::visibleEdgeOfPanelIsDark() {
    QFETCH(QString, name);
    const QImage image = resourceImage(name);
    // The left side runs from x = 196 at the top to -2 at the bottom, so it passes about x = 97
    // half way down. The lower corners lie outside the 594-pixel picture on both sides, so in the
    // last rows the cut no longer touches the picture.
    const QRegion shape(
        QPolygon({QPoint(196, 0), QPoint(398, 0), QPoint(597, 358), QPoint(-2, 358)}),
        Qt::OddEvenFill);
    // Leaves out rows 0 and 357, the frame's black top and bottom lines, where a rim could not be
    // told from the rest of the row.
    for (int y = 1; y < 357; ++y) {
        int first = 0;
        // Searches inwards for the first column the window keeps. It ends because each row tested
        // crosses the shape.
        while (!shape.contains(QPoint(first, y)))
            ++first;
        int last = image.width() - 1;
        while (!shape.contains(QPoint(last, y)))
            --last;
        const QString where = QStringLiteral("row %1").arg(y);
        // Rows 22 and 351 are black lines across the whole face.
        const bool lineAcross = y == 22 || y == 351;
        // When the first column is already inside, the cut lies beyond the picture and there is no
        // edge to measure. Rows that are black right across are skipped because the count below
        // would not stop at the rim.
        if (first > 0 && !lineAcross) {
            int rim = 0;
            while (image.pixel(first + rim, y) == black)
                ++rim;
            // No black pixel would let the face show at the cut edge; more than three would mean
            // that the cut and the drawing have drifted apart.
            QVERIFY2(rim >= 1 && rim <= 3,
                     qPrintable(where + QStringLiteral(": left rim %1").arg(rim)));
        }
        // The mirror image of the left side, with the last column of the picture as the limit.
        if (last < image.width() - 1 && !lineAcross) {
            int rim = 0;
            while (image.pixel(last - rim, y) == black)
                ++rim;
            QVERIFY2(rim >= 1 && rim <= 3,
                     qPrintable(where + QStringLiteral(": right rim %1").arg(rim)));
        }
    }
}

// Each row names one pixel that must be opaque and the colour it must have. Two rows per icon
// cover its mark and its white ground.
void TestArtwork::icons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("motif");
    QTest::addColumn<QRgb>("motifColour");
    QTest::newRow("program icon: red mark at the centre") << "MAINICON" << QPoint(15, 15) << red;
    QTest::newRow("program icon: white sector") << "MAINICON" << QPoint(15, 5) << white;
    QTest::newRow("panel icon: grey mark under the top edge")
        << "PANELICON" << QPoint(15, 10) << grey;
    QTest::newRow("panel icon: white face") << "PANELICON" << QPoint(15, 20) << white;
}

// A standard single-image 32 x 32 icon of 16 colours, see-through around its motif.
void TestArtwork::icons() {
    QFETCH(QString, name);
    QFETCH(QPoint, motif);
    QFETCH(QRgb, motifColour);
    const QByteArray b = resourceBytes(name);
    // 22 bytes are the 6-byte directory and its one 16-byte entry; the 40 after them are the info
    // header. Checked first because the reads below assume that they exist.
    QVERIFY2(b.size() > 22 + 40, qPrintable("resource :/res/" + name + " is missing"));
    QCOMPARE(le16(b, 0), 0);
    QCOMPARE(le16(b, 2), 1);  // icon
    QCOMPARE(le16(b, 4), 1);
    // Bytes 6 to 8 hold width, height and number of colours, one byte each, and the 16-bit depth
    // follows at byte 12. They repeat what the info header says, so both places are checked.
    QCOMPARE(quint8(b[6]), 32);
    QCOMPARE(quint8(b[7]), 32);
    QCOMPARE(quint8(b[8]), 16);
    QCOMPARE(le16(b, 12), 4);
    // Length plus offset of the image must reach exactly the end of the file, so nothing is cut
    // off and nothing trails behind. decodeIcon() relies on the data being there.
    QCOMPARE(le32(b, 14) + le32(b, 18), quint32(b.size()));
    QCOMPARE(le32(b, 22 + 4), 32u);
    QCOMPARE(le32(b, 22 + 8), 64u);  // the XOR and AND bitmaps together
    // No compression, which decodeIcon() needs because it picks the pixels straight out of the
    // rows.
    QCOMPARE(le32(b, 22 + 16), 0u);

    const IconImage icon = decodeIcon(b);
    QCOMPARE(icon.bitCount, 4);
    QVERIFY(icon.isClear(0, 0));
    QVERIFY(icon.isClear(31, 0));
    // Opaque first: the colour of a pixel that the mask hides would say nothing about what is
    // seen.
    QVERIFY(!icon.isClear(motif.x(), motif.y()));
    QCOMPARE(icon.colour(motif.x(), motif.y()), motifColour);
}

// A .cur file has the layout of a .ico file with type 2, so decodeIcon() reads it too. The
// difference lies in the entry: bytes 10 and 12, which hold planes and depth for an icon, hold the
// hot spot here.
void TestArtwork::handCursor() {
    const QByteArray b = resourceBytes("CURSOR_HAND");
    QVERIFY2(b.size() > 22 + 40, "resource :/res/CURSOR_HAND is missing");
    QCOMPARE(le16(b, 2), 2);  // cursor
    QCOMPARE(le16(b, 4), 1);
    QCOMPARE(quint8(b[6]), 32);
    QCOMPARE(quint8(b[7]), 32);
    QCOMPARE(le16(b, 10), 15);  // hot spot x
    QCOMPARE(le16(b, 12), 7);   // hot spot y
    QCOMPARE(le32(b, 14) + le32(b, 18), quint32(b.size()));

    const IconImage cursor = decodeIcon(b);
    // One bit per pixel means a palette of two entries, and the colour rows are then as long as
    // the mask rows, 4 bytes each.
    QCOMPARE(cursor.bitCount, 1);
    QCOMPARE(cursor.width, 32);
    QCOMPARE(cursor.height, 32);
    // The hot spot is the top of the middle finger: its outline, nothing above it.
    QVERIFY(!cursor.isClear(15, 7));
    QCOMPARE(cursor.colour(15, 7), black);
    // The seven pixels above the hot spot, in its own column, must be see-through, so the point
    // that clicks is the topmost one drawn there.
    for (int y = 0; y < 7; ++y)
        QVERIFY(cursor.isClear(15, y));
    // White inside, black around, see-through outside.
    QVERIFY(!cursor.isClear(16, 20));
    QCOMPARE(cursor.colour(16, 20), white);
    QVERIFY(cursor.isClear(0, 0));
    QVERIFY(cursor.isClear(31, 31));
}

// The scale is the PNG's size divided by the icon's 32 pixels.
void TestArtwork::programIconPngMatchesMainIcon_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("scale");
    QTest::newRow("32") << "kelvor-console.png" << 1;
    QTest::newRow("64") << "kelvor-console-64.png" << 2;
    QTest::newRow("128") << "kelvor-console-128.png" << 4;
}

void TestArtwork::programIconPngMatchesMainIcon() {
    QFETCH(QString, file);
    QFETCH(int, scale);
    const QImage png = QImage(QStringLiteral(KELVOR_SOURCE_DIR "/resources/") + file)
                           .convertToFormat(QImage::Format_ARGB32);
    // Must hold before the loop: it keeps x / scale and y / scale below 32, the range in which the
    // icon lookups are valid.
    QCOMPARE(png.size(), QSize(32 * scale, 32 * scale));
    const IconImage icon = decodeIcon(resourceBytes("MAINICON"));
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            // Whole-number division maps each block of scale x scale pixels to one icon pixel. At
            // scale 4, columns 0 to 3 give 0 and column 127 gives 31, so the larger files must be
            // plain enlargements without smoothing.
            const int ix = x / scale;
            const int iy = y / scale;
            // See-through pixels must be zero in all four channels, not merely have zero alpha,
            // because the whole 32-bit value is compared. Opaque ones carry full alpha from
            // decodeIcon().
            const QRgb expected = icon.isClear(ix, iy) ? 0u : icon.colour(ix, iy);
            QVERIFY2(png.pixel(x, y) == expected,
                     qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
    }
}

// The committed artwork is generated: regenerating it must give the same bytes, and nothing
// may lie in the art folder that the generator does not make.
void TestArtwork::generatorReproducesCommittedFiles() {
    const QString generator = generatorPath();
    // A generator that has not been built counts as a failure with a hint, not as a skipped test,
    // so the comparison cannot drop out unnoticed.
    QVERIFY2(QFileInfo(generator).isExecutable(),
             qPrintable("the artwork generator is not built at " + generator +
                        "; build the target kelvor-artgen first"));
    // The generator writes here and not into the source tree, so the test cannot change the files
    // it checks. The folder is deleted when this object goes out of scope.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString art = out.filePath("art");
    QProcess run;
    // The first argument is the folder for the artwork and the second the one for the program icon
    // PNGs, as the reads below show. The test does not create the art folder itself.
    run.start(generator, {art, out.path()});
    // False if the program could not be started or is still running after 60 seconds.
    QVERIFY(run.waitForFinished(60000));
    // Comes before the exit code, which means something only when the process was not ended by a
    // crash.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

    const QStringList generated = QDir(art).entryList(QDir::Files, QDir::Name);
    // Both lists are sorted by name, so this catches a committed file that the generator no longer
    // makes as well as a new one that was not committed.
    QCOMPARE(QDir(artDir()).entryList(QDir::Files, QDir::Name), generated);
    // Guards against both folders being equally short. The 24 entries of bitmaps(), two icons and
    // one cursor add up to 27.
    QCOMPARE(generated.size(), 27);
    // Both files must open, so two missing files do not pass as equal empty ones.
    auto same = [](const QString& a, const QString& b) {
        QFile fa(a);
        QFile fb(b);
        return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) &&
               fa.readAll() == fb.readAll();
    };
    for (const QString& name : generated)
        QVERIFY2(
            same(art + "/" + name, artDir() + "/" + name),
            qPrintable(name + " differs from what the generator draws; run the target artwork"));
    // The PNGs lie beside the art folder and not in it, so the list above does not cover them.
    // They are compared by name, and other files in resources are left alone.
    for (const QString name :
         {"kelvor-console.png", "kelvor-console-64.png", "kelvor-console-128.png"})
        QVERIFY2(
            same(out.filePath(name), QStringLiteral(KELVOR_SOURCE_DIR "/resources/") + name),
            qPrintable(name + " differs from what the generator draws; run the target artwork"));
}

// No GUI application is created. QImage and QRegion work without one, but a test that needed
// QPixmap or a window would have to use QTEST_MAIN.
QTEST_GUILESS_MAIN(TestArtwork)
#include "tst_artwork.moc"
