// Drawing at twice the size, as on a high-density screen: outlines and borders are whole
// device pixels, equally thick on every side, and boxes keep their size. Each picture must be
// its one-times design with every pixel doubled.
#include "panels/Pan4.h"
#include "platform/Form.h"
#include "platform/Panel.h"
#include "platform/Shape.h"
#include "tests/support/BareForm.h"
#include "tests/support/PanelProgram.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

constexpr QRgb black = 0xff000000;
constexpr QRgb white = 0xffffffff;
constexpr QRgb grey = 0xff808080;
constexpr QRgb yellow = 0xffffff00;

QImage grabAtTwo(QWidget* widget) {
    const QPixmap pixmap = widget->grab();
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// The first device pixel that differs from the design, doubled; "" when none does. Where the
// design gives no colour, the picture is not looked at. Where the
// design gives no colour, the picture is not looked at.
QString compareWithDesign(const QImage& image, QSize logical,
                          const std::function<std::optional<QRgb>(int, int)>& design) {
    if (image.size() != logical * 2) {
        return QStringLiteral("the picture is %1 x %2 device pixels")
            .arg(image.width())
            .arg(image.height());
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::optional<QRgb> wanted = design(x / 2, y / 2);
            const QRgb got = image.pixel(x, y) | 0xff000000u;
            if (wanted && got != *wanted) {
                return QStringLiteral("device pixel (%1,%2) is #%3, not #%4")
                    .arg(x)
                    .arg(y)
                    .arg(got & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(*wanted & 0xffffff, 6, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}

// How deep a logical pixel lies inside a rectangle: 0 on its edge, -1 outside.
int depth(QRect rect, int x, int y) {
    if (!rect.contains(x, y))
        return -1;
    return std::min({x - rect.left(), rect.right() - x, y - rect.top(), rect.bottom() - y});
}

}  // namespace

class TestCrispAtTwo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shapeRectangle_data();
    void shapeRectangle();
    void panelFrame_data();
    void panelFrame();
    void twinCircleBox();
};

void TestCrispAtTwo::initTestCase() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void TestCrispAtTwo::shapeRectangle_data() {
    QTest::addColumn<int>("penWidth");
    QTest::newRow("pen 1") << 1;
    QTest::newRow("pen 2") << 2;
    QTest::newRow("pen 3") << 3;
}

// A rectangle shape's outline fills its bounds, its pen's width deep, around its brush.
void TestCrispAtTwo::shapeRectangle() {
    QFETCH(int, penWidth);
    BareForm bare(40, 30);
    bare.form()->SetColor(clWhite);
    auto* shape = new TShape(bare.form());
    shape->SetBounds(0, 0, 21, 13);
    shape->Pen()->SetWidth(penWidth);
    shape->Brush()->SetColor(clYellow);
    bare.place(shape, QPoint(7, 5));
    const QRect bounds(7, 5, 21, 13);
    const QString difference = compareWithDesign(
        grabAtTwo(bare.form()->Widget()), QSize(40, 30), [&](int x, int y) -> std::optional<QRgb> {
            const int inside = depth(bounds, x, y);
            return inside < 0 ? white : inside < penWidth ? black : yellow;
        });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCrispAtTwo::panelFrame_data() {
    QTest::addColumn<TBorderStyle>("border");
    QTest::addColumn<bool>("ctl3D");
    QTest::addColumn<TBevelCut>("bevel");
    // From the outside in: the colour of each one-pixel ring, then the top-left and the
    // bottom-right colour of a bevel inside them (0 for none).
    QTest::addColumn<QList<QRgb>>("rings");
    QTest::addColumn<QRgb>("bevelTopLeft");
    QTest::addColumn<QRgb>("bevelBottomRight");
    QTest::newRow("single border, flat")
        << TBorderStyle::bsSingle << false << TBevelCut::bvNone << QList<QRgb>{black} << 0u << 0u;
    QTest::newRow("single border, 3D") << TBorderStyle::bsSingle << true << TBevelCut::bvNone
                                       << QList<QRgb>{black, grey} << 0u << 0u;
    QTest::newRow("raised bevel") << TBorderStyle::bsNone << true << TBevelCut::bvRaised
                                  << QList<QRgb>{} << white << grey;
    QTest::newRow("lowered bevel inside a flat border")
        << TBorderStyle::bsSingle << false << TBevelCut::bvLowered << QList<QRgb>{black} << grey
        << white;
}

void TestCrispAtTwo::panelFrame() {
    QFETCH(TBorderStyle, border);
    QFETCH(bool, ctl3D);
    QFETCH(TBevelCut, bevel);
    QFETCH(QList<QRgb>, rings);
    QFETCH(QRgb, bevelTopLeft);
    QFETCH(QRgb, bevelBottomRight);
    BareForm bare(60, 40);
    auto* panel = new TPanel(bare.form());
    panel->SetBounds(5, 5, 23, 15);
    panel->SetColor(clYellow);
    panel->SetCtl3D(ctl3D);
    panel->SetBorderStyle(border);
    panel->SetBevelOuter(bevel);
    panel->SetParent(bare.form());
    bare.settle();
    const QRect whole(0, 0, 23, 15);
    const QString difference = compareWithDesign(
        grabAtTwo(panel->Widget()), whole.size(), [&](int x, int y) -> std::optional<QRgb> {
            const int ring = depth(whole, x, y);
            if (ring < rings.size())
                return rings[ring];
            const QRect inner = whole.adjusted(int(rings.size()), int(rings.size()),
                                               -int(rings.size()), -int(rings.size()));
            if (bevelTopLeft != 0 && depth(inner, x, y) == 0)
                return x == inner.right() || y == inner.bottom() ? bevelBottomRight : bevelTopLeft;
            return yellow;
        });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Panel Four's box: a one-pixel black border round a white field with the two main
// rectangles, each outlined in black, standing 4 pixels inside the border.
void TestCrispAtTwo::twinCircleBox() {
    PanelProgram program;
    auto* panel = static_cast<TFormPanel4*>(PanelProgram::panel(4));
    program.show(panel);
    const QImage box = grabAtTwo(panel->Panel_TwinCircles->Widget());
    const QRect whole(0, 0, 139, 101);
    // In the box's own pixels: the client area starts inside the border.
    const QList<QRect> mains{QRect(5, 5, 61, 89), QRect(73, 5, 61, 89)};
    const QString difference =
        compareWithDesign(box, whole.size(), [&](int x, int y) -> std::optional<QRgb> {
            if (depth(whole, x, y) == 0)
                return black;
            for (const QRect& main : mains) {
                const int inside = depth(main, x, y);
                if (inside == 0)
                    return black;
                if (inside > 0)
                    return std::nullopt;  // the rings, drawn finer than their design
            }
            return white;
        });
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Just inside each main rectangle's outline lies its white fill, all the way round.
    for (const QRect& main : mains) {
        const QRect inner = main.adjusted(1, 1, -1, -1);
        for (int x = inner.left(); x <= inner.right(); ++x) {
            QCOMPARE(box.pixel(2 * x, 2 * inner.top()) | 0xff000000u, white);
            QCOMPARE(box.pixel(2 * x + 1, 2 * inner.bottom() + 1) | 0xff000000u, white);
        }
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            QCOMPARE(box.pixel(2 * inner.left(), 2 * y) | 0xff000000u, white);
            QCOMPARE(box.pixel(2 * inner.right() + 1, 2 * y + 1) | 0xff000000u, white);
        }
    }
}

int main(int argc, char* argv[]) {
    // Fixed before the application exists.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestCrispAtTwo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crispattwo.moc"
