// Menu items as the program builds them: captions with access letters, separators, hints,
// check marks that only the program sets, and radio groups.
#include "platform/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QtTest>

namespace {

// Gives the new item the same owner as its parent and adds it to the parent, so calls in sequence
// build the menu from top to bottom. The caller gets a pointer for further settings and does not
// delete it.
TMenuItem* addItem(TMenuItem* parent, const QString& caption, const QString& hint = {}) {
    auto* item = new TMenuItem(parent->Owner());
    item->SetCaption(caption);
    item->SetHint(hint);
    parent->Add(item);
    return item;
}

}  // namespace

// There is no init here: each test builds its own menu on the stack, so no item or check mark
// carries over. Most checks compare the item with the QAction that shows it, as the two must
// agree.
class TestMenus : public QObject {
    Q_OBJECT

private slots:
    void menuBarShowsTheTree();
    void noCheckMarkAtStart();
    void triggeringLeavesTheCheckMarkToTheHandler_data();
    void triggeringLeavesTheCheckMarkToTheHandler();
    void checkingARadioItemClearsItsGroup();
    void triggeringTheCheckedRadioItemKeepsIt();
    void popupMenuItems();
};

void TestMenus::menuBarShowsTheTree() {
    // Declared before the menu and therefore destroyed after it, so the widget given to
    // CreateMenuBar outlives the menu.
    QWidget window;
    TMainMenu menu(nullptr);
    TMenuItem* file = addItem(menu.Items(), "&File");
    addItem(file, "P&rint Setup...", "Change printer setup");
    addItem(file, "-");
    addItem(file, "E&xit", "Exit this application");
    addItem(menu.Items(), "Simulation");
    QMenuBar* bar = menu.CreateMenuBar(&window);
    const QList<QAction*> top = bar->actions();
    QCOMPARE(top.size(), 2);
    // The ampersand stays in the text, since Qt marks access letters in the same way.
    QCOMPARE(top.at(0)->text(), "&File");
    QCOMPARE(top.at(1)->text(), "Simulation");
    const QList<QAction*> entries = top.at(0)->menu()->actions();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0)->text(), "P&rint Setup...");
    QCOMPARE(entries.at(0)->statusTip(), "Change printer setup");
    QVERIFY(entries.at(1)->isSeparator());
    // A bare line: a style would draw a separator's text beside it.
    QVERIFY(entries.at(1)->text().isEmpty());
    // Only the action loses the text: the item itself still answers with the caption the program
    // gave it.
    QCOMPARE(file->Items(1)->Caption(), "-");
    QVERIFY(!entries.at(0)->isSeparator());
    QCOMPARE(entries.at(2)->statusTip(), "Exit this application");
    QCOMPARE(file->Items(2)->Hint(), "Exit this application");
    // An access letter is not a shortcut. The ampersand must not put a key sequence on the action.
    QVERIFY(entries.at(0)->shortcut().isEmpty());
}

void TestMenus::noCheckMarkAtStart() {
    TMainMenu menu(nullptr);
    TMenuItem* sound = addItem(menu.Items(), "&Sound");
    TMenuItem* on = addItem(sound, "&Sound On");
    QVERIFY(!on->Checked());
    QVERIFY(!on->Action()->isChecked());
    // An item that was never checked must not be checkable either, or a style could draw an empty
    // box beside it.
    QVERIFY(!on->Action()->isCheckable());
}

// The last column follows from the first two: the mark changes if the handler toggles it and
// otherwise stays as it was.
void TestMenus::triggeringLeavesTheCheckMarkToTheHandler_data() {
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("handlerToggles");
    QTest::addColumn<bool>("checkedAfter");
    QTest::newRow("unchecked, handler does nothing") << false << false << false;
    QTest::newRow("checked, handler does nothing") << true << false << true;
    QTest::newRow("unchecked, handler sets the mark") << false << true << true;
    QTest::newRow("checked, handler clears the mark") << true << true << false;
}

void TestMenus::triggeringLeavesTheCheckMarkToTheHandler() {
    QFETCH(bool, checkedBefore);
    QFETCH(bool, handlerToggles);
    QFETCH(bool, checkedAfter);
    TMainMenu menu(nullptr);
    TMenuItem* simulation = addItem(menu.Items(), "Simulation");
    TMenuItem* item = addItem(simulation, "Random Light Simulation");
    item->SetChecked(checkedBefore);
    int clicks = 0;
    // A failed QCOMPARE in here returns from the lambda only, before the count goes up. The locals
    // captured by reference are still alive, because trigger() calls the handler before it
    // returns.
    item->OnClick = [&](TObject* sender) {
        QCOMPARE(sender, item);
        ++clicks;
        if (handlerToggles)
            item->SetChecked(!item->Checked());
    };
    // Qt flips a checkable action by itself when it is triggered. The item has to undo that before
    // the handler runs: in the last row the handler must read true to write false.
    item->Action()->trigger();
    QCOMPARE(clicks, 1);
    QCOMPARE(item->Checked(), checkedAfter);
    QCOMPARE(item->Action()->isChecked(), checkedAfter);
}

void TestMenus::checkingARadioItemClearsItsGroup() {
    TPopupMenu menu(nullptr);
    QList<TMenuItem*> group;
    for (const char* caption : {"Clockwise", "Counter", "Off"}) {
        TMenuItem* item = addItem(menu.Items(), caption);
        item->SetRadioItem(true);
        group.append(item);
    }
    // A fourth radio item in the same menu but with group index 1. It is checked first and has to
    // stay so while the mark moves among the other three.
    TMenuItem* other = addItem(menu.Items(), "Other group");
    other->SetRadioItem(true);
    other->SetGroupIndex(1);
    other->SetChecked(true);
    menu.Menu();  // the actions exist once the menu does
    group[0]->SetChecked(true);
    group[2]->SetChecked(true);
    // Checking the third item is what cleared the first. The second was never checked, and no call
    // here clears any of them directly.
    QCOMPARE(group[0]->Checked(), false);
    QCOMPARE(group[1]->Checked(), false);
    QCOMPARE(group[2]->Checked(), true);
    QVERIFY(other->Checked());
    QVERIFY(!group[0]->Action()->isChecked());
    QVERIFY(group[2]->Action()->isChecked());
    QVERIFY(group[2]->Action()->actionGroup());
    // Separate action groups keep Qt from clearing a mark across group indexes.
    QVERIFY(group[2]->Action()->actionGroup() != other->Action()->actionGroup());
    // Clearing the one checked item leaves the group with none.
    group[2]->SetChecked(false);
    QVERIFY(!group[2]->Action()->isChecked());
}

void TestMenus::triggeringTheCheckedRadioItemKeepsIt() {
    TPopupMenu menu(nullptr);
    TMenuItem* a = addItem(menu.Items(), "A");
    TMenuItem* b = addItem(menu.Items(), "B");
    a->SetRadioItem(true);
    b->SetRadioItem(true);
    menu.Menu();
    a->SetChecked(true);
    // Triggering the item that holds the mark must neither clear it nor move it.
    a->Action()->trigger();
    QVERIFY(a->Checked());
    QVERIFY(a->Action()->isChecked());
    // With no handler set, triggering b changes nothing: the mark stays on a, in the items and in
    // their actions alike.
    b->Action()->trigger();
    QVERIFY(a->Checked());
    QVERIFY(a->Action()->isChecked());
    QVERIFY(!b->Action()->isChecked());
}

void TestMenus::popupMenuItems() {
    TPopupMenu menu(nullptr);
    addItem(menu.Items(), "&Clockwise");
    addItem(menu.Items(), "-");
    TMenuItem* off = addItem(menu.Items(), "Off");
    QStringList clicked;
    off->OnClick = [&](TObject*) { clicked.append("Off"); };
    // The hook receives the menu that Popup opens and picks its last entry in the user's place, so
    // the test needs no pointer or keyboard.
    TPopupMenu::PopupHook = [](QMenu* shown) { shown->actions().last()->trigger(); };
    menu.Popup(0, 0);
    // The hook is static and would otherwise still be set for whatever menu is opened next.
    TPopupMenu::PopupHook = nullptr;
    QCOMPARE(clicked, QStringList({"Off"}));
    QCOMPARE(menu.Menu()->actions().size(), 3);
    QVERIFY(menu.Menu()->actions().at(1)->isSeparator());
}

// The application object made here must exist before a test creates a QWidget or QMenu.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
