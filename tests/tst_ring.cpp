// Where the console view puts the six panels: round a hexagon, narrow sides inward, Panel One
// at the bottom and the others clockwise on screen; fitted into a view; the panel under a
// point and back onto the control there; the whole-number multiple the pictures are drawn at.
#include "panels/PanelGeometry.h"
#include "panels/Panels.h"
#include "tests/support/PanelProgram.h"
#include "view/RingGeometry.h"

#include <QLineF>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The inner hexagon has the panels' narrow side, 202, for its side: its apothem is
// 101 * sqrt(3) = 174.93; the outer one lies one panel height, 358, further out.
constexpr double Apothem = 174.93;
constexpr double OuterApothem = Apothem + 358.0;
constexpr double OuterHalfSide = OuterApothem / 1.7320508;  // 307.69
const QPointF NarrowLeft(196, 0);
const QPointF NarrowRight(398, 0);
const QPointF WideLeft(-2, 358);
const QPointF WideRight(597, 358);

double along(QPointF point, QPointF direction) {
    return point.x() * direction.x() + point.y() * direction.y();
}

}  // namespace

class TestRing : public QObject {
    Q_OBJECT

private slots:
    void cornersLandOnTheRing_data();
    void cornersLandOnTheRing();
    void neighboursShareInnerCornersAndEqualGaps();
    void fitsAndCentres_data();
    void fitsAndCentres();
    void panelUnderAPoint();
    void pixelMultiple_data();
    void pixelMultiple();
    void pointOnAControlMapsOntoIt_data();
    void pointOnAControlMapsOntoIt();

    void cleanupTestCase() { m_program.reset(); }

private:
    TPanelFrame* panel(int number) const { return PanelProgram::panel(number); }

    std::unique_ptr<PanelProgram> m_program;
};

void TestRing::cornersLandOnTheRing_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QPointF>("leftInner");
    QTest::addColumn<QPointF>("rightInner");
    // Outward across the panel's wide side.
    QTest::addColumn<QPointF>("outward");
    const double h = Apothem;
    const double c = 0.8660254;
    QTest::newRow("Panel One, bottom") << 0 << QPointF(-101, h) << QPointF(101, h) << QPointF(0, 1);
    QTest::newRow("Panel Two, lower left")
        << 1 << QPointF(-202, 0) << QPointF(-101, h) << QPointF(-c, 0.5);
    QTest::newRow("Panel Three, upper left")
        << 2 << QPointF(-101, -h) << QPointF(-202, 0) << QPointF(-c, -0.5);
    QTest::newRow("Panel Four, top")
        << 3 << QPointF(101, -h) << QPointF(-101, -h) << QPointF(0, -1);
    QTest::newRow("Panel Five, upper right")
        << 4 << QPointF(202, 0) << QPointF(101, -h) << QPointF(c, -0.5);
    QTest::newRow("Panel Six, lower right")
        << 5 << QPointF(101, h) << QPointF(202, 0) << QPointF(c, 0.5);
}

void TestRing::cornersLandOnTheRing() {
    QFETCH(int, index);
    QFETCH(QPointF, leftInner);
    QFETCH(QPointF, rightInner);
    QFETCH(QPointF, outward);
    const QTransform toRing = Ring::PanelToRing()[index];

    QVERIFY2(QLineF(toRing.map(NarrowLeft), leftInner).length() < 1.0,
             qPrintable(QStringLiteral("narrow side's left end at %1,%2")
                            .arg(toRing.map(NarrowLeft).x())
                            .arg(toRing.map(NarrowLeft).y())));
    QVERIFY(QLineF(toRing.map(NarrowRight), rightInner).length() < 1.0);

    // The wide corners lie on the outer hexagon's side, a few pixels short of its corners.
    const QPointF across(-outward.y(), outward.x());
    for (QPointF corner : {WideLeft, WideRight}) {
        const QPointF onRing = toRing.map(corner);
        QVERIFY(std::abs(along(onRing, outward) - OuterApothem) < 1.0);
        const double shortOfCorner = OuterHalfSide - std::abs(along(onRing, across));
        QVERIFY2(shortOfCorner > 6.0 && shortOfCorner < 10.0,
                 qPrintable(QString::number(shortOfCorner)));
    }
}

void TestRing::neighboursShareInnerCornersAndEqualGaps() {
    const auto toRing = Ring::PanelToRing();
    for (int i = 0; i < PanelCount; ++i) {
        const QTransform& panel = toRing[i];
        const QTransform& next = toRing[(i + 1) % PanelCount];
        QVERIFY(QLineF(panel.map(NarrowLeft), next.map(NarrowRight)).length() < 0.01);
        // The wedge the 61-degree legs leave open at an outer corner: 8.7 and 7.7 pixels
        // short of it on either side, at 120 degrees, about 14.2 apart.
        const double gap = QLineF(panel.map(WideLeft), next.map(WideRight)).length();
        QVERIFY2(std::abs(gap - 14.2) < 0.3, qPrintable(QString::number(gap)));
    }
}

void TestRing::fitsAndCentres_data() {
    QTest::addColumn<QSize>("view");
    QTest::newRow("the 1280 x 1024 screen") << QSize(1280, 1024);
    QTest::newRow("full HD, wider than the ring") << QSize(1920, 1080);
    QTest::newRow("a tall window") << QSize(700, 1200);
    QTest::newRow("a thumbnail") << QSize(160, 140);
}

void TestRing::fitsAndCentres() {
    QFETCH(QSize, view);
    const Ring::Placement placement = Ring::Fit(QSizeF(view), 0.02);
    QRectF ring;
    for (const QPolygonF& outline : placement.outlines)
        ring |= outline.boundingRect();
    const QRectF inside = QRectF(QPointF(), QSizeF(view)).adjusted(-0.01, -0.01, 0.01, 0.01);
    QVERIFY(inside.contains(ring));
    QVERIFY(std::abs(ring.center().x() - view.width() / 2.0) < 0.5);
    QVERIFY(std::abs(ring.center().y() - view.height() / 2.0) < 0.5);
    // It fills the view to the 2 % margin in one direction.
    const double widthShare = ring.width() / view.width();
    const double heightShare = ring.height() / view.height();
    QVERIFY(std::abs(std::max(widthShare, heightShare) - 0.96) < 0.005);
    // Turned, not sheared: a panel keeps its narrow side's length times the scale.
    const QLineF narrow(placement.panelToView[2].map(NarrowLeft),
                        placement.panelToView[2].map(NarrowRight));
    QVERIFY(std::abs(narrow.length() - 202 * placement.scale) < 0.01);
}

void TestRing::panelUnderAPoint() {
    const Ring::Placement placement = Ring::Fit(QSizeF(1280, 1024));
    const QPointF centre(640, 512);
    QCOMPARE(Ring::PanelAt(placement, centre), -1);
    QCOMPARE(Ring::PanelAt(placement, QPointF(2, 2)), -1);
    for (int i = 0; i < PanelCount; ++i) {
        const QPointF middle = placement.panelToView[i].map(QPointF(297, 200));
        QCOMPARE(Ring::PanelAt(placement, middle), i);
        // Inside the window's rectangle but outside its region: not this panel (the corner
        // cut off lies over its neighbour's face).
        const QPointF cutCorner = placement.panelToView[i].map(QPointF(20, 20));
        QVERIFY(Ring::PanelAt(placement, cutCorner) != i);
        // The inverse brings the point back.
        QVERIFY(QLineF(placement.viewToPanel[i].map(middle), QPointF(297, 200)).length() < 1e-6);
    }
    // Panel One is at the bottom, Panel Two to its lower left, Panel Four at the top.
    QCOMPARE(Ring::PanelAt(placement, QPointF(640, 1000)), 0);
    QCOMPARE(Ring::PanelAt(placement, QPointF(300, 750)), 1);
    QCOMPARE(Ring::PanelAt(placement, QPointF(640, 30)), 3);
}

void TestRing::pixelMultiple_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("multiple");
    QTest::newRow("a small view: drawn once") << 0.3 << 1;
    QTest::newRow("just under one") << 0.97 << 1;
    QTest::newRow("one") << 1.0 << 1;
    QTest::newRow("a hair over one stays one") << 1.01 << 1;
    QTest::newRow("between one and two: twice") << 1.4 << 2;
    QTest::newRow("two") << 2.0 << 2;
    QTest::newRow("over two: three times") << 2.3 << 3;
}

void TestRing::pixelMultiple() {
    QFETCH(double, scale);
    QFETCH(int, multiple);
    QCOMPARE(Ring::PixelMultiple(scale), multiple);
}

void TestRing::pointOnAControlMapsOntoIt_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("Panel One, a lamp at the bottom") << 1 << "YellowLight1";
    QTest::newRow("Panel Three, the switch") << 3 << "SmallSwitch1";
    QTest::newRow("Panel Four, upside down: a lamp") << 4 << "YellowLight6";
    QTest::newRow("Panel Six, the lamp its far-left knob drives") << 6 << "YellowLight_TopLeft";
    QTest::newRow("Panel Two, a lever") << 2 << "Lever1";
}

void TestRing::pointOnAControlMapsOntoIt() {
    if (!m_program)
        m_program = std::make_unique<PanelProgram>();
    QFETCH(int, number);
    QFETCH(QString, name);
    const Ring::Placement placement = Ring::Fit(QSizeF(1280, 1024));
    auto* control = dynamic_cast<TControl*>(panel(number)->FindComponent(name));
    QVERIFY(control);
    const QRect bounds = control->BoundsRect();
    // The middle and a point near each corner, a whole view pixel apart from the edge.
    const QList<QPointF> points{QPointF(bounds.center()) + QPointF(0.5, 0.5),
                                QPointF(bounds.topLeft()) + QPointF(2, 2),
                                QPointF(bounds.bottomRight()) - QPointF(1, 1)};
    for (QPointF point : points) {
        const QPointF inView = placement.panelToView[number - 1].map(point);
        const QPoint pixel(static_cast<int>(inView.x()), static_cast<int>(inView.y()));
        QCOMPARE(Ring::PanelAt(placement, pixel + QPointF(0.5, 0.5)), number - 1);
        const QPointF back = placement.viewToPanel[number - 1].map(pixel + QPointF(0.5, 0.5));
        const QPoint onPanel(static_cast<int>(std::floor(back.x())),
                             static_cast<int>(std::floor(back.y())));
        QCOMPARE(panel(number)->ControlAtPos(onPanel), control);
    }
}

QTEST_MAIN(TestRing)
#include "tst_ring.moc"
