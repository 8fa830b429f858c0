// The indicator lamp on a bare form: its state changes, what they repaint, the double-click
// toggle through real mouse input, and what happens when its artwork is missing.
#include "controls/Yellow.h"
#include "platform/Form.h"
#include "tests/support/BareForm.h"
#include "tests/support/ControlChecks.h"

#include <QImage>
#include <QtTest>

namespace {

// Opaque pixels in QImage's ARGB order: alpha, red, green, blue.
constexpr QRgb yellow = 0xffffff00;
constexpr QRgb olive = 0xff808000;
// Covers x 50 to 81 and y 60 to 91. QRect::center rounds down, so the centre used below is (65,
// 75).
const QRect lampRect(50, 60, 32, 32);

// Names the call a data row makes, so that one test body can serve all the ways of changing the
// state.
enum class Op { TurnOn, TurnOff, Toggle, WriteOn, WriteOff };

void apply(TYellowLight* lamp, Op op) {
    switch (op) {
        case Op::TurnOn:
            lamp->TurnOn();
            break;
        case Op::TurnOff:
            lamp->TurnOff();
            break;
        case Op::Toggle:
            lamp->Toggle();
            break;
        case Op::WriteOn:
            lamp->SetLightSwitch(bulbOn);
            break;
        case Op::WriteOff:
            lamp->SetLightSwitch(bulbOff);
            break;
    }
}

}  // namespace

// Each test, and each data row, gets a new form and lamp from init, so no state carries over
// between rows. The tests drive the lamp by direct calls or by mouse input through BareForm, then
// compare its state, the rectangles the form recorded as painted, or pixels of a grabbed picture.
class TestYellowLight : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newLampIsDark32Square();
    void stateChange_data();
    void stateChange();
    void bulbPictureFollowsState();
    void designerOutlineOnlyWhileDesigning();
    void mouse_data();
    void mouse();
    void rapidClicksToggleOncePerReportedDoubleClick_data();
    void rapidClicksToggleOncePerReportedDoubleClick();
    void missingBitmap_data();
    void missingBitmap();

private:
    std::unique_ptr<BareForm> m_bare;
    TYellowLight* m_lamp = nullptr;
};

// The form is passed to the lamp as its owner; m_lamp is only a plain pointer for the tests to
// use. Placing it at the corner of lampRect is what makes the form coordinates below valid.
void TestYellowLight::init() {
    m_bare = std::make_unique<BareForm>();
    m_lamp = new TYellowLight(m_bare->form());
    m_lamp->SetName(QStringLiteral("YellowLight_TopLeft"));
    m_bare->place(m_lamp, lampRect.topLeft());
}

// Runs after a failed test too. The list of missing resources is static and would outlive the
// form, so it is emptied here; otherwise a name left in it could stop the next init from creating
// its lamp.
void TestYellowLight::cleanup() {
    m_bare.reset();
    m_lamp = nullptr;
    Resources::SetMissingForTesting({});
}

void TestYellowLight::newLampIsDark32Square() {
    QCOMPARE(m_lamp->LightSwitch(), bulbOff);
    QCOMPARE(m_lamp->BoundsRect(), lampRect);
    QCOMPARE(m_lamp->ClassName(), QStringLiteral("TYellowLight"));
    QCOMPARE(m_lamp->Owner(), m_bare->form());
    QCOMPARE(sizeof(TOnOff), size_t(1));
    QCOMPARE(int(bulbOn), 1);
}

void TestYellowLight::stateChange_data() {
    QTest::addColumn<TOnOff>("start");
    QTest::addColumn<Op>("op");
    QTest::addColumn<TOnOff>("expected");

    QTest::newRow("TurnOn lights a dark lamp") << bulbOff << Op::TurnOn << bulbOn;
    QTest::newRow("TurnOn on a lit lamp") << bulbOn << Op::TurnOn << bulbOn;
    QTest::newRow("TurnOff darkens a lit lamp") << bulbOn << Op::TurnOff << bulbOff;
    QTest::newRow("TurnOff on a dark lamp") << bulbOff << Op::TurnOff << bulbOff;
    QTest::newRow("Toggle a dark lamp") << bulbOff << Op::Toggle << bulbOn;
    QTest::newRow("Toggle a lit lamp") << bulbOn << Op::Toggle << bulbOff;
    QTest::newRow("write on over off") << bulbOff << Op::WriteOn << bulbOn;
    QTest::newRow("write on over on") << bulbOn << Op::WriteOn << bulbOn;
    QTest::newRow("write off over off") << bulbOff << Op::WriteOff << bulbOff;
}

// A change repaints exactly the lamp's square, before the call returns; no change paints nothing.
void TestYellowLight::stateChange() {
    QFETCH(TOnOff, start);
    QFETCH(Op, op);
    QFETCH(TOnOff, expected);
    m_lamp->SetLightSwitch(start);
    // Lighting the lamp for a bulbOn start is itself a change. Settling first keeps that paint out
    // of the list compared below.
    m_bare->settle();

    apply(m_lamp, op);

    QCOMPARE(m_lamp->LightSwitch(), expected);
    // Toggle from bulbOff expects one paint of (50, 60, 32, 32); TurnOn from bulbOn expects an
    // empty list.
    const QList<QRect> expectedPaints = expected == start ? QList<QRect>() : QList<QRect>{lampRect};
    QCOMPARE(m_bare->paints(), expectedPaints);
    // The second comparison, after pending events have run, catches a repaint that was queued as
    // well and would arrive late.
    QCoreApplication::processEvents();
    QCOMPARE(m_bare->paints(), expectedPaints);
}

void TestYellowLight::bulbPictureFollowsState() {
    const QPoint centre = lampRect.center();
    const QPoint corner = lampRect.topLeft();
    // Sampled at (45, 55), outside the lamp, so that an equal colour in the lamp's corner shows
    // the form through the bulb's transparent part.
    const QRgb background = m_bare->grab().pixel(lampRect.topLeft() - QPoint(5, 5));

    QImage shot = m_bare->grab();
    // The sample point is (65, 81), six pixels below the centre, where the dark and lit pictures
    // differ in colour.
    QCOMPARE(shot.pixel(centre + QPoint(0, 6)), olive);
    QCOMPARE(shot.pixel(corner), background);

    m_lamp->TurnOn();
    shot = m_bare->grab();
    QCOMPARE(shot.pixel(centre + QPoint(0, 6)), yellow);
    QCOMPARE(shot.pixel(corner), background);
}

void TestYellowLight::designerOutlineOnlyWhileDesigning() {
    // The bulb's top row is its transparent white, so only an outline can put black there.
    QCOMPARE(blackOnTopEdge(m_bare->grab(), lampRect), 0);

    m_lamp->SetDesigning(true);
    m_lamp->Repaint();
    const QImage shot = m_bare->grab();
    verifyDottedTopEdge(shot, lampRect);
    // The bulb is drawn over the outline.
    QCOMPARE(shot.pixel(lampRect.center() + QPoint(0, 6)), olive);
}

void TestYellowLight::mouse_data() {
    QTest::addColumn<bool>("twice");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("doubleClicks");
    QTest::addColumn<TOnOff>("expected");

    QTest::newRow("left double click lights it") << false << Qt::LeftButton << 1 << bulbOn;
    QTest::newRow("second left double click darkens it again")
        << false << Qt::LeftButton << 2 << bulbOff;
    QTest::newRow("right double click") << false << Qt::RightButton << 1 << bulbOff;
    QTest::newRow("middle double click") << false << Qt::MiddleButton << 1 << bulbOff;
    QTest::newRow("two separate left clicks") << true << Qt::LeftButton << 0 << bulbOff;
}

void TestYellowLight::mouse() {
    QFETCH(bool, twice);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, doubleClicks);
    QFETCH(TOnOff, expected);
    const QPoint at = lampRect.center();

    // Two separate clicks must not count as a double click, so the lamp stays dark in that row.
    if (twice) {
        m_bare->click(at, button);
        m_bare->click(at, button);
    }
    for (int i = 0; i < doubleClicks; ++i)
        m_bare->doubleClick(at, button);

    QCOMPARE(m_lamp->LightSwitch(), expected);
    // Two double clicks also end dark, but by way of lit, so they do paint. Only the rows that
    // never change state can demand an empty list.
    if (expected == bulbOff && doubleClicks <= 1)
        QVERIFY(m_bare->paints().isEmpty());
}

void TestYellowLight::rapidClicksToggleOncePerReportedDoubleClick_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<TOnOff>("expected");

    QTest::newRow("one click") << 1 << bulbOff;
    QTest::newRow("two clicks make one double click") << 2 << bulbOn;
    QTest::newRow("three clicks make one double click") << 3 << bulbOn;
    QTest::newRow("four clicks make two double clicks") << 4 << bulbOff;
}

void TestYellowLight::rapidClicksToggleOncePerReportedDoubleClick() {
    QFETCH(int, clicks);
    QFETCH(TOnOff, expected);
    int reported = 0;
    // The lamp toggles through the handler already set in OnDblClick. The wrapper counts the event
    // and passes it on; without that call the lamp would stay dark. It refers to locals of this
    // test, so all clicks must come before the return.
    const TNotifyEvent toggle = m_lamp->OnDblClick;
    m_lamp->OnDblClick = [&](TObject* sender) {
        ++reported;
        toggle(sender);
    };

    m_bare->rapidClicks(lampRect.center(), clicks);

    // Integer division pairs the clicks: 3 clicks give 1 report and a lit lamp, 4 give 2 reports
    // and a dark one again.
    QCOMPARE(reported, clicks / 2);
    QCOMPARE(m_lamp->LightSwitch(), expected);
}

void TestYellowLight::missingBitmap_data() {
    QTest::addColumn<QString>("resource");
    QTest::newRow("lit bulb") << QStringLiteral("BITMAP_YELLOW_BULB_ON");
    QTest::newRow("dark bulb") << QStringLiteral("BITMAP_YELLOW_BULB_OFF");
}

// The lamp is not created and leaves nothing behind on its owner.
void TestYellowLight::missingBitmap() {
    QFETCH(QString, resource);
    TForm* form = m_bare->form();

    // The lamp from init was built while its artwork was present; only this second one meets the
    // missing bitmap.
    verifyNotCreatedWithout(form, resource, [form] { new TYellowLight(form); });
    // A failed check inside a helper returns from the helper alone, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed())
        return;
    // The one control is the lamp from init; a half-built second lamp left on the form would make
    // it 2.
    QCOMPARE(form->ControlCount(), 1);
    // The first lamp starts dark, so a single toggle must light it if the failed creation left it
    // undisturbed.
    m_lamp->Toggle();
    QCOMPARE(m_lamp->LightSwitch(), bulbOn);
}

QTEST_MAIN(TestYellowLight)
#include "tst_yellowlight.moc"
