#include "platform/FormWindow.h"

#include "platform/Application.h"
#include "platform/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QWindow>

#include <xcb/xcb.h>
#include <algorithm>

#include <vector>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Adds the task-bar and pager exclusions to a window that is not mapped yet; the window
// manager reads them when the window is mapped, and Qt keeps states it finds there.
void keepOutOfTaskBar(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
    }
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t atom = internAtom(connection, name);
        if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(connection);
}

}  // namespace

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
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
        watchKeys();
        applyShape();
    }
    // Qt maps the window after the show event.
    if (event->type() == QEvent::Show && !isMinimized()) {
        applyTaskBarEntry();
        // Qt clears the owner of an ordinary window as it maps it: name it once it is mapped.
        if (m_owner)
            QMetaObject::invokeMethod(this, &FormWindow::applyOwner, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void FormWindow::applyTaskBarEntry() {
    // The task bar shows the application, for which the main form stands; other forms have no
    // entry of their own.
    if (!Application || !Application->MainForm() || Application->MainForm() == m_form)
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        keepOutOfTaskBar(x11->connection(), static_cast<xcb_window_t>(winId()));
}

void FormWindow::setOwner(QWidget* owner) {
    m_owner = owner;
    if (isVisible())
        applyOwner();
}

void FormWindow::applyOwner() {
    // Qt names an owner only for dialogs and tool windows; a form stays an ordinary window that
    // the window system keeps above its owner.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!m_owner || !x11 || !x11->connection())
        return;
    const auto owner = static_cast<xcb_window_t>(m_owner->winId());
    xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &owner);
    xcb_flush(x11->connection());
}

void FormWindow::setShape(const QRegion& region) {
    m_shape = region;
    applyShape();
}

void FormWindow::applyShape() {
    // The native window is made when the window is first shown; the shape goes on it then.
    QWindow* window = windowHandle();
    if (window && window->mask() != m_shape)
        window->setMask(m_shape);
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    m_form->windowMoved();
    frameMayHaveChanged();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    frameMayHaveChanged();
}

bool FormWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // The window manager tells the frame it put round the window in a property of the window,
    // which it may set after the window is mapped and placed. Qt reads it after this.
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            static xcb_atom_t frameExtents = XCB_ATOM_NONE;
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (frameExtents == XCB_ATOM_NONE && x11 && x11->connection())
                frameExtents = internAtom(x11->connection(), "_NET_FRAME_EXTENTS");
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (frameExtents != XCB_ATOM_NONE && property->atom == frameExtents)
                frameMayHaveChanged();
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void FormWindow::frameMayHaveChanged() {
    if (m_frameChangePending)
        return;
    m_frameChangePending = true;
    // Told once the window system's events are handled, when Qt knows the new frame.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_frameChangePending = false;
            Guard([this] { m_form->windowFrameChanged(); });
        },
        Qt::QueuedConnection);
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        m_form->windowActivationChanged(isActiveWindow());
    else if (event->type() == QEvent::WindowStateChange)
        Guard([this] { m_form->windowStateChanged(); });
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
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        const bool exposed = windowHandle()->isExposed();
        if (exposed && !m_exposed) {
            // Told once the expose is handled, out of the window system's delivery.
            QMetaObject::invokeMethod(
                this, [this] { Guard([this] { m_form->windowExposed(); }); }, Qt::QueuedConnection);
        }
        m_exposed = exposed;
        return false;
    }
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
