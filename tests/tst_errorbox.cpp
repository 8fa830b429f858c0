// The error boundary: an exception thrown in a handler that the event loop called is shown in
// the error box captioned with the application title, and the program goes on.
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Form.h"
#include "platform/Menus.h"
#include "platform/Timer.h"
#include "tests/support/PlatformProbe.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <stdexcept>

// Checks that an exception leaving a handler ends up as one message to the user and does not stop
// the program. Errors are thrown directly under Guard and from timer, mouse and menu handlers, and
// the texts are collected through the application's ExceptionHook. The last test removes the hook,
// so that the real box opens, and reads its caption, text and icon. Each test has its own
// application object, and the hook is set anew every time.
class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void messageGetsAFullStop_data();
    void messageGetsAFullStop();
    void timerHandlerErrorIsShownAndTicksGoOn();
    void mouseHandlerErrorIsShownAndInputGoesOn();
    void menuClickErrorIsShown();
    void errorBoxIsCaptionedWithTheTitle();

private:
    std::unique_ptr<TApplication> m_app;
    QStringList m_shown;
};

void TestErrorBox::init() {
    m_app = std::make_unique<TApplication>();
    m_app->SetTitle("KELVOR Console Simulator");
    m_shown.clear();
    // Takes the text in place of the box, so no test has to close one unless it clears the hook.
    m_app->ExceptionHook = [this](const QString& text) { m_shown.append(text); };
}

void TestErrorBox::cleanup() {
    m_app.reset();
}

void TestErrorBox::messageGetsAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain message") << "Resource KNOB_SMALL_BASE not found"
                                   << "Resource KNOB_SMALL_BASE not found.";
    QTest::newRow("already ends with a full stop") << "No printer."
                                                   << "No printer.";
    // Blanks and line ends at the end go first, then the full stop is added, so it never stands
    // after a space.
    QTest::newRow("trailing blanks") << "Not enough timers available \n"
                                     << "Not enough timers available.";
}

void TestErrorBox::messageGetsAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The exception is dealt with before Guard returns, so the text can be checked at once,
    // without an event loop.
    Guard([&] { throw Exception(message); });
    QCOMPARE(m_shown, QStringList({shown}));
}

void TestErrorBox::timerHandlerErrorIsShownAndTicksGoOn() {
    TTimer timer(m_app.get());
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        // Counted before the throw, so each tick that fails is included and the count can be
        // matched with the messages.
        ++ticks;
        throw EOutOfResources("Not enough timers available");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    QTRY_VERIFY(ticks >= 2);
    // Stopped before the comparison, so that no further tick can come between the two counts.
    timer.SetEnabled(false);
    QCOMPARE(m_shown.size(), ticks);
    QCOMPARE(m_shown.first(), "Not enough timers available.");
}

void TestErrorBox::mouseHandlerErrorIsShownAndInputGoesOn() {
    TForm* form = new TForm(m_app.get());
    form->SetClientSize(100, 100);
    QStringList log;
    auto* probe = new PlatformProbe(form, "A", {10, 10, 50, 50}, Qt::red, &log);
    // Throws a standard exception, not one of the platform's own, and so covers the boundary's
    // handling of those too. The line logged first proves that the handler was entered.
    probe->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        log.append("down");
        throw std::runtime_error("broken handler");
    };
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Window()));
    QWindow* window = form->Window()->windowHandle();
    QTest::mouseMove(window, {20, 20});
    // Drops whatever the move has logged, leaving only the click's own events to compare.
    log.clear();
    // The click at (20,20) on a probe placed at (10,10) is logged in the probe's own coordinates,
    // as 10,10.
    QTest::mouseClick(window, Qt::LeftButton, {}, {20, 20});
    QCOMPARE(m_shown, QStringList({"broken handler."}));
    // The press was cut short, but the release, the click and the next press still come.
    QCOMPARE(log, QStringList({"down", "A:click", "A:up L 10,10"}));
    // A press that ended in an exception must not leave the mouse captured, or later input would
    // keep going to this control.
    QCOMPARE(TControl::CaptureControl(), nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, {20, 20});
    QCOMPARE(m_shown.size(), 2);
}

void TestErrorBox::menuClickErrorIsShown() {
    TMainMenu menu(m_app.get());
    auto* item = new TMenuItem(&menu);
    item->SetCaption("E&xit");
    menu.Items()->Add(item);
    item->OnClick = [](TObject*) { throw EPrinter("Printer selected is not valid"); };
    // Triggers the menu entry's action directly, so no window or open menu is needed.
    item->Action()->trigger();
    QCOMPARE(m_shown, QStringList({"Printer selected is not valid."}));
}

void TestErrorBox::errorBoxIsCaptionedWithTheTitle() {
    m_app->ExceptionHook = nullptr;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer closer;
    // The box opens inside the timer handler and waits there. This second timer goes on ticking in
    // the box's event loop, reads the box and accepts it, without which the test would never
    // continue.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    closer.start(10);
    TTimer timer(m_app.get());
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        // Only the first tick throws, so one box opens. Reaching a second tick shows that the
        // timer carries on after the box has closed.
        if (++ticks == 1)
            throw ERegistryException("Failed to set data for Continous Sound File");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    QTRY_VERIFY(ticks >= 2);
    QCOMPARE(caption, "KELVOR Console Simulator");
    QCOMPARE(text, "Failed to set data for Continous Sound File.");
    QCOMPARE(icon, QMessageBox::Critical);
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
