// Drawing tools: the shape's figure box, the canvas rectangle, drawing on palette pictures
// and a bitmap's transparent colour.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/Shape.h"

#include <QPainter>
#include <QtTest>

// Paints shapes, canvases and bitmaps into pictures in memory and compares single pixels or whole
// pictures, so no window is opened. Shapes are built without an owner and asked to paint through a
// QPainter, by the helper paintAlone or directly. Canvases are set on a picture, or on a painter
// that is already moved and clipped. The tests share no state beyond a constant palette, so their
// order does not matter. Expected colours are exact, which works because the drawing is not
// smoothed.
class TestGraphics : public QObject {
    Q_OBJECT

private slots:
    void figureRect_data();
    void figureRect();
    void circleIsDrawnInItsBox_data();
    void circleIsDrawnInItsBox();
    void circleIsCrisp_data();
    void circleIsCrisp();
    void figureLooksAsDrawnInPlace_data();
    void figureLooksAsDrawnInPlace();
    void rectangleLeavesOutRightAndBottomEdge();
    void widerRectangleOutlineIsCentredOnTheEdge_data();
    void widerRectangleOutlineIsCentredOnTheEdge();
    void polygonOnPalettePictureKeepsThePalette();
    void transparentColourIsTheBottomLeftPixel();
    void fixedTransparentColour();
};

namespace {

// The palette tests address these entries by index, 3 for olive, 4 for navy, 11 for yellow and 15
// for white, so the order has to be kept.
const QList<QRgb> sixteenColours{
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xff808080,
    0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};

// A circle as the knobs draw theirs: a maroon pen around a red fill, in a size-square box.
void makeKnobCircle(TShape& shape, int penWidth, int size) {
    shape.SetShape(TShapeType::stCircle);
    shape.Pen()->SetWidth(penWidth);
    shape.Pen()->SetColor(clMaroon);
    shape.Brush()->SetColor(clRed);
    shape.SetBounds(0, 0, size, size);
}

// Paints a windowless control alone into a picture of its size filled with grey.
QImage paintAlone(TControl& control) {
    QImage image(control.Width(), control.Height(), QImage::Format_RGB32);
    // The knob circle's own colours are maroon and red, so a pixel that is still this grey was not
    // painted.
    image.fill(QColor(128, 128, 128));
    QPainter painter(&image);
    control.PaintControl(painter, control.ClientRect());
    return image;
}

}  // namespace

// The expected boxes shift by half the pen width, rounded down, and shrink by the pen width less
// one. Pen 3 in 30 by 14 gives offset 1 and size 28 by 12; pen 2 in 28 by 28 gives offset 1 and
// size 27.
void TestGraphics::figureRect_data() {
    QTest::addColumn<TShapeType>("shape");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("box");
    QTest::newRow("small knob circle")
        << TShapeType::stCircle << 1 << QSize(14, 14) << QRect(0, 0, 14, 14);
    QTest::newRow("large knob circle, pen 2")
        << TShapeType::stCircle << 2 << QSize(28, 28) << QRect(1, 1, 27, 27);
    // A circle takes the shorter side, here 14, and halves what is left over: (30 - 14) / 2 = 8.
    QTest::newRow("circle in a wide box is centred across")
        << TShapeType::stCircle << 1 << QSize(30, 14) << QRect(8, 0, 14, 14);
    // Pen 2 leaves 19 by 30, so the side is 19. The rest, 30 - 19 = 11, is halved down to 5 and
    // added to the pen's offset of 1, which gives 6.
    QTest::newRow("circle in a tall box, pen 2, is centred down")
        << TShapeType::stCircle << 2 << QSize(20, 31) << QRect(1, 6, 19, 19);
    QTest::newRow("rectangle keeps its proportions")
        << TShapeType::stRectangle << 1 << QSize(30, 14) << QRect(0, 0, 30, 14);
    QTest::newRow("rectangle with pen 3")
        << TShapeType::stRectangle << 3 << QSize(30, 14) << QRect(1, 1, 28, 12);
}

void TestGraphics::figureRect() {
    QFETCH(TShapeType, shape);
    QFETCH(int, penWidth);
    QFETCH(QSize, size);
    QFETCH(QRect, box);
    // Made on the stack with no owner and no parent: the box follows from shape, pen and bounds
    // alone.
    TShape control(nullptr);
    control.SetShape(shape);
    control.Pen()->SetWidth(penWidth);
    control.SetBounds(0, 0, size.width(), size.height());
    QCOMPARE(control.FigureRect(), box);
}

void TestGraphics::circleIsDrawnInItsBox_data() {
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<int>("size");
    QTest::newRow("pen 1, 14 square") << 1 << 14;
    QTest::newRow("pen 2, 28 square") << 2 << 28;
}

void TestGraphics::circleIsDrawnInItsBox() {
    QFETCH(int, penWidth);
    QFETCH(int, size);
    TShape shape(nullptr);
    makeKnobCircle(shape, penWidth, size);
    const QImage image = paintAlone(shape);
    const QRect box = shape.FigureRect();
    // Used as a column and as a row. That works because the circle's box is square and begins at
    // the same distance from the left and the top. Pen 2 gives 1 + 27 / 2 = 14.
    const int middle = box.left() + box.width() / 2;
    QCOMPARE(image.pixel(size / 2, size / 2), qRgb(255, 0, 0));
    // The outline reaches the box's edges and nothing is drawn outside the box or the circle.
    QVERIFY(image.pixel(middle, box.top()) != qRgb(128, 128, 128));
    QVERIFY(image.pixel(middle, box.bottom()) != qRgb(128, 128, 128));
    QVERIFY(image.pixel(box.left(), middle) != qRgb(128, 128, 128));
    // With pen 1 the box begins in row 0 and there is no row above it to look at. With pen 2 it
    // begins in row 1, and row 0 must have stayed grey.
    if (box.top() > 0)
        QCOMPARE(image.pixel(middle, box.top() - 1), qRgb(128, 128, 128));
    // Two opposite corners of the picture, which a round figure does not reach.
    QCOMPARE(image.pixel(0, 0), qRgb(128, 128, 128));
    QCOMPARE(image.pixel(size - 1, size - 1), qRgb(128, 128, 128));
}

// Even and odd sizes with both pen widths. A middle that falls between two pixels and one that
// falls on a pixel are where one half of a circle can easily turn out different from the other.
void TestGraphics::circleIsCrisp_data() {
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<int>("size");
    QTest::newRow("small knob, pen 1, 14 square") << 1 << 14;
    QTest::newRow("large knob, pen 2, 28 square") << 2 << 28;
    QTest::newRow("twin-circle dot, pen 1, 9 square") << 1 << 9;
    QTest::newRow("ring, pen 1, 41 square") << 1 << 41;
}

// Drawn without smoothing, as every other element of the panels: the pen's outline and the
// brush's fill and nothing else, the same on both sides of each axis, reaching the box's edges.
void TestGraphics::circleIsCrisp() {
    QFETCH(int, penWidth);
    QFETCH(int, size);
    TShape shape(nullptr);
    makeKnobCircle(shape, penWidth, size);
    const QImage image = paintAlone(shape);
    const QRgb background = qRgb(128, 128, 128);
    // Smoothing would mix these three colours along the edges, and a single mixed pixel fails the
    // test.
    const QSet<QRgb> allowed{background, qRgb(128, 0, 0), qRgb(255, 0, 0)};
    QRect drawn;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb colour = image.pixel(x, y);
            // The alpha bits are set so that the value compares with those in the set, which qRgb
            // makes opaque. The message gives the place and the colour in six hexadecimal digits.
            QVERIFY2(allowed.contains(colour | 0xff000000),
                     qPrintable(QStringLiteral("(%1,%2) is #%3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(colour & 0xffffff, 6, 16, QLatin1Char('0'))));
            if (colour != background)
                drawn |= QRect(x, y, 1, 1);
            const QRect box = shape.FigureRect();
            // QRect's right() is the last column inside the box, so left + right - x mirrors a
            // column. For the box from 1 to 27, column 1 goes to 27 and the middle column 14 to
            // itself.
            const int mirroredX = box.left() + box.right() - x;
            const int mirroredY = box.top() + box.bottom() - y;
            if (box.contains(x, y)) {
                QCOMPARE(image.pixel(mirroredX, y), colour);
                QCOMPARE(image.pixel(x, mirroredY), colour);
            }
        }
    }
    // Equality says two things: the circle touches the four edges of its box, and nothing is
    // painted beyond them.
    QCOMPARE(drawn, shape.FigureRect());
    QCOMPARE(image.pixel(size / 2, size / 2), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(size / 2, shape.FigureRect().top()), qRgb(128, 0, 0));
}

void TestGraphics::figureLooksAsDrawnInPlace_data() {
    QTest::addColumn<TShapeType>("shape");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<TPenStyle>("penStyle");
    QTest::addColumn<TBrushStyle>("brushStyle");
    QTest::addColumn<QRect>("clip");
    // Larger than the shapes here on every side, so cutting it with the client area leaves the
    // whole shape to be painted.
    const QRect all(-100, -100, 400, 400);
    QTest::newRow("twin-circle dot") << TShapeType::stCircle << QSize(9, 9) << 1
                                     << TPenStyle::psSolid << TBrushStyle::bsSolid << all;
    // Paints just a 9 by 9 part of the ring, as when a small control on top of it is repainted.
    // The part must match what whole drawing would put there.
    QTest::newRow("dial ring, a dot's place only")
        << TShapeType::stCircle << QSize(53, 53) << 1 << TPenStyle::psSolid << TBrushStyle::bsSolid
        << QRect(30, 16, 9, 9);
    QTest::newRow("tall ellipse box, pen 2") << TShapeType::stCircle << QSize(45, 53) << 2
                                             << TPenStyle::psSolid << TBrushStyle::bsSolid << all;
    QTest::newRow("ellipse, pen 3, clear brush")
        << TShapeType::stEllipse << QSize(30, 14) << 3 << TPenStyle::psSolid << TBrushStyle::bsClear
        << all;
    QTest::newRow("ellipse, no pen") << TShapeType::stEllipse << QSize(29, 37) << 1
                                     << TPenStyle::psClear << TBrushStyle::bsSolid << all;
    QTest::newRow("dashed large knob")
        << TShapeType::stCircle << QSize(28, 28) << 1 << TPenStyle::psDash << TBrushStyle::bsSolid
        << QRect(3, 4, 20, 11);
    // A width of 0 is kept as a case of its own, since sizes worked out from the pen width could
    // go wrong there.
    QTest::newRow("pen 0") << TShapeType::stCircle << QSize(14, 14) << 0 << TPenStyle::psSolid
                           << TBrushStyle::bsSolid << all;
    QTest::newRow("twin-circle box, a dot's place only")
        << TShapeType::stRectangle << QSize(61, 89) << 1 << TPenStyle::psSolid
        << TBrushStyle::bsSolid << QRect(26, 12, 9, 9);
    QTest::newRow("square, pen 3, clear brush")
        << TShapeType::stSquare << QSize(30, 20) << 3 << TPenStyle::psSolid << TBrushStyle::bsClear
        << all;
    QTest::newRow("dashed box") << TShapeType::stRectangle << QSize(28, 17) << 1
                                << TPenStyle::psDash << TBrushStyle::bsSolid << all;
}

// A figure (ellipse or box) is painted from its picture when it lands on whole pixels; those
// pixels are the ones the canvas gives, drawing the figure in place with the shape's pen and brush,
// wherever the shape stands and whatever part of it is painted.
void TestGraphics::figureLooksAsDrawnInPlace() {
    QFETCH(TShapeType, shape);
    QFETCH(QSize, size);
    QFETCH(int, penWidth);
    QFETCH(TPenStyle, penStyle);
    QFETCH(TBrushStyle, brushStyle);
    QFETCH(QRect, clip);
    TShape control(nullptr);
    control.SetShape(shape);
    control.SetBounds(0, 0, size.width(), size.height());
    control.Pen()->SetWidth(penWidth);
    control.Pen()->SetStyle(penStyle);
    control.Pen()->SetColor(clMaroon);
    control.Brush()->SetStyle(brushStyle);
    // Olive comes round again after yellow. A picture kept from an earlier painting and used for
    // the wrong colour would show up in the second or third round.
    for (TColor fill : {clOlive, clYellow, clOlive}) {
        control.Brush()->SetColor(fill);
        // The origin, a small odd shift and a place far into the picture: the result must not
        // depend on where the shape stands.
        for (const QPoint at : {QPoint(0, 0), QPoint(7, 3), QPoint(250, 117)}) {
            QImage painted(320, 200, QImage::Format_RGB32);
            painted.fill(QColor(128, 128, 128));
            // Copied before either side is painted, so both start from the same grey.
            QImage drawn = painted;
            // Both sides are clipped to this same area, so a difference can come only from how the
            // figure is drawn.
            const QRect dirty = clip & control.ClientRect();
            {
                // The block ends this painter before the pictures are compared, and the second
                // block does the same for its own.
                QPainter painter(&painted);
                painter.translate(at);
                painter.setClipRect(dirty);
                control.PaintControl(painter, dirty);
            }
            {
                QPainter painter(&drawn);
                painter.translate(at);
                painter.setClipRect(dirty);
                // The canvas draws through the painter that is already moved and clipped, so the
                // shape's own coordinates can be used unchanged.
                TCanvas canvas(&painter);
                canvas.Pen()->Assign(*control.Pen());
                canvas.Brush()->Assign(*control.Brush());
                // The canvas leaves out the right and bottom edge it is given. That is why left +
                // width is passed and not QRect's right(), which is one less.
                const QRect box = control.FigureRect();
                if (shape == TShapeType::stCircle || shape == TShapeType::stEllipse)
                    canvas.Ellipse(box.left(), box.top(), box.left() + box.width(),
                                   box.top() + box.height());
                else
                    canvas.Rectangle(box.left(), box.top(), box.left() + box.width(),
                                     box.top() + box.height());
            }
            // The whole pictures are compared, so a pixel painted outside the clip would be found
            // as well.
            QVERIFY2(
                painted == drawn,
                qPrintable(
                    QStringLiteral("at %1,%2 in colour %3").arg(at.x()).arg(at.y()).arg(fill)));
        }
    }
}

void TestGraphics::rectangleLeavesOutRightAndBottomEdge() {
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    TCanvas canvas(&picture);
    canvas.Pen()->SetColor(clBlack);
    canvas.Brush()->SetColor(clRed);
    // Covers columns 2 to 7 and rows 2 to 5: the second corner (8, 6) lies just outside. Pixels
    // (7, 5) and (7, 2) are thus the last ones of the outline, and (8, 5) and (7, 6) must stay
    // white.
    canvas.Rectangle(2, 2, 8, 6);
    QCOMPARE(picture.pixel(2, 2), qRgb(0, 0, 0));
    QCOMPARE(picture.pixel(7, 5), qRgb(0, 0, 0));
    QCOMPARE(picture.pixel(7, 2), qRgb(0, 0, 0));
    QCOMPARE(picture.pixel(3, 3), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(6, 4), qRgb(255, 0, 0));
    QCOMPARE(picture.pixel(8, 5), qRgb(255, 255, 255));
    QCOMPARE(picture.pixel(7, 6), qRgb(255, 255, 255));
    QCOMPARE(picture.pixel(1, 1), qRgb(255, 255, 255));
}

void TestGraphics::widerRectangleOutlineIsCentredOnTheEdge_data() {
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QList<int>>("outline");
    // Rectangle(10, 10, 30, 30): its edge pixels are 10 and 29.
    QTest::newRow("pen 1: the edge pixels") << 1 << QList<int>{10, 29};
    // An even width cannot be centred on a pixel. The extra one goes to the left of edge 10,
    // giving 9 and 10, and likewise to the left of edge 29, giving 28 and 29.
    QTest::newRow("pen 2: one more outside on the left, inside on the right")
        << 2 << QList<int>{9, 10, 28, 29};
    QTest::newRow("pen 3: one more on each side") << 3 << QList<int>{9, 10, 11, 28, 29, 30};
    QTest::newRow("pen 4") << 4 << QList<int>{8, 9, 10, 11, 27, 28, 29, 30};
}

// Across the middle row and down the middle column alike.
void TestGraphics::widerRectangleOutlineIsCentredOnTheEdge() {
    QFETCH(int, penWidth);
    QFETCH(QList<int>, outline);
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    TCanvas canvas(&picture);
    canvas.Pen()->SetColor(clBlack);
    canvas.Pen()->SetWidth(penWidth);
    canvas.Brush()->SetColor(clRed);
    canvas.Rectangle(10, 10, 30, 30);
    QList<int> across;
    QList<int> down;
    // Row 20 and column 20 run through the middle, clear of the other two sides even with pen 4,
    // whose outline ends at 11 and begins again at 27. The lists therefore hold just the two sides
    // that are crossed.
    for (int i = 0; i < 40; ++i) {
        if (picture.pixel(i, 20) == qRgb(0, 0, 0))
            across << i;
        if (picture.pixel(20, i) == qRgb(0, 0, 0))
            down << i;
    }
    QCOMPARE(across, outline);
    QCOMPARE(down, outline);
    // The list begins with the penWidth pixels of the left side, so this is the first pixel after
    // them. For pen 3 it is 11 + 1 = 12, and it must be fill already, with no gap.
    QCOMPARE(picture.pixel(outline[penWidth - 1] + 1, 20), qRgb(255, 0, 0));
}

void TestGraphics::polygonOnPalettePictureKeepsThePalette() {
    // Qt's painter cannot draw on an Indexed8 picture, so the canvas needs a way round that must
    // not leave the picture in another format or with another palette.
    QImage content(40, 20, QImage::Format_Indexed8);
    content.setColorTable(sixteenColours);
    content.fill(4);  // navy
    TImage image(nullptr);
    image.SetPicture(content);
    TCanvas* canvas = image.Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->Pen()->SetColor(clWhite);
    // A corner triangle whose outer points lie beyond the picture.
    canvas->Polygon({{20, 0}, {45, 0}, {45, 25}});
    const QImage& result = image.Picture();
    QCOMPARE(result.format(), QImage::Format_Indexed8);
    QCOMPARE(result.colorTable(), sixteenColours);
    QCOMPARE(result.pixel(38, 2), qRgb(255, 255, 255));
    QCOMPARE(result.pixel(20, 0), qRgb(255, 255, 255));
    QCOMPARE(result.pixel(2, 18), qRgb(0, 0, 128));
    QCOMPARE(result.pixel(25, 15), qRgb(0, 0, 128));
}

void TestGraphics::transparentColourIsTheBottomLeftPixel() {
    QImage content(3, 3, QImage::Format_Indexed8);
    content.setColorTable(sixteenColours);
    // The bottom left pixel (0, 2) keeps this value, as do the other pixels not set below. Olive
    // is thus the colour that has to become transparent.
    content.fill(3);             // olive
    content.setPixel(1, 1, 15);  // white
    content.setPixel(2, 0, 11);  // yellow
    TBitmap bitmap;
    bitmap.SetImage(content);
    bitmap.SetTransparent(true);
    // No transparent colour has been set, so the bitmap takes it from its own pixels.
    QCOMPARE(bitmap.TransparentMode(), TTransparentMode::tmAuto);
    QCOMPARE(bitmap.TransparentColor(), clOlive);
    QImage target(3, 3, QImage::Format_RGB32);
    target.fill(Qt::red);
    TCanvas canvas(&target);
    canvas.Draw(0, 0, bitmap);
    // Olive pixels let the red target through wherever they are, at (0, 0) as well as in the
    // corner that gave the colour. White and yellow are drawn as usual.
    QCOMPARE(target.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(target.pixel(0, 2), qRgb(255, 0, 0));
    QCOMPARE(target.pixel(1, 1), qRgb(255, 255, 255));
    QCOMPARE(target.pixel(2, 0), qRgb(255, 255, 0));
    bitmap.SetTransparent(false);
    // Drawn over the first result. With transparency off the olive pixel must now cover the red at
    // (0, 0).
    canvas.Draw(0, 0, bitmap);
    QCOMPARE(target.pixel(0, 0), qRgb(128, 128, 0));
}

void TestGraphics::fixedTransparentColour() {
    QImage content(2, 1, QImage::Format_RGB32);
    content.setPixel(0, 0, qRgb(255, 255, 255));
    content.setPixel(1, 0, qRgb(0, 0, 0));
    TBitmap bitmap;
    bitmap.SetImage(content);
    bitmap.SetTransparent(true);
    // Black is the right pixel. The bottom left one of this single row is white, so taking the
    // colour automatically would make the other pixel transparent.
    bitmap.SetTransparentColor(clBlack);
    // Setting a colour is enough to leave the automatic mode; the test does not set the mode
    // itself.
    QCOMPARE(bitmap.TransparentMode(), TTransparentMode::tmFixed);
    QImage target(2, 1, QImage::Format_RGB32);
    target.fill(Qt::red);
    TCanvas canvas(&target);
    canvas.Draw(0, 0, bitmap);
    // White is painted and black lets the red through, the reverse of what the automatic choice
    // would give.
    QCOMPARE(target.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(target.pixel(1, 0), qRgb(255, 0, 0));
}

// Supplies a main() of its own, so these tests are a separate program from the form tests.
QTEST_MAIN(TestGraphics)
#include "tst_graphics.moc"
