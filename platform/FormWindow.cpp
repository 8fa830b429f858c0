#include "platform/FormWindow.h"

#include "platform/Application.h"
#include "platform/Form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QWindow>

FormWindow::FormWindow(TForm* form) : QWidget(nullptr), m_form(form) {}

void FormWindow::watchKeys() {
    // Key events pass through the native window before any widget sees them.
    if (!m_watchingKeys && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingKeys = true;
    }
}

bool FormWindow::event(QEvent* event) {
    // The native window is made when the form is first shown.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        watchKeys();
    return QWidget::event(event);
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    m_form->windowMoved();
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        m_form->windowActivationChanged(isActiveWindow());
}

void FormWindow::closeEvent(QCloseEvent* event) {
    bool accept = true;
    Guard([&] { accept = m_form->windowCloseRequested(); });
    if (accept)
        event->accept();
    else
        event->ignore();
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        Guard([&] {
            consumed =
                m_form->windowKey(event->type() == QEvent::KeyPress, key->key(), key->modifiers());
        });
        return consumed;
    }
    return QWidget::eventFilter(watched, event);
}
