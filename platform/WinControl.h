#pragma once

#include "platform/Control.h"
#include "platform/PointerInput.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class Backdrop;
class QMouseEvent;
class QRegion;
class QPainter;
class QWidget;

// A control with a window of its own. It owns a QWidget, paints its windowless children on it
// in creation order and routes the mouse to them.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    KELVOR_CLASS_NAME(TWinControl)

    bool IsWindowed() const override { return true; }

    // The widget whose client area holds the children; created on first use.
    QWidget* Widget();
    bool HasWidget() const { return !m_widget.isNull(); }

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void Repaint() override;
    void Invalidate() override;

    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order) { m_tabOrder = order; }

    // Child controls in creation order: later ones lie above earlier ones.
    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl* Controls(int index) const { return m_controls.at(index); }
    // The topmost visible, enabled windowless child at a client point, or null.
    TControl* ControlAtPos(const QPoint& clientPoint) const;

    // Where the client area starts inside the widget (a border moves it in).
    QPoint ClientOffset() const { return m_clientOffset; }
    // A form measures its client area without its menu bar.
    virtual int ClientWidth() const { return Width() - 2 * m_clientOffset.x(); }
    virtual int ClientHeight() const { return Height() - 2 * m_clientOffset.y(); }
    void SetFocus();

    // Entry points for the widget.
    // Paints a region of the widget rectangle by rectangle. A region that reaches across the
    // whole widget paints everything afresh, without the kept pixels beneath changing controls.
    void PaintRegion(QPainter& painter, const QRegion& region);
    virtual void PaintWindow(QPainter& painter, const QRect& widgetRect);
    void WidgetMouseEvent(QMouseEvent* event);

    // Paints the windowless children that meet a client rectangle, in creation order.
    void PaintControls(QPainter& painter, const QRect& clientRect);
    // How many tiles of kept pixels the window holds beneath its changing controls; for tests.
    int BackdropTiles() const;

    // Which windowed children a picture of the window shows and lets take input.
    using ChildFilter = std::function<bool(const TWinControl*)>;
    // Paints what the window shows in a rectangle of its widget: the background and the
    // windowless children, then each windowed child that `shows` admits, painted the same way.
    // A windowed child whose widget this layer does not paint (a native button) is left out.
    void PaintPicture(QPainter& painter, const QRect& widgetRect, const ChildFilter& shows);
    // Mouse input taken by a picture of this window shown elsewhere (scaled or turned), landing
    // at clientPoint of this control's client area. It goes to the control that holds the mouse,
    // else to what lies under the point (inside the windowed children that `takes` admits),
    // with the capture, click and double-click rules of the window's own input; while it is
    // handled, GetCursorPos answers the screen point it stands for on the window itself.
    void ForwardMouseEvent(const QMouseEvent& event, const QPoint& clientPoint,
                           const ChildFilter& takes);
    // Where the pop-up menu that forwarded input opens goes instead of the screen: the picture's
    // own viewer shows it. Called with the menu, in place of opening it at the pointer.
    using MenuTaker = std::function<void(TPopupMenu* menu)>;
    // The same for input described without the window system. With a taker, a right-click
    // that would open a pop-up menu hands the menu to it instead.
    void ForwardPointer(const PointerInput& input, const QPoint& clientPoint,
                        const ChildFilter& takes, const MenuTaker& menus = {});

    // Called with every rectangle that is painted; for tests and benchmarks.
    static std::function<void(TWinControl*, const QRect&)> PaintObserver;

protected:
    // Whether the input being handled came from a picture of a window shown elsewhere.
    static bool HandlingForwardedInput() { return s_forwarding; }
    virtual QWidget* CreateWidget();
    void SetClientOffset(const QPoint& offset) { m_clientOffset = offset; }
    // Applies bounds, parent and visibility to a newly created widget.
    virtual void InitWidget(QWidget* widget);
    void VisibleChanged() override;
    void BoundsChanged(const QRect& old) override;

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Told by a windowless child before it shows a change.
    void controlChanging(const TControl* control);
    void dropBackdrop();
    // The window's own background in a rectangle of its widget.
    void paintBackground(QPainter& painter, const QRect& widgetRect, const QRect& clientRect);
    // Lays the kept pixels beneath the changing controls over a rectangle; false where there
    // are none to be had, and nothing was painted.
    bool paintBackdrop(QPainter& painter, const QRect& widgetRect);
    // Paints controls [first, end) that meet clientRect, the client area lying at clientOffset
    // of the painter's origin.
    void paintControls(QPainter& painter, const QRect& clientRect, std::size_t first,
                       std::size_t end, QPoint clientOffset);
    bool PointInWindowRegion(const QPoint& widgetPoint) const;

    // Where a mouse event lands: the control, the point in its coordinates, and whether the
    // point lies over it (a capturing control also gets points outside itself).
    struct MouseHit {
        TControl* target = nullptr;
        QPoint local;
        bool over = false;
    };
    // The capturing control, else the topmost control at a client point inside the region.
    TControl* MouseTarget(const QPoint& clientPoint) const;
    MouseHit HitAt(const QPoint& global) const;
    MouseHit RouteMouse(const QMouseEvent* event) const;
    // The windowed control of the program under a screen point, or null.
    static TWinControl* WinControlAt(const QPoint& global);
    void mousePressed(const QMouseEvent* event);
    void mouseMoved(const QMouseEvent* event);
    void mouseReleased(const QMouseEvent* event);
    static void takeLeftPress(TControl* target, bool isDouble);
    bool paintsItself() const;
    TWinControl* forwardReceiver(QPoint clientPoint, const ChildFilter& takes);
    static void openPopupMenu(TControl* target);

    QPointer<QWidget> m_widget;
    std::vector<TControl*> m_controls;
    TColor m_color = clBtnFace;
    int m_tabOrder = 0;
    QPoint m_clientOffset;
    // The controls below this index have not changed since the window was first painted, and
    // the backdrop keeps their pixels with the background's; -1 while none has changed.
    int m_firstChanged = -1;
    bool m_painted = false;
    bool m_paintingWhole = false;
    std::unique_ptr<Backdrop> m_backdrop;

    // Set while forwarded input is handled: it lands where it says, wherever the pointer is.
    static bool s_forwarding;
    // Set while forwarded input whose menus are shown elsewhere is handled.
    static const MenuTaker* s_menuTaker;
};
