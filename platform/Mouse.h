#pragma once

#include <QPoint>
#include <QPointF>
#include <Qt>

// The pointer's position in screen pixels. While input taken by a picture of a window shown
// elsewhere is handled, the screen point that input stands for in the window itself.
QPoint GetCursorPos();

// Makes GetCursorPos answer a given screen point for as long as it lives, so that a handler
// that reads the pointer sees it where the input it handles took place.
class CursorPosStandIn {
public:
    explicit CursorPosStandIn(const QPoint& screen);
    ~CursorPosStandIn();
    CursorPosStandIn(const CursorPosStandIn&) = delete;
    CursorPosStandIn& operator=(const CursorPosStandIn&) = delete;

private:
    const QPoint* m_previous;
    QPoint m_screen;
};

// Mouse input taken by a window of the program that is no form (a picture window), handed on
// as it came: what happened, with which button and which held, and where.
struct TMouseInput {
    enum class Kind { Press, DoubleClick, Move, Release };
    Kind kind = Kind::Move;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    // In the window's pixels, or whatever pixels the receiver says it is in.
    QPointF position;
};
