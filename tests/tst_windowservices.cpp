// What the platform offers the rooms above it in place of Qt's windows: a form full screen on a
// chosen screen, the news that a form is shown, a key heard in chosen windows before their
// controls, the news that one of chosen windows took the focus, and the pointer hidden while idle
// over chosen windows.
#include "platform/Application.h"
#include "platform/Form.h"
#include "platform/InputWatch.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {

// A shown frameless form, waited for until the window system shows it.
std::unique_ptr<TForm> shownForm(int left) {
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetClientSize(120, 90);
    form->MoveTo(left, 20);
    form->Show();
    if (!QTest::qWaitForWindowExposed(form->Window()))
        qWarning("the form was not exposed");
    return form;
}

QWindow* nativeOf(TForm* form) {
    return form->Window()->windowHandle();
}

bool pointerHidden() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::BlankCursor;
}

}  // namespace

class TestWindowServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_app = std::make_unique<TApplication>(); }
    void cleanupTestCase() { m_app.reset(); }

    void exposureIsToldOnceTheFormIsShown() {
        TForm form(nullptr);
        form.SetClientSize(100, 80);
        int told = 0;
        form.OnExposed = [&](TObject* sender) {
            QCOMPARE(sender, &form);
            ++told;
        };
        QVERIFY(!form.Exposed());
        form.Show();
        QTRY_COMPARE(told, 1);
        QVERIFY(form.Exposed());
    }

    void fullScreenCoversTheChosenScreen() {
        TForm form(nullptr);
        form.SetBorderStyle(TFormBorderStyle::bsNone);
        QScreen* screen = QGuiApplication::primaryScreen();
        form.SetScreen(screen);
        form.SetWindowState(TWindowState::wsFullScreen);
        form.Show();
        QVERIFY(form.Window()->isFullScreen());
        QTRY_COMPARE(form.Window()->geometry(), screen->geometry());
    }

    void shortCutIsHeardInTheWatchedWindowsOnly_data() {
        QTest::addColumn<bool>("inWatched");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("heard");
        QTest::newRow("Ctrl+Q in a watched window")
            << true << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Q elsewhere")
            << false << int(Qt::Key_Q) << int(Qt::ControlModifier) << false;
        QTest::newRow("Q alone") << true << int(Qt::Key_Q) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Shift+Q")
            << true << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+W") << true << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
    }

    void shortCutIsHeardInTheWatchedWindowsOnly() {
        QFETCH(bool, inWatched);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, heard);
        const auto watched = shownForm(20);
        const auto other = shownForm(200);
        int keysSeen = 0;
        watched->SetKeyPreview(true);
        // Modifier keys come as presses of their own: count the letters only.
        watched->OnKeyDown = [&](TObject*, std::uint16_t& pressed, TShiftState) {
            if (pressed == 'Q' || pressed == 'W')
                ++keysSeen;
        };
        int calls = 0;
        TApplicationShortCut shortCut(Qt::CTRL | Qt::Key_Q, [&] { ++calls; });
        shortCut.Watch(watched.get());
        QWindow* target = nativeOf(inWatched ? watched.get() : other.get());
        QTest::keyPress(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The handler runs once the press is handled.
        QCoreApplication::processEvents();
        QCOMPARE(calls, heard ? 1 : 0);
        // A press the shortcut takes goes no further.
        if (inWatched)
            QCOMPARE(keysSeen, heard ? 0 : 1);
    }

    void shortCutWithoutWatchIsHeardEverywhere() {
        const auto form = shownForm(20);
        int calls = 0;
        TApplicationShortCut shortCut(Qt::CTRL | Qt::Key_Q, [&] { ++calls; });
        QTest::keyPress(nativeOf(form.get()), Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(calls, 1);
    }

    void focusIsToldForTheWatchedWindowsOnly() {
        const auto watched = shownForm(20);
        const auto other = shownForm(200);
        int told = 0;
        TFocusWatch focus([&] { ++told; });
        focus.Watch(watched.get());
        other->Window()->activateWindow();
        QTRY_VERIFY(other->Window()->isActiveWindow());
        QCoreApplication::processEvents();
        QCOMPARE(told, 0);
        watched->Window()->activateWindow();
        QTRY_COMPARE(told, 1);
    }

    void idlePointerHidesOverTheWatchedWindowsAndComesBackAtAnyMove() {
        const auto watched = shownForm(20);
        const auto other = shownForm(200);
        {
            TIdlePointer pointer(50);
            pointer.Watch(watched.get());
            QTRY_VERIFY(pointerHidden());
            // A move over another window of the program brings it back.
            QTest::mouseMove(nativeOf(other.get()), QPoint(10, 10));
            QVERIFY(!pointerHidden());
            // A move over a watched window starts the count again.
            QTest::mouseMove(nativeOf(watched.get()), QPoint(10, 10));
            QVERIFY(!pointerHidden());
            QTRY_VERIFY(pointerHidden());
        }
        // Gone, it leaves the pointer shown.
        QVERIFY(!pointerHidden());
    }

private:
    std::unique_ptr<TApplication> m_app;
};

QTEST_MAIN(TestWindowServices)
#include "tst_windowservices.moc"
