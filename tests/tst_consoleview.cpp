// The console view over the real panels: it shows each panel as its window shows it (strip
// left out), follows every change from the change notification alone and redraws only there,
// and hands clicks, double clicks, right clicks and drags back to the panel's controls.
#include "controls/Knobs.h"
#include "controls/Lever.h"
#include "controls/Yellow.h"
#include "panels/Pan4.h"
#include "panels/PanelGeometry.h"
#include "panels/Panels.h"
#include "platform/Menus.h"
#include "platform/Mouse.h"
#include "platform/PaintBatch.h"
#include "platform/Panel.h"
#include "platform/PictureWindow.h"
#include "platform/Shape.h"
#include "platform/Timer.h"
#include "tests/support/PanelProgram.h"
#include "view/ConsoleView.h"

#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {

// Twice the panels' size: one pixel of the view is half a panel pixel, so a point found in
// the view lands on the panel pixel it was taken from.
const QSize LargeView(2450, 2140);

template <class T>
T* controlOf(TForm* form, const char* name) {
    auto* control = dynamic_cast<T*>(form->FindComponent(QString::fromLatin1(name)));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

bool nearColour(QRgb pixel, QColor colour, int tolerance = 40) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

const QColor LitYellow(255, 255, 0);
const QColor DarkOlive(128, 128, 0);

}  // namespace

class TestConsoleView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void showsWhatThePanelWindowShows();
    void stripNeverAppears();
    void followsChangesOnlyWhereTheyHappen();
    void nothingToDoWhileNothingChanges();
    void twinCirclesTurnInTheView();
    void doubleClickTogglesALamp();
    void clickTurnsALever();
    void knobFollowsThePointerAndDrivesItsLamp();
    void dragKeepsItsPanelOverAnotherPanel();
    void rightClickOpensTheTwinCircleMenu();
    void forwardedMenuGoesToItsTaker();
    void cursorStandInEndsWithTheEvent();
    void clipConvex_data();
    void clipConvex();
    void changesComposeAsAFreshPicture_data();
    void changesComposeAsAFreshPicture();
    void windowShowsThePictureExactly();

private:
    QPoint viewPoint(int panelNumber, QPointF panelPoint) const;
    // The view's native window, where the tests put their mouse input.
    QWindow* viewWindow() const { return m_view->Window().Widget()->windowHandle(); }
    TPanelFrame* panel(int number) const { return PanelProgram::panel(number); }

    std::unique_ptr<PanelProgram> m_program;
    std::unique_ptr<ConsoleView> m_view;
};

// One program and one view for all cases (the first picture of a large view takes a while);
// each case leaves the controls it used as it found them.
void TestConsoleView::initTestCase() {
    m_program = std::make_unique<PanelProgram>();
    m_view = std::make_unique<ConsoleView>(AllPanels());
    m_view->Window().SetClientSize(LargeView.width(), LargeView.height());
    m_view->Window().Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view->Window().Widget()));
    // Far from every point used: a handler that read the real pointer would go wrong.
    QCursor::setPos(5, 5);
}

void TestConsoleView::cleanup() {
    TPopupMenu::PopupHook = nullptr;
    TControl::SetCaptureControl(nullptr);
}

void TestConsoleView::cleanupTestCase() {
    m_view.reset();
    m_program.reset();
}

QPoint TestConsoleView::viewPoint(int panelNumber, QPointF panelPoint) const {
    const QPointF centre = panelPoint + QPointF(0.5, 0.5);
    const QPointF at = m_view->Picture().Placement().panelToView[panelNumber - 1].map(centre);
    return QPoint(static_cast<int>(at.x()), static_cast<int>(at.y()));
}

void TestConsoleView::showsWhatThePanelWindowShows() {
    m_program->show(panel(6));
    const QImage window = m_program->grab(panel(6));
    const QImage& view = m_view->Picture().Image();
    m_view->Window().Repaint();
    // At twice the size every panel pixel well inside the face is a block the view samples
    // whole; compare a grid of them.
    int compared = 0;
    for (int y = 30; y < 340; y += 23) {
        for (int x = 120; x < 480; x += 29) {
            if (!PanelShape().containsPoint(QPoint(x, y), Qt::OddEvenFill))
                continue;
            const QPoint at = viewPoint(6, QPointF(x, y));
            const QRgb shown = view.pixel(at);
            QVERIFY2(nearColour(shown, window.pixelColor(x, y), 70),
                     qPrintable(QStringLiteral("panel pixel %1,%2").arg(x).arg(y)));
            ++compared;
        }
    }
    QVERIFY(compared > 100);
    // The hexagon's middle is background.
    const QPoint middle(LargeView.width() / 2, LargeView.height() / 2);
    QCOMPARE(QColor(view.pixel(middle)), ConsolePicture::Background());
}

void TestConsoleView::stripNeverAppears() {
    TPanelFrame* one = panel(1);
    const QRect strip(210, 2, 174, 18);
    auto stripInView = [&] {
        m_view->Window().Repaint();
        QList<QRgb> pixels;
        for (int x = strip.left(); x < strip.right(); x += 3)
            pixels << m_view->Picture().Image().pixel(viewPoint(1, QPointF(x, 10)));
        return pixels;
    };
    const QList<QRgb> hidden = stripInView();
    one->ShowButtons(true);
    // A new size paints every panel afresh.
    m_view->Window().SetClientSize(LargeView.width(), LargeView.height() - 1);
    m_view->Window().SetClientSize(LargeView.width(), LargeView.height());
    QCOMPARE(stripInView(), hidden);
    one->ShowButtons(false);
}

void TestConsoleView::followsChangesOnlyWhereTheyHappen() {
    m_view->Window().Repaint();
    QVERIFY(!m_view->Picture().Outdated());
    QList<QRect> asked;
    auto* picture = const_cast<ConsolePicture*>(&m_view->Picture());
    const auto forward = picture->OnOutdated;
    picture->OnOutdated = [&](const QRect& area) {
        asked << area;
        forward(area);
    };
    // A hidden panel's lamp, changed from code as the light show does.
    auto* lamp = controlOf<TYellowLight>(panel(5), "YellowLight1");
    const QPoint lampInView = viewPoint(5, QPointF(lamp->BoundsRect().center()));
    QVERIFY(nearColour(m_view->Picture().Image().pixel(lampInView), DarkOlive));
    lamp->TurnOn();
    QVERIFY(!asked.isEmpty());
    const QRect lampArea = m_view->Picture()
                               .Placement()
                               .panelToView[4]
                               .mapRect(QRectF(lamp->BoundsRect()))
                               .toAlignedRect()
                               .adjusted(-2, -2, 2, 2);
    for (const QRect& area : asked)
        QVERIFY(lampArea.contains(area));
    QVERIFY(m_view->Picture().Outdated());
    // The window's next paint brings the picture up to date.
    QTRY_VERIFY(!m_view->Picture().Outdated());
    QVERIFY(nearColour(m_view->Picture().Image().pixel(lampInView), LitYellow));
    picture->OnOutdated = forward;
}

void TestConsoleView::nothingToDoWhileNothingChanges() {
    auto* picture = const_cast<ConsolePicture*>(&m_view->Picture());
    picture->Update();
    QVERIFY(picture->Update().isEmpty());
    // A lamp set to the state it has asks for nothing either.
    controlOf<TYellowLight>(panel(2), "YellowLight1")->TurnOff();
    QVERIFY(!picture->Outdated());
}

void TestConsoleView::twinCirclesTurnInTheView() {
    TFormPanel4* four = FormPanel4;
    auto dotInView = [&](TShape* dot) {
        const QPoint inPanel =
            dot->BoundsRect().center() + four->Panel_TwinCircles->BoundsRect().topLeft();
        return viewPoint(4, QPointF(inPanel));
    };
    m_view->Window().Repaint();
    QVERIFY(nearColour(m_view->Picture().Image().pixel(dotInView(four->LeftDots[1])), DarkOlive));
    four->MenuItem_Popup_Clockwise_Clockwise->Click();
    four->Timer_TwinCirclesTimer(nullptr);
    m_view->Window().Repaint();
    QVERIFY(nearColour(m_view->Picture().Image().pixel(dotInView(four->LeftDots[1])), LitYellow));
    QVERIFY(nearColour(m_view->Picture().Image().pixel(dotInView(four->RightDots[1])), LitYellow));
    four->MenuItem_Popup_Off->Click();
}

void TestConsoleView::doubleClickTogglesALamp() {
    auto* lamp = controlOf<TYellowLight>(panel(6), "YellowLight_TopLeft");
    const QPoint at = viewPoint(6, QPointF(lamp->BoundsRect().center()));
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOff);
    QTest::mouseDClick(viewWindow(), Qt::LeftButton, {}, at);
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOn);
    QTest::mouseDClick(viewWindow(), Qt::LeftButton, {}, at);
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOff);
    // A single click does nothing to a lamp.
    QTest::mouseClick(viewWindow(), Qt::LeftButton, {}, at, 400);
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOff);
}

void TestConsoleView::clickTurnsALever() {
    auto* lever = controlOf<TLever>(panel(3), "Lever1");
    // Panel Three stands turned 120 degrees in the view.
    const QPoint at = viewPoint(3, QPointF(lever->BoundsRect().center()));
    const TLeverAngle before = lever->Angle();
    QTest::mouseClick(viewWindow(), Qt::LeftButton, {}, at);
    QCOMPARE(lever->Angle(), TLever::NextCounterClockwise(before));
    QTest::mouseClick(viewWindow(), Qt::RightButton, {}, at, 400);
    QCOMPARE(lever->Angle(), before);
}

void TestConsoleView::knobFollowsThePointerAndDrivesItsLamp() {
    TPanelFrame* six = panel(6);
    auto* knob = controlOf<TSmallKnob>(six, "SmallKnob_FarLeft");
    auto* lamp = controlOf<TYellowLight>(six, "YellowLight_TopLeft");
    const QRect track = knob->Base()->BoundsRect();
    QWindow* window = viewWindow();
    const int x = knob->BoundsRect().center().x();
    QTest::mousePress(window, Qt::LeftButton, {},
                      viewPoint(6, QPointF(knob->BoundsRect().center())));
    // Up into the top zone: the top stop lights the lamp.
    QTest::mouseMove(window, viewPoint(6, QPointF(x, track.top() + 3)));
    QCOMPARE(knob->Top(), track.top() + 2);
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOn);
    // Between the stops the knob's top is 7 above the pointer, in the panel's own pixels.
    QTest::mouseMove(window, viewPoint(6, QPointF(x, track.top() + 30)));
    QCOMPARE(knob->Top(), track.top() + 30 - 7);
    QTest::mouseMove(window, viewPoint(6, QPointF(x, track.top() + 48)));
    QCOMPARE(knob->Top(), track.top() + 41);
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOn);
    // Sideways off the track, into the bottom zone: the bottom stop darkens it.
    QTest::mouseMove(window, viewPoint(6, QPointF(x + 60, track.top() + 49)));
    QCOMPARE(knob->Top(), track.top() + 49);
    QCOMPARE(lamp->LightSwitch(), TOnOff::bulbOff);
    QTest::mouseRelease(window, Qt::LeftButton, {},
                        viewPoint(6, QPointF(x + 60, track.top() + 49)));
    QVERIFY(!knob->Dragging());
    QCOMPARE(TControl::CaptureControl(), nullptr);
}

void TestConsoleView::dragKeepsItsPanelOverAnotherPanel() {
    auto* knob = controlOf<TSmallKnob>(panel(6), "SmallKnob_FarLeft");
    auto* lampOfOne = controlOf<TYellowLight>(panel(1), "YellowLight1");
    const int trackTop = knob->Base()->Top();
    QWindow* window = viewWindow();
    QTest::mousePress(window, Qt::LeftButton, {},
                      viewPoint(6, QPointF(knob->BoundsRect().center())));
    QVERIFY(knob->Dragging());
    // Over Panel One's lamp, which the move and the release would reach without the capture.
    const QPoint overOne = viewPoint(1, QPointF(lampOfOne->BoundsRect().center()));
    QTest::mouseMove(window, overOne);
    // The knob read the pointer in Panel Six's own coordinates, far outside that panel.
    const QPointF inSix =
        m_view->Picture().Placement().viewToPanel[5].map(QPointF(overOne) + QPointF(0.5, 0.5));
    const int ty = static_cast<int>(std::floor(inSix.y())) - trackTop;
    const int expected = ty < 9 ? trackTop + 2 : ty > 48 ? trackTop + 49 : trackTop + ty - 7;
    QCOMPARE(knob->Top(), expected);
    QTest::mouseRelease(window, Qt::LeftButton, {}, overOne);
    QVERIFY(!knob->Dragging());
    QCOMPARE(lampOfOne->LightSwitch(), TOnOff::bulbOff);
    // Released, the knob stays where it is when the pointer passes over it.
    const int top = knob->Top();
    QTest::mouseMove(window, viewPoint(6, QPointF(knob->BoundsRect().center() + QPoint(0, 3))));
    QCOMPARE(knob->Top(), top);
}

void TestConsoleView::rightClickOpensTheTwinCircleMenu() {
    TFormPanel4* four = FormPanel4;
    QStringList opened;
    TPopupMenu::PopupHook = [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            opened << action->text();
        QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    };
    // Over a dot, inside the box: the box's menu.
    const QPoint dot =
        four->LeftDots[4]->BoundsRect().center() + four->Panel_TwinCircles->BoundsRect().topLeft();
    QTest::mouseClick(viewWindow(), Qt::RightButton, {}, viewPoint(4, QPointF(dot)));
    QVERIFY(opened.contains(QStringLiteral("Off")));
    // Elsewhere on Panel Four no menu opens.
    opened.clear();
    auto* lamp = controlOf<TYellowLight>(four, "YellowLight1");
    QTest::mouseClick(viewWindow(), Qt::RightButton, {},
                      viewPoint(4, QPointF(lamp->BoundsRect().center())));
    QVERIFY(opened.isEmpty());
}

void TestConsoleView::forwardedMenuGoesToItsTaker() {
    // A second picture of the same panels whose input names where its menus go, as the
    // browser's does: the menu is handed over and nothing opens on the screen.
    TFormPanel4* four = FormPanel4;
    ConsolePicture picture(AllPanels());
    picture.SetSize(LargeView);
    int opened = 0;
    TPopupMenu::PopupHook = [&](QMenu* menu) {
        ++opened;
        QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    };
    std::vector<TPopupMenu*> taken;
    const TWinControl::MenuTaker taker = [&](TPopupMenu* menu) { taken.push_back(menu); };
    auto rightClick = [&](QPointF panelPoint, const TWinControl::MenuTaker& menus) {
        const QPointF at = picture.Placement().panelToView[3].map(panelPoint + QPointF(0.5, 0.5));
        PointerInput input;
        input.action = PointerInput::Action::Press;
        input.button = TMouseButton::mbRight;
        input.held = ssRight;
        picture.ForwardPointer(input, at, menus);
        input.action = PointerInput::Action::Release;
        input.held = 0;
        picture.ForwardPointer(input, at, menus);
    };
    const QPointF dot = QPointF(four->LeftDots[4]->BoundsRect().center() +
                                four->Panel_TwinCircles->BoundsRect().topLeft());
    rightClick(dot, taker);
    QCOMPARE(taken, std::vector<TPopupMenu*>{four->PopupMenu_TwinCircles});
    QCOMPARE(opened, 0);
    // Where no menu belongs nothing is handed over.
    auto* lamp = controlOf<TYellowLight>(four, "YellowLight1");
    rightClick(QPointF(lamp->BoundsRect().center()), taker);
    QCOMPARE(taken.size(), std::size_t(1));
    // Without a taker the menu opens as ever.
    rightClick(dot, {});
    QCOMPARE(opened, 1);
    QCOMPARE(taken.size(), std::size_t(1));
}

void TestConsoleView::cursorStandInEndsWithTheEvent() {
    const QPoint real = QCursor::pos();
    {
        const CursorPosStandIn standIn(QPoint(1000, 2000));
        QCOMPARE(GetCursorPos(), QPoint(1000, 2000));
    }
    QCOMPARE(GetCursorPos(), real);
}

void TestConsoleView::clipConvex_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("area");
    // The panel's trapezoid: (196,0) (398,0) (597,358) (-2,358), area (202 + 599) / 2 * 358.
    QTest::newRow("rectangle round it: all of it") << QRectF(-10, -10, 620, 380) << 143379.0;
    QTest::newRow("rectangle inside it: the rectangle") << QRectF(250, 100, 40, 30) << 1200.0;
    QTest::newRow("rectangle beside it: nothing") << QRectF(0, 0, 50, 50) << 0.0;
    // The left side crosses x 100 at y 173.58 and x 0 at y 354.38: a triangle 100 wide and
    // 180.81 high inside, and below it a strip 100 by 3.62.
    QTest::newRow("across the slanted side") << QRectF(0, 158, 100, 200) << 9402.0;
}

void TestConsoleView::clipConvex() {
    QFETCH(QRectF, rect);
    QFETCH(double, area);
    const QPolygonF piece = ConsolePicture::ClipConvex(QPolygonF(PanelShape()), rect);
    double twice = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QPointF a = piece[i];
        const QPointF b = piece[(i + 1) % piece.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    QVERIFY2(std::abs(std::abs(twice) / 2 - area) < 1.0,
             qPrintable(QString::number(std::abs(twice) / 2)));
}

void TestConsoleView::changesComposeAsAFreshPicture_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("script");
    // The view's usual size (panel pixels shown at once) and one a little above the panels'
    // (each panel pixel first enlarged to a 2 x 2 block).
    const QSize usual = ConsoleView::PreferredSize(QSize(1280, 1024));
    const QSize enlarged(1400, 1220);
    const char* scripts[] = {"a lamp on, off and on again",
                             "two lamps side by side in turn",
                             "the twin circles turning",
                             "a dot one level bluer and back",
                             "a lamp on either slanted edge, where two panels meet",
                             "a hairline one pixel wide, bluer and back"};
    for (int script = 0; script < int(std::size(scripts)); ++script) {
        QTest::addRow("%s, usual size", scripts[script]) << usual << script;
        QTest::addRow("%s, enlarged", scripts[script]) << enlarged << script;
    }
}

// A picture that followed changes back and forth, some of them to states it showed before,
// holds exactly the pixels of a picture made afresh from the panels as they are.
void TestConsoleView::changesComposeAsAFreshPicture() {
    QFETCH(QSize, size);
    QFETCH(int, script);
    TFormPanel4* four = FormPanel4;
    auto* lamp = controlOf<TYellowLight>(panel(5), "YellowLight1");
    auto* first = controlOf<TYellowLight>(panel(2), "YellowLight1");
    auto* second = controlOf<TYellowLight>(panel(2), "YellowLight2");
    TShape* dot = four->LeftDots[2];
    const TColor olive = dot->Brush()->Color();
    const TColor bluer = olive + 0x010000;
    const auto toggle = [](TYellowLight* light) {
        if (light->LightSwitch() == TOnOff::bulbOn)
            light->TurnOff();
        else
            light->TurnOn();
    };
    const auto turnOn = [four] {
        four->MenuItem_Popup_Clockwise_Clockwise->Click();
        four->Timer_TwinCirclesTimer(nullptr);
    };
    const auto tick = [four] { four->Timer_TwinCirclesTimer(nullptr); };
    // Halfway down the panel's slanted edges, where the pieces of its neighbours share the
    // tiles (a neighbour's piece first on one side); and turned, as it may be there already.
    const QRect lampBounds = lamp->BoundsRect();
    const auto restoreLamp = qScopeGuard([&] {
        lamp->SetBounds(lampBounds.left(), lampBounds.top(), lampBounds.width(),
                        lampBounds.height());
    });
    const auto toEdge = [&](int top, int bottom) {
        const QPolygon shape = PanelShape();
        const int y = PanelClientHeight / 2;
        const int x = shape[top].x() + (shape[bottom].x() - shape[top].x()) * y / shape[bottom].y();
        lamp->SetBounds(x - lampBounds.width() / 2, y - lampBounds.height() / 2, lampBounds.width(),
                        lampBounds.height());
        toggle(lamp);
    };
    const auto off = [four] { four->MenuItem_Popup_Off->Click(); };
    // A line a pixel wide: every pixel painted changes, the first and last column too.
    std::unique_ptr<TShape> hairline;
    if (script == 5) {
        hairline = std::make_unique<TShape>(panel(5));
        hairline->SetParent(panel(5));
        hairline->SetBounds(300, 150, 1, 40);
        hairline->Pen()->SetColor(olive);
        hairline->Brush()->SetColor(olive);
    }
    const auto paintHairline = [&](TColor colour) {
        hairline->Pen()->SetColor(colour);
        hairline->Brush()->SetColor(colour);
    };
    const std::vector<std::vector<std::function<void()>>> scripts = {
        {[&] { toggle(lamp); }, [&] { toggle(lamp); }, [&] { toggle(lamp); },
         [&] { toggle(lamp); }},
        {[&] { toggle(first); }, [&] { toggle(second); }, [&] { toggle(first); },
         [&] { toggle(first); }, [&] { toggle(second); }, [&] { toggle(first); }},
        {turnOn, tick, tick, off, turnOn, tick, off},
        {[&] { dot->Brush()->SetColor(bluer); }, [&] { dot->Brush()->SetColor(olive); },
         [&] { dot->Brush()->SetColor(bluer); }, [&] { dot->Brush()->SetColor(olive); }},
        {[&] { toEdge(0, 3); }, [&] { toggle(lamp); }, [&] { toggle(lamp); }, [&] { toEdge(1, 2); },
         [&] { toggle(lamp); }, [&] { toggle(lamp); }},
        {[&] { paintHairline(bluer); }, [&] { paintHairline(olive); },
         [&] { paintHairline(bluer); }, [&] { paintHairline(olive); }},
    };
    // The same changes seen first at another size: nothing of that size may outlast it.
    ConsolePicture picture(AllPanels());
    picture.SetSize(size - QSize(37, 23));
    picture.Update();
    for (const auto& change : scripts[std::size_t(script)]) {
        change();
        picture.Update();
    }
    picture.SetSize(size);
    picture.Update();
    int step = 0;
    for (const auto& change : scripts[std::size_t(script)]) {
        ++step;
        change();
        QVERIFY(picture.Outdated());
        picture.Update();
        ConsolePicture fresh(AllPanels());
        fresh.SetSize(size);
        fresh.Update();
        const QImage& shown = picture.Image();
        const QImage& expected = fresh.Image();
        int differ = 0;
        QPoint firstDiffering;
        for (int y = 0; y < shown.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x) {
                if (a[x] != b[x] && differ++ == 0)
                    firstDiffering = QPoint(x, y);
            }
        }
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("step %1: %2 pixels differ, first at %3,%4")
                                             .arg(step)
                                             .arg(differ)
                                             .arg(firstDiffering.x())
                                             .arg(firstDiffering.y())));
    }
}

// What the X server holds for the window is the picture, pixel for pixel, after changes painted
// at the end of a tick (as a timer's handler paints them) and after changes left to the next
// frame. The picture is copied into the window's image row by row where their pixels agree.
void TestConsoleView::windowShowsThePictureExactly() {
    ConsoleView small(AllPanels());
    small.Window().SetClientSize(640, 560);
    small.Window().Show();
    QVERIFY(QTest::qWaitForWindowExposed(small.Window().Widget()));
    small.Window().BringToFront();
    TFormPanel4* four = FormPanel4;
    auto* lamp = controlOf<TYellowLight>(panel(2), "YellowLight1");
    const auto shown = [&] {
        QWidget* window = small.Window().Widget();
        return window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    four->MenuItem_Popup_Clockwise_Clockwise->Click();
    for (int step = 0; step < 6; ++step) {
        if (step % 2 == 0) {
            PaintBatch tick;
            four->Timer_TwinCirclesTimer(nullptr);
            lamp->TurnOn();
        } else {
            four->Timer_TwinCirclesTimer(nullptr);
            lamp->TurnOff();
        }
        QTRY_VERIFY(!small.Picture().Outdated());
        QCoreApplication::processEvents();
        QTRY_COMPARE(shown(), small.Picture().Image());
    }
    four->MenuItem_Popup_Off->Click();
}

QTEST_MAIN(TestConsoleView)
#include "tst_consoleview.moc"
