#include "platform/Control.h"

#include "platform/WinControl.h"

#include <QWidget>

TControl* TControl::s_captureControl = nullptr;

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    if (s_captureControl == this)
        s_captureControl = nullptr;
    if (m_parent) {
        Invalidate();
        m_parent->RemoveControl(this);
    }
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == m_parent)
        return;
    if (m_parent) {
        Invalidate();
        m_parent->RemoveControl(this);
    }
    m_parent = parent;
    if (m_parent) {
        m_parent->InsertControl(this);
        Invalidate();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const QRect old = m_bounds;
    const QRect bounds(left, top, width, height);
    if (bounds == old)
        return;
    // The place left and the place now covered are both redrawn with the next paint.
    if (!IsWindowed())
        Invalidate();
    m_bounds = bounds;
    if (!IsWindowed())
        Invalidate();
    BoundsChanged(old);
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!IsWindowed() && m_parent && m_parent->HasWidget())
        m_parent->Widget()->update(m_bounds.translated(m_parent->ClientOffset()));
    VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    m_enabled = enabled;
}

bool TControl::Showing() const {
    for (const TControl* control = this; control; control = control->m_parent) {
        if (!control->m_visible)
            return false;
    }
    return true;
}

void TControl::Repaint() {
    if (!m_visible || !m_parent || !m_parent->HasWidget())
        return;
    m_parent->Widget()->repaint(m_bounds.translated(m_parent->ClientOffset()));
}

void TControl::Invalidate() {
    if (!m_visible || !m_parent || !m_parent->HasWidget())
        return;
    m_parent->Widget()->update(m_bounds.translated(m_parent->ClientOffset()));
}

QPoint TControl::OriginInParentWidget() const {
    return m_bounds.topLeft() + (m_parent ? m_parent->ClientOffset() : QPoint());
}

QPoint TControl::ClientToScreen(const QPoint& client) const {
    if (auto* win = dynamic_cast<const TWinControl*>(this); win && win->HasWidget())
        return const_cast<TWinControl*>(win)->Widget()->mapToGlobal(client + win->ClientOffset());
    if (!m_parent)
        return client + m_bounds.topLeft();
    return m_parent->ClientToScreen(client + m_bounds.topLeft());
}

QPoint TControl::ScreenToClient(const QPoint& screen) const {
    return screen - ClientToScreen(QPoint(0, 0));
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}
