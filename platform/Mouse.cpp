/*
 * Lets a scoped substitute point override the real cursor position.
 */
#include "platform/Mouse.h"

#include <QCursor>

namespace {

const QPoint* standIn = nullptr;

}  // namespace

QPoint GetCursorPos() {
    return standIn ? *standIn : QCursor::pos();
}

CursorPosStandIn::CursorPosStandIn(const QPoint& screen) : m_previous(standIn), m_screen(screen) {
    standIn = &m_screen;
}

CursorPosStandIn::~CursorPosStandIn() {
    standIn = m_previous;
}
