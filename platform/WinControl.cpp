#include "platform/WinControl.h"

#include "platform/KeyCodes.h"
#include "platform/Menus.h"
#include "platform/WinControlWidget.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

std::function<void(TWinControl*, const QRect&)> TWinControl::PaintObserver;

namespace {

TMouseButton toMouseButton(Qt::MouseButton button, bool* known) {
    *known = true;
    switch (button) {
        case Qt::LeftButton:
            return TMouseButton::mbLeft;
        case Qt::RightButton:
            return TMouseButton::mbRight;
        case Qt::MiddleButton:
            return TMouseButton::mbMiddle;
        default:
            *known = false;
            return TMouseButton::mbLeft;
    }
}

TShiftState toShiftState(const QMouseEvent* event) {
    TShiftState shift = ShiftStateFromModifiers(event->modifiers());
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

}  // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    DestroyComponents();
    for (TControl* control : m_controls)
        control->m_parent = nullptr;
    m_controls.clear();
    delete m_widget.data();
}

QWidget* TWinControl::Widget() {
    if (!m_widget) {
        QWidget* widget = CreateWidget();
        m_widget = widget;
        InitWidget(widget);
    }
    return m_widget.data();
}

QWidget* TWinControl::CreateWidget() {
    return new WinControlWidget(this);
}

void TWinControl::InitWidget(QWidget* widget) {
    if (Parent()) {
        widget->setParent(Parent()->Widget());
        widget->setGeometry(BoundsRect().translated(Parent()->ClientOffset()));
        widget->setVisible(Visible());
    }
}

void TWinControl::SetParent(TWinControl* parent) {
    TControl::SetParent(parent);
    if (HasWidget())
        InitWidget(m_widget.data());
    else if (parent)
        Widget();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
}

void TWinControl::BoundsChanged(const QRect&) {
    if (HasWidget() && Parent())
        m_widget->setGeometry(BoundsRect().translated(Parent()->ClientOffset()));
}

void TWinControl::SetVisible(bool visible) {
    TControl::SetVisible(visible);
}

void TWinControl::VisibleChanged() {
    if (!HasWidget() || !Parent())
        return;
    // A hidden control gives up the focus, so that its window is left with no active control.
    if (!Visible() && m_widget->hasFocus())
        m_widget->clearFocus();
    m_widget->setVisible(Visible());
}

void TWinControl::SetEnabled(bool enabled) {
    TControl::SetEnabled(enabled);
    if (HasWidget())
        m_widget->setEnabled(enabled);
}

void TWinControl::Repaint() {
    if (HasWidget())
        m_widget->repaint();
}

void TWinControl::Invalidate() {
    if (HasWidget())
        m_widget->update();
}

void TWinControl::SetColor(TColor color) {
    if (color == m_color)
        return;
    m_color = color;
    Invalidate();
}

bool TWinControl::Focused() const {
    return m_widget && m_widget->hasFocus();
}

void TWinControl::SetFocus() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::InsertControl(TControl* control) {
    m_controls.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it != m_controls.end())
        m_controls.erase(it);
}

TControl* TWinControl::ControlAtPos(const QPoint& clientPoint) const {
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
        TControl* control = *it;
        if (!control->IsWindowed() && control->Visible() && control->Enabled() &&
            control->BoundsRect().contains(clientPoint))
            return control;
    }
    return nullptr;
}

void TWinControl::PaintWindow(QPainter& painter, const QRect& widgetRect) {
    const QRect clientRect = widgetRect.translated(-m_clientOffset);
    const bool covered = std::any_of(m_controls.begin(), m_controls.end(), [&](TControl* c) {
        return !c->IsWindowed() && c->Visible() && (c->ControlStyle() & csOpaque) &&
               c->BoundsRect().contains(clientRect);
    });
    if (!covered)
        painter.fillRect(widgetRect, toQColor(m_color));
    painter.save();
    painter.translate(m_clientOffset);
    PaintControls(painter, clientRect);
    painter.restore();
    if (PaintObserver)
        PaintObserver(this, widgetRect);
}

void TWinControl::PaintControls(QPainter& painter, const QRect& clientRect) {
    for (TControl* control : m_controls) {
        if (control->IsWindowed() || !control->Visible())
            continue;
        const QRect dirty = control->BoundsRect() & clientRect;
        if (dirty.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(dirty);
        painter.translate(control->BoundsRect().topLeft());
        control->PaintControl(painter, dirty.translated(-control->BoundsRect().topLeft()));
        painter.restore();
    }
}

bool TWinControl::PointInWindowRegion(const QPoint& widgetPoint) const {
    if (!m_widget || !m_widget->rect().contains(widgetPoint))
        return false;
    const QWidget* window = m_widget->window();
    const QRegion mask = window->mask();
    return mask.isEmpty() || mask.contains(m_widget->mapTo(window, widgetPoint));
}

TControl* TWinControl::MouseTarget(const QPoint& clientPoint, bool allowOutside) const {
    TControl* capture = CaptureControl();
    if (capture && (capture == this || capture->Parent() == this))
        return capture;
    if (allowOutside && !PointInWindowRegion(clientPoint + m_clientOffset))
        return nullptr;
    if (TControl* control = ControlAtPos(clientPoint))
        return control;
    return const_cast<TWinControl*>(this);
}

// Mouse input as the program expects it: only the left button captures; a double click is a
// DblClick followed by a press marked ssDouble whose release raises no OnClick; OnClick comes
// on a left release inside the control that took the left press, before its mouse-up.
void TWinControl::WidgetMouseEvent(QMouseEvent* event) {
    // Taken from the screen position: while a window is being moved, the window system may
    // still report points against the place the window had before, which would make a drag
    // overshoot.
    const QPoint clientPoint =
        m_widget->mapFromGlobal(event->globalPosition().toPoint()) - m_clientOffset;
    TShiftState shift = toShiftState(event);
    bool known = true;

    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const TMouseButton button = toMouseButton(event->button(), &known);
            if (!known)
                return;
            const bool isDouble = event->type() == QEvent::MouseButtonDblClick;
            TControl* target = MouseTarget(clientPoint, false);
            const QPoint local =
                clientPoint - (target == this ? QPoint() : target->BoundsRect().topLeft());
            if (button == TMouseButton::mbLeft) {
                if (target->ControlStyle() & csCaptureMouse)
                    SetCaptureControl(target);
                TControlState state = target->ControlState() | csLButtonDown;
                if (!isDouble && (target->ControlStyle() & csClickEvents))
                    state |= csClicked;
                target->SetControlState(state);
            }
            if (isDouble) {
                if (button == TMouseButton::mbLeft && (target->ControlStyle() & csDoubleClicks))
                    target->DblClick();
                shift |= ssDouble;
            }
            target->MouseDown(button, shift, local.x(), local.y());
            break;
        }
        case QEvent::MouseMove: {
            TControl* target = MouseTarget(clientPoint, true);
            if (!target)
                return;
            const QPoint local =
                clientPoint - (target == this ? QPoint() : target->BoundsRect().topLeft());
            target->MouseMove(shift, local.x(), local.y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            const TMouseButton button = toMouseButton(event->button(), &known);
            if (!known)
                return;
            TControl* target = MouseTarget(clientPoint, true);
            if (button == TMouseButton::mbLeft && CaptureControl() == target)
                SetCaptureControl(nullptr);
            if (!target)
                return;
            const QPoint local =
                clientPoint - (target == this ? QPoint() : target->BoundsRect().topLeft());
            const bool inside = target->ClientRect().contains(local);
            if (button == TMouseButton::mbLeft) {
                const TControlState state = target->ControlState();
                target->SetControlState(state & ~(csLButtonDown | csClicked));
                if ((state & csClicked) && inside)
                    target->Click();
            }
            target->MouseUp(button, shift, local.x(), local.y());
            if (button == TMouseButton::mbRight && inside) {
                for (TControl* control = target; control; control = control->Parent()) {
                    if (TPopupMenu* menu = control->PopupMenu()) {
                        const QPoint at = QCursor::pos();
                        menu->Popup(at.x(), at.y());
                        break;
                    }
                }
            }
            break;
        }
        default:
            break;
    }
}
