// The frame every panel shares: window, shape, strip and its buttons, dragging, the ring of
// neighbours, print and hide.

#include "support/ConsoleFixture.h"

#include "panels/PanelGeometry.h"
#include "panels/Panels.h"
#include "platform/BitBtn.h"
#include "platform/BitBtnWidget.h"
#include "platform/Image.h"
#include "platform/Panel.h"
#include "shell/Main.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// QtTest calls init() before every data row and cleanup() after it, so each row has its own
// ConsoleFixture and reaches the panels through globals such as FormPanel1 or through
// PanelByNumber(). The static helpers turn a point on the strip into a mouse event; the tests then
// read the drag start, the window place and the visibility of the buttons. A drag start of -1
// means that no drag is under way.
class PanelFrameTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window_data();
    void window();
    void strip_data();
    void strip();
    void buttonsFollowThePointer();
    void deactivationHidesButtons();
    void leftDragMovesTheWindowAndLeavesTheStrip();
    void otherButtonDragOutlivesARelease_data();
    void otherButtonDragOutlivesARelease();
    void ring_data();
    void ring();
    void exitHidesAndKeepsThePlace();
    void failedPrintShowsTheStripAgain();

private:
    static void press(TPanelFrame* panel, Qt::MouseButton button, QPoint at);
    static void move(TPanelFrame* panel, QPoint at);
    static void release(TPanelFrame* panel, Qt::MouseButton button, QPoint at);
    static bool buttonsShown(TPanelFrame* panel);

    // Members are destroyed in reverse order, so the directory outlives the console and is removed
    // only with the test object.
    std::optional<QTemporaryDir> m_config;
    std::unique_ptr<ConsoleFixture> m_console;
};

// Runs once, ahead of the first init(), so the variable is set before a console exists. One
// directory serves the whole run, while the console is new for each row.
void PanelFrameTest::initTestCase() {
    m_config.emplace();
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

void PanelFrameTest::init() {
    m_console = std::make_unique<ConsoleFixture>();
    m_console->showLauncher();
}

void PanelFrameTest::cleanup() {
    m_console.reset();
}

// Input to the strip, in its own coordinates, sent straight to it as the window system delivers
// it (moving the real pointer would add moves of its own).
namespace {

// The buttons that are down according to send(). init() does not reset it, so a test that presses
// a button has to release it too, or later events would still report it as held.
Qt::MouseButtons held;

// Returns after the handlers have run, so a test can check the effect on its next line. The state
// changes before the event is built because Qt's buttons() includes the button being pressed and
// leaves out the one being released: a right press carries RightButton in both arguments, its
// release only as the button.
void send(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    if (type == QEvent::MouseButtonPress)
        held |= button;
    else if (type == QEvent::MouseButtonRelease)
        held &= ~Qt::MouseButtons(button);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

void PanelFrameTest::press(TPanelFrame* panel, Qt::MouseButton button, QPoint at) {
    send(panel->Panel_Buttons->Widget(), QEvent::MouseButtonPress, button, at);
}

// A move has no button of its own; buttons still down reach the strip through the held state that
// send() adds.
void PanelFrameTest::move(TPanelFrame* panel, QPoint at) {
    send(panel->Panel_Buttons->Widget(), QEvent::MouseMove, Qt::NoButton, at);
}

void PanelFrameTest::release(TPanelFrame* panel, Qt::MouseButton button, QPoint at) {
    send(panel->Panel_Buttons->Widget(), QEvent::MouseButtonRelease, button, at);
}

// Takes GoLeft as the reference and compares the other three with it. The result has no value for
// a mixed strip, so a disagreement ends the whole test program instead of failing one row.
bool PanelFrameTest::buttonsShown(TPanelFrame* panel) {
    const bool shown = panel->BitBtn_GoLeft->Visible();
    for (TBitBtn* button : {panel->BitBtn_Print, panel->BitBtn_Exit, panel->BitBtn_GoRight}) {
        if (button->Visible() != shown)
            qFatal("strip buttons disagree");
    }
    return shown;
}

void PanelFrameTest::window_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    const char* captions[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    for (int i = 0; i < 6; ++i)
        QTest::newRow(captions[i]) << i + 1 << QString::fromLatin1(captions[i]);
}

void PanelFrameTest::window() {
    QFETCH(int, number);
    QFETCH(QString, caption);
    TPanelFrame* panel = PanelByNumber(number);
    QWidget* window = panel->Window();
    QCOMPARE(window->windowTitle(), caption);
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window->size(), QSize(594, 358));
    QCOMPARE(panel->Widget()->size(), QSize(594, 358));
    QCOMPARE(window->pos(), QPoint(0, 0));
    QCOMPARE(panel->WindowRgn(), QRegion(PanelShape(), Qt::OddEvenFill));
    QCOMPARE(panel->DragStartX, -1);
    QCOMPARE(panel->DragStartY, -1);
    QVERIFY(!window->isVisible());
    // The picture is the first and lowest control, the strip the last and highest.
    QCOMPARE(panel->Controls(0), static_cast<TControl*>(panel->ImageBase));
    // The casts give both sides of the comparison the same pointer type.
    QCOMPARE(panel->Controls(panel->ControlCount() - 1),
             static_cast<TControl*>(panel->Panel_Buttons));
    QCOMPARE(panel->ImageBase->BoundsRect(), QRect(0, 0, 594, 358));
    QCOMPARE(panel->ImageBase->Picture().size(), QSize(594, 358));
}

// The buttons stand 52 pixels apart, and the last one ends flush with the strip: 156 + 21 = 177,
// the strip's width.
void PanelFrameTest::strip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("tabOrder");
    QTest::newRow("GoLeft") << "BitBtn_GoLeft" << 0 << 0;
    QTest::newRow("Print") << "BitBtn_Print" << 52 << 1;
    QTest::newRow("Exit") << "BitBtn_Exit" << 104 << 2;
    QTest::newRow("GoRight") << "BitBtn_GoRight" << 156 << 3;
}

void PanelFrameTest::strip() {
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, tabOrder);
    // A row stands for one button and checks it on all six panels, so a failure names the button
    // but not the panel.
    for (int number = 1; number <= 6; ++number) {
        TPanelFrame* panel = PanelByNumber(number);
        QCOMPARE(panel->Panel_Buttons->BoundsRect(), QRect(208, 1, 177, 21));
        QCOMPARE(panel->Panel_Buttons->Color(), clSilver);
        QCOMPARE(panel->Panel_Buttons->BevelOuter(), TBevelCut::bvNone);
        QVERIFY(panel->Panel_Buttons->Visible());
        // The cast gives null both for a missing name and for a component of another class, so the
        // check below covers both.
        auto* button = dynamic_cast<TBitBtn*>(panel->FindComponent(name));
        QVERIFY(button);
        QCOMPARE(button->Parent(), static_cast<TWinControl*>(panel->Panel_Buttons));
        QCOMPARE(button->BoundsRect(), QRect(left, 2, 21, 17));
        QCOMPARE(button->TabOrder(), tabOrder);
        QVERIFY(!button->Visible());
        QVERIFY(button->Caption().isEmpty());
        QVERIFY(!button->Glyph()->Empty());
        QCOMPARE(button->Glyph()->Width(), 16);
    }
}

void PanelFrameTest::buttonsFollowThePointer() {
    TPanelFrame* panel = FormPanel1;
    panel->Show();
    // The strip starts at x 208 of the panel, so this is panel x 298, on bare strip between Print
    // (52 to 72) and Exit (104 to 124).
    move(panel, QPoint(90, 10));
    QVERIFY(buttonsShown(panel));
    // Over a lamp the buttons stay as they are; over the picture itself they hide.
    send(panel->Widget(), QEvent::MouseMove, Qt::NoButton, QPoint(248, 116));
    QVERIFY(buttonsShown(panel));
    send(panel->Widget(), QEvent::MouseMove, Qt::NoButton, QPoint(300, 320));
    QVERIFY(!buttonsShown(panel));
    move(panel, QPoint(5, 5));
    QVERIFY(buttonsShown(panel));
}

// Calls the handler directly, so the result does not hang on whether the window system really
// moves the activation.
void PanelFrameTest::deactivationHidesButtons() {
    FormPanel2->Show();
    FormPanel2->ShowButtons(true);
    FormPanel2->FormDeactivate(FormPanel2);
    QVERIFY(!buttonsShown(FormPanel2));
    // A hidden button gives up the focus, leaving the window without an active control.
    FormPanel2->ShowButtons(true);
    FormPanel2->BitBtn_Exit->SetFocus();
    QCOMPARE(FormPanel2->ActiveControl(), static_cast<TWinControl*>(FormPanel2->BitBtn_Exit));
    FormPanel2->ShowButtons(false);
    QCOMPARE(FormPanel2->ActiveControl(), nullptr);
}

// Each move shifts the window by the pointer's distance from the pressed point: (30,25) - (10,10)
// gives (20,15), then (10,200) - (10,10) adds (0,190) and gives (20,205). The start stays at
// (10,10) because the strip travels with its window.
void PanelFrameTest::leftDragMovesTheWindowAndLeavesTheStrip() {
    TPanelFrame* panel = FormPanel3;
    panel->Show();
    press(panel, Qt::LeftButton, QPoint(10, 10));
    QCOMPARE(panel->DragStartX, 10);
    QCOMPARE(panel->DragStartY, 10);
    move(panel, QPoint(30, 25));
    QCOMPARE(panel->Window()->pos(), QPoint(20, 15));
    // The strip holds the mouse: a move far below it still drags.
    move(panel, QPoint(10, 200));
    QCOMPARE(panel->Window()->pos(), QPoint(20, 205));
    release(panel, Qt::LeftButton, QPoint(10, 200));
    QCOMPARE(panel->DragStartX, -1);
    QCOMPARE(panel->DragStartY, -1);
    // With the start back at -1 the same kind of move must leave the window alone.
    move(panel, QPoint(50, 10));
    QCOMPARE(panel->Window()->pos(), QPoint(20, 205));
}

void PanelFrameTest::otherButtonDragOutlivesARelease_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

// A right or middle press starts a drag as a left one does, but its release outside the 177 by 21
// strip does not end it. The later move then shifts the window by (60,12) - (10,10) = (50,2).
void PanelFrameTest::otherButtonDragOutlivesARelease() {
    QFETCH(Qt::MouseButton, button);
    TPanelFrame* panel = FormPanel5;
    panel->Show();
    press(panel, button, QPoint(10, 10));
    QCOMPARE(panel->DragStartX, 10);
    // Released off the strip: the strip does not hold the mouse, so the drag goes on.
    release(panel, button, QPoint(300, 200));
    QCOMPARE(panel->DragStartX, 10);
    QCOMPARE(panel->Window()->pos(), QPoint(0, 0));
    // The next move over the strip, with no button held, brings the pressed point under it.
    move(panel, QPoint(60, 12));
    QCOMPARE(panel->Window()->pos(), QPoint(50, 2));
    // Released over the bare strip between two of its buttons, which the move has shown.
    release(panel, Qt::LeftButton, QPoint(40, 10));
    QCOMPARE(panel->DragStartX, -1);
}

// Going left leads to the next higher number and going right to the next lower, closing at the
// ends: Six goes left to One, and One goes right to Six.
void PanelFrameTest::ring_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("goLeft");
    QTest::addColumn<int>("goRight");
    QTest::newRow("One") << 1 << 2 << 6;
    QTest::newRow("Two") << 2 << 3 << 1;
    QTest::newRow("Three") << 3 << 4 << 2;
    QTest::newRow("Four") << 4 << 5 << 3;
    QTest::newRow("Five") << 5 << 6 << 4;
    QTest::newRow("Six") << 6 << 1 << 5;
}

void PanelFrameTest::ring() {
    QFETCH(int, from);
    QFETCH(int, goLeft);
    QFETCH(int, goRight);
    // Both directions run in one row. The index is also added to the left edge, so the passes use
    // x 33 and 34 and the neighbour must take over the place set in its own pass.
    for (auto [which, target] : {std::pair{0, goLeft}, std::pair{1, goRight}}) {
        TPanelFrame* current = PanelByNumber(from);
        current->Show();
        current->SetLeft(33 + which);
        current->SetTop(44);
        current->ShowButtons(true);
        TBitBtn* button = which == 0 ? current->BitBtn_GoLeft : current->BitBtn_GoRight;
        QTest::mouseClick(button->Widget(), Qt::LeftButton);
        TPanelFrame* next = PanelByNumber(target);
        QVERIFY(next->Window()->isVisible());
        QVERIFY(!current->Window()->isVisible());
        QCOMPARE(next->Window()->pos(), QPoint(33 + which, 44));
        // Leaves no panel open before the second pass shows the starting one again.
        next->Hide();
    }
}

void PanelFrameTest::exitHidesAndKeepsThePlace() {
    FormPanel6->Show();
    FormPanel6->SetLeft(120);
    FormPanel6->SetTop(80);
    FormPanel6->ShowButtons(true);
    QTest::mouseClick(FormPanel6->BitBtn_Exit->Widget(), Qt::LeftButton);
    QVERIFY(!FormPanel6->Window()->isVisible());
    // The launcher's buttons count from 0, so index 5 opens Panel Six.
    QTest::mouseClick(MainForm->BitBtnPanel[5]->Widget(), Qt::LeftButton);
    QVERIFY(FormPanel6->Window()->isVisible());
    QCOMPARE(FormPanel6->Window()->pos(), QPoint(120, 80));
}

// The server variable names a path in a new, empty directory, so the print job finds no scheduler
// and fails without needing a printer.
void PanelFrameTest::failedPrintShowsTheStripAgain() {
    QTemporaryDir nowhere;
    qputenv("CUPS_SERVER", nowhere.filePath(QStringLiteral("no-scheduler")).toLocal8Bit());
    FormPanel1->Show();
    FormPanel1->ShowButtons(true);
    QTest::mouseClick(FormPanel1->BitBtn_Print->Widget(), Qt::LeftButton);
    // The strip is back once the picture is taken; the failure follows from the print thread.
    QVERIFY(FormPanel1->Panel_Buttons->Visible());
    QVERIFY(FormPanel1->Panel_Buttons->Widget()->isVisible());
    // Keeps the event loop running until the error arrives or the time limit passes; a plain
    // comparison would look too early. The variable is removed only after that, so the job runs
    // with it set.
    QTRY_COMPARE(m_console->errors().size(), 1);
    qunsetenv("CUPS_SERVER");
    QVERIFY(FormPanel1->Panel_Buttons->Widget()->isVisible());
}

QTEST_MAIN(PanelFrameTest)
#include "tst_panelframe.moc"
