#pragma once

#include <QCursor>
#include <QPoint>

// The pointer's position in screen pixels.
inline QPoint GetCursorPos() { return QCursor::pos(); }
