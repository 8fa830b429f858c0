#pragma once

#include "platform/Component.h"

#include <QPoint>
#include <QRect>

class TForm;
class TWinControl;
class TPopupMenu;
class QPainter;

// What a control can do, kept apart from what it is doing now (ControlState).
using TControlStyle = unsigned;
constexpr TControlStyle csCaptureMouse = 0x01;
constexpr TControlStyle csClickEvents = 0x02;
constexpr TControlStyle csDoubleClicks = 0x04;
constexpr TControlStyle csOpaque = 0x08;
// Paint touches no pixel outside the part it is asked to paint (PaintRect), or clips itself
// where it would: its parent need not cut it to that part.
constexpr TControlStyle csClipsItself = 0x10;

using TControlState = unsigned;
constexpr TControlState csLButtonDown = 0x01;
constexpr TControlState csClicked = 0x02;

// Anything placed on a window: bounds, visibility, mouse events.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    KELVOR_CLASS_NAME(TControl)

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return m_bounds.x(); }
    int Top() const { return m_bounds.y(); }
    int Width() const { return m_bounds.width(); }
    int Height() const { return m_bounds.height(); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    virtual void SetBounds(int left, int top, int width, int height);
    // The control's rectangle in its parent's client coordinates.
    QRect BoundsRect() const { return m_bounds; }
    QRect ClientRect() const { return QRect(0, 0, Width(), Height()); }

    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    // A form also brings its window to the front and activates it.
    virtual void Show() { SetVisible(true); }
    virtual void Hide() { SetVisible(false); }
    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint) { m_hint = hint; }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }
    bool ParentShowHint() const { return m_parentShowHint; }
    void SetParentShowHint(bool parent) { m_parentShowHint = parent; }
    int Cursor() const { return m_cursor; }
    void SetCursor(int cursor) { m_cursor = cursor; }
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { m_popupMenu = menu; }

    TControlStyle ControlStyle() const { return m_style; }
    void SetControlStyle(TControlStyle style) { m_style = style; }
    TControlState ControlState() const { return m_state; }
    void SetControlState(TControlState state) { m_state = state; }

    // Redraws the control's rectangle at once, background first.
    virtual void Repaint();
    // Asks for the control's rectangle to be redrawn with the next paint.
    virtual void Invalidate();

    // The form the control lies on, or null while it has none.
    TForm* ParentForm() const;

    QPoint ScreenToClient(const QPoint& screen) const;
    QPoint ClientToScreen(const QPoint& client) const;

    // A windowed control has a widget of its own; a windowless one is painted by its parent.
    virtual bool IsWindowed() const { return false; }
    // A form is a window of its own on the screen, the top of its controls' parent chain.
    virtual bool IsForm() const { return false; }
    // Paints a windowless control; the painter's origin is the control's top-left corner and
    // dirty is the part that needs painting, in the control's coordinates. Leaves the painter's
    // state as it found it (TCanvas does so on every call), since the next control is painted
    // with the same state.
    virtual void PaintControl(QPainter& /*painter*/, const QRect& /*dirty*/) {}

    // The control that holds the mouse until the left button is released, if any.
    static TControl* CaptureControl() { return s_captureControl; }
    static void SetCaptureControl(TControl* control) { s_captureControl = control; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Called by the mouse routing of the parent window.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void Click();
    virtual void DblClick();

protected:
    // Records bounds that the window system changed, without moving or redrawing anything.
    void SetBoundsSilently(const QRect& bounds) { m_bounds = bounds; }
    // Records visibility that the window system changed, without redrawing anything.
    void SetVisibleSilently(bool visible) { m_visible = visible; }
    virtual void VisibleChanged() {}
    // Tells the form's watchers that this windowless control is about to look different.
    void NotifyChanged() const;
    virtual void BoundsChanged(const QRect& /*old*/) {}

private:
    friend class TWinControl;
    TWinControl* m_parent = nullptr;
    QRect m_bounds;
    bool m_visible = true;
    bool m_enabled = true;
    QString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    int m_cursor = 0;
    TPopupMenu* m_popupMenu = nullptr;
    TControlStyle m_style = csCaptureMouse | csClickEvents | csDoubleClicks;
    TControlState m_state = 0;

    static TControl* s_captureControl;
};
