/*
 * Runs the whole application inside a test and drives it through its real windows. The constructor
 * prepares settings and hooks before it creates the forms, and the destructor takes the hooks away
 * again. Mouse methods turn client points into window points and send them through QTest, while
 * paints and errors gather in lists for the test to read. The hooks and forms are shared by the
 * process, so only one instance may live at a time.
 */
#include "tests/support/PanelProgram.h"

#include "controls/Yellow.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/Menus.h"
#include "platform/Random.h"
#include "shell/Console.h"
#include "shell/Main.h"

#include <QCursor>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

// The launcher opens the settings store when it is created; keep it away from the user's own.
void useScratchSettings() {
    // Both statics are set up once per process, so later instances share the same scratch folder
    // and its settings.
    static QTemporaryDir folder;
    static const bool set = qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    Q_UNUSED(set);
}

}  // namespace

PanelProgram::PanelProgram() {
    useScratchSettings();
    SetRandSeed(0);
    // Installed before any form exists, so that first paints pass through it too. It captures
    // this, which is why the destructor must clear it.
    TWinControl::PaintObserver = [this](TWinControl* control, const QRect& rect) {
        if (m_recording)
            m_paints.append({control, rect});
    };
    m_application = std::make_unique<TApplication>();
    m_application->ExceptionHook = [this](const QString& message) { m_errors.append(message); };
    CreateConsoleForms();
    MainForm->Show();
    settle();
}

PanelProgram::~PanelProgram() {
    TWinControl::PaintObserver = nullptr;
    TPopupMenu::PopupHook = nullptr;
    TControl::SetCaptureControl(nullptr);
    // The exception hook also captures this and belongs to the application object, which is
    // destroyed here while m_errors still exists.
    m_application.reset();
    ForgetConsoleForms();
    SetRandSeed(0);
}

TMainForm* PanelProgram::launcher() {
    return MainForm;
}

TPanelFrame* PanelProgram::panel(int number) {
    return PanelByNumber(number);
}

QList<TYellowLight*> PanelProgram::lamps() {
    QList<TYellowLight*> result;
    for (int number = 1; number <= 6; ++number) {
        TPanelFrame* form = panel(number);
        for (int i = 0; i < form->ComponentCount(); ++i) {
            if (auto* lamp = dynamic_cast<TYellowLight*>(form->Components(i)))
                result.append(lamp);
        }
    }
    return result;
}

void PanelProgram::show(TForm* form) {
    form->Show();
    // A window that is not exposed only causes a warning, and the test goes on. The settle below
    // drops the paints of showing, so the record then holds only what follows.
    if (!QTest::qWaitForWindowExposed(windowOf(form)))
        qWarning("PanelProgram: %s was not exposed", qPrintable(form->Name()));
    settle();
}

QWindow* PanelProgram::windowOf(TForm* form) {
    return form->Window()->windowHandle();
}

// Nothing clamps the point, so positions outside the client area pass through unchanged.
QPoint PanelProgram::toWindow(TForm* form, const QPoint& at) {
    return form->Widget()->mapTo(form->Window(), at + form->ClientOffset());
}

void PanelProgram::press(TForm* form, const QPoint& at, Qt::MouseButton button) {
    // The pointer moves before the event is sent, so a handler that asks for the cursor position
    // finds the place of the event.
    QCursor::setPos(form->Window()->mapToGlobal(toWindow(form, at)));
    QTest::mousePress(windowOf(form), button, {}, toWindow(form, at));
}

void PanelProgram::release(TForm* form, const QPoint& at, Qt::MouseButton button) {
    QCursor::setPos(form->Window()->mapToGlobal(toWindow(form, at)));
    QTest::mouseRelease(windowOf(form), button, {}, toWindow(form, at));
}

void PanelProgram::click(TForm* form, const QPoint& at, Qt::MouseButton button) {
    QCursor::setPos(form->Window()->mapToGlobal(toWindow(form, at)));
    QTest::mouseClick(windowOf(form), button, {}, toWindow(form, at));
}

void PanelProgram::doubleClick(TForm* form, const QPoint& at) {
    QCursor::setPos(form->Window()->mapToGlobal(toWindow(form, at)));
    QTest::mouseDClick(windowOf(form), Qt::LeftButton, {}, toWindow(form, at));
}

void PanelProgram::move(TForm* form, const QPoint& at) {
    QCursor::setPos(form->Window()->mapToGlobal(toWindow(form, at)));
    QTest::mouseMove(windowOf(form), toWindow(form, at));
}

QImage PanelProgram::grab(TForm* form) {
    // Grabbing repaints the widget, which would otherwise add entries to m_paints. Recording is on
    // afterwards, whatever it was before.
    m_recording = false;
    const QImage image = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    m_recording = true;
    return image;
}

void PanelProgram::settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Cleared last, because the events just handled may have painted.
    m_paints.clear();
}

QList<QRect> PanelProgram::paintsOf(const TWinControl* control) const {
    QList<QRect> result;
    for (const Paint& paint : m_paints) {
        if (paint.control == control)
            result.append(paint.rect);
    }
    return result;
}
