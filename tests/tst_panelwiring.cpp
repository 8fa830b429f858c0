// Where panels connect a control to another or react to keys: Panel Three's switch and its
// lamp, Panel Six's knobs and their lamps, Panel Six's F9 inspector, and Panel Two's hooks
// that change nothing. All input goes in through the panels' real windows.
#include "controls/Knobs.h"
#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"
#include "panels/Pan2.h"
#include "panels/Pan3.h"
#include "panels/Pan6.h"
#include "platform/BitBtn.h"
#include "platform/Dialogs.h"
#include "tests/support/PanelProgram.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <optional>

namespace {

// What the user does to Panel Three's switch in one data row. The names give the button and the
// half of the switch, and switchDrivesItsLamp turns each into calls on the panel's window.
enum class SwitchAction { ClickUpper, ClickLower, RightClickUpper, PressUpperReleaseOutside };

// Where the switch is expected in Panel Three's window. The click points are derived from it, so
// switchDrivesItsLamp first checks that the real control still has these bounds.
const QRect SwitchRect(362, 312, 28, 28);
// The point is (376, 318), above the middle of the switch at y 326. SwitchLower is (376, 333),
// below it, so the two points lie clearly in different halves.
const QPoint SwitchUpper = SwitchRect.topLeft() + QPoint(14, 6);
const QPoint SwitchLower = SwitchRect.topLeft() + QPoint(14, 21);

// Finds a lamp by its component name. The cast gives null when the component is not a lamp, so a
// wrong name in a data row shows up as a null pointer.
TYellowLight* lampOf(TForm* form, const QString& name) {
    return dynamic_cast<TYellowLight*>(form->FindComponent(name));
}

TKnob* knobOf(TForm* form, const QString& name) {
    return dynamic_cast<TKnob*>(form->FindComponent(name));
}

// Presses a key on a window and returns the text of the message box it opened, if any. The
// box is modal, so it is read and closed from a timer while the key press waits on it.
std::optional<QString> keyMessage(TForm* form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Stays without a value when no box opens, which keeps "no message" apart from a box whose
    // text is empty.
    std::optional<QString> text;
    QTimer watcher;
    watcher.setInterval(20);
    // The handler writes to a local through a reference. That holds because the watcher is a local
    // too, and dies before keyMessage returns.
    QObject::connect(&watcher, &QTimer::timeout, [&text] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // The text has to be read before done(0), which ends the box's modal loop and lets the
            // waiting key press return.
            text = box->property(MessageTextProperty).toString();
            box->done(0);
        }
    });
    // The timer has to run before the key is sent. A modal box keeps keyClick from returning, and
    // only a timer firing inside the box's own event loop can close it.
    watcher.start();
    QTest::keyClick(form->Window()->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
    return text;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. init and cleanup run around every row, so each row works on its own
// PanelProgram.
class TestPanelWiring : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void switchDrivesItsLamp_data();
    void switchDrivesItsLamp();
    void knobDrivesItsLamp_data();
    void knobDrivesItsLamp();
    void knobBetweenStopsLeavesItsLamp();
    void knobHeldAtAStopChangesTheLampOnce_data();
    void knobHeldAtAStopChangesTheLampOnce();
    void inspector_data();
    void inspector();
    void panelTwoKeysChangeNothing_data();
    void panelTwoKeysChangeNothing();
    void panelTwoKnobChangesNothing();

private:
    // Drags a knob from its centre to a height in the window, in small steps, and lets go.
    void dragKnob(TForm* form, TControl* knob, int toY, int stepsPastTarget = 0);
    std::unique_ptr<PanelProgram> m_program;
};

void TestPanelWiring::init() {
    m_program = std::make_unique<PanelProgram>();
}

// An error the program collected during a row fails that row here, even when the row's own checks
// all passed.
void TestPanelWiring::cleanup() {
    if (m_program)
        QVERIFY2(m_program->errors().isEmpty(), qPrintable(m_program->errors().join(u'\n')));
    m_program.reset();
}

// The drag starts at the knob's centre, wherever the knob is now, so drags can follow one another:
// knobDrivesItsLamp goes down and then up from where the first one ended. toY is a height in the
// window and may lie beyond the track.
void TestPanelWiring::dragKnob(TForm* form, TControl* knob, int toY, int stepsPastTarget) {
    const QPoint start = knob->BoundsRect().center();
    m_program->press(form, start);
    // The sign gives the direction, and the loop condition below depends on it. From y 100 to 112
    // the moves go to 105, 110 and then 112.
    const int step = toY > start.y() ? 5 : -5;
    for (int y = start.y() + step; step > 0 ? y < toY : y > toY; y += step)
        m_program->move(form, QPoint(start.x(), y));
    // Steps of 5 seldom land on the target, so the last move goes to toY exactly.
    m_program->move(form, QPoint(start.x(), toY));
    // These moves go on in the drag's direction one pixel at a time, because step * i / 5 is i or
    // -i. The x position alternates by one pixel as well, so each position differs from the one
    // before.
    for (int i = 1; i <= stepsPastTarget; ++i)
        m_program->move(form, QPoint(start.x() + (i % 2), toY + step * i / 5));
    m_program->release(form, QPoint(start.x(), toY));
}

void TestPanelWiring::switchDrivesItsLamp_data() {
    QTest::addColumn<TOnOffSwitch>("switchBefore");
    QTest::addColumn<TOnOff>("lampBefore");
    QTest::addColumn<SwitchAction>("action");
    QTest::addColumn<TOnOffSwitch>("switchAfter");
    QTest::addColumn<TOnOff>("lampAfter");

    QTest::newRow("click on the upper half lights the lamp")
        << swOff << bulbOff << SwitchAction::ClickUpper << swOn << bulbOn;
    QTest::newRow("click on the lower half darkens the lamp")
        << swOn << bulbOn << SwitchAction::ClickLower << swOff << bulbOff;
    // Switch and lamp start out of step here and in the next row. That tells a lamp set from the
    // switch's state apart from one that is merely toggled, or changed only when the switch moves.
    QTest::newRow("click that leaves the switch on lights a darkened lamp again")
        << swOn << bulbOff << SwitchAction::ClickUpper << swOn << bulbOn;
    QTest::newRow("click that leaves the switch off darkens a lit lamp again")
        << swOff << bulbOn << SwitchAction::ClickLower << swOff << bulbOff;
    // In this row and the next the switch ends on while the lamp stays off: the lamp follows a
    // completed left click, not the change of the switch itself.
    QTest::newRow("right button moves the switch but leaves the lamp")
        << swOff << bulbOff << SwitchAction::RightClickUpper << swOn << bulbOff;
    QTest::newRow("press dragged off the switch moves it but leaves the lamp")
        << swOff << bulbOff << SwitchAction::PressUpperReleaseOutside << swOn << bulbOff;
}

void TestPanelWiring::switchDrivesItsLamp() {
    QFETCH(TOnOffSwitch, switchBefore);
    QFETCH(TOnOff, lampBefore);
    QFETCH(SwitchAction, action);
    QFETCH(TOnOffSwitch, switchAfter);
    QFETCH(TOnOff, lampAfter);
    TFormPanel3* form = FormPanel3;
    m_program->show(form);
    QCOMPARE(form->SmallSwitch1->BoundsRect(), SwitchRect);
    // Both are set directly, so a row can start from a pair that clicking alone would not leave
    // behind, such as switch on and lamp off.
    form->SmallSwitch1->SetSwitch(switchBefore);
    form->YellowLight4->SetLightSwitch(lampBefore);
    // The states of the panel's other three lamps are copied before the action and compared at the
    // end, so a switch wired to the wrong lamp is caught.
    const QList<TOnOff> otherLamps{lampOf(form, "YellowLight1")->LightSwitch(),
                                   lampOf(form, "YellowLight2")->LightSwitch(),
                                   lampOf(form, "YellowLight3")->LightSwitch()};

    switch (action) {
        case SwitchAction::ClickUpper:
            m_program->click(form, SwitchUpper);
            break;
        case SwitchAction::ClickLower:
            m_program->click(form, SwitchLower);
            break;
        case SwitchAction::RightClickUpper:
            m_program->click(form, SwitchUpper, Qt::RightButton);
            break;
        case SwitchAction::PressUpperReleaseOutside:
            m_program->press(form, SwitchUpper);
            // The first move, to x 356, is already left of the switch's edge at 362. The release
            // comes at x 336, well outside.
            m_program->move(form, SwitchUpper + QPoint(-20, 0));
            m_program->move(form, SwitchUpper + QPoint(-40, 0));
            m_program->release(form, SwitchUpper + QPoint(-40, 0));
            break;
    }

    QCOMPARE(form->SmallSwitch1->Switch(), switchAfter);
    QCOMPARE(form->YellowLight4->LightSwitch(), lampAfter);
    QCOMPARE((QList<TOnOff>{lampOf(form, "YellowLight1")->LightSwitch(),
                            lampOf(form, "YellowLight2")->LightSwitch(),
                            lampOf(form, "YellowLight3")->LightSwitch()}),
             otherLamps);
}

void TestPanelWiring::knobDrivesItsLamp_data() {
    QTest::addColumn<QString>("knob");
    QTest::addColumn<QString>("lamp");

    QTest::newRow("far left small knob drives the top left lamp") << "SmallKnob_FarLeft"
                                                                  << "YellowLight_TopLeft";
    QTest::newRow("inside left small knob drives the top right lamp") << "SmallKnob_InsideLeft"
                                                                      << "YellowLight_TopRight";
    QTest::newRow("middle small knob drives the middle left lamp") << "SmallKnob_Middle"
                                                                   << "YellowLight_MiddleLeft";
    QTest::newRow("inside right small knob drives the middle right lamp")
        << "SmallKnob_InsideRight"
        << "YellowLight_MiddleRight";
    QTest::newRow("far right small knob drives the bottom left lamp") << "SmallKnob_FarRight"
                                                                      << "YellowLight_BottomLeft";
    QTest::newRow("large knob drives the bottom right lamp") << "LargeKnob_Middle"
                                                             << "YellowLight_BottomRight";
}

// Dragged to its bottom stop the knob darkens its lamp, back to the top it lights it; the
// other five lamps keep their states.
void TestPanelWiring::knobDrivesItsLamp() {
    QFETCH(QString, knob);
    QFETCH(QString, lamp);
    TFormPanel6* form = FormPanel6;
    m_program->show(form);
    TKnob* knobControl = knobOf(form, knob);
    TYellowLight* driven = lampOf(form, lamp);
    // Stops the row on a misspelt name or a component of the wrong type before the pointers are
    // used.
    QVERIFY(knobControl && driven);
    const TKnobTrack* base = knobControl->Base();
    // A width of 28 marks the large knob, whose bottom stop lies at a different distance from the
    // track's end than the small ones'.
    const bool large = knobControl->Width() == 28;

    QList<TYellowLight*> others;
    bool on = true;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* other = dynamic_cast<TYellowLight*>(form->Components(i));
        if (other && other != driven) {
            // The other lamps start alternately lit and dark, so a stray handler that lights a
            // lamp shows up as well as one that darkens it.
            other->SetLightSwitch(on ? bulbOn : bulbOff);
            others << other;
            on = !on;
        }
    }
    auto otherStates = [&others] {
        QList<TOnOff> states;
        for (TYellowLight* other : others)
            states << other->LightSwitch();
        return states;
    };
    const QList<TOnOff> before = otherStates();
    // The driven lamp starts lit, so the dark state after the downward drag can only come from the
    // knob.
    driven->SetLightSwitch(bulbOn);

    // The pointer goes 8 pixels past the end of the track, so the knob's resting place is set by
    // its stop and not by the pointer.
    dragKnob(form, knobControl, base->Top() + base->Height() + 8);
    // On a track with Top 100 and Height 60 a small knob stops at 145 and a large one at 131.
    QCOMPARE(knobControl->Top(), base->Top() + base->Height() - (large ? 29 : 15));
    QCOMPARE(driven->LightSwitch(), bulbOff);
    QCOMPARE(otherStates(), before);
    QVERIFY(!knobControl->Dragging());

    // The second drag relies on the first having left the knob at the bottom and the lamp dark.
    // Only then does the lit lamp prove that the top stop was reported.
    dragKnob(form, knobControl, base->Top() - 8);
    QCOMPARE(knobControl->Top(), base->Top() + 2);
    QCOMPARE(driven->LightSwitch(), bulbOn);
    QCOMPARE(otherStates(), before);
}

// A knob moved from the top stop to the middle of its track leaves its lamp as it was.
void TestPanelWiring::knobBetweenStopsLeavesItsLamp() {
    TFormPanel6* form = FormPanel6;
    m_program->show(form);
    TKnob* knob = knobOf(form, QStringLiteral("SmallKnob_Middle"));
    TYellowLight* driven = lampOf(form, QStringLiteral("YellowLight_MiddleLeft"));
    const QPoint start = knob->BoundsRect().center();
    const QPoint middle(start.x(), knob->Base()->BoundsRect().center().y());

    m_program->press(form, start);
    // A single move takes the knob straight to the middle of the track, well away from both stops.
    m_program->move(form, middle);
    m_program->release(form, middle);

    // The knob was gripped at its centre, so its top ends 7 pixels above the pointer: a pointer at
    // y 130 puts it at 123.
    QCOMPARE(knob->Top(), middle.y() - 7);
    // The test never sets this lamp. It relies on the lamp being dark in a freshly built panel,
    // and a report from the top stop would have lit it.
    QCOMPARE(driven->LightSwitch(), bulbOff);
}

void TestPanelWiring::knobHeldAtAStopChangesTheLampOnce_data() {
    QTest::addColumn<QString>("knob");
    QTest::addColumn<QString>("lamp");
    QTest::newRow("small knob held at its bottom stop") << "SmallKnob_FarLeft"
                                                        << "YellowLight_TopLeft";
    QTest::newRow("large knob held at its bottom stop") << "LargeKnob_Middle"
                                                        << "YellowLight_BottomRight";
}

// Every move past the stop reports the stop again; the lamp is switched and repainted once.
void TestPanelWiring::knobHeldAtAStopChangesTheLampOnce() {
    QFETCH(QString, knob);
    QFETCH(QString, lamp);
    TFormPanel6* form = FormPanel6;
    m_program->show(form);
    TKnob* knobControl = knobOf(form, knob);
    TYellowLight* driven = lampOf(form, lamp);
    driven->SetLightSwitch(bulbOn);
    int stops = 0;
    // The panel's own handler is copied before it is replaced. The counting handler passes each
    // call on to it, so the lamp still reacts as wired.
    const TMouseMoveEvent wired = knobControl->OnKnobDown;
    knobControl->OnKnobDown = [&stops, wired](TObject* sender, TShiftState shift, int x, int y) {
        ++stops;
        wired(sender, shift, x, y);
    };
    // Has to come after the lamp is lit above, because the paint this causes must not count
    // towards the single repaint expected below.
    m_program->settle();

    const TKnobTrack* base = knobControl->Base();
    // The drag reaches 4 pixels past the track, and the six extra moves go on to 5 through 10
    // pixels past it.
    dragKnob(form, knobControl, base->Top() + base->Height() + 4, 6);

    // Shows that the stop really was reported again and again. Without that, a single repaint
    // would prove nothing.
    QVERIFY2(stops >= 6, qPrintable(QString::number(stops)));
    QCOMPARE(driven->LightSwitch(), bulbOff);
    // A lamp's repaint may take pending paints of the moving knob along in one rectangle.
    const QList<QRect> paints = m_program->paintsOf(form);
    // Counts only paints that cover the whole lamp. None would mean the lamp was not redrawn, and
    // two or more that repeated reports redraw it.
    QCOMPARE(std::count_if(paints.begin(), paints.end(),
                           [driven](const QRect& r) { return r.contains(driven->BoundsRect()); }),
             1);
}

// The focus column holds a button's name, or an empty string to leave the focus alone. The prefix
// "hidden " means the button is focused and the strip then hidden.
void TestPanelWiring::inspector_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("message");

    // The expected text is the component's name, two carriage returns and its class name.
    const QString exitText = QStringLiteral("BitBtn_Exit\r\rTBitBtn");
    const QString windowText = QStringLiteral("FormPanel6\r\rTFormPanel6");
    QTest::newRow("F9 with Exit focused names the button")
        << "BitBtn_Exit" << int(Qt::Key_F9) << int(Qt::NoModifier) << exitText;
    QTest::newRow("Shift+F9 acts like F9")
        << "BitBtn_Exit" << int(Qt::Key_F9) << int(Qt::ShiftModifier) << exitText;
    QTest::newRow("Ctrl+F9 acts like F9")
        << "BitBtn_Exit" << int(Qt::Key_F9) << int(Qt::ControlModifier) << exitText;
    QTest::newRow("F9 with Print focused")
        << "BitBtn_Print" << int(Qt::Key_F9) << int(Qt::NoModifier)
        << QStringLiteral("BitBtn_Print\r\rTBitBtn");
    QTest::newRow("F9 with no focused control names the window")
        << "" << int(Qt::Key_F9) << int(Qt::NoModifier) << windowText;
    QTest::newRow("F9 after the strip buttons were hidden again names the window")
        << "hidden BitBtn_Exit" << int(Qt::Key_F9) << int(Qt::NoModifier) << windowText;
    // The expected message is a null QString, not an empty one. An empty string would make
    // inspector expect a box with no text.
    QTest::newRow("F8 shows nothing")
        << "BitBtn_Exit" << int(Qt::Key_F8) << int(Qt::NoModifier) << QString();
    QTest::newRow("F10 shows nothing")
        << "BitBtn_Exit" << int(Qt::Key_F10) << int(Qt::NoModifier) << QString();
    QTest::newRow("a letter shows nothing")
        << "" << int(Qt::Key_I) << int(Qt::NoModifier) << QString();
}

// A null message means no box opened.
void TestPanelWiring::inspector() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, message);
    TFormPanel6* form = FormPanel6;
    m_program->show(form);
    // Window systems activate a window some time after it is shown, so the test waits for that
    // before it sets the focus or sends keys.
    QTRY_VERIFY(form->Window()->isActiveWindow());
    const bool hideAgain = focus.startsWith(QLatin1String("hidden "));
    // The prefix is 7 characters long, so "hidden BitBtn_Exit" becomes "BitBtn_Exit".
    const QString focusName = hideAgain ? focus.mid(7) : focus;
    if (!focusName.isEmpty()) {
        // The strip has to be shown before the button is given the focus. The check on
        // ActiveControl confirms that the focus arrived, since the expected text depends on it.
        form->ShowButtons(true);
        auto* button = dynamic_cast<TBitBtn*>(form->FindComponent(focusName));
        button->SetFocus();
        QCOMPARE(form->ActiveControl(), button);
    }
    if (hideAgain) {
        form->ShowButtons(false);
        // Hiding the strip must take the focus from its button, which is why this row expects the
        // window's name in the message.
        QCOMPARE(form->ActiveControl(), nullptr);
    }

    const std::optional<QString> shown =
        keyMessage(form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(shown.has_value(), !message.isNull());
    if (shown)
        QCOMPARE(*shown, message);
    // The key must not have closed the panel, even with the Exit button focused.
    QVERIFY(form->Visible());
}

// Besides F9 and a letter, the rows use keys that buttons, dialogs and editors commonly act on,
// such as Return, Space and Escape.
void TestPanelWiring::panelTwoKeysChangeNothing_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("F9") << int(Qt::Key_F9);
    QTest::newRow("a letter") << int(Qt::Key_A);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Delete") << int(Qt::Key_Delete);
}

void TestPanelWiring::panelTwoKeysChangeNothing() {
    QFETCH(int, key);
    TFormPanel2* form = FormPanel2;
    m_program->show(form);
    // Taken after the panel is shown and before the key, so the comparison at the end covers every
    // pixel the key could have changed.
    const QImage before = m_program->grab(form);

    QVERIFY(!keyMessage(form, Qt::Key(key), Qt::NoModifier).has_value());

    QVERIFY(form->Visible());
    QCOMPARE(m_program->grab(form), before);
}

// Panel Two's knob hook is empty: its bottom stop changes no lamp and shows nothing.
void TestPanelWiring::panelTwoKnobChangesNothing() {
    TFormPanel2* form = FormPanel2;
    m_program->show(form);
    QList<TOnOff> before;
    // Takes the lamps from PanelProgram rather than from this form, so the check is not tied to
    // the lamps of Panel Two.
    for (TYellowLight* lamp : PanelProgram::lamps())
        before << lamp->LightSwitch();
    const TControl* base = form->SmallKnob1->Base();

    dragKnob(form, form->SmallKnob1, base->Top() + base->Height() + 8);

    // The knob itself does move to its bottom stop. This shows that the drag took effect, so the
    // unchanged lamps below mean something.
    QCOMPARE(form->SmallKnob1->Top(), base->Top() + base->Height() - 15);
    QList<TOnOff> after;
    for (TYellowLight* lamp : PanelProgram::lamps())
        after << lamp->LightSwitch();
    QCOMPARE(after, before);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Supplies main with an application object and runs the class above. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPanelWiring)
#include "tst_panelwiring.moc"
