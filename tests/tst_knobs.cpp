// The sliders on a bare form: the drag step's zones and stops for both sizes, the mouse
// routing that drives it (left-button capture, the right-button case), what a step repaints,
// a knob without a track, and missing track pictures.
#include "controls/Knobs.h"
#include "platform/Form.h"
#include "tests/support/BareForm.h"
#include "tests/support/ControlChecks.h"

#include <QImage>
#include <QtTest>

Q_DECLARE_METATYPE(KnobSize)
Q_DECLARE_METATYPE(KnobStop)

namespace {

// One track with its knob.
struct Slider {
    TKnobTrack* base = nullptr;
    TKnob* knob = nullptr;

    bool dragging() const { return knob->Dragging(); }

    int trackTop() const { return base->Top(); }
    int knobX() const { return knob->Left() + knob->Width() / 2; }
    // Where a drag grips the knob: 7 pixels below its top edge.
    QPoint grip() const { return {knobX(), knob->Top() + 7}; }
    // A point at the track's height ty, in line with the knob.
    QPoint atTy(int ty, int dx = 0) const { return {knobX() + dx, trackTop() + ty}; }
};

struct Raised {
    int up = 0;
    int down = 0;
    TObject* sender = nullptr;
    QPoint position;
};

}  // namespace

class TestKnobs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void construction_data();
    void construction();
    void trackPictureIsOpaque();
    void knobColoursRedrawIt();
    void dragStep_data();
    void dragStep();
    void slowDrag_data();
    void slowDrag();
    void stopZoneRaisesOnEveryMove_data();
    void stopZoneRaisesOnEveryMove();
    void leftDragLeavesTheTrack_data();
    void leftDragLeavesTheTrack();
    void rightPressReleasedElsewhereKeepsDragging();
    void doubleClickPressesDragAgain();
    void dragStepRepaintsOldAndNewPlace();
    void knobWithoutTrackStaysPut();
    void missingTrackBitmap_data();
    void missingTrackBitmap();

private:
    Slider slider(KnobSize size);
    void listen(const Slider& s);

    std::unique_ptr<BareForm> m_bare;
    TSmallBase* m_smallBase = nullptr;
    TSmallKnob* m_smallKnob = nullptr;
    TLargeBase* m_largeBase = nullptr;
    TLargeKnob* m_largeKnob = nullptr;
    Raised m_raised;
};

void TestKnobs::init() {
    m_bare = std::make_unique<BareForm>(240, 240);
    TForm* form = m_bare->form();
    // As the panels lay them out: the knob one pixel right of the track, at its top stop.
    m_smallBase = new TSmallBase(form);
    m_smallBase->SetBounds(30, 40, 16, 64);
    m_smallBase->SetParent(form);
    m_largeBase = new TLargeBase(form);
    m_largeBase->SetBounds(120, 40, 30, 134);
    m_largeBase->SetParent(form);
    m_smallKnob = new TSmallKnob(form);
    m_smallKnob->SetBounds(31, 42, 14, 14);
    m_smallKnob->SetBase(m_smallBase);
    m_smallKnob->SetParent(form);
    m_largeKnob = new TLargeKnob(form);
    m_largeKnob->SetBounds(121, 42, 28, 28);
    m_largeKnob->SetBase(m_largeBase);
    m_largeKnob->SetParent(form);
    m_raised = {};
    m_bare->settle();
}

void TestKnobs::cleanup() {
    m_bare.reset();
    Resources::SetMissingForTesting({});
}

Slider TestKnobs::slider(KnobSize size) {
    if (size == KnobSize::Small)
        return {m_smallBase, m_smallKnob};
    return {m_largeBase, m_largeKnob};
}

void TestKnobs::listen(const Slider& s) {
    s.knob->OnKnobUp = [this](TObject* sender, TShiftState, int x, int y) {
        ++m_raised.up;
        m_raised.sender = sender;
        m_raised.position = {x, y};
    };
    s.knob->OnKnobDown = [this](TObject* sender, TShiftState, int x, int y) {
        ++m_raised.down;
        m_raised.sender = sender;
        m_raised.position = {x, y};
    };
}

void TestKnobs::construction_data() {
    QTest::addColumn<KnobSize>("size");
    QTest::addColumn<QSize>("knobSize");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<QRect>("circle");
    QTest::addColumn<QSize>("trackSize");
    QTest::addColumn<QString>("knobClass");
    QTest::addColumn<QString>("trackClass");

    QTest::newRow("small") << KnobSize::Small << QSize(14, 14) << 1 << QRect(0, 0, 14, 14)
                           << QSize(16, 64) << "TSmallKnob"
                           << "TSmallBase";
    QTest::newRow("large") << KnobSize::Large << QSize(28, 28) << 2 << QRect(1, 1, 27, 27)
                           << QSize(30, 134) << "TLargeKnob"
                           << "TLargeBase";
}

// A new knob has the shape's own white brush and black pen: the colour defaults are only
// what a stored layout leaves out.
void TestKnobs::construction() {
    QFETCH(KnobSize, size);
    QFETCH(QSize, knobSize);
    QFETCH(int, penWidth);
    QFETCH(QRect, circle);
    QFETCH(QSize, trackSize);
    QFETCH(QString, knobClass);
    QFETCH(QString, trackClass);
    TForm* form = m_bare->form();
    std::unique_ptr<TShape> knob(size == KnobSize::Small
                                     ? static_cast<TShape*>(new TSmallKnob(form))
                                     : new TLargeKnob(form));
    std::unique_ptr<TControl> track(size == KnobSize::Small
                                        ? static_cast<TControl*>(new TSmallBase(form))
                                        : new TLargeBase(form));

    QCOMPARE(knob->BoundsRect().size(), knobSize);
    QCOMPARE(knob->Pen()->Width(), penWidth);
    QCOMPARE(knob->Pen()->Color(), clBlack);
    QCOMPARE(knob->Brush()->Color(), clWhite);
    QCOMPARE(knob->Shape(), TShapeType::stCircle);
    QCOMPARE(knob->FigureRect(), circle);
    QCOMPARE(knob->ClassName(), knobClass);
    QCOMPARE(track->BoundsRect().size(), trackSize);
    QCOMPARE(track->ClassName(), trackClass);
    QVERIFY(!slider(size).dragging());
    QCOMPARE(TSmallKnob::DefaultKnobColor, clRed);
    QCOMPARE(TLargeKnob::DefaultKnobBorder, clMaroon);
}

void TestKnobs::trackPictureIsOpaque() {
    const QImage shot = m_bare->grab();
    const QPoint track = m_smallBase->BoundsRect().topLeft();
    QCOMPARE(shot.pixel(track + QPoint(0, 30)), qRgb(0, 0, 0));        // frame
    QCOMPARE(shot.pixel(track + QPoint(2, 30)), qRgb(255, 255, 255));  // plate
    QCOMPARE(shot.pixel(track + QPoint(7, 30)), qRgb(0, 0, 0));        // slot
    QCOMPARE(shot.pixel(track + QPoint(7, 58)), qRgb(192, 192, 192));  // below the slot
}

void TestKnobs::knobColoursRedrawIt() {
    m_smallKnob->SetKnobColor(clRed);
    m_smallKnob->SetKnobBorder(clMaroon);
    QCOMPARE(m_smallKnob->KnobColor(), clRed);
    QCOMPARE(m_smallKnob->KnobBorder(), clMaroon);
    QCOMPARE(m_smallKnob->Pen()->Color(), clMaroon);
    QVERIFY(m_bare->waitForPaint());
    for (const QRect& paint : m_bare->paints())
        QVERIFY(m_smallKnob->BoundsRect().contains(paint));
    QCOMPARE(m_bare->grab().pixel(m_smallKnob->BoundsRect().center()), qRgb(255, 0, 0));
}

void TestKnobs::dragStep_data() {
    QTest::addColumn<KnobSize>("size");
    QTest::addColumn<int>("ty");
    QTest::addColumn<int>("top");
    QTest::addColumn<KnobStop>("stop");

    // Track at Top 40 with the default heights; py = 40 + ty.
    QTest::newRow("small, far above the track") << KnobSize::Small << -300 << 42 << KnobStop::Top;
    QTest::newRow("small, ty 8: top stop") << KnobSize::Small << 8 << 42 << KnobStop::Top;
    QTest::newRow("small, ty 9: at the top stop, no event")
        << KnobSize::Small << 9 << 42 << KnobStop::None;
    QTest::newRow("small, ty 30 follows") << KnobSize::Small << 30 << 63 << KnobStop::None;
    QTest::newRow("small, ty 48: last place before the stop")
        << KnobSize::Small << 48 << 81 << KnobStop::None;
    QTest::newRow("small, ty 49: bottom stop") << KnobSize::Small << 49 << 89 << KnobStop::Bottom;
    QTest::newRow("small, far below the track") << KnobSize::Small << 900 << 89 << KnobStop::Bottom;
    QTest::newRow("large, ty 8: top stop") << KnobSize::Large << 8 << 42 << KnobStop::Top;
    QTest::newRow("large, ty 9: at the top stop, no event")
        << KnobSize::Large << 9 << 42 << KnobStop::None;
    QTest::newRow("large, ty 104: last place before the stop")
        << KnobSize::Large << 104 << 137 << KnobStop::None;
    QTest::newRow("large, ty 105: bottom stop")
        << KnobSize::Large << 105 << 145 << KnobStop::Bottom;
}

void TestKnobs::dragStep() {
    QFETCH(KnobSize, size);
    QFETCH(int, ty);
    QFETCH(int, top);
    QFETCH(KnobStop, stop);
    const int height = size == KnobSize::Small ? 64 : 134;
    const KnobStep step = KnobDragStep(size, ty, 40 + ty, 40, height);
    QCOMPARE(step.top, top);
    QCOMPARE(step.stop, stop);
}

void TestKnobs::slowDrag_data() {
    QTest::addColumn<KnobSize>("size");
    QTest::addColumn<bool>("handlers");
    QTest::addColumn<int>("ty");
    QTest::addColumn<int>("topBelowTrack");
    QTest::addColumn<int>("ups");
    QTest::addColumn<int>("downs");

    QTest::newRow("small to ty 48") << KnobSize::Small << true << 48 << 41 << 0 << 0;
    QTest::newRow("small to ty 49 jumps to the stop")
        << KnobSize::Small << true << 49 << 49 << 0 << 1;
    QTest::newRow("small back up to ty 9") << KnobSize::Small << true << 9 << 2 << 0 << 0;
    QTest::newRow("small up to ty 8") << KnobSize::Small << true << 8 << 2 << 1 << 0;
    QTest::newRow("large to ty 104") << KnobSize::Large << true << 104 << 97 << 0 << 0;
    QTest::newRow("large to ty 105 jumps to the stop")
        << KnobSize::Large << true << 105 << 105 << 0 << 1;
    QTest::newRow("large without handlers to the bottom stop")
        << KnobSize::Large << false << 105 << 105 << 0 << 0;
    QTest::newRow("small without handlers to the top stop")
        << KnobSize::Small << false << 8 << 2 << 0 << 0;
}

// Pressed at its grip and dragged down the track in steps, the knob keeps the pointer 7 pixels
// below its top edge until the pointer reaches a stop zone; the press alone changes nothing.
void TestKnobs::slowDrag() {
    QFETCH(KnobSize, size);
    QFETCH(bool, handlers);
    QFETCH(int, ty);
    QFETCH(int, topBelowTrack);
    QFETCH(int, ups);
    QFETCH(int, downs);
    const Slider s = slider(size);
    if (handlers)
        listen(s);
    // Start half way down so that both stops are reached by moving.
    const int start = size == KnobSize::Small ? 28 : 60;
    m_bare->press(s.grip());
    QCOMPARE(s.knob->Top(), s.trackTop() + 2);
    QCOMPARE(m_raised.up + m_raised.down, 0);
    m_bare->move(s.atTy(start));
    QCOMPARE(s.knob->Top(), s.trackTop() + start - 7);

    const int step = ty > start ? 1 : -1;
    int topBeforeLast = s.knob->Top();
    for (int at = start + step; at != ty + step; at += step) {
        topBeforeLast = s.knob->Top();
        m_bare->move(s.atTy(at));
        if (at != ty && (at < 9 || at > (size == KnobSize::Small ? 48 : 104)))
            QFAIL("passed a stop zone on the way");
    }

    QCOMPARE(s.knob->Top(), s.trackTop() + topBelowTrack);
    QCOMPARE(m_raised.up, ups);
    QCOMPARE(m_raised.down, downs);
    if (ups + downs > 0) {
        QCOMPARE(m_raised.sender, s.knob);
        // The event carries the move's own position, in the knob's coordinates before the step.
        QCOMPARE(m_raised.position, s.atTy(ty) - QPoint(s.knob->Left(), topBeforeLast));
    }
    m_bare->release(s.atTy(ty));
    QVERIFY(!s.dragging());
}

void TestKnobs::stopZoneRaisesOnEveryMove_data() {
    QTest::addColumn<KnobSize>("size");
    QTest::addColumn<bool>("bottom");
    QTest::newRow("small at the bottom") << KnobSize::Small << true;
    QTest::newRow("small at the top") << KnobSize::Small << false;
    QTest::newRow("large at the bottom") << KnobSize::Large << true;
}

// Further along and sideways inside a stop zone: the knob stays, the event comes every time.
void TestKnobs::stopZoneRaisesOnEveryMove() {
    QFETCH(KnobSize, size);
    QFETCH(bool, bottom);
    const Slider s = slider(size);
    listen(s);
    const int stopTy = bottom ? (size == KnobSize::Small ? 55 : 120) : 4;
    m_bare->press(s.grip());
    m_bare->move(s.atTy(stopTy));
    const int stopTop = s.knob->Top();

    m_bare->move(s.atTy(stopTy + (bottom ? 3 : -3)));
    m_bare->move(s.atTy(stopTy, 6));
    m_bare->move(s.atTy(stopTy, -6));

    QCOMPARE(s.knob->Top(), stopTop);
    QCOMPARE(bottom ? m_raised.down : m_raised.up, 4);
    QCOMPARE(bottom ? m_raised.up : m_raised.down, 0);
    m_bare->release(s.atTy(stopTy, -6));
}

void TestKnobs::leftDragLeavesTheTrack_data() {
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("ups");

    // The small track lies at x 30..45, y 40..103 of a 240 x 240 form.
    QTest::newRow("sideways over the form") << QList<QPoint>{{150, 70}, {200, 75}} << 68 << 0;
    QTest::newRow("sideways out of the window") << QList<QPoint>{{260, 70}, {400, 80}} << 73 << 0;
    QTest::newRow("above the window")
        << QList<QPoint>{{38, 20}, {38, -10}, {60, -40}, {-20, -80}} << 42 << 4;
}

// The left button captures the mouse: the knob follows the pointer's height wherever it goes,
// and the release anywhere ends the drag.
void TestKnobs::leftDragLeavesTheTrack() {
    QFETCH(QList<QPoint>, path);
    QFETCH(int, top);
    QFETCH(int, ups);
    const Slider s = slider(KnobSize::Small);
    listen(s);
    m_bare->press(s.grip());
    for (const QPoint& at : path)
        m_bare->move(at);

    QCOMPARE(s.knob->Top(), top);
    QCOMPARE(m_raised.up, ups);
    QVERIFY(s.dragging());
    m_bare->release(path.last());
    QVERIFY(!s.dragging());
    m_bare->move(s.grip() + QPoint(0, 20));
    QCOMPARE(s.knob->Top(), top);
}

// A right press does not capture: released off the knob, the knob keeps dragging and follows
// a pointer over it with no button held, until a release over it.
void TestKnobs::rightPressReleasedElsewhereKeepsDragging() {
    const Slider s = slider(KnobSize::Small);
    m_bare->press(s.grip(), Qt::RightButton);
    m_bare->move(QPoint(150, 150));
    m_bare->release(QPoint(150, 150), Qt::RightButton);
    QVERIFY(s.dragging());
    QCOMPARE(s.knob->Top(), 42);

    m_bare->move(s.atTy(10));  // over the knob, no button
    QCOMPARE(s.knob->Top(), 43);
    for (int ty = 11; ty <= 20; ++ty)
        m_bare->move(s.atTy(ty));
    QCOMPARE(s.knob->Top(), 53);
    m_bare->move(s.atTy(40, 80));  // away from the knob: nobody hears it
    QCOMPARE(s.knob->Top(), 53);

    m_bare->click(s.atTy(20), Qt::MiddleButton);
    QVERIFY(!s.dragging());
    m_bare->move(s.atTy(24));
    QCOMPARE(s.knob->Top(), 53);
}

void TestKnobs::doubleClickPressesDragAgain() {
    const Slider s = slider(KnobSize::Large);
    QList<bool> afterEach;
    const TMouseEvent down = s.knob->OnMouseDown;
    const TMouseEvent up = s.knob->OnMouseUp;
    s.knob->OnMouseDown = [&](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
        down(o, b, sh, x, y);
        afterEach << s.dragging();
    };
    s.knob->OnMouseUp = [&](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
        up(o, b, sh, x, y);
        afterEach << s.dragging();
    };

    m_bare->doubleClick(s.grip());

    QCOMPARE(afterEach, (QList<bool>{true, false, true, false}));
    QCOMPARE(s.knob->Top(), s.trackTop() + 2);
}

// A step redraws the place the knob left and the place it took, and nothing else.
void TestKnobs::dragStepRepaintsOldAndNewPlace() {
    const Slider s = slider(KnobSize::Small);
    m_bare->press(s.grip());
    m_bare->move(s.atTy(20));
    m_bare->settle();
    const QRect before = s.knob->BoundsRect();

    m_bare->move(s.atTy(25));
    QVERIFY(m_bare->waitForPaint());
    m_bare->release(s.atTy(25));

    const QRect allowed = before | s.knob->BoundsRect();
    QRect painted;
    for (const QRect& paint : m_bare->paints())
        painted |= paint;
    QCOMPARE(painted, allowed);
}

// The choice for a knob whose Base names no track: it stays where it is and raises nothing.
void TestKnobs::knobWithoutTrackStaysPut() {
    const Slider s = slider(KnobSize::Small);
    listen(s);
    m_smallKnob->SetBase(nullptr);

    m_bare->press(s.grip());
    for (int ty : {-40, 4, 30, 60, 200})
        m_bare->move(s.atTy(ty));
    m_bare->release(s.atTy(30));

    QCOMPARE(s.knob->Top(), 42);
    QCOMPARE(m_raised.up + m_raised.down, 0);
    QVERIFY(!s.dragging());
}

void TestKnobs::missingTrackBitmap_data() {
    QTest::addColumn<KnobSize>("size");
    QTest::addColumn<QString>("resource");
    QTest::newRow("short track") << KnobSize::Small << QStringLiteral("KNOB_SMALL_BASE");
    QTest::newRow("long track") << KnobSize::Large << QStringLiteral("KNOB_LARGE_BASE");
}

void TestKnobs::missingTrackBitmap() {
    QFETCH(KnobSize, size);
    QFETCH(QString, resource);
    TForm* form = m_bare->form();
    verifyNotCreatedWithout(form, resource, [form, size] {
        if (size == KnobSize::Small)
            new TSmallBase(form);
        else
            new TLargeBase(form);
    });
}

QTEST_MAIN(TestKnobs)
#include "tst_knobs.moc"
