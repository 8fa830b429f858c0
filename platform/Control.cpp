/*
 * Keeps a control's place, visibility and parent, and has the parent's widget redraw what changes.
 * Repaint and Invalidate first tell the parent through controlChanging, then the form through
 * NotifyChanged, and last hand the rectangle to the parent's widget, or to PaintBatch while that
 * is gathering. Bounds count from the parent's client area, so finding a place in the form or on
 * the screen means climbing the parent chain.
 */
#include "platform/Control.h"

#include "platform/Form.h"
#include "platform/PaintBatch.h"
#include "platform/WinControl.h"

#include <QWidget>

TControl* TControl::s_captureControl = nullptr;

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    // The capture pointer is shared by all controls and would otherwise dangle once this one is
    // gone.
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
    // Invalidate works through m_parent, so the old place is given up before the pointer changes
    // and the new one is marked after it.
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
    // Invalidate reads m_bounds, hence one call on each side of this assignment: the first marks
    // the old rectangle, the second the new.
    m_bounds = bounds;
    if (!IsWindowed())
        Invalidate();
    BoundsChanged(old);
}

void TControl::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (!IsWindowed() && m_parent)
        m_parent->controlChanging(this);
    // Invalidate would return early for a control just hidden, so the widget is updated directly
    // and the place it left is redrawn too.
    if (!IsWindowed() && m_parent && m_parent->HasWidget()) {
        NotifyChanged();
        m_parent->Widget()->update(m_bounds.translated(m_parent->ClientOffset()));
    }
    VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    // A control may look different when disabled: what lies beneath changes with it.
    if (enabled != m_enabled && !IsWindowed() && m_parent)
        m_parent->controlChanging(this);
    m_enabled = enabled;
}

void TControl::Repaint() {
    if (!m_visible || !m_parent)
        return;
    // The parent is told even while it has no widget; only the drawing below needs one.
    m_parent->controlChanging(this);
    if (!m_parent->HasWidget())
        return;
    NotifyChanged();
    const QRect area = m_bounds.translated(m_parent->ClientOffset());
    if (PaintBatch::Gathering())
        PaintBatch::Add(m_parent->Widget(), area);
    else
        m_parent->Widget()->repaint(area);
}

void TControl::Invalidate() {
    if (!m_visible || !m_parent)
        return;
    m_parent->controlChanging(this);
    if (!m_parent->HasWidget())
        return;
    NotifyChanged();
    const QRect area = m_bounds.translated(m_parent->ClientOffset());
    if (PaintBatch::Gathering())
        PaintBatch::Add(m_parent->Widget(), area);
    else
        m_parent->Widget()->update(area);
}

TForm* TControl::ParentForm() const {
    // The search starts at the control itself, so a form returns itself.
    for (const TControl* control = this; control; control = control->m_parent) {
        if (control->IsForm())
            return const_cast<TForm*>(static_cast<const TForm*>(control));
    }
    return nullptr;
}

void TControl::NotifyChanged() const {
    if (IsWindowed())
        return;
    TForm* form = ParentForm();
    if (!form)
        return;
    // The rectangle in the form's client area: up through the boxes between, each of which
    // lies at its own place in its parent's client area, inside its own border.
    QRect area = m_bounds.translated(m_parent->ClientOffset());
    // A control at (5, 6) in a box at (10, 20) whose client offset is (2, 2) starts as (7, 8) and
    // becomes (17, 28), plus the form's own offset.
    for (const TWinControl* box = m_parent; box && box != form; box = box->m_parent) {
        area.translate(box->Left(), box->Top());
        if (box->m_parent)
            area.translate(box->m_parent->ClientOffset());
    }
    form->ControlChanged(const_cast<TControl*>(this), area);
}

QPoint TControl::ClientToScreen(const QPoint& client) const {
    if (auto* win = dynamic_cast<const TWinControl*>(this); win && win->HasWidget())
        return const_cast<TWinControl*>(win)->Widget()->mapToGlobal(client + win->ClientOffset());
    if (!m_parent)
        return client + m_bounds.topLeft();
    return m_parent->ClientToScreen(client + m_bounds.topLeft());
}

QPoint TControl::ScreenToClient(const QPoint& screen) const {
    // The two systems differ only by a shift: with the control's origin at (300, 200) on the
    // screen, (310, 205) becomes (10, 5).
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
