// The toggle switch on a bare form: the half rule for every button, the repaints of its
// setters, when OnClick comes through real mouse input, and a missing picture.
#include "controls/SmallSwitch.h"
#include "platform/Form.h"
#include "tests/support/BareForm.h"
#include "tests/support/ControlChecks.h"

#include <QImage>
#include <QtTest>

namespace {

// Drives a TSmallSwitch on a bare form through mouse input and its setters, then compares its
// state, the rectangles repainted, the pixels drawn and the order of its events. init() builds a
// new form and switch before every test and data row, and cleanup() drops them, so no state passes
// between rows. Tests that count repaints set the start state, call settle(), act, and only then
// read paints(). Positions are form coordinates: switchAt plus an offset inside the switch.
const QPoint switchAt(60, 70);
// Both colours carry full alpha in the top byte because they are compared with whole QImage
// pixels.
constexpr QRgb grey = 0xff808080;
constexpr QRgb white = 0xffffffff;

enum class Call { TurnSwitchOn, TurnSwitchOff, WriteOn, WriteOff };
enum class Gesture { LeftClick, RightClick, MiddleClick, LeftDraggedOff, LeftDoubleClick };

}  // namespace

class TestSmallSwitch : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newSwitchIsOff28Square();
    void pressHalves_data();
    void pressHalves();
    void setters_data();
    void setters();
    void batPictureFollowsState();
    void designerOutlineOnlyWhileDesigning();
    void clickTiming_data();
    void clickTiming();
    void missingBitmap_data();
    void missingBitmap();

private:
    QRect switchRect() const { return m_switch->BoundsRect(); }

    std::unique_ptr<BareForm> m_bare;
    // Never deleted here. It is usable only while m_bare holds the form it was created on, so
    // cleanup() clears both.
    TSmallSwitch* m_switch = nullptr;
};

void TestSmallSwitch::init() {
    m_bare = std::make_unique<BareForm>();
    m_switch = new TSmallSwitch(m_bare->form());
    m_bare->place(m_switch, switchAt);
}

void TestSmallSwitch::cleanup() {
    m_bare.reset();
    m_switch = nullptr;
    // Qt Test runs cleanup() after a failed test too, so a picture marked missing cannot break the
    // construction in the next init().
    Resources::SetMissingForTesting({});
}

void TestSmallSwitch::newSwitchIsOff28Square() {
    QCOMPARE(m_switch->Switch(), swOff);
    QCOMPARE(switchRect(), QRect(switchAt, QSize(28, 28)));
    QCOMPARE(m_switch->ClassName(), QStringLiteral("TSmallSwitch"));
    // Pins the enum to one byte, so changing its underlying type to a wider one fails here.
    QCOMPARE(sizeof(TOnOffSwitch), size_t(1));
}

void TestSmallSwitch::pressHalves_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("y");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<TOnOffSwitch>("start");
    QTest::addColumn<TOnOffSwitch>("expected");

    QTest::newRow("28 high, y 0, left: on") << 28 << 0 << Qt::LeftButton << swOff << swOn;
    // The halves meet at height / 2: 28 / 2 = 14, so y 13 is the last row that turns the switch on
    // and y 14 the first that turns it off.
    QTest::newRow("28 high, y 13, left: on") << 28 << 13 << Qt::LeftButton << swOff << swOn;
    QTest::newRow("28 high, y 14, left: off") << 28 << 14 << Qt::LeftButton << swOn << swOff;
    QTest::newRow("28 high, y 27, left: off") << 28 << 27 << Qt::LeftButton << swOn << swOff;
    // With an odd height the division drops the half: 27 / 2 = 13, so rows 0 to 12 turn it on and
    // the middle row, 13, already belongs to the lower half.
    QTest::newRow("27 high, y 12, left: on") << 27 << 12 << Qt::LeftButton << swOff << swOn;
    QTest::newRow("27 high, y 13, left: off") << 27 << 13 << Qt::LeftButton << swOn << swOff;
    QTest::newRow("27 high, y 26, left: off") << 27 << 26 << Qt::LeftButton << swOn << swOff;
    QTest::newRow("right on the upper half: on") << 28 << 5 << Qt::RightButton << swOff << swOn;
    QTest::newRow("right on the lower half of an on switch: off")
        << 28 << 20 << Qt::RightButton << swOn << swOff;
    QTest::newRow("middle on the upper half: on") << 28 << 5 << Qt::MiddleButton << swOff << swOn;
    // In this row and the next the start state equals the expected one, which pressHalves() takes
    // to mean no repaint at all.
    QTest::newRow("upper half of a switch already on") << 28 << 5 << Qt::LeftButton << swOn << swOn;
    QTest::newRow("lower half of a switch already off")
        << 28 << 20 << Qt::RightButton << swOff << swOff;
}

// The press decides, whatever the button; only a change repaints, and only the switch.
void TestSmallSwitch::pressHalves() {
    QFETCH(int, height);
    QFETCH(int, y);
    QFETCH(Qt::MouseButton, button);
    QFETCH(TOnOffSwitch, start);
    QFETCH(TOnOffSwitch, expected);
    m_switch->SetHeight(height);
    m_switch->SetSwitch(start);
    // Comes after the height and start state are set, so that their repaints do not count as the
    // press's.
    m_bare->settle();

    m_bare->press(switchAt + QPoint(14, y), button);

    QCOMPARE(m_switch->Switch(), expected);
    // Read before the release, so the state and the one repaint are due to the press alone.
    // switchRect() is asked afresh and follows the 27-high rows.
    QCOMPARE(m_bare->paints(), expected == start ? QList<QRect>() : QList<QRect>{switchRect()});
    m_bare->release(switchAt + QPoint(14, y), button);
}

void TestSmallSwitch::setters_data() {
    QTest::addColumn<TOnOffSwitch>("start");
    QTest::addColumn<Call>("call");
    QTest::addColumn<TOnOffSwitch>("expected");

    QTest::newRow("TurnSwitchOn on an off switch") << swOff << Call::TurnSwitchOn << swOn;
    QTest::newRow("TurnSwitchOn on an on switch") << swOn << Call::TurnSwitchOn << swOn;
    QTest::newRow("TurnSwitchOff on an on switch") << swOn << Call::TurnSwitchOff << swOff;
    QTest::newRow("TurnSwitchOff on an off switch") << swOff << Call::TurnSwitchOff << swOff;
    QTest::newRow("write on over off") << swOff << Call::WriteOn << swOn;
    // Writing the value already held must cost no repaint, just as TurnSwitchOn() on an on switch
    // does not.
    QTest::newRow("write off over off") << swOff << Call::WriteOff << swOff;
}

void TestSmallSwitch::setters() {
    QFETCH(TOnOffSwitch, start);
    QFETCH(Call, call);
    QFETCH(TOnOffSwitch, expected);
    m_switch->SetSwitch(start);
    m_bare->settle();

    switch (call) {
        case Call::TurnSwitchOn:
            m_switch->TurnSwitchOn();
            break;
        case Call::TurnSwitchOff:
            m_switch->TurnSwitchOff();
            break;
        case Call::WriteOn:
            m_switch->SetSwitch(swOn);
            break;
        case Call::WriteOff:
            m_switch->SetSwitch(swOff);
            break;
    }

    QCOMPARE(m_switch->Switch(), expected);
    // The exact list is compared, so a second repaint or a larger rectangle fails as well.
    QCOMPARE(m_bare->paints(), expected == start ? QList<QRect>() : QList<QRect>{switchRect()});
}

void TestSmallSwitch::batPictureFollowsState() {
    // Row 6 holds the raised bat when on and bare face when off.
    const QPoint bat = switchAt + QPoint(14, 6);
    QCOMPARE(m_bare->grab().pixel(bat), white);
    m_switch->TurnSwitchOn();
    // No repaint is asked for here: the setter alone must bring the new picture to the screen.
    QCOMPARE(m_bare->grab().pixel(bat), grey);
}

void TestSmallSwitch::designerOutlineOnlyWhileDesigning() {
    // The plate's top row is its transparent colour, so only an outline can put black there.
    const QRect plate(switchAt, QSize(28, 28));
    // Checked first without designing, so that black found later can only come from the outline.
    QCOMPARE(blackOnTopEdge(m_bare->grab(), plate), 0);
    m_switch->SetDesigning(true);
    // Repaints explicitly, so the test does not depend on SetDesigning() doing so itself.
    m_switch->Repaint();
    verifyDottedTopEdge(m_bare->grab(), plate);
}

void TestSmallSwitch::clickTiming_data() {
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("y");
    QTest::addColumn<TOnOffSwitch>("start");
    QTest::addColumn<TOnOffSwitch>("expected");
    QTest::addColumn<QStringList>("log");

    // The click comes between down and up, and its text carries the state at that moment, so
    // "click on" also proves that the press had already changed the switch.
    QTest::newRow("left click upper half: on, then click, then up")
        << Gesture::LeftClick << 5 << swOff << swOn << QStringList{"down", "click on", "up"};
    QTest::newRow("left click upper half of an on switch still clicks")
        << Gesture::LeftClick << 5 << swOn << swOn << QStringList{"down", "click on", "up"};
    QTest::newRow("right click lower half: off, no click")
        << Gesture::RightClick << 20 << swOn << swOff << QStringList{"down", "up"};
    QTest::newRow("middle click upper half: on, no click")
        << Gesture::MiddleClick << 5 << swOff << swOn << QStringList{"down", "up"};
    QTest::newRow("left press dragged off: on, no click")
        << Gesture::LeftDraggedOff << 5 << swOff << swOn << QStringList{"down", "up"};
    // The first press turns the switch off and clicks. The second lands on the same lower half,
    // changes nothing and logs only down and up.
    QTest::newRow("left double click: the second press gives no click")
        << Gesture::LeftDoubleClick << 20 << swOn << swOff
        << QStringList{"down", "click off", "up", "down", "up"};
}

void TestSmallSwitch::clickTiming() {
    QFETCH(Gesture, gesture);
    QFETCH(int, y);
    QFETCH(TOnOffSwitch, start);
    QFETCH(TOnOffSwitch, expected);
    QFETCH(QStringList, log);
    m_switch->SetSwitch(start);
    QStringList seen;
    // The switch's handler is copied before it is replaced and is called from the wrapper. Without
    // that call the press would be logged but the switch would not turn.
    const TMouseEvent switchMouseDown = m_switch->OnMouseDown;
    // The handlers capture locals of this function by reference, so no input may reach the switch
    // after it returns; cleanup() then drops the form.
    m_switch->OnMouseDown = [&](TObject* s, TMouseButton b, TShiftState sh, int x, int yy) {
        seen << "down";
        switchMouseDown(s, b, sh, x, yy);
    };
    m_switch->OnClick = [&](TObject* sender) {
        // On a mismatch this returns from the lambda only, so the click is also absent from the
        // log compared at the end.
        QCOMPARE(sender, m_switch);
        seen << (m_switch->Switch() == swOn ? "click on" : "click off");
    };
    m_switch->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { seen << "up"; };
    const QPoint at = switchAt + QPoint(14, y);

    switch (gesture) {
        case Gesture::LeftClick:
            m_bare->click(at);
            break;
        case Gesture::RightClick:
            m_bare->click(at, Qt::RightButton);
            break;
        case Gesture::MiddleClick:
            m_bare->click(at, Qt::MiddleButton);
            break;
        case Gesture::LeftDraggedOff:
            m_bare->press(at);
            // x becomes 14 + 40 = 54, well outside the 28-wide switch, so the release that follows
            // lands off it.
            m_bare->move(at + QPoint(40, 0));
            m_bare->release(at + QPoint(40, 0));
            break;
        case Gesture::LeftDoubleClick:
            m_bare->doubleClick(at);
            break;
    }

    QCOMPARE(seen, log);
    QCOMPARE(m_switch->Switch(), expected);
}

void TestSmallSwitch::missingBitmap_data() {
    QTest::addColumn<QString>("resource");
    QTest::newRow("on plate") << QStringLiteral("SMALLSWITCHON");
    QTest::newRow("off plate") << QStringLiteral("SMALLSWITCHOFF");
}

void TestSmallSwitch::missingBitmap() {
    QFETCH(QString, resource);
    TForm* form = m_bare->form();

    verifyNotCreatedWithout(form, resource, [form] { new TSmallSwitch(form); });
    // A failed check inside the helper returns only from the helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // The one control is the switch made by init() while both pictures were present; a failed
    // construction must not leave a second one on the form.
    QCOMPARE(form->ControlCount(), 1);
}

QTEST_MAIN(TestSmallSwitch)
#include "tst_smallswitch.moc"
