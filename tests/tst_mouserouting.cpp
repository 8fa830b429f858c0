// Mouse routing of windowed controls to their windowless children: the target under the
// pointer, the left-button-only capture, clicks, double clicks and pop-up menus.
#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/Menus.h"
#include "platform/Panel.h"
#include "tests/support/PlatformProbe.h"

#include <QMenu>
#include <QWindow>
#include <QtTest>

#include <memory>

// Every test sends mouse events to the form's native window and then compares the log, in which
// each probe writes its name, the event and the position relative to itself. The order of entries
// is part of what is checked. init builds the same layout for each row, and cleanup takes it down.
class TestMouseRouting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pressGoesToTopmostVisibleChild_data();
    void pressGoesToTopmostVisibleChild();
    void leftPressCapturesUntilRelease();
    void clickComesBeforeMouseUp();
    void clickOnlyWhenReleasedInside_data();
    void clickOnlyWhenReleasedInside();
    void otherButtonsDoNotCapture_data();
    void otherButtonsDoNotCapture();
    void windowRegionClipsInput();
    void otherButtonsReachAnotherWindow_data();
    void otherButtonsReachAnotherWindow();
    void leftButtonCaptureKeepsOtherWindowsOut();
    void leftDoubleClick();
    void otherButtonsDoubleClick_data();
    void otherButtonsDoubleClick();
    void popupMenuOpensOnRightRelease_data();
    void popupMenuOpensOnRightRelease();

private:
    // Events sent to a QWindow still have to be routed to a widget and then to a control, which is
    // what is tested here. The handle exists only once the form has been shown, as init does.
    QWindow* window() const { return m_form->Window()->windowHandle(); }
    // Qt reports the pointer arriving before a press somewhere new; tests start from there.
    void startAt(const QPoint& at);

    // Declared before m_app and so destroyed after it: the probes hold a pointer to this list for
    // as long as they live.
    QStringList m_log;
    // Owns the form, and through it the controls. The raw pointers below are stale from cleanup
    // until the next init.
    std::unique_ptr<TApplication> m_app;
    TForm* m_form = nullptr;
    TPanel* m_panel = nullptr;
    PlatformProbe* m_inPanel = nullptr;
};

// The form's client area, 200 x 120:
//   A (10,10 60x40) under B (40,20 60x40); E (120,5 75x50) under a hidden C and a disabled D;
//   a bordered panel (100,60 90x50, client offset 2) holding P (5,5 20x20).
void TestMouseRouting::init() {
    m_log.clear();
    m_app = std::make_unique<TApplication>();
    m_form = new TForm(m_app.get());
    m_form->SetName(QStringLiteral("form"));
    m_form->SetClientSize(200, 120);
    // The form logs presses only. Moves and releases over its bare area leave no entry, so their
    // absence from an expected log says just that no probe got them.
    m_form->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) {
        m_log.append(QStringLiteral("form:down %1,%2").arg(x).arg(y));
    };
    new PlatformProbe(m_form, QStringLiteral("A"), {10, 10, 60, 40}, Qt::red, &m_log);
    // Created after A and so above it where they overlap, at x 40 to 69 and y 20 to 49.
    new PlatformProbe(m_form, QStringLiteral("B"), {40, 20, 60, 40}, Qt::blue, &m_log);
    new PlatformProbe(m_form, QStringLiteral("E"), {120, 5, 75, 50}, Qt::green, &m_log);
    // C and D are created after E and lie above it. If either took part in the search for a
    // target, it would win over E.
    auto* hidden =
        new PlatformProbe(m_form, QStringLiteral("C"), {120, 5, 30, 30}, Qt::cyan, &m_log);
    hidden->Hide();
    auto* disabled =
        new PlatformProbe(m_form, QStringLiteral("D"), {160, 5, 30, 30}, Qt::yellow, &m_log);
    disabled->SetEnabled(false);
    m_panel = new TPanel(m_form);
    m_panel->SetName(QStringLiteral("panel"));
    m_panel->SetBounds(100, 60, 90, 50);
    m_panel->SetBorderStyle(TBorderStyle::bsSingle);
    m_panel->SetParent(m_form);
    // The panel logs releases only, with L standing for every button but the right one.
    m_panel->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        const char* name = button == TMouseButton::mbRight ? "R" : "L";
        m_log.append(QStringLiteral("panel:up %1 %2,%3").arg(name).arg(x).arg(y));
    };
    // P starts at (107, 67) on the form: the panel's corner (100, 60), plus the client offset of
    // 2, plus P's own (5, 5).
    m_inPanel = new PlatformProbe(m_panel, QStringLiteral("P"), {5, 5, 20, 20}, Qt::gray, &m_log);
    m_form->Show();
    // Mouse events need a window that is really on screen. A failure here makes QtTest skip the
    // test body.
    QVERIFY(QTest::qWaitForWindowExposed(m_form->Window()));
}

void TestMouseRouting::startAt(const QPoint& at) {
    // The log is cleared after the move and not before, so that entries caused by the pointer's
    // arrival are dropped.
    QTest::mouseMove(window(), at);
    m_log.clear();
}

void TestMouseRouting::cleanup() {
    // A hook may hold references to the locals of a test that has ended, so it goes before
    // anything else is torn down.
    TPopupMenu::PopupHook = nullptr;
    m_app.reset();
    // Checked once the controls are destroyed: a capture left over now would point to a deleted
    // control and misroute the next test's events.
    QCOMPARE(TControl::CaptureControl(), nullptr);
}

void TestMouseRouting::pressGoesToTopmostVisibleChild_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("expected");
    // (50, 30) lies in both A and B. B must get it, at 50 - 40 = 10 and 30 - 20 = 10.
    QTest::newRow("later control lies above the earlier one") << QPoint(50, 30) << "B:down L 10,10";
    QTest::newRow("earlier control where nothing covers it") << QPoint(15, 15) << "A:down L 5,5";
    QTest::newRow("hidden control is passed over") << QPoint(125, 10) << "E:down L 5,5";
    // (165, 10) is inside the disabled D, yet E gets it: 165 - 120 = 45 and 10 - 5 = 5.
    QTest::newRow("disabled control is passed over") << QPoint(165, 10) << "E:down L 45,5";
    QTest::newRow("bare client area goes to the window") << QPoint(5, 100) << "form:down 5,100";
    // 110 - 107 = 3 and 71 - 67 = 4. Leaving out the border's offset of 2 would give 5,6 instead.
    QTest::newRow("child of a bordered panel, relative to the child")
        << QPoint(110, 71) << "P:down L 3,4";
}

void TestMouseRouting::pressGoesToTopmostVisibleChild() {
    QFETCH(QPoint, at);
    QFETCH(QString, expected);
    startAt(at);
    QTest::mousePress(window(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    // first() must not be called on an empty list, so this has to come before the comparison. Only
    // the first entry matters, since the release adds more.
    QVERIFY(!m_log.isEmpty());
    QCOMPARE(m_log.first(), expected);
}

void TestMouseRouting::leftPressCapturesUntilRelease() {
    // (15, 15) is A's own (5, 5), outside B, and most tests below press there.
    startAt(QPoint(15, 15));
    QTest::mousePress(window(), Qt::LeftButton, {}, {15, 15});
    // Over another control, over the bare form, then off the window altogether.
    QTest::mouseMove(window(), {130, 20});
    QTest::mouseMove(window(), {5, 100});
    QTest::mouseMove(window(), {199, 119});
    QTest::mouseRelease(window(), Qt::LeftButton, {}, {130, 20});
    // With the button up the pointer is routed by position again.
    QTest::mouseMove(window(), {131, 20});
    // While captured, positions are the form's less A's corner (10, 10), so they may be negative
    // or beyond its size: (5, 100) gives -5,90. The second move to 120,10 is the pointer arriving
    // at the release point. After the release, (131, 20) belongs to E, at 11,15.
    const QStringList expected{"A:down L 5,5",  "A:move 120,10", "A:move -5,90", "A:move 189,109",
                               "A:move 120,10", "A:up L 120,10", "E:move 11,15"};
    QVERIFY2(m_log == expected, qPrintable(m_log.join(" | ")));
    QCOMPARE(TControl::CaptureControl(), nullptr);
}

// The click event comes between the press and the release, so a handler for the release runs after
// the one for the click.
void TestMouseRouting::clickComesBeforeMouseUp() {
    startAt(QPoint(15, 15));
    QTest::mouseClick(window(), Qt::LeftButton, {}, {15, 15});
    QCOMPARE(m_log.join(" | "), QStringList({"A:down L 5,5", "A:click", "A:up L 5,5"}).join(" | "));
}

void TestMouseRouting::clickOnlyWhenReleasedInside_data() {
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<bool>("clicked");
    // (20, 40) is in A and left of B, which starts at x 40.
    QTest::newRow("released over the control") << QPoint(20, 40) << true;
    QTest::newRow("released over the bare form") << QPoint(5, 100) << false;
}

void TestMouseRouting::clickOnlyWhenReleasedInside() {
    QFETCH(QPoint, releaseAt);
    QFETCH(bool, clicked);
    startAt(QPoint(15, 15));
    QTest::mousePress(window(), Qt::LeftButton, {}, {15, 15});
    // The pointer leaves A in both rows. Coming back before the release must still make a click,
    // so only the place of release decides.
    QTest::mouseMove(window(), {5, 100});
    QTest::mouseMove(window(), releaseAt);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, releaseAt);
    QCOMPARE(m_log.contains("A:click"), clicked);
    // A still gets the release when there is no click, because it holds the capture.
    QVERIFY(m_log.last().startsWith("A:up L"));
}

void TestMouseRouting::otherButtonsDoNotCapture_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("right button") << Qt::RightButton << "R";
    QTest::newRow("middle button") << Qt::MiddleButton << "M";
}

void TestMouseRouting::otherButtonsDoNotCapture() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, name);
    startAt(QPoint(15, 15));
    QTest::mousePress(window(), button, {}, {15, 15});
    QTest::mouseMove(window(), {130, 20});   // over E
    QTest::mouseMove(window(), {199, 119});  // over the bare form
    QTest::mouseMove(window(), {260, 60});   // off the window: nobody
    QTest::mouseRelease(window(), button, {}, {260, 60});
    // With no capture, E sees the pointer at 130 - 120 = 10 and 20 - 5 = 15 while A's button is
    // still down. The release off the window reaches no probe, so A gets a press with no release
    // to match it.
    QCOMPARE(m_log.join(" | "), "A:down " + name + " 5,5 | E:move 10,15");
    // Released over another control, the release goes to that one.
    startAt({15, 15});
    // The same press again, now with the release over E: the control that gets the release never
    // saw the press.
    QTest::mousePress(window(), button, {}, {15, 15});
    QTest::mouseMove(window(), {130, 20});
    QTest::mouseRelease(window(), button, {}, {130, 20});
    QCOMPARE(m_log.join(" | "), "A:down " + name + " 5,5 | E:move 10,15 | E:up " + name + " 10,15");
}

void TestMouseRouting::windowRegionClipsInput() {
    // Only the left half of the window is inside its region.
    m_form->SetWindowRgn(QPolygon(QRect(0, 0, 100, 120)));
    startAt(QPoint(15, 15));
    QTest::mousePress(window(), Qt::RightButton, {}, {15, 15});
    // (130, 20) is over E but outside the region, which ends at x 100. E must see neither this
    // move nor the release and the left press that follow.
    QTest::mouseMove(window(), {130, 20});
    QTest::mouseRelease(window(), Qt::RightButton, {}, {130, 20});
    QTest::mousePress(window(), Qt::LeftButton, {}, {130, 20});
    QTest::mouseRelease(window(), Qt::LeftButton, {}, {130, 20});
    QCOMPARE(m_log.join(" | "), QStringList({"A:down R 5,5"}).join(" | "));
    // A left-button capture still follows the pointer out of the region.
    startAt({15, 15});
    QTest::mousePress(window(), Qt::LeftButton, {}, {15, 15});
    QTest::mouseMove(window(), {130, 20});
    QTest::mouseRelease(window(), Qt::LeftButton, {}, {130, 20});
    // A gets positions from outside the region, and there is no click as the release is not over
    // A.
    QCOMPARE(m_log.join(" | "),
             QStringList({"A:down L 5,5", "A:move 120,10", "A:up L 120,10"}).join(" | "));
}

void TestMouseRouting::otherButtonsReachAnotherWindow_data() {
    // Uses the same two rows, right and middle, so a button added there is tested here too.
    otherButtonsDoNotCapture_data();
}

// A second window of the program beside the first: moves and the release of a button other
// than the left go to whatever lies under the pointer, even in the other window.
void TestMouseRouting::otherButtonsReachAnotherWindow() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, name);
    // Owned by the application, so cleanup destroys it together with the first form.
    auto* other = new TForm(m_app.get());
    other->SetName(QStringLiteral("other"));
    other->SetClientSize(100, 100);
    other->SetBounds(400, 0, 100, 100);
    new PlatformProbe(other, QStringLiteral("F"), {10, 10, 50, 50}, Qt::red, &m_log);
    other->Show();
    QVERIFY(QTest::qWaitForWindowExposed(other->Window()));
    // Measured from where the windows really are and not from the bounds asked for, since the
    // window system may place them elsewhere.
    const QPoint offset =
        other->Window()->mapToGlobal(QPoint()) - m_form->Window()->mapToGlobal(QPoint());
    startAt({15, 15});
    QTest::mousePress(window(), button, {}, {15, 15});
    // Still sent to the first window and in its coordinates, as the system does while a button is
    // held. The point is (20, 30) in the other window, which is (10, 20) in F.
    QTest::mouseMove(window(), offset + QPoint(20, 30));
    QTest::mouseRelease(window(), button, {}, offset + QPoint(20, 30));
    QCOMPARE(m_log.join(" | "), "A:down " + name + " 5,5 | F:move 10,20 | F:up " + name + " 10,20");
}

void TestMouseRouting::leftButtonCaptureKeepsOtherWindowsOut() {
    auto* other = new TForm(m_app.get());
    other->SetClientSize(100, 100);
    other->SetBounds(400, 0, 100, 100);
    new PlatformProbe(other, QStringLiteral("F"), {10, 10, 50, 50}, Qt::red, &m_log);
    other->Show();
    QVERIFY(QTest::qWaitForWindowExposed(other->Window()));
    // F's point (20, 30) seen from the first window, which is the form in which events sent to
    // that window must give it.
    const QPoint overF =
        other->Window()->mapToGlobal(QPoint(20, 30)) - m_form->Window()->mapToGlobal(QPoint());
    startAt({15, 15});
    QTest::mousePress(window(), Qt::LeftButton, {}, {15, 15});
    QTest::mouseMove(window(), overF);
    // A right click while the left button holds the mouse goes to the holder as well.
    QTest::mousePress(window(), Qt::RightButton, {}, overF);
    QTest::mouseRelease(window(), Qt::RightButton, {}, overF);
    // The right button's release must not have ended the capture: this left release has to reach A
    // as well.
    QTest::mouseRelease(window(), Qt::LeftButton, {}, overF);
    // A holds the capture, so the expected position is counted from A's corner (10, 10) and not
    // from F's.
    const QPoint local = overF - QPoint(10, 10);
    const QString at = QStringLiteral("%1,%2").arg(local.x()).arg(local.y());
    // No entry from F may appear, and no click either, since the left button comes up away from A.
    QCOMPARE(m_log.join(" | "), QStringList({"A:down L 5,5", "A:move " + at, "A:down R " + at,
                                             "A:up R " + at, "A:up L " + at})
                                    .join(" | "));
}

void TestMouseRouting::leftDoubleClick() {
    startAt(QPoint(15, 15));
    QTest::mouseDClick(window(), Qt::LeftButton, {}, {15, 15});
    // The second press gives the double click first and then a press marked dbl. The second
    // release brings no second click, so a handler for clicks runs once per double click.
    const QStringList expected{"A:down L 5,5", "A:click",          "A:up L 5,5",
                               "A:dblclick",   "A:down L 5,5 dbl", "A:up L 5,5"};
    QVERIFY2(m_log == expected, qPrintable(m_log.join(" | ")));
}

void TestMouseRouting::otherButtonsDoubleClick_data() {
    otherButtonsDoNotCapture_data();
}

void TestMouseRouting::otherButtonsDoubleClick() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, name);
    startAt(QPoint(15, 15));
    QTest::mouseDClick(window(), button, {}, {15, 15});
    // Buttons other than the left give neither a click nor a double click event. Only the dbl mark
    // on the second press tells the two presses apart.
    const QStringList expected{"A:down " + name + " 5,5", "A:up " + name + " 5,5",
                               "A:down " + name + " 5,5 dbl", "A:up " + name + " 5,5"};
    QVERIFY2(m_log == expected, qPrintable(m_log.join(" | ")));
}

void TestMouseRouting::popupMenuOpensOnRightRelease_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("pressAt");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<QString>("opened");
    // P has no menu, so the search goes on to the panel that holds it.
    QTest::newRow("graphic child without a menu opens its parent's")
        << Qt::RightButton << QPoint(110, 71) << QPoint(110, 71) << "panelMenu";
    QTest::newRow("the panel's own client area")
        << Qt::RightButton << QPoint(180, 100) << QPoint(180, 100) << "panelMenu";
    QTest::newRow("the panel's top-left border pixel")
        << Qt::RightButton << QPoint(100, 60) << QPoint(100, 60) << "panelMenu";
    // The panel's last pixel: 100 + 90 - 1 = 189 and 60 + 50 - 1 = 109. The border lies outside
    // the client area but still has to open the menu.
    QTest::newRow("the panel's bottom-right border pixel")
        << Qt::RightButton << QPoint(189, 109) << QPoint(189, 109) << "panelMenu";
    // Where the button comes up decides, not where it went down. This row and the next press
    // outside the panel and still expect its menu.
    QTest::newRow("pressed on the bare form, released over the panel")
        << Qt::RightButton << QPoint(5, 100) << QPoint(150, 100) << "panelMenu";
    QTest::newRow("pressed on a control, released on the panel's border")
        << Qt::RightButton << QPoint(15, 15) << QPoint(100, 80) << "panelMenu";
    QTest::newRow("control with a menu of its own")
        << Qt::RightButton << QPoint(15, 15) << QPoint(15, 15) << "probeMenu";
    QTest::newRow("left button opens nothing")
        << Qt::LeftButton << QPoint(110, 71) << QPoint(110, 71) << "";
    // The reverse case: pressed on P but released on the bare form, which has no menu.
    QTest::newRow("released off the panel opens nothing")
        << Qt::RightButton << QPoint(110, 71) << QPoint(50, 100) << "";
    // E has no menu and neither has the form above it, so the search ends with nothing.
    QTest::newRow("control without any menu opens nothing")
        << Qt::RightButton << QPoint(130, 20) << QPoint(130, 20) << "";
}

void TestMouseRouting::popupMenuOpensOnRightRelease() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, pressAt);
    QFETCH(QPoint, releaseAt);
    QFETCH(QString, opened);
    auto* panelMenu = new TPopupMenu(m_form);
    auto* probeMenu = new TPopupMenu(m_form);
    m_panel->SetPopupMenu(panelMenu);
    // The cast is unchecked and relies on init having made A as a PlatformProbe.
    static_cast<PlatformProbe*>(m_form->FindComponent("A"))->SetPopupMenu(probeMenu);
    // Logs which menu opened instead of working with it. Writing to the same list as the probes is
    // what lets the order against the release be checked below.
    TPopupMenu::PopupHook = [&](QMenu* menu) {
        m_log.append(menu == panelMenu->Menu()   ? "menu:panelMenu"
                     : menu == probeMenu->Menu() ? "menu:probeMenu"
                                                 : "menu:?");
    };
    startAt(pressAt);
    QTest::mousePress(window(), button, {}, pressAt);
    QTest::mouseMove(window(), releaseAt);
    QTest::mouseRelease(window(), button, {}, releaseAt);
    const QStringList menus = m_log.filter("menu:");
    // An empty name means that no menu may open. The checks further down need a menu entry, so the
    // row ends here.
    if (opened.isEmpty()) {
        QCOMPARE(menus, QStringList());
        return;
    }
    // The whole filtered list is compared, so a menu opened twice, or a second one from the
    // parent, fails too.
    QCOMPARE(menus, QStringList({"menu:" + opened}));
    // The menu opens once the release has reached the control.
    QCOMPARE(m_log.last(), "menu:" + opened);
    // The entry before the menu must be the right button's release. If the menu is the only entry,
    // there is none before it, and size() - 2 would be a negative index.
    if (m_log.size() > 1)
        QVERIFY2(m_log.at(m_log.size() - 2).contains(":up R"), qPrintable(m_log.join('|')));
}

QTEST_MAIN(TestMouseRouting)
#include "tst_mouserouting.moc"
