// Panel Four's twin circles: the lit dots per mode and tick, mode changes, Off, the radio
// items, the timer's rhythm, what the dot lighting ignores, and where the pop-up menu opens.
#include "panels/Pan4.h"
#include "platform/Menus.h"
#include "platform/Panel.h"
#include "platform/Shape.h"
#include "platform/Timer.h"
#include "tests/support/PanelProgram.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QWidget>
#include <QtTest>

namespace {

// Drives Panel Four's two rings of eight dots through menu clicks, direct calls of the timer
// handler, the real timer and real mouse clicks, then checks fills, indices, the checked item and
// pixels on screen. Every case gets its own PanelProgram from init(), and cleanup() fails the case
// if that program gathered errors. Most cases go through run(), which turns a script of words into
// clicks and ticks and so does not depend on the clock. The cases about rhythm and the hidden
// panel let the event loop run the timer instead.
constexpr QRgb yellow = 0xffffff00;
// Opaque, with red and green at 0x80, to compare with the pixels of a grabbed picture; the fills
// are compared with clOlive instead.
constexpr QRgb olive = 0xff808000;

// Matches the whole word, case included. An unknown word gives null, which run() reports as a
// failure together with the word.
TMenuItem* itemFor(TFormPanel4* form, const QString& word) {
    if (word == QLatin1String("cw-cw"))
        return form->MenuItem_Popup_Clockwise_Clockwise;
    if (word == QLatin1String("ccw-ccw"))
        return form->MenuItem_Popup_CounterClockwise_CounterClockwise;
    if (word == QLatin1String("cw-ccw"))
        return form->MenuItem_Popup_Clockwise_CounterClockwise;
    if (word == QLatin1String("ccw-cw"))
        return form->MenuItem_Popup_CounterClockwise_Clockwise;
    if (word == QLatin1String("off"))
        return form->MenuItem_Popup_Off;
    return nullptr;
}

// The separator is left out here; run() checks separately that it is never checked.
QList<TMenuItem*> radioItems(TFormPanel4* form) {
    return {form->MenuItem_Popup_Clockwise_Clockwise,
            form->MenuItem_Popup_CounterClockwise_CounterClockwise,
            form->MenuItem_Popup_Clockwise_CounterClockwise,
            form->MenuItem_Popup_CounterClockwise_Clockwise, form->MenuItem_Popup_Off};
}

// The one lit dot of a ring by its fill, -1 when all are dark, -2 for anything else.
int litDot(const std::array<TShape*, 8>& dots) {
    int lit = -1;
    for (int i = 0; i < 8; ++i) {
        const TColor color = dots[i]->Brush()->Color();
        if (color == clYellow) {
            // A second yellow dot, such as 2 and 5 together, is an error and not a choice between
            // them.
            if (lit != -1)
                return -2;
            lit = i;
        } else if (color != clOlive) {
            return -2;
        }
    }
    return lit;
}

// Sixteen entries, the left ring's eight first, so that one comparison covers both rings.
QList<TColor> fills(TFormPanel4* form) {
    QList<TColor> result;
    for (TShape* dot : form->LeftDots)
        result << dot->Brush()->Color();
    for (TShape* dot : form->RightDots)
        result << dot->Brush()->Color();
    return result;
}

// A dot's centre in the window's client coordinates.
QPoint dotCentre(TFormPanel4* form, TShape* dot) {
    // Adds up three steps: the panel's place in the window, the offset of its client area, and the
    // dot's centre within that area.
    return form->Panel_TwinCircles->Widget()->mapTo(form->Widget(), QPoint(0, 0)) +
           form->Panel_TwinCircles->ClientOffset() + dot->BoundsRect().center();
}

}  // namespace

class TestTwinCircles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stepRule_data();
    void stepRule();
    void script_data();
    void script();
    void rotationLightsNothingBeforeItsFirstTick();
    void mirrorImages_data();
    void mirrorImages();
    void offDarkensAllAndResets();
    void offWhenStoppedChangesNothingVisible();
    void choosingTheCheckedItemKeepsTheRhythm();
    void timerRunsTheRings();
    void indexOutOfRangeChangesNothing_data();
    void indexOutOfRangeChangesNothing();
    void popupOpensOnlyOverTheBox_data();
    void popupOpensOnlyOverTheBox();
    void popupItemStartsTheRings();
    void modesByNameAndItem_data();
    void modesByNameAndItem();
    void unknownModes();

private:
    // Runs a script of words: a menu item ("cw-cw", "ccw-ccw", "cw-ccw", "ccw-cw", "off") or
    // "tick" / "tickN". After every step exactly one radio item is checked.
    void run(const QString& script);
    std::unique_ptr<PanelProgram> m_program;
    // Not owned: it is taken from the global once the program exists and must not be used after
    // the program is gone.
    TFormPanel4* m_form = nullptr;
};

void TestTwinCircles::init() {
    m_program = std::make_unique<PanelProgram>();
    m_form = FormPanel4;
}

void TestTwinCircles::cleanup() {
    // The program is missing if init() did not get that far. The errors have to be read before
    // reset() destroys the object holding them.
    if (m_program)
        QVERIFY2(m_program->errors().isEmpty(), qPrintable(m_program->errors().join(u'\n')));
    m_program.reset();
    m_form = nullptr;
}

void TestTwinCircles::run(const QString& script) {
    for (const QString& word : script.split(u' ', Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1String("tick"))) {
            // "tick" alone means one; in "tick7" the text after the fourth letter gives 7.
            const int count = word.size() > 4 ? word.mid(4).toInt() : 1;
            // Calls the handler directly, so a script makes exactly the ticks it names. The real
            // timer is running as well, but run() itself starts no event loop that would let it
            // add its own.
            for (int i = 0; i < count; ++i)
                m_form->Timer_TwinCirclesTimer(m_form->Timer_TwinCircles);
        } else {
            TMenuItem* item = itemFor(m_form, word);
            QVERIFY2(item, qPrintable(word));
            item->Click();
        }
        // Counted again after every word, so a wrong state in the middle of a script is caught
        // even if a later word would mend it.
        int checked = 0;
        for (TMenuItem* item : radioItems(m_form))
            checked += item->Checked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(!m_form->MenuItem_Popup_Break1->Checked());
    }
}

// Indices run from 0 to 7 and wrap at both ends. Mode 2 shows both wraps in one step: the left
// ring goes from 7 to 0 while the right goes from 0 to 7.
void TestTwinCircles::stepRule_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("newLeft");
    QTest::addColumn<int>("newRight");

    QTest::newRow("mode 0 steps both forward") << 0 << 3 << 5 << 4 << 6;
    QTest::newRow("mode 0 wraps 7 to 0") << 0 << 7 << 7 << 0 << 0;
    QTest::newRow("mode 1 steps both back") << 1 << 3 << 5 << 2 << 4;
    QTest::newRow("mode 1 wraps 0 to 7") << 1 << 0 << 0 << 7 << 7;
    QTest::newRow("mode 2 left forward, right back") << 2 << 7 << 0 << 0 << 7;
    QTest::newRow("mode 3 left back, right forward") << 3 << 0 << 7 << 7 << 0;
}

void TestTwinCircles::stepRule() {
    QFETCH(int, mode);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, newLeft);
    QFETCH(int, newRight);
    const TwinCircleIndices next =
        StepTwinCircles(std::uint8_t(mode), {std::uint8_t(left), std::uint8_t(right)});
    QCOMPARE(int(next.left), newLeft);
    QCOMPARE(int(next.right), newRight);
}

// One index is 45 degrees, so 1 is the 045 dot and 7 the 315 dot. In the left and right columns -1
// stands for a dark ring, as litDot() returns it.
void TestTwinCircles::script_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("checked");

    // A tick steps first and lights afterwards: from index 0 the first dot lit is 1, and dot 0 has
    // to wait for the eighth tick.
    QTest::newRow("clockwise pair: first tick lights the 045 dots")
        << "cw-cw tick" << 1 << 1 << "cw-cw";
    QTest::newRow("clockwise pair: seventh tick lights the 315 dots")
        << "cw-cw tick7" << 7 << 7 << "cw-cw";
    QTest::newRow("clockwise pair: eighth tick lights the 000 dots")
        << "cw-cw tick8" << 0 << 0 << "cw-cw";
    QTest::newRow("clockwise pair: ninth tick lights the 045 dots again")
        << "cw-cw tick9" << 1 << 1 << "cw-cw";
    QTest::newRow("counter-clockwise pair: first tick lights the 315 dots")
        << "ccw-ccw tick" << 7 << 7 << "ccw-ccw";
    QTest::newRow("clockwise, counter-clockwise: first tick lights left 045, right 315")
        << "cw-ccw tick" << 1 << 7 << "cw-ccw";
    QTest::newRow("counter-clockwise, clockwise: first tick lights left 315, right 045")
        << "ccw-cw tick" << 7 << 1 << "ccw-cw";
    // Off sets the indices back to 0, so one tick gives 1; had they stayed at 3, it would give 4.
    QTest::newRow("after Off the clockwise pair starts again from 000")
        << "cw-cw tick3 off cw-cw tick" << 1 << 1 << "cw-cw";
    QTest::newRow("switching at indices 3 to counter-clockwise lights index 2")
        << "cw-cw tick3 ccw-ccw tick" << 2 << 2 << "ccw-ccw";
    QTest::newRow("switching keeps the indices until the next tick")
        << "cw-cw tick3 ccw-cw" << 3 << 3 << "ccw-cw";
    // Two ticks bring left to 2 and right, by way of 7, to 6. The tick after the switch moves them
    // back to 1 and 7.
    QTest::newRow("switching between the mirror modes turns both rings round")
        << "cw-ccw tick2 ccw-cw tick" << 1 << 7 << "ccw-cw";
    QTest::newRow("choosing the checked item again changes nothing")
        << "cw-cw tick2 cw-cw" << 2 << 2 << "cw-cw";
    QTest::newRow("Off after rotating darkens every dot") << "cw-cw tick5 off" << -1 << -1 << "off";
    QTest::newRow("Off at start") << "off" << -1 << -1 << "off";
}

// The lit dots by fill and on screen, the indices and the checked item after a script.
void TestTwinCircles::script() {
    QFETCH(QString, script);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QString, checked);
    m_program->show(m_form);

    run(script);

    QCOMPARE(litDot(m_form->LeftDots), left);
    QCOMPARE(litDot(m_form->RightDots), right);
    // A dark ring has no dot to compare with its index: after Off the index is 0 while litDot()
    // gives -1.
    if (left >= 0) {
        QCOMPARE(int(m_form->LeftDotIndex), left);
        QCOMPARE(int(m_form->RightDotIndex), right);
    }
    QVERIFY(itemFor(m_form, checked)->Checked());
    QCOMPARE(m_form->Timer_TwinCircles->Enabled(), checked != QLatin1String("off"));

    // Held still for the picture, so that a real tick cannot move the dots meanwhile.
    m_form->Timer_TwinCircles->SetEnabled(false);
    QCoreApplication::processEvents();
    const QImage shot = m_program->grab(m_form);
    for (int i = 0; i < 8; ++i) {
        // Looks at all sixteen dots and not just the lit ones. With -1 expected no i matches, so
        // every dot must be olive.
        QCOMPARE(QColor(shot.pixel(dotCentre(m_form, m_form->LeftDots[i]))),
                 QColor(i == left ? yellow : olive));
        QCOMPARE(QColor(shot.pixel(dotCentre(m_form, m_form->RightDots[i]))),
                 QColor(i == right ? yellow : olive));
    }
}

void TestTwinCircles::rotationLightsNothingBeforeItsFirstTick() {
    const QList<TColor> before = fills(m_form);
    run(QStringLiteral("ccw-cw"));
    // Choosing a mode sets the mode and starts the timer at once, but leaves the fills to the
    // first tick.
    QCOMPARE(fills(m_form), before);
    QCOMPARE(int(m_form->TwinCirclesMode), 3);
    QVERIFY(m_form->Timer_TwinCircles->Enabled());
}

void TestTwinCircles::mirrorImages_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("clockwise - counter clockwise") << "cw-ccw";
    QTest::newRow("counter clockwise - clockwise") << "ccw-cw";
    // The Off matters here: without it both rings would go on from 3, and the first tick would
    // give 4 + 2 = 6.
    QTest::newRow("entered after Off from rotating") << "cw-cw tick3 off cw-ccw";
}

// Entered from Stopped, the two lit dots stay mirror images: the indices add up to 0 or 8.
void TestTwinCircles::mirrorImages() {
    QFETCH(QString, mode);
    run(mode);
    // Twenty ticks are two and a half turns, so both sums occur: the first tick gives 1 + 7 = 8,
    // the eighth 0 + 0 = 0. Two dark rings would add up to -2 and fail.
    for (int i = 0; i < 20; ++i) {
        run(QStringLiteral("tick"));
        const int sum = litDot(m_form->LeftDots) + litDot(m_form->RightDots);
        QVERIFY2(sum == 0 || sum == 8,
                 qPrintable(QStringLiteral("tick %1: %2").arg(i + 1).arg(sum)));
    }
}

void TestTwinCircles::offDarkensAllAndResets() {
    m_program->show(m_form);
    run(QStringLiteral("cw-ccw tick3"));
    m_program->settle();

    run(QStringLiteral("off"));

    QCOMPARE(fills(m_form), QList<TColor>(16, clOlive));
    QCOMPARE(int(m_form->LeftDotIndex), 0);
    QCOMPARE(int(m_form->RightDotIndex), 0);
    QCOMPARE(int(m_form->TwinCirclesMode), int(TFormPanel4::ModeOff));
    QVERIFY(!m_form->Timer_TwinCircles->Enabled());
    // Darkened at once: the change is painted with the next paint, without waiting for a tick.
    QTRY_VERIFY(!m_program->paintsOf(m_form->Panel_TwinCircles).isEmpty());
}

void TestTwinCircles::offWhenStoppedChangesNothingVisible() {
    m_program->show(m_form);
    const QImage before = m_program->grab(m_form);
    // Comes after the grab, which draws the window itself, so that the paints counted below are
    // only those that Off brings about.
    m_program->settle();

    run(QStringLiteral("off off"));
    // Gives a requested repaint the chance to arrive; without it the list could be empty merely
    // because nothing had been painted yet.
    QCoreApplication::processEvents();

    QVERIFY(m_program->paints().isEmpty());
    // The second grab has to follow the check of the paint list, since grabbing draws as well.
    QCOMPARE(m_program->grab(m_form), before);
    QVERIFY(!m_form->Timer_TwinCircles->Enabled());
}

// Choosing the checked rotation item again must not restart the countdown: clicked every
// 30 ms, a restarted 100 ms timer would never tick.
void TestTwinCircles::choosingTheCheckedItemKeepsTheRhythm() {
    int ticks = 0;
    // Copied before the handler is replaced, so that the wrapper counts the tick and then calls
    // the original instead of itself.
    TNotifyEvent step = m_form->Timer_TwinCircles->OnTimer;
    m_form->Timer_TwinCircles->OnTimer = [&ticks, step](TObject* sender) {
        ++ticks;
        step(sender);
    };
    run(QStringLiteral("cw-cw"));
    QTimer again;
    QObject::connect(&again, &QTimer::timeout,
                     [this] { m_form->MenuItem_Popup_Clockwise_Clockwise->Click(); });
    again.start(30);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 10000);
    again.stop();
    // Clockwise from 0 each tick adds one, so three ticks give index 3 and nine give 1. This also
    // shows that the repeated clicks neither reset the index nor moved it.
    QCOMPARE(int(m_form->LeftDotIndex), ticks % 8);
    QVERIFY(m_form->MenuItem_Popup_Clockwise_Clockwise->Checked());
    QCOMPARE(int(m_form->TwinCirclesMode), 0);
}

// The real timer moves the rings, also while the panel is hidden; Off stops them.
void TestTwinCircles::timerRunsTheRings() {
    QVERIFY(!m_form->Visible());
    run(QStringLiteral("ccw-ccw"));
    QTRY_VERIFY_WITH_TIMEOUT(litDot(m_form->LeftDots) >= 0, 10000);
    // The ring lights 7, 6, 5 in turn, so reaching 5 takes three real ticks. The wait above has
    // already ruled out -1, which would satisfy this condition too.
    QTRY_VERIFY_WITH_TIMEOUT(litDot(m_form->LeftDots) <= 5, 10000);
    // No events run between the two readings, so both belong to the same tick.
    QCOMPARE(litDot(m_form->RightDots), litDot(m_form->LeftDots));
    run(QStringLiteral("off"));
    QCOMPARE(fills(m_form), QList<TColor>(16, clOlive));
}

// 8 is the first index past the ring and 255 the largest that a std::uint8_t can hold.
void TestTwinCircles::indexOutOfRangeChangesNothing_data() {
    QTest::addColumn<bool>("leftRing");
    QTest::addColumn<int>("index");
    QTest::newRow("left ring, index 8") << true << 8;
    QTest::newRow("left ring, index 9") << true << 9;
    QTest::newRow("left ring, index 255") << true << 255;
    QTest::newRow("right ring, index 8") << false << 8;
    QTest::newRow("right ring, index 255") << false << 255;
}

void TestTwinCircles::indexOutOfRangeChangesNothing() {
    QFETCH(bool, leftRing);
    QFETCH(int, index);
    // Lights a different dot in each ring first, so that a call which darkened a ring, moved its
    // dot or reached the wrong ring would change the list.
    m_form->LightLeftDot(3);
    m_form->LightRightDot(6);
    const QList<TColor> before = fills(m_form);
    if (leftRing)
        m_form->LightLeftDot(std::uint8_t(index));
    else
        m_form->LightRightDot(std::uint8_t(index));
    QCOMPARE(fills(m_form), before);
}

// Points are in the window's client coordinates. The sums start from 225, 117 and come to (259,
// 137) for the dot and (327, 202) for the rectangle. Buttons are Qt's own numbers, 1 for left and
// 2 for right, and are cast back for the click.
void TestTwinCircles::popupOpensOnlyOverTheBox_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");

    QTest::newRow("right click on the box's blank area") << QPoint(226, 210) << 2 << true;
    QTest::newRow("right click on a dot") << QPoint(225 + 30 + 4, 117 + 16 + 4) << 2 << true;
    QTest::newRow("right click on a main rectangle")
        << QPoint(225 + 72 + 30, 117 + 85) << 2 << true;
    QTest::newRow("left click on the box") << QPoint(226, 210) << 1 << false;
    QTest::newRow("right click on the picture") << QPoint(300, 60) << 2 << false;
    QTest::newRow("right click on a lamp") << QPoint(196, 272) << 2 << false;
    QTest::newRow("right click on the strip") << QPoint(250, 10) << 2 << false;
}

// Real mouse input through Panel Four's window; the hook stands in for the opened menu.
void TestTwinCircles::popupOpensOnlyOverTheBox() {
    QFETCH(QPoint, at);
    QFETCH(int, button);
    QFETCH(bool, opens);
    m_program->show(m_form);
    QList<QMenu*> opened;
    // Set before the click, so that the request to open the menu lands in the list.
    TPopupMenu::PopupHook = [&opened](QMenu* menu) { opened << menu; };

    m_program->click(m_form, at, Qt::MouseButton(button));

    QCOMPARE(opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(opened.first(), m_form->PopupMenu_TwinCircles->Menu());
}

// Choosing an item of the opened menu runs its handler like a click on it.
void TestTwinCircles::popupItemStartsTheRings() {
    m_program->show(m_form);
    // The choice is made inside the hook, while the click is still being handled. If the hook
    // never ran, Off would stay checked and the checks after the click would fail.
    TPopupMenu::PopupHook = [](QMenu* menu) {
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 6);
        QVERIFY(actions[4]->isSeparator());
        // Off comes after the separator, at position 5, although its mode number is 4. It is the
        // checked item of a fresh form.
        QVERIFY(actions[5]->isChecked());
        actions[2]->trigger();
    };
    m_program->click(m_form, QPoint(226, 210), Qt::RightButton);
    QVERIFY(m_form->MenuItem_Popup_Clockwise_CounterClockwise->Checked());
    QVERIFY(!m_form->MenuItem_Popup_Off->Checked());
    QCOMPARE(int(m_form->TwinCirclesMode), 2);
    QVERIFY(m_form->Timer_TwinCircles->Enabled());
    // Reads the menu's own actions again: their check marks must have moved along with the items.
    QVERIFY(m_form->Panel_TwinCircles->PopupMenu()->Menu()->actions()[2]->isChecked());
    QVERIFY(!m_form->Panel_TwinCircles->PopupMenu()->Menu()->actions()[5]->isChecked());
}

// The name joins the two directions with a comma, the script word with a dash; they are separate
// spellings and not interchangeable.
void TestTwinCircles::modesByNameAndItem_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("word");
    QTest::newRow("both clockwise") << 0 << "cw,cw"
                                    << "cw-cw";
    QTest::newRow("both counter-clockwise") << 1 << "ccw,ccw"
                                            << "ccw-ccw";
    QTest::newRow("left clockwise, right counter") << 2 << "cw,ccw"
                                                   << "cw-ccw";
    QTest::newRow("left counter, right clockwise") << 3 << "ccw,cw"
                                                   << "ccw-cw";
    QTest::newRow("off, after the break") << 4 << "off"
                                          << "off";
}

// One table names each mode, finds its menu item and reads back the checked one.
void TestTwinCircles::modesByNameAndItem() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, word);
    const auto number = static_cast<std::uint8_t>(mode);
    QCOMPARE(QString::fromLatin1(TwinCirclesModeName(number)), name);
    QCOMPARE(TwinCirclesModeFromName(name.toStdString()), std::optional<std::uint8_t>(number));
    QCOMPARE(m_form->ModeItem(number), itemFor(m_form, word));
    // Start from another mode, so that the click below is what checks this one.
    m_form->ModeItem(number == 0 ? 1 : 0)->Click();
    m_form->ModeItem(number)->Click();
    // Reads the mode back from the check marks, closing the circle from number to item to number.
    QCOMPARE(int(m_form->CheckedMode()), mode);
    // Split into whole names before searching: a plain text search for "cw,cw" would also find it
    // inside "ccw,cw".
    QVERIFY(
        QString::fromLatin1(TwinCirclesModeNames()).split(QStringLiteral(" / ")).contains(name));
}

// Names and numbers outside the table find nothing.
void TestTwinCircles::unknownModes() {
    // Modes count from 0, so the count itself is the first number without a name or an item.
    QCOMPARE(TwinCirclesModeName(TwinCirclesModeCount), nullptr);
    QCOMPARE(m_form->ModeItem(TwinCirclesModeCount), nullptr);
    // Upper case does not match, and neither does one direction alone: the lookup wants the
    // complete name exactly as the table has it.
    QCOMPARE(TwinCirclesModeFromName("CW,CW"), std::nullopt);
    QCOMPARE(TwinCirclesModeFromName("cw"), std::nullopt);
    QCOMPARE(TwinCirclesModeFromName(""), std::nullopt);
}

QTEST_MAIN(TestTwinCircles)
#include "tst_twincircles.moc"
