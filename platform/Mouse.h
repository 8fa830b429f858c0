#pragma once

#include <QPoint>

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
