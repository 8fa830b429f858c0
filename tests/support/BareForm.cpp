/*
 * Drives a real top-level form from test code. The constructor shows a borderless form and hooks
 * the static paint observer, whose records feed the paint list. Input helpers take client points,
 * put the cursor there, then send the event to the native window at the matching window position.
 * Settling flushes pending work and empties the list, so a test settles, acts, then looks at what
 * was painted.
 */
#include "tests/support/BareForm.h"

#include "platform/Form.h"

#include <QCursor>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <QtTest>

BareForm::BareForm(int clientWidth, int clientHeight) : m_form(std::make_unique<TForm>(nullptr)) {
    m_form->SetBorderStyle(TFormBorderStyle::bsNone);
    m_form->SetClientSize(clientWidth, clientHeight);
    m_form->SetLeft(40);
    m_form->SetTop(30);
    // The observer is static and captures this, so one BareForm at a time can record. Subtracting
    // the client offset turns the reported rectangle into client coordinates.
    TWinControl::PaintObserver = [this](TWinControl* control, const QRect& rect) {
        if (m_counting && control == m_form.get())
            m_paints.append(rect.translated(-m_form->ClientOffset()));
    };
    m_form->Show();
    if (!QTest::qWaitForWindowExposed(window()))
        qWarning("BareForm: the window was not exposed");
    settle();
}

BareForm::~BareForm() {
    // Runs before m_form is destroyed, so a paint during the form's teardown cannot reach this
    // half-destroyed object.
    TWinControl::PaintObserver = nullptr;
}

void BareForm::place(TControl* control, const QPoint& at) {
    control->SetLeft(at.x());
    control->SetTop(at.y());
    control->SetParent(m_form.get());
    settle();
}

QWindow* BareForm::window() const {
    return m_form->Window()->windowHandle();
}

QPoint BareForm::toWindow(const QPoint& at) const {
    // The offset leads from the client area to the form's widget, and mapTo from there to the
    // top-level window.
    return m_form->Widget()->mapTo(m_form->Window(), at + m_form->ClientOffset());
}

QPoint BareForm::toScreen(const QPoint& at) const {
    return m_form->Window()->mapToGlobal(toWindow(at));
}

void BareForm::setCursor(const QPoint& at) {
    QCursor::setPos(toScreen(at));
}

void BareForm::press(const QPoint& at, Qt::MouseButton button) {
    setCursor(at);
    QTest::mousePress(window(), button, {}, toWindow(at));
}

void BareForm::release(const QPoint& at, Qt::MouseButton button) {
    setCursor(at);
    QTest::mouseRelease(window(), button, {}, toWindow(at));
}

void BareForm::click(const QPoint& at, Qt::MouseButton button) {
    setCursor(at);
    QTest::mouseClick(window(), button, {}, toWindow(at));
}

void BareForm::doubleClick(const QPoint& at, Qt::MouseButton button) {
    setCursor(at);
    QTest::mouseDClick(window(), button, {}, toWindow(at));
}

void BareForm::rapidClicks(const QPoint& at, int count, Qt::MouseButton button) {
    setCursor(at);
    const QPoint local = toWindow(at);
    const QPoint global = toScreen(at);
    int& time = QTest::lastMouseTimestamp;
    // Moving past the double-click interval keeps the first press from pairing with an earlier
    // click. From time t, presses then come at t+1, t+3 and t+5, so the second pairs with the
    // first.
    time += QTest::mouseDoubleClickInterval;
    for (int i = 0; i < count; ++i) {
        qt_handleMouseEvent(window(), local, global, button, button, QEvent::MouseButtonPress, {},
                            ++time);
        qt_handleMouseEvent(window(), local, global, {}, button, QEvent::MouseButtonRelease, {},
                            ++time);
    }
    // The same gap afterwards keeps a later click from pairing with the last one here.
    time += QTest::mouseDoubleClickInterval;
    QCoreApplication::processEvents();
}

void BareForm::move(const QPoint& at) {
    setCursor(at);
    QTest::mouseMove(window(), toWindow(at));
}

void BareForm::settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    resetPaints();
}

qint64 BareForm::paintedPixels() const {
    // Overlaps count again: two 10 x 10 rectangles on the same spot give 200.
    qint64 pixels = 0;
    for (const QRect& rect : m_paints)
        pixels += qint64(rect.width()) * rect.height();
    return pixels;
}

bool BareForm::waitForPaint(int timeoutMs) {
    return QTest::qWaitFor([this] { return !m_paints.isEmpty(); }, timeoutMs);
}

QImage BareForm::grab() {
    // Rendering the widget reaches the paint observer too. Paints already recorded stay in the
    // list.
    m_counting = false;
    const QImage image = m_form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    m_counting = true;
    return image;
}
