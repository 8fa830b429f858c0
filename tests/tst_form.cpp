// Forms: key preview, the active control, closing, the main form ending the loop, the form
// image, deactivation and minimising the main form.
#include "platform/Application.h"
#include "platform/BitBtn.h"
#include "platform/Form.h"
#include "platform/KeyCodes.h"
#include "platform/Menus.h"
#include "platform/Panel.h"
#include "platform/Shape.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

// Drives real forms through Qt's test library and checks what their handlers see of keys,
// activation, closing and visibility. Qt Test calls init before and cleanup after a test function,
// or a data row where the function has a _data partner, so a run starts with a fresh application
// object in m_app. Forms are built on that object by newForm or CreateForm, given handlers, and
// then shown. Activation comes from the window system through the event loop, so the tests wait
// for a window before they send keys or switch to another one. Handlers are lambdas that write
// into local counters and lists, which are compared afterwards.
class TestForm : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyPreviewSeesKeysFirst_data();
    void keyPreviewSeesKeysFirst();
    void handlerClearingTheKeyConsumesIt();
    void withoutKeyPreviewKeysGoStraightToTheControl();
    void activeControlIsTheFocusedButton();
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void closeAsksFirst_data();
    void closeAsksFirst();
    void closingTheMainFormEndsTheLoop();
    void formImagePaintsEveryControlWhileHidden();
    void deactivateOnlyForAnotherWindowOfTheProgram();
    void callsThroughTheBaseClassActOnTheForm();
    void moveToPlacesTheWindowBeforeItIsFirstShown();
    void formLeftWhileActiveDeactivatesOnce_data();
    void formLeftWhileActiveDeactivatesOnce();
    void comingBackThroughAnotherFormDeactivatesTheActiveOne();
    void minimisingTheMainFormTakesTheShownFormsAlong_data();
    void minimisingTheMainFormTakesTheShownFormsAlong();

private:
    TForm* newForm();
    TBitBtn* addButton(TForm* form, int left);

    std::unique_ptr<TApplication> m_app;
};

void TestForm::init() {
    m_app = std::make_unique<TApplication>();
    m_app->SetTitle("KELVOR Console Simulator");
}

void TestForm::cleanup() {
    // Destroying the application here keeps two from overlapping: without it, init would construct
    // the next TApplication before the assignment to m_app destroyed the old one.
    m_app.reset();
}

// The form comes back hidden and does not go through CreateForm, which closeAsksFirst relies on to
// get a form that is not the main one. The 200 by 100 client size is what the image and menu tests
// measure against.
TForm* TestForm::newForm() {
    auto* form = new TForm(m_app.get());
    form->SetClientSize(200, 100);
    return form;
}

// The form is passed twice, to the constructor and to SetParent. Two buttons at left 10 and 60 do
// not touch, since the first ends at 10 + 40 = 50.
TBitBtn* TestForm::addButton(TForm* form, int left) {
    auto* button = new TBitBtn(form);
    button->SetBounds(left, 10, 40, 25);
    button->SetParent(form);
    return button;
}

// The first two columns are what is sent, the last two what OnKeyDown must report. A row with a
// modifier expects the same key code as the plain one, 120 for F9, with the modifier showing up in
// the shift state alone.
void TestForm::keyPreviewSeesKeysFirst_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<unsigned>("shift");
    QTest::newRow("F9") << int(Qt::Key_F9) << int(Qt::NoModifier) << 120 << 0u;
    QTest::newRow("Shift+F9") << int(Qt::Key_F9) << int(Qt::ShiftModifier) << 120 << ssShift;
    QTest::newRow("Ctrl+F9") << int(Qt::Key_F9) << int(Qt::ControlModifier) << 120 << ssCtrl;
    QTest::newRow("letter A") << int(Qt::Key_A) << int(Qt::NoModifier) << 65 << 0u;
}

void TestForm::keyPreviewSeesKeysFirst() {
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(unsigned, shift);
    TForm* form = newForm();
    TBitBtn* button = addButton(form, 10);
    form->SetKeyPreview(true);
    QStringList order;
    form->OnKeyDown = [&](TObject* sender, std::uint16_t& Key, TShiftState Shift) {
        if (Key == 16 || Key == 17)
            return;  // the modifier's own press
        // A failed QCOMPARE inside a lambda returns from the lambda and not from the test. "form"
        // is then left out of the list, so the final comparison could not pass either.
        QCOMPARE(sender, form);
        QCOMPARE(int(Key), key);
        QCOMPARE(Shift, TShiftState(shift));
        order.append("form");
    };
    // Records the key presses that arrive at the button's widget. A local class cannot capture the
    // function's variables, hence the pointer to the list. Returning false passes the event on to
    // the widget, so watching changes nothing. Shift and Ctrl are skipped as in the form's
    // handler, because keyClick with a modifier also presses the modifier key itself.
    struct Watch : QObject {
        QStringList* order;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() != Qt::Key_Shift &&
                static_cast<QKeyEvent*>(event)->key() != Qt::Key_Control)
                order->append("button");
            return false;
        }
    } watch;
    watch.order = &order;
    button->Widget()->installEventFilter(&watch);
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    button->SetFocus();
    // Sent to the native window, not to the button, so the key takes the route of a real one and
    // the form has its chance to see it first. The window handle exists by now because the form
    // has been shown.
    QTest::keyClick(form->Window()->windowHandle(), Qt::Key(qtKey),
                    Qt::KeyboardModifiers(modifiers));
    // Checks order and number together: a second call of the handler or a press that missed the
    // button would change the list.
    QCOMPARE(order, QStringList({"form", "button"}));
}

void TestForm::handlerClearingTheKeyConsumesIt() {
    TForm* form = newForm();
    TBitBtn* button = addButton(form, 10);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    form->SetKeyPreview(true);
    bool consume = true;
    // Key is a reference, so writing 0 to it is how the handler tells the form that the key is
    // used up.
    form->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
        QCOMPARE(int(Key), 32);
        if (consume)
            Key = 0;
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    button->SetFocus();
    QTest::keyClick(form->Window()->windowHandle(), Qt::Key_Space);
    QCOMPARE(clicks, 0);
    // The second press is the counter-check. With the same handler leaving Key alone, the same key
    // must click once, which shows that the zero stopped the first press and not a missing focus.
    consume = false;
    QTest::keyClick(form->Window()->windowHandle(), Qt::Key_Space);
    QCOMPARE(clicks, 1);
}

void TestForm::withoutKeyPreviewKeysGoStraightToTheControl() {
    TForm* form = newForm();
    TBitBtn* button = addButton(form, 10);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    int previewed = 0;
    // This handler would swallow the key if it were called, so a wrong preview shows up twice:
    // previewed would be 1 and clicks would stay 0. SetKeyPreview is not called in this test, so
    // it runs with the form's default.
    form->OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) {
        ++previewed;
        Key = 0;
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    button->SetFocus();
    QTest::keyClick(form->Window()->windowHandle(), Qt::Key_Space);
    QCOMPARE(previewed, 0);
    QCOMPARE(clicks, 1);
}

void TestForm::activeControlIsTheFocusedButton() {
    TForm* form = newForm();
    auto* strip = new TPanel(form);
    strip->SetBounds(0, 0, 200, 50);
    strip->SetParent(form);
    QList<TBitBtn*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* button = new TBitBtn(form);
        button->SetBounds(i * 50, 5, 40, 25);
        // The buttons sit in the panel, not directly on the form, so ActiveControl has to find a
        // focused control one level further down.
        button->SetParent(strip);
        buttons.append(button);
    }
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    buttons[1]->SetFocus();
    QCOMPARE(form->ActiveControl(), buttons[1]);
    // Tab moves the focus from the second button to the third, and ActiveControl must follow
    // without a call to SetFocus.
    QTest::keyClick(form->Window()->windowHandle(), Qt::Key_Tab);
    QCOMPARE(form->ActiveControl(), buttons[2]);
    // Hiding the buttons, the focused one among them, leaves no active control.
    for (TBitBtn* button : buttons)
        button->Hide();
    // After the Tab the focus is on buttons[2], the last one hidden, so no button is left to take
    // the focus over when it goes.
    QCOMPARE(form->ActiveControl(), nullptr);
}

// Space and both Enter keys click the focused button once. Ctrl+Return stands beside plain Return
// to show that the modifier takes the click away.
void TestForm::keysOnAFocusedButton_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
}

void TestForm::keysOnAFocusedButton() {
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);
    TForm* form = newForm();
    TBitBtn* button = addButton(form, 10);
    // A second button that must stay untouched: a key handled by the form or passed on to a
    // neighbour would show in otherClicked.
    TBitBtn* other = addButton(form, 60);
    int clicked = 0;
    int otherClicked = 0;
    button->OnClick = [&](TObject*) { ++clicked; };
    other->OnClick = [&](TObject*) { ++otherClicked; };
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    button->SetFocus();
    // Goes straight to the button's widget, unlike the preview tests, so this checks the button's
    // own treatment of the key. KeypadModifier marks the row for the keypad's Enter.
    QTest::keyClick(button->Widget(), Qt::Key(qtKey), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked, clicks);
    QCOMPARE(otherClicked, 0);
}

void TestForm::closeAsksFirst_data() {
    QTest::addColumn<bool>("allowed");
    QTest::newRow("refused") << false;
    QTest::newRow("allowed") << true;
}

void TestForm::closeAsksFirst() {
    QFETCH(bool, allowed);
    TForm* mainForm = nullptr;
    // CreateForm fills the pointer in and makes the application's first form the main one, whose
    // closing ends the loop. Taking that role away from the form under test leaves plain closing
    // to be checked.
    m_app->CreateForm(mainForm);  // the main form is another one
    TForm* form = newForm();
    QStringList events;
    // CanClose is the answer handed back to Close: false stops it before OnClose runs, so the
    // refused row expects "query" alone.
    form->OnCloseQuery = [&](TObject*, bool& CanClose) {
        events.append("query");
        CanClose = allowed;
    };
    form->OnClose = [&](TObject*, TCloseAction& action) {
        events.append("close");
        // The action arrives already set to hiding. The handler leaves it so, and the form object
        // is still there to be asked for Visible after Close.
        QCOMPARE(action, TCloseAction::caHide);
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Window()));
    form->Close();
    QCOMPARE(events, allowed ? QStringList({"query", "close"}) : QStringList({"query"}));
    // Both the form's own flag and the Qt window are checked, since the two could disagree. A
    // refused close leaves both true.
    QCOMPARE(form->Visible(), !allowed);
    QCOMPARE(form->Window()->isVisible(), !allowed);
}

void TestForm::closingTheMainFormEndsTheLoop() {
    TForm* mainForm = nullptr;
    m_app->CreateForm(mainForm);
    QCOMPARE(m_app->MainForm(), mainForm);
    int queries = 0;
    // The count is raised before the comparison: the first query gives 1 > 1, a refusal, and the
    // second 2 > 1, which lets the form close.
    mainForm->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++queries > 1; };
    int shown = 0;
    mainForm->OnShow = [&](TObject*) { ++shown; };
    // The first close is refused and the loop goes on; the second ends it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] { mainForm->Close(); });
    closer.start(20);
    m_app->Run();
    // Exactly two: a loop that survived the accepted close would let the timer ask again.
    QCOMPARE(queries, 2);
    // The test does not show the form itself, so the one OnShow comes from Run.
    QCOMPARE(shown, 1);
    QVERIFY(!m_app->Running());
}

void TestForm::formImagePaintsEveryControlWhileHidden() {
    TForm* form = newForm();
    form->SetColor(clWhite);
    // A trapezoid, 100 wide at the top and 200 at the bottom. At y = 5 its left edge is at x =
    // 47.5 and its right edge at 152.5, so the pixels checked at (5, 5) and (190, 5) both lie
    // outside it.
    form->SetWindowRgn(QPolygon({{50, 0}, {150, 0}, {200, 100}, {0, 100}}));
    auto* corner = new TShape(form);
    corner->SetBounds(0, 0, 20, 20);
    corner->Brush()->SetColor(clRed);
    corner->Pen()->SetColor(clRed);
    corner->SetParent(form);
    auto* panel = new TPanel(form);
    panel->SetBounds(100, 40, 60, 40);
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetBorderStyle(TBorderStyle::bsSingle);
    panel->SetCtl3D(false);
    panel->SetColor(clYellow);
    panel->SetParent(form);
    auto* inPanel = new TShape(form);
    inPanel->SetBounds(10, 10, 20, 20);
    inPanel->Brush()->SetColor(clBlue);
    inPanel->Pen()->SetColor(clBlue);
    // The parent is the panel, so the shape's position counts from inside the panel's border of
    // one pixel, not from the form's corner.
    inPanel->SetParent(panel);
    auto* hidden = new TShape(form);
    hidden->SetBounds(60, 60, 20, 20);
    hidden->Brush()->SetColor(clLime);
    hidden->SetParent(form);
    // Hidden on its own while the whole form is hidden too. The image has to tell the two apart: a
    // control hidden by itself is left out, while the others are painted although no window is on
    // the screen.
    hidden->Hide();
    QVERIFY(!form->Window()->isVisible());
    const QImage image = form->GetFormImage();
    QCOMPARE(image.size(), QSize(200, 100));
    QCOMPARE(image.pixel(5, 5), qRgb(255, 0, 0));       // outside the region: still drawn
    QCOMPARE(image.pixel(100, 40), qRgb(0, 0, 0));      // the panel's border
    // Five pixels in from the panel's corner at (100, 40): past the border, and before the blue
    // shape that starts at (111, 51).
    QCOMPARE(image.pixel(105, 45), qRgb(255, 255, 0));  // the panel
    QCOMPARE(image.pixel(100 + 1 + 15, 40 + 1 + 15), qRgb(0, 0, 255));  // shape in the panel
    QCOMPARE(image.pixel(70, 70), qRgb(255, 255, 255));  // the hidden shape is left out
    QCOMPARE(image.pixel(190, 5), qRgb(255, 255, 255));
}

void TestForm::deactivateOnlyForAnotherWindowOfTheProgram() {
    TForm* first = newForm();
    TForm* second = newForm();
    QStringList events;
    first->OnDeactivate = [&](TObject*) { events.append("first deactivated"); };
    second->OnDeactivate = [&](TObject*) { events.append("second deactivated"); };
    first->Show();
    QVERIFY(QTest::qWaitForWindowActive(first->Window()));
    second->Show();
    QVERIFY(QTest::qWaitForWindowActive(second->Window()));
    // Retries while events are processed, because the handler may run only after the second window
    // has become active.
    QTRY_COMPARE(events, QStringList({"first deactivated"}));
    // Leaving the program is not a deactivation of its forms.
    QApplication::setActiveWindow(nullptr);
    QTRY_VERIFY(!second->Window()->isActiveWindow());
    QCOMPARE(events, QStringList({"first deactivated"}));
}

// Code that holds a form as a plain control or windowed control, as the launcher's and the
// panels' loops do, gets the form's own showing and measuring.
void TestForm::callsThroughTheBaseClassActOnTheForm() {
    TForm* form = newForm();
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption(QStringLiteral("&File"));
    menu->Items()->Add(file);
    form->SetMenu(menu);
    // Set again after the menu is attached, so that the sizes checked below are those of a form
    // with a menu bar.
    form->SetClientSize(200, 100);
    // The same object seen through two base types. The calls below are made through these
    // pointers, so they check that the base classes' Show, Hide and client sizes reach the form's
    // window.
    TControl* control = form;
    TWinControl* windowed = form;

    control->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    QCOMPARE(windowed->ClientWidth(), 200);
    QCOMPARE(windowed->ClientHeight(), 100);
    // The client height stays 100, so the menu bar must add to the form's total height.
    QVERIFY2(form->Height() > 100, "the menu bar lies outside the client area");

    control->Hide();
    QVERIFY(!form->Window()->isVisible());
}

// A window the program placed is not moved elsewhere by the window system when it appears.
void TestForm::moveToPlacesTheWindowBeforeItIsFirstShown() {
    TForm* form = newForm();
    form->MoveTo(30, 40);
    // The position must be readable at once, before there is a window on the screen to ask.
    QCOMPARE(QPoint(form->Left(), form->Top()), QPoint(30, 40));
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Window()));
    // The window's pos() includes the frame, so it is the outer corner that has to stand at (30,
    // 40), not the client area.
    QCOMPARE(form->Window()->pos(), QPoint(30, 40));
    QCOMPARE(QPoint(form->Left(), form->Top()), QPoint(30, 40));
}

void TestForm::formLeftWhileActiveDeactivatesOnce_data() {
    QTest::addColumn<bool>("close");
    QTest::newRow("hidden") << false;
    QTest::newRow("closed") << true;
}

// A form that hides itself while active (a panel's Exit) deactivates at once: the window system
// may activate nothing, or the other form only later.
void TestForm::formLeftWhileActiveDeactivatesOnce() {
    QFETCH(bool, close);
    TForm* other = newForm();
    TForm* form = newForm();
    QStringList events;
    // Records the state of the form at the time of the call. "hidden" therefore also proves that
    // Visible is already false when OnDeactivate runs.
    form->OnDeactivate = [&](TObject*) { events.append(form->Visible() ? "visible" : "hidden"); };
    other->Show();
    QVERIFY(QTest::qWaitForWindowActive(other->Window()));
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(form->Window()));
    if (close)
        form->Close();
    else
        form->Hide();
    // A plain comparison with no waiting before it: the event loop has not run since Close or
    // Hide, so the handler must have been called from within that call.
    QCOMPARE(events, QStringList({"hidden"}));
    other->Show();
    QTRY_VERIFY(other->Window()->isActiveWindow());
    // Leaves time for a late notice from the window system. A second "hidden" arriving with the
    // other form's activation would show up in the next comparison.
    QTest::qWait(50);
    QCOMPARE(events, QStringList({"hidden"}));
    // Shown and hidden again while the other form stays active: nothing more.
    QApplication::setActiveWindow(other->Window());
    // The form is shown and hidden without events being processed in between, so it has no chance
    // to become the active one and owes no further deactivation.
    form->SetVisible(true);
    form->SetVisible(false);
    QCOMPARE(events, QStringList({"hidden"}));
}

void TestForm::comingBackThroughAnotherFormDeactivatesTheActiveOne() {
    TForm* first = newForm();
    TForm* second = newForm();
    QStringList events;
    first->OnDeactivate = [&](TObject*) { events.append("first deactivated"); };
    first->OnActivate = [&](TObject*) { events.append("first activated"); };
    second->OnActivate = [&](TObject*) { events.append("second activated"); };
    // The first form is shown last so that it ends up active. The activations this causes are
    // dropped by the clear() below.
    second->Show();
    first->Show();
    QVERIFY(QTest::qWaitForWindowActive(first->Window()));
    events.clear();
    // The program is left with the first form active, then entered through the second.
    QApplication::setActiveWindow(nullptr);
    QTRY_VERIFY(!first->Window()->isActiveWindow());
    QApplication::setActiveWindow(second->Window());
    // The first form's deactivation is held back while the program is left and comes when another
    // form takes over, before that form's activation. The first form's OnActivate is recorded as
    // well, so a stray call would spoil the list.
    QTRY_COMPARE(events, QStringList({"first deactivated", "second activated"}));
}

namespace {

// What a data row does to the forms between minimising and restoring the main form.
enum class WhileMinimised { Nothing, HideA, ShowA, ShowC };

}  // namespace

// Lets the enum be used as a test data column. The macro specialises a Qt template, so it has to
// stand outside the namespace.
Q_DECLARE_METATYPE(WhileMinimised)

void TestForm::minimisingTheMainFormTakesTheShownFormsAlong_data() {
    QTest::addColumn<bool>("takesForms");
    QTest::addColumn<WhileMinimised>("meanwhile");
    // The three text columns hold the names of the forms joined by blanks, in the order A, B, C.
    // An empty text means that none is there.
    QTest::addColumn<QString>("onScreenWhileMinimised");
    QTest::addColumn<QString>("onScreenAfter");
    QTest::addColumn<QString>("shownAfter");
    // A and B are shown, C is hidden; "on screen" is the window, "shown" the form's own flag.
    QTest::newRow("shown forms leave and come back, the hidden one stays hidden")
        << true << WhileMinimised::Nothing << ""
        << "A B"
        << "A B";
    QTest::newRow("a form hidden meanwhile stays hidden") << true << WhileMinimised::HideA << ""
                                                          << "B"
                                                          << "B";
    // Showing A again affects A alone: B stays off the screen until the main form is back.
    QTest::newRow("a form shown meanwhile comes back at once")
        << true << WhileMinimised::ShowA << "A"
        << "A B"
        << "A B";
    QTest::newRow("a hidden form shown meanwhile appears") << true << WhileMinimised::ShowC << "C"
                                                           << "A B C"
                                                           << "A B C";
    QTest::newRow("switched off, the forms stay on the screen")
        << false << WhileMinimised::Nothing << "A B"
        << "A B"
        << "A B";
}

void TestForm::minimisingTheMainFormTakesTheShownFormsAlong() {
    QFETCH(bool, takesForms);
    QFETCH(WhileMinimised, meanwhile);
    QFETCH(QString, onScreenWhileMinimised);
    QFETCH(QString, onScreenAfter);
    QFETCH(QString, shownAfter);
    const bool before = TForm::MinimizeTakesForms();
    TForm::SetMinimizeTakesForms(takesForms);
    // The setting is static and outlives the application object. A failed QCOMPARE returns early,
    // so the old value is put back by a destructor, which runs on that way out as well.
    struct Restore {
        bool value;
        ~Restore() { TForm::SetMinimizeTakesForms(value); }
    } restore{before};

    TForm* mainForm = nullptr;
    m_app->CreateForm(mainForm);
    mainForm->SetClientSize(200, 100);
    // The fixed order of this list decides the order of names in the texts compared below. The
    // main form is left out, since its own state is not what is compared.
    const QList<std::pair<QString, TForm*>> others{
        {"A", newForm()}, {"B", newForm()}, {"C", newForm()}};
    mainForm->Show();
    QVERIFY(QTest::qWaitForWindowActive(mainForm->Window()));
    TForm* a = others[0].second;
    others[1].second->Show();
    a->Show();
    // A place chosen by the program, so that the check at the end can tell whether A came back
    // where it was.
    a->MoveTo(40, 50);
    QVERIFY(QTest::qWaitForWindowActive(a->Window()));
    // Asks the Qt window, while shown below asks the form's own flag. The two differ when a form
    // has been taken off the screen along with the main form and still counts as shown.
    const auto onScreen = [&] {
        QStringList names;
        for (const auto& [name, form] : others) {
            if (form->Window()->isVisible())
                names << name;
        }
        return names.join(u' ');
    };
    const auto shown = [&] {
        QStringList names;
        for (const auto& [name, form] : others) {
            if (form->Visible())
                names << name;
        }
        return names.join(u' ');
    };

    mainForm->Window()->setWindowState(Qt::WindowMinimized);
    // The program still counts its forms as shown.
    QCOMPARE(shown(), QStringLiteral("A B"));
    if (meanwhile == WhileMinimised::HideA)
        a->Hide();
    else if (meanwhile == WhileMinimised::ShowA)
        a->Show();
    else if (meanwhile == WhileMinimised::ShowC)
        others[2].second->Show();
    // Compared without waiting, so the forms must have left the screen, or come back to it, within
    // the calls above.
    QCOMPARE(onScreen(), onScreenWhileMinimised);

    mainForm->Window()->setWindowState(Qt::WindowNoState);
    QCOMPARE(onScreen(), onScreenAfter);
    QCOMPARE(shown(), shownAfter);
    // Skipped where A was hidden meanwhile. In the other rows A must stand at its old place,
    // whether it left the screen or not.
    if (a->Visible())
        QCOMPARE(a->Window()->pos(), QPoint(40, 50));
    // With no form touched in between, the main form must end up active and not one of the forms
    // that came back with it. Activation may come late, hence the retry.
    if (takesForms && meanwhile == WhileMinimised::Nothing)
        QTRY_COMPARE(QApplication::activeWindow(), mainForm->Window());
}

// Supplies main() with a QApplication and runs the tests. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
