#include "platform/WinControl.h"

#include "platform/Backdrop.h"
#include "platform/FormWindow.h"
#include "platform/KeyCodes.h"
#include "platform/Menus.h"
#include "platform/Mouse.h"
#include "platform/WinControlWidget.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

std::function<void(TWinControl*, const QRect&)> TWinControl::PaintObserver;
bool TWinControl::s_forwarding = false;
const TWinControl::MenuTaker* TWinControl::s_menuTaker = nullptr;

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

// Qt holds the mouse for the widget that took a press while any button is down, and the
// release of the last button reaches that widget too.
bool qtHoldsMouse(const QMouseEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        return true;
    Qt::MouseButtons others = event->buttons();
    if (event->type() != QEvent::MouseMove)
        others &= ~event->button();
    return others != Qt::NoButton;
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
    dropBackdrop();
    if (HasWidget())
        m_widget->repaint();
}

void TWinControl::Invalidate() {
    dropBackdrop();
    if (HasWidget())
        m_widget->update();
}

void TWinControl::SetColor(TColor color) {
    if (color == m_color)
        return;
    m_color = color;
    Invalidate();
}

void TWinControl::SetFocus() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::InsertControl(TControl* control) {
    // A new control lies above all the others: what lies beneath the changing ones is as it was.
    m_controls.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    const int index = int(it - m_controls.begin());
    m_controls.erase(it);
    if (m_firstChanged > index) {
        m_firstChanged = index;
        dropBackdrop();
    }
}

void TWinControl::controlChanging(const TControl* control) {
    const auto it = std::find(m_controls.begin(), m_controls.end(), control);
    const int index = int(it - m_controls.begin());
    if (m_firstChanged >= 0 && index >= m_firstChanged)
        return;
    // Changes made while the window is being built say nothing of what will change later.
    if (m_painted)
        m_firstChanged = index;
    dropBackdrop();
}

void TWinControl::dropBackdrop() {
    if (m_backdrop)
        m_backdrop->Drop();
}

int TWinControl::BackdropTiles() const {
    return m_backdrop ? m_backdrop->TileCount() : 0;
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

void TWinControl::PaintRegion(QPainter& painter, const QRegion& region) {
    // Scattered changes (a few dots, a few lamps) are painted rectangle by rectangle rather
    // than as the one rectangle that spans them.
    m_paintingWhole = HasWidget() && region.boundingRect().contains(m_widget->rect());
    if (m_paintingWhole)
        dropBackdrop();
    for (const QRect& rect : region) {
        painter.save();
        painter.setClipRect(rect);
        PaintWindow(painter, rect);
        painter.restore();
    }
    m_paintingWhole = false;
}

void TWinControl::PaintWindow(QPainter& painter, const QRect& widgetRect) {
    const QRect clientRect = widgetRect.translated(-m_clientOffset);
    std::size_t first = 0;
    if (paintBackdrop(painter, widgetRect))
        first = std::size_t(m_firstChanged);
    else
        paintBackground(painter, widgetRect, clientRect);
    m_painted = true;
    paintControls(painter, clientRect, first, m_controls.size(), m_clientOffset);
    if (PaintObserver)
        PaintObserver(this, widgetRect);
}

void TWinControl::paintBackground(QPainter& painter, const QRect& widgetRect,
                                  const QRect& clientRect) {
    const bool covered = std::any_of(m_controls.begin(), m_controls.end(), [&](TControl* c) {
        return !c->IsWindowed() && c->Visible() && (c->ControlStyle() & csOpaque) &&
               c->BoundsRect().contains(clientRect);
    });
    if (!covered)
        painter.fillRect(widgetRect, toQColor(m_color));
}

bool TWinControl::paintBackdrop(QPainter& painter, const QRect& widgetRect) {
    // Worth keeping only where something lies beneath the controls that change.
    if (m_firstChanged <= 0 || m_paintingWhole || !HasWidget())
        return false;
    if (!m_backdrop)
        m_backdrop = std::make_unique<Backdrop>();
    const auto steady = std::size_t(m_firstChanged);
    return m_backdrop->Paint(painter, widgetRect, m_widget->size(),
                             [this, steady](QPainter& layers, const QRect& rect) {
                                 const QRect clientRect = rect.translated(-m_clientOffset);
                                 layers.fillRect(rect, toQColor(m_color));
                                 paintControls(layers, clientRect, 0, steady, m_clientOffset);
                             });
}

void TWinControl::PaintControls(QPainter& painter, const QRect& clientRect) {
    paintControls(painter, clientRect, 0, m_controls.size(), QPoint());
}

void TWinControl::paintControls(QPainter& painter, const QRect& clientRect, std::size_t first,
                                std::size_t end, QPoint clientOffset) {
    // Each control's clip replaces the last one and its origin is moved there and back, so the
    // painter's state is saved once for all the controls rather than once for each.
    painter.save();
    painter.translate(clientOffset);
    for (std::size_t i = first; i < end; ++i) {
        TControl* control = m_controls[i];
        if (control->IsWindowed() || !control->Visible())
            continue;
        const QRect bounds = control->BoundsRect();
        const QRect dirty = bounds & clientRect;
        if (dirty.isEmpty())
            continue;
        // The window's own cut (what its children cover) holds either way.
        if (control->ControlStyle() & csClipsItself)
            painter.setClipping(false);
        else
            painter.setClipRect(dirty);
        painter.translate(bounds.topLeft());
        control->PaintControl(painter, dirty.translated(-bounds.topLeft()));
        painter.translate(-bounds.topLeft());
    }
    painter.restore();
}

bool TWinControl::paintsItself() const {
    return qobject_cast<const WinControlWidget*>(m_widget.data()) != nullptr;
}

void TWinControl::PaintPicture(QPainter& painter, const QRect& widgetRect,
                               const ChildFilter& shows) {
    const auto paintedByChild = [&](const TControl* control) {
        return control->IsWindowed() && control->Visible() &&
               static_cast<const TWinControl*>(control)->paintsItself() &&
               (!shows || shows(static_cast<const TWinControl*>(control)));
    };
    // A child window paints every pixel of its place, as it does on the screen: where one
    // covers the whole place, nothing of this window's own painting would show.
    const bool covered = std::any_of(m_controls.begin(), m_controls.end(), [&](TControl* c) {
        return paintedByChild(c) && c->BoundsRect().translated(m_clientOffset).contains(widgetRect);
    });
    if (!covered)
        PaintWindow(painter, widgetRect);
    for (TControl* control : m_controls) {
        if (!paintedByChild(control))
            continue;
        auto* child = static_cast<TWinControl*>(control);
        const QRect place = child->BoundsRect().translated(m_clientOffset);
        const QRect dirty = (place & widgetRect).translated(-place.topLeft());
        if (dirty.isEmpty())
            continue;
        painter.save();
        painter.translate(place.topLeft());
        painter.setClipRect(dirty, Qt::IntersectClip);
        child->PaintPicture(painter, dirty, shows);
        painter.restore();
    }
}

TWinControl* TWinControl::forwardReceiver(QPoint clientPoint, const ChildFilter& takes) {
    if (TControl* capture = CaptureControl()) {
        TWinControl* holder =
            capture->IsWindowed() ? static_cast<TWinControl*>(capture) : capture->Parent();
        if (holder && holder->ParentForm() == ParentForm())
            return holder;
    }
    TWinControl* receiver = this;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (auto it = receiver->m_controls.rbegin(); it != receiver->m_controls.rend(); ++it) {
            TControl* control = *it;
            if (!control->IsWindowed() || !control->Visible() || !control->Enabled())
                continue;
            auto* child = static_cast<TWinControl*>(control);
            if (!child->paintsItself() || (takes && !takes(child)) ||
                !child->BoundsRect().contains(clientPoint))
                continue;
            clientPoint -= child->BoundsRect().topLeft() + child->ClientOffset();
            receiver = child;
            deeper = true;
            break;
        }
    }
    return receiver;
}

void TWinControl::ForwardMouseEvent(const QMouseEvent& event, const QPoint& clientPoint,
                                    const ChildFilter& takes) {
    const QPoint global = Widget()->mapToGlobal(clientPoint + m_clientOffset);
    TWinControl* receiver = forwardReceiver(clientPoint, takes);
    const QPointF local = receiver->Widget()->mapFromGlobal(QPointF(global));
    QMouseEvent routed(event.type(), local, local, QPointF(global), event.button(), event.buttons(),
                       event.modifiers());
    const CursorPosStandIn pointer(global);
    struct Forwarding {
        bool previous = std::exchange(s_forwarding, true);
        ~Forwarding() { s_forwarding = previous; }
    } forwarding;
    receiver->WidgetMouseEvent(&routed);
}

void TWinControl::ForwardPointer(const PointerInput& input, const QPoint& clientPoint,
                                 const ChildFilter& takes, const MenuTaker& menus) {
    auto qtButton = [](TMouseButton button) {
        switch (button) {
            case TMouseButton::mbLeft:
                return Qt::LeftButton;
            case TMouseButton::mbRight:
                return Qt::RightButton;
            case TMouseButton::mbMiddle:
                return Qt::MiddleButton;
        }
        return Qt::NoButton;
    };
    static const std::pair<PointerInput::Action, QEvent::Type> types[] = {
        {PointerInput::Action::Press, QEvent::MouseButtonPress},
        {PointerInput::Action::DoubleClick, QEvent::MouseButtonDblClick},
        {PointerInput::Action::Move, QEvent::MouseMove},
        {PointerInput::Action::Release, QEvent::MouseButtonRelease}};
    QEvent::Type type = QEvent::MouseMove;
    for (const auto& [action, qtType] : types) {
        if (action == input.action)
            type = qtType;
    }
    Qt::MouseButtons held;
    if (input.held & ssLeft)
        held |= Qt::LeftButton;
    if (input.held & ssRight)
        held |= Qt::RightButton;
    if (input.held & ssMiddle)
        held |= Qt::MiddleButton;
    Qt::KeyboardModifiers modifiers;
    if (input.keys & ssShift)
        modifiers |= Qt::ShiftModifier;
    if (input.keys & ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (input.keys & ssAlt)
        modifiers |= Qt::AltModifier;
    const Qt::MouseButton button =
        type == QEvent::MouseMove ? Qt::NoButton : qtButton(input.button);
    const QPointF at(clientPoint);
    const QMouseEvent event(type, at, at, at, button, held, modifiers);
    struct TakingMenus {
        const MenuTaker* previous;
        ~TakingMenus() { s_menuTaker = previous; }
    } taking{std::exchange(s_menuTaker, menus ? &menus : nullptr)};
    ForwardMouseEvent(event, clientPoint, takes);
}

namespace {

// A form's window keeps its region for the window system; another window may have a mask.
QRegion regionOf(const QWidget* window) {
    if (const auto* form = qobject_cast<const FormWindow*>(window))
        return form->shape();
    return window->mask();
}

}  // namespace

bool TWinControl::PointInWindowRegion(const QPoint& widgetPoint) const {
    if (!m_widget || !m_widget->rect().contains(widgetPoint))
        return false;
    const QWidget* window = m_widget->window();
    const QRegion region = regionOf(window);
    return region.isEmpty() || region.contains(m_widget->mapTo(window, widgetPoint));
}

TControl* TWinControl::MouseTarget(const QPoint& clientPoint) const {
    TControl* capture = CaptureControl();
    if (capture && (capture == this || capture->Parent() == this))
        return capture;
    if (!PointInWindowRegion(clientPoint + m_clientOffset))
        return nullptr;
    if (TControl* control = ControlAtPos(clientPoint))
        return control;
    return const_cast<TWinControl*>(this);
}

TWinControl* TWinControl::WinControlAt(const QPoint& global) {
    QWidget* window = QApplication::topLevelAt(global);
    if (!window)
        return nullptr;
    // Nothing outside the window's region is hit.
    const QPoint local = window->mapFromGlobal(global);
    const QRegion region = regionOf(window);
    if (!region.isEmpty() && !region.contains(local))
        return nullptr;
    auto* widget = qobject_cast<WinControlWidget*>(window->childAt(local));
    return widget ? widget->control() : nullptr;
}

TWinControl::MouseHit TWinControl::HitAt(const QPoint& global) const {
    // Taken from the screen position: while a window is being moved, the window system may
    // still report points against the place the window had before, which would make a drag
    // overshoot.
    const QPoint clientPoint = m_widget->mapFromGlobal(global) - m_clientOffset;
    MouseHit hit;
    hit.target = MouseTarget(clientPoint);
    if (!hit.target)
        return hit;
    if (hit.target == this) {
        hit.local = clientPoint;
        // The border belongs to the control too.
        hit.over = m_widget->rect().contains(clientPoint + m_clientOffset);
    } else {
        hit.local = clientPoint - hit.target->BoundsRect().topLeft();
        hit.over = hit.target->BoundsRect().contains(clientPoint);
    }
    return hit;
}

// Only the left button holds the mouse: the control that took a left press gets every event
// until the left release. Qt holds the mouse for the widget that took the first press whatever
// the button, so while no control holds it, an event that Qt held for this widget goes to
// whatever lies under the pointer, in this window or another window of the program.
TWinControl::MouseHit TWinControl::RouteMouse(const QMouseEvent* event) const {
    const QPoint global = event->globalPosition().toPoint();
    if (CaptureControl() || !qtHoldsMouse(event) || s_forwarding)
        return HitAt(global);
    const TWinControl* under = WinControlAt(global);
    return under ? under->HitAt(global) : MouseHit();
}

// Mouse input as the program expects it: a double click is a DblClick followed by a press
// marked ssDouble whose release raises no OnClick; OnClick comes on a left release over the
// control that took the left press, before its mouse-up.
void TWinControl::WidgetMouseEvent(QMouseEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            mousePressed(event);
            break;
        case QEvent::MouseMove:
            mouseMoved(event);
            break;
        case QEvent::MouseButtonRelease:
            mouseReleased(event);
            break;
        default:
            break;
    }
}

void TWinControl::mousePressed(const QMouseEvent* event) {
    bool known = true;
    const TMouseButton button = toMouseButton(event->button(), &known);
    if (!known)
        return;
    const MouseHit hit = RouteMouse(event);
    if (!hit.target)
        return;
    const bool isDouble = event->type() == QEvent::MouseButtonDblClick;
    TShiftState shift = toShiftState(event);
    if (button == TMouseButton::mbLeft)
        takeLeftPress(hit.target, isDouble);
    if (isDouble) {
        if (button == TMouseButton::mbLeft && (hit.target->ControlStyle() & csDoubleClicks))
            hit.target->DblClick();
        shift |= ssDouble;
    }
    hit.target->MouseDown(button, shift, hit.local.x(), hit.local.y());
}

void TWinControl::takeLeftPress(TControl* target, bool isDouble) {
    if (target->ControlStyle() & csCaptureMouse)
        SetCaptureControl(target);
    TControlState state = target->ControlState() | csLButtonDown;
    // The second press of a double click sets no clicked state: its release raises no OnClick.
    if (!isDouble && (target->ControlStyle() & csClickEvents))
        state |= csClicked;
    target->SetControlState(state);
}

void TWinControl::mouseMoved(const QMouseEvent* event) {
    const MouseHit hit = RouteMouse(event);
    if (hit.target)
        hit.target->MouseMove(toShiftState(event), hit.local.x(), hit.local.y());
}

void TWinControl::mouseReleased(const QMouseEvent* event) {
    bool known = true;
    const TMouseButton button = toMouseButton(event->button(), &known);
    if (!known)
        return;
    const MouseHit hit = RouteMouse(event);
    if (button == TMouseButton::mbLeft)
        SetCaptureControl(nullptr);
    if (!hit.target)
        return;
    if (button == TMouseButton::mbLeft) {
        const TControlState state = hit.target->ControlState();
        hit.target->SetControlState(state & ~(csLButtonDown | csClicked));
        if ((state & csClicked) && hit.over)
            hit.target->Click();
    }
    hit.target->MouseUp(button, toShiftState(event), hit.local.x(), hit.local.y());
    if (button == TMouseButton::mbRight && hit.over)
        openPopupMenu(hit.target);
}

void TWinControl::openPopupMenu(TControl* target) {
    // A control without a menu of its own opens the one of the nearest parent that has one.
    for (TControl* control = target; control; control = control->Parent()) {
        if (TPopupMenu* menu = control->PopupMenu()) {
            if (s_menuTaker) {
                (*s_menuTaker)(menu);
                return;
            }
            const QPoint at = QCursor::pos();
            menu->Popup(at.x(), at.y());
            return;
        }
    }
}
