#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <memory>

class QImage;
class QWindow;
class TControl;
class TForm;
class TWinControl;

// A shown, empty form for control tests. Mouse input goes in through the real window, so Qt
// itself pairs presses into double clicks and keeps its mouse grab, and every helper also puts
// the screen pointer (QCursor::pos) where the event happens. Points are in the form's client
// coordinates and may lie outside the window.
class BareForm {
public:
    explicit BareForm(int clientWidth = 240, int clientHeight = 240);
    ~BareForm();
    BareForm(const BareForm&) = delete;
    BareForm& operator=(const BareForm&) = delete;

    TForm* form() const { return m_form.get(); }
    // Puts a control of the form on it with its top-left corner at a client point, keeping the
    // size the control gave itself, and lets it be painted.
    void place(TControl* control, const QPoint& at);

    void press(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void release(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    void click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    // Two presses close enough in time and place for Qt to report the second as a double click.
    void doubleClick(const QPoint& at, Qt::MouseButton button = Qt::LeftButton);
    // Clicks a millisecond apart: Qt reports every second one as a double click.
    void rapidClicks(const QPoint& at, int count, Qt::MouseButton button = Qt::LeftButton);
    // Moves with whatever buttons the earlier presses left held.
    void move(const QPoint& at);
    // Puts the screen pointer over a client point without sending any event.
    void setCursor(const QPoint& at);
    QPoint toScreen(const QPoint& at) const;

    // Lets pending paints happen, then forgets every paint so far.
    void settle();
    // Rectangles painted since the last settle or resetPaints, in client coordinates.
    const QList<QRect>& paints() const { return m_paints; }
    void resetPaints() { m_paints.clear(); }
    qint64 paintedPixels() const;
    // Waits until a paint has come in.
    bool waitForPaint(int timeoutMs = 2000);

    // The client area as drawn on screen now; the paint it takes is not counted.
    QImage grab();

private:
    QWindow* window() const;
    QPoint toWindow(const QPoint& at) const;

    std::unique_ptr<TForm> m_form;
    QList<QRect> m_paints;
    bool m_counting = true;
};
