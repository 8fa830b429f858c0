// Painting of windowless controls by their parent window: creation order, synchronous
// Repaint of just the control's rectangle, deferred Invalidate, moves, opaque pictures.
#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/Panel.h"
#include "platform/Shape.h"
#include "platform/Timer.h"
#include "tests/support/PlatformProbe.h"

#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <QPainter>

#include <memory>

namespace {

// A windowless control that fills far past its own rectangle.
class Spill : public TGraphicControl {
public:
    Spill(TWinControl* parent, const QRect& bounds) : TGraphicControl(parent) {
        SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        SetParent(parent);
    }

protected:
    void Paint() override {
        // For a control of 20 by 20 this is 80 by 40 from (-10, -10). Placed at (120, 10), it
        // would cover x 110 to 189 and y 0 to 39 of the window if nothing cut it.
        Canvas()->Painter()->fillRect(QRect(-10, -10, Width() + 60, Height() + 20), Qt::black);
    }
};

}  // namespace

// Each case gets a fresh application and form from init(). Two kinds of evidence are used: pixels
// grabbed from the screen, and the list of rectangles that PaintObserver reports.
class TestPainting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void laterControlsPaintAboveEarlierOnes();
    void eachControlKeepsToItsOwnRectangle();
    void repaintRedrawsJustTheRectangleBeforeReturning_data();
    void repaintRedrawsJustTheRectangleBeforeReturning();
    void repaintOfHiddenControlPaintsNothing();
    void invalidatePaintsLater();
    void timerTickPaintsEachWindowOnceWhenDone();
    void tickLeftByAnErrorStillGetsItsChangesPainted();
    void setBoundsRedrawsOldAndNewPlace();
    void opaqueImageStyle_data();
    void opaqueImageStyle();
    void enlargedImageDoesNotHideWhatItNoLongerCovers();
    void controlThatClipsItselfKeepsToItsPart_data();
    void controlThatClipsItselfKeepsToItsPart();
    void changingControlShowsWhatLiesBeneathAsItIs_data();
    void changingControlShowsWhatLiesBeneathAsItIs();

private:
    // What the window shows, read back from the window system rather than painted afresh.
    QRgb pixel(int x, int y) const {
        // The coordinates index the grabbed image directly, so they equal window coordinates at a
        // device pixel ratio of 1.
        QWidget* window = m_form->Window();
        return window->screen()->grabWindow(window->winId()).toImage().pixel(x, y);
    }
    // Lets every pending paint happen, then starts recording painted rectangles afresh.
    void settle();

    std::unique_ptr<TApplication> m_app;
    TForm* m_form = nullptr;
    PlatformProbe* m_a = nullptr;
    PlatformProbe* m_b = nullptr;
    TPanel* m_panel = nullptr;
    PlatformProbe* m_inPanel = nullptr;
    // One entry per reported painting: the window control that painted, and the rectangle in that
    // control's own widget coordinates, border included.
    QList<QPair<TWinControl*, QRect>> m_painted;
};

// A covers x 10 to 69 and y 10 to 49, B covers x 40 to 99 and y 20 to 59, so they overlap in x 40
// to 69 and y 20 to 49. The cases pick their sample points from these ranges.
void TestPainting::init() {
    m_app = std::make_unique<TApplication>();
    m_form = new TForm(m_app.get());
    m_form->SetClientSize(200, 120);
    m_form->SetColor(clWhite);
    m_a = new PlatformProbe(m_form, QStringLiteral("A"), {10, 10, 60, 40}, Qt::red, nullptr);
    m_b = new PlatformProbe(m_form, QStringLiteral("B"), {40, 20, 60, 40}, Qt::blue, nullptr);
    m_panel = new TPanel(m_form);
    m_panel->SetBounds(110, 60, 80, 50);
    // Without a bevel, the border is the one thing that shifts the panel's children.
    m_panel->SetBevelOuter(TBevelCut::bvNone);
    // The border takes 2 pixels on each side: P at (5, 5) lies at (7, 7) in the panel's widget and
    // at (117, 67) on the form.
    m_panel->SetBorderStyle(TBorderStyle::bsSingle);
    m_panel->SetColor(clWhite);
    m_panel->SetParent(m_form);
    m_inPanel = new PlatformProbe(m_panel, QStringLiteral("P"), {5, 5, 20, 20}, Qt::green, nullptr);
    m_form->Show();
    // Nothing can be grabbed from the screen before the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Window()));
    // The observer is shared by all window controls and captures this object, so cleanup() must
    // take it out again.
    TWinControl::PaintObserver = [this](TWinControl* control, const QRect& rect) {
        m_painted.append({control, rect});
    };
    // Drops what was recorded while the form was still appearing, so a case starts with an empty
    // list.
    settle();
}

void TestPainting::cleanup() {
    // Removed before the application goes, so that painting during teardown no longer reaches this
    // object's list.
    TWinControl::PaintObserver = nullptr;
    m_app.reset();
}

// Update requests are sent explicitly because a widget merely posts them; the second round of
// events handles what that painting set off. The list is cleared last, so callers must read
// m_painted before calling this.
void TestPainting::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    m_painted.clear();
}

void TestPainting::laterControlsPaintAboveEarlierOnes() {
    QCOMPARE(pixel(20, 20), qRgb(255, 0, 0));      // A alone
    QCOMPARE(pixel(50, 30), qRgb(0, 0, 255));      // B over A
    QCOMPARE(pixel(90, 55), qRgb(0, 0, 255));      // B alone
    QCOMPARE(pixel(5, 100), qRgb(255, 255, 255));  // the form
    // A child of a bordered panel is painted inside the border.
    QCOMPARE(pixel(110 + 2 + 5, 60 + 2 + 5), qRgb(0, 255, 0));
    // One pixel up and left of P, still inside the border: the panel's own white shows that P is
    // not placed too early.
    QCOMPARE(pixel(110 + 2 + 4, 60 + 2 + 4), qRgb(255, 255, 255));
}

void TestPainting::eachControlKeepsToItsOwnRectangle() {
    // Painted in one go, each control is cut to its own rectangle and the next starts from its
    // own corner, whatever the one before it did.
    new Spill(m_form, {120, 10, 20, 20});
    // Lies wholly inside the area Spill tries to fill and is created after it, so it must appear
    // green on top, from its own corner.
    new PlatformProbe(m_form, QStringLiteral("C"), {160, 10, 20, 20}, Qt::green, nullptr);
    // A single synchronous repaint, so that both controls go through the same painting pass.
    m_form->Widget()->repaint();
    QCOMPARE(pixel(125, 15), qRgb(0, 0, 0));
    // This point and the next two lie left of, right of and below Spill, all within the 110 to 189
    // by 0 to 39 it tries to fill; they must stay white.
    QCOMPARE(pixel(115, 15), qRgb(255, 255, 255));
    QCOMPARE(pixel(150, 15), qRgb(255, 255, 255));
    QCOMPARE(pixel(130, 35), qRgb(255, 255, 255));
    QCOMPARE(pixel(160, 10), qRgb(0, 255, 0));
    QCOMPARE(pixel(179, 29), qRgb(0, 255, 0));
    // Just right of C, which ends at x 179, but still within Spill's reach.
    QCOMPARE(pixel(181, 15), qRgb(255, 255, 255));
}

void TestPainting::repaintRedrawsJustTheRectangleBeforeReturning_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("widgetRect");
    QTest::newRow("control on the form") << "A" << QRect(10, 10, 60, 40);
    // The control sits at (5, 5) in the panel; the 2 pixel border makes it (7, 7) in widget
    // coordinates.
    QTest::newRow("control in a bordered panel") << "P" << QRect(7, 7, 20, 20);
}

void TestPainting::repaintRedrawsJustTheRectangleBeforeReturning() {
    QFETCH(QString, control);
    QFETCH(QRect, widgetRect);
    PlatformProbe* probe = control == "A" ? m_a : m_inPanel;
    TWinControl* parent = probe->Parent();
    // Forgets the probe's earlier paintings, so that the comparison below sees this repaint alone.
    probe->painted.clear();
    probe->colour = Qt::magenta;
    probe->Repaint();
    // Checked before any event is processed.
    QCOMPARE(m_painted.size(), 1);
    QCOMPARE(m_painted.first().first, parent);
    QCOMPARE(m_painted.first().second, widgetRect);
    // The probe records in its own coordinates, so its rectangle starts at (0, 0) wherever it
    // stands.
    QCOMPARE(probe->painted, QList<QRect>({probe->ClientRect()}));
    // Carries the corner from the parent's widget to the form's: (7, 7) in the panel becomes (117,
    // 67). For A the two widgets are the same.
    const QPoint inside = parent->Widget()->mapTo(m_form->Widget(), widgetRect.topLeft());
    QCOMPARE(pixel(inside.x(), inside.y()), qRgb(255, 0, 255));
}

void TestPainting::repaintOfHiddenControlPaintsNothing() {
    m_a->Hide();
    // Hiding causes a painting of its own, which must be off the list before Repaint is tried.
    settle();
    m_a->Repaint();
    QCOMPARE(m_painted.size(), 0);
    QCOMPARE(pixel(20, 20), qRgb(255, 255, 255));
}

void TestPainting::invalidatePaintsLater() {
    m_a->Invalidate();
    QCOMPARE(m_painted.size(), 0);
    QTRY_VERIFY(!m_painted.isEmpty());
    // Containment and not equality: the window may paint more than the control asked for.
    QVERIFY(m_painted.first().second.contains(m_a->BoundsRect()));
}

// A tick's repaints wait until its handler is done; then each window paints once, nearby
// changes as the one rectangle round them.
void TestPainting::timerTickPaintsEachWindowOnceWhenDone() {
    TTimer timer(m_app.get());
    int ticks = 0;
    // Stays at -1 if the handler does not get as far as counting, which tells that apart from a
    // count of 0.
    int paintedDuringTick = -1;
    timer.OnTimer = [&](TObject*) {
        // A further tick may come before the timer is disabled; it changes nothing and so adds no
        // painting to the list.
        if (++ticks > 1)
            return;
        m_a->colour = Qt::magenta;
        m_a->Repaint();
        m_b->colour = Qt::yellow;
        m_b->Repaint();
        m_inPanel->colour = Qt::cyan;
        m_inPanel->Repaint();
        paintedDuringTick = m_painted.size();
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // The handler raises the count at its start, but this check runs outside it, so a count of 1
    // means the first tick is over.
    QTRY_VERIFY(ticks >= 1);
    timer.SetEnabled(false);
    QCOMPARE(paintedDuringTick, 0);
    // Three Repaint calls give two paintings: one for the form, which holds A and B, and one for
    // the panel, which holds P.
    QCOMPARE(m_painted.size(), 2);
    QCOMPARE(m_painted[0].first, m_form);
    // The rectangle round A and B: from A's corner (10, 10) to B's far edges at 40 + 60 = 100 and
    // 20 + 60 = 80 - 20 = 60, hence 90 by 50.
    QCOMPARE(m_painted[0].second, QRect(10, 10, 90, 50));
    QCOMPARE(m_painted[1].first, m_panel);
    QCOMPARE(m_painted[1].second, QRect(7, 7, 20, 20));
    QCOMPARE(pixel(20, 20), qRgb(255, 0, 255));
    // In the overlap B must still lie above A, although both were painted in one go.
    QCOMPARE(pixel(50, 30), qRgb(255, 255, 0));
    QCOMPARE(pixel(110 + 2 + 5, 60 + 2 + 5), qRgb(0, 255, 255));
}

void TestPainting::tickLeftByAnErrorStillGetsItsChangesPainted() {
    QStringList shown;
    m_app->ExceptionHook = [&](const QString& message) { shown << message; };
    TTimer timer(m_app.get());
    timer.OnTimer = [&](TObject*) {
        // Switched off before the throw; a second tick would throw again and add a second message,
        // while exactly one is awaited.
        timer.SetEnabled(false);
        m_a->colour = Qt::magenta;
        m_a->Repaint();
        throw std::runtime_error("broken handler");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // One message shows that the exception left the handler and was reported through the hook.
    QTRY_COMPARE(shown.size(), 1);
    QTRY_COMPARE(pixel(20, 20), qRgb(255, 0, 255));
}

void TestPainting::setBoundsRedrawsOldAndNewPlace() {
    // Moves A from y 10 to 49 down to y 70 to 109, so old and new place do not touch and each must
    // be painted for itself.
    m_a->SetBounds(10, 70, 60, 40);
    QTRY_COMPARE(pixel(20, 80), qRgb(255, 0, 0));
    QCOMPARE(pixel(20, 20), qRgb(255, 255, 255));
    QRegion painted;
    // Joined into one region, because the two places may arrive as one rectangle or as several.
    for (const auto& entry : m_painted)
        painted += entry.second;
    QVERIFY(painted.contains(QRect(10, 10, 60, 40)));
    QVERIFY(painted.contains(QRect(10, 70, 60, 40)));
}

// The control is 50 by 40. A picture counts as opaque when it reaches that size both ways and its
// format has no alpha channel.
void TestPainting::opaqueImageStyle_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("picture covering the control") << QSize(50, 40) << QImage::Format_RGB32 << true;
    QTest::newRow("palette picture covering the control")
        << QSize(50, 40) << QImage::Format_Indexed8 << true;
    QTest::newRow("picture larger than the control")
        << QSize(80, 80) << QImage::Format_RGB32 << true;
    // One pixel short in width, so a strip of what lies beneath stays visible.
    QTest::newRow("picture narrower than the control")
        << QSize(49, 40) << QImage::Format_RGB32 << false;
    // The picture is filled with a solid colour all the same: the format decides, not the pixels.
    QTest::newRow("picture with transparency") << QSize(50, 40) << QImage::Format_ARGB32 << false;
}

void TestPainting::opaqueImageStyle() {
    QFETCH(QSize, picture);
    QFETCH(QImage::Format, format);
    QFETCH(bool, opaque);
    auto* image = new TImage(m_form);
    image->SetBounds(120, 5, 50, 40);
    image->SetParent(m_form);
    QImage content(picture, format);
    if (format == QImage::Format_Indexed8) {
        // Index 1 holds the green and index 0 black, so a picture painted without regard to its
        // indexes would show.
        content.setColorTable({qRgb(0, 0, 0), qRgb(0, 128, 0)});
        content.fill(1);
    } else {
        content.fill(QColor(0, 128, 0));
    }
    image->SetPicture(content);
    QCOMPARE(bool(image->ControlStyle() & csOpaque), opaque);
    // The point lies 5 pixels inside the control, which every picture of the table covers. The
    // alpha bits are forced on to match what the screen returns.
    QTRY_COMPARE(pixel(125, 10), format == QImage::Format_Indexed8
                                     ? qRgb(0, 128, 0)
                                     : content.pixel(0, 0) | 0xff000000u);
}

void TestPainting::enlargedImageDoesNotHideWhatItNoLongerCovers() {
    // A picture that covered its control, then the control grows past it; what lies under
    // the uncovered part must still be painted over when it changes.
    auto* image = new TImage(m_form);
    image->SetBounds(0, 0, 30, 30);
    image->SetParent(m_form);
    QImage content(30, 30, QImage::Format_RGB32);
    content.fill(Qt::yellow);
    image->SetPicture(content);
    // The picture keeps its 30 by 30 size while the control becomes 100 by 100, so the control
    // must no longer count as opaque.
    image->SetBounds(0, 0, 100, 100);
    settle();
    QCOMPARE(pixel(20, 20), qRgb(255, 255, 0));
    // B shows through the uncovered part of the image above it.
    QCOMPARE(pixel(50, 30), qRgb(0, 0, 255));
    m_b->Hide();
    QTRY_VERIFY(!m_painted.isEmpty());
    settle();
    // B alone was here, under the enlarged image. White shows that the form was painted again in
    // B's place.
    QCOMPARE(pixel(90, 55), qRgb(255, 255, 255));
}

void TestPainting::controlThatClipsItselfKeepsToItsPart_data() {
    // Controls their window paints without cutting them to the part asked for.
    QTest::addColumn<QString>("kind");
    // Stands for painting on a surface with more than one pixel per unit.
    QTest::addColumn<qreal>("scale");
    QTest::newRow("shape") << "shape" << 1.0;
    QTest::newRow("shape, scaled") << "shape" << 2.0;
    QTest::newRow("picture") << "picture" << 1.0;
}

void TestPainting::controlThatClipsItselfKeepsToItsPart() {
    QFETCH(QString, kind);
    QFETCH(qreal, scale);
    TControl* control = nullptr;
    if (kind == u"shape") {
        auto* shape = new TShape(m_form);
        shape->Brush()->SetColor(clRed);
        shape->Pen()->SetWidth(3);
        control = shape;
    } else {
        auto* image = new TImage(m_form);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        image->SetPicture(picture);
        control = image;
    }
    control->SetBounds(0, 0, 40, 40);
    // The premise of the case: with this style the control itself must keep to the part, as no
    // clip is set on the painter below.
    QVERIFY(control->ControlStyle() & csClipsItself);
    QImage surface(QSize(60, 60) * scale, QImage::Format_RGB32);
    surface.fill(Qt::white);
    const QRect part(10, 12, 9, 7);
    {
        // The painter lives in its own block so that it is finished before the surface is read.
        QPainter painter(&surface);
        // Scaling comes before the shift, so the shift of 5 is scaled too: 10 pixels at scale 2.
        painter.scale(scale, scale);
        painter.translate(5, 5);
        control->PaintControl(painter, part);
    }
    // The part in surface pixels: moved to (15, 17) it is 9 by 7 at scale 1, and at scale 2 it
    // lies at (30, 34) with 18 by 14. Fractions would be rounded outwards.
    const QRect touched = QRectF(part.translated(5, 5).toRectF().topLeft() * scale,
                                 part.size().toSizeF() * scale)
                              .toAlignedRect();
    // Without this, a control that painted nothing at all would pass.
    bool paintedInside = false;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const bool white = surface.pixel(x, y) == qRgb(255, 255, 255);
            if (!touched.contains(x, y))
                QVERIFY2(white, qPrintable(QStringLiteral("painted at %1,%2").arg(x).arg(y)));
            else if (!white)
                paintedInside = true;
        }
    }
    QVERIFY(paintedInside);
}

// The numbers are the cases of the switch in the test; 0 matches none of them and checks the dot
// by itself.
void TestPainting::changingControlShowsWhatLiesBeneathAsItIs_data() {
    // What changes beneath a dot that keeps changing, between two of its changes.
    QTest::addColumn<int>("change");
    QTest::newRow("nothing") << 0;
    QTest::newRow("the window's colour") << 1;
    QTest::newRow("a control beneath repainted") << 2;
    QTest::newRow("a control beneath hidden") << 3;
    QTest::newRow("a control beneath moved") << 4;
    QTest::newRow("a control beneath destroyed") << 5;
}

void TestPainting::changingControlShowsWhatLiesBeneathAsItIs() {
    // A round dot over A, B and the form: its corners show what lies beneath it, which the
    // window keeps as pixels once the dot has changed; they must be the pixels of the moment.
    QFETCH(int, change);
    auto* dot = new TShape(m_form);
    dot->SetShape(TShapeType::stCircle);
    // Covers x 55 to 84 and y 40 to 69 round the centre (70, 55). The first corner point, (56,
    // 41), lies over A and B at once, so it turns from blue to red when B goes away.
    dot->SetBounds(55, 40, 30, 30);
    dot->SetParent(m_form);
    // Its corners: over A, over B, over the form; and its middle.
    const QList<QPoint> places = {{56, 41}, {84, 41}, {56, 68}, {84, 68}, {70, 55}};
    auto shown = [this, &places] {
        QList<QRgb> colours;
        for (const QPoint& place : places)
            colours << pixel(place.x(), place.y());
        return colours;
    };
    // Alternates between two colours, so each call is a real change and causes a painting. The
    // list must be empty beforehand, or the wait would end on an old entry; settling at the end
    // prepares the next call.
    auto toggleDot = [this, dot] {
        const bool green = dot->Brush()->Color() == clLime;
        dot->Brush()->SetColor(green ? clRed : clLime);
        QTRY_VERIFY(!m_painted.isEmpty());
        settle();
    };
    settle();
    toggleDot();
    toggleDot();
    // Makes sure the window does hold kept pixels by now; otherwise the comparison at the end
    // would not test them.
    QVERIFY(m_form->BackdropTiles() > 0);

    switch (change) {
        case 1:
            m_form->SetColor(clYellow);
            break;
        case 2:
            m_b->colour = Qt::magenta;
            m_b->Invalidate();
            break;
        case 3:
            m_b->Hide();
            break;
        case 4:
            m_b->SetBounds(60, 45, 10, 10);
            break;
        case 5:
            delete m_b;
            // The pointer is cleared so that nothing reaches for the destroyed control.
            m_b = nullptr;
            break;
        default:
            break;
    }
    // With no change there is no painting to wait for, and the wait would time out.
    if (change != 0) {
        QTRY_VERIFY(!m_painted.isEmpty());
        settle();
    }
    // This change of the dot makes use of what the window keeps beneath it; pixels from before the
    // change would now show at the corners.
    toggleDot();
    // As painted afresh, control by control, off the screen.
    const QImage fresh = m_form->GetFormImage();
    QList<QRgb> expected;
    for (const QPoint& place : places)
        expected << (fresh.pixel(place) | 0xff000000u);
    // The screen must agree with the fresh image at all five points, in the order of places.
    QCOMPARE(shown(), expected);
}

QTEST_MAIN(TestPainting)
#include "tst_painting.moc"
