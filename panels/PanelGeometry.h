#pragma once

#include <QPolygon>
#include <QRect>

// Panel geometry in window pixels; some points lie outside the 594 x 358 window on purpose.
inline QPolygon PanelShape() {
    return QPolygon({{196, 0}, {398, 0}, {597, 358}, {-2, 358}});
}
inline QPolygon RightCornerMask() {
    return QPolygon({{400, 0}, {599, 0}, {599, 358}});
}
inline QPolygon LeftCornerMask() {
    return QPolygon({{-4, 0}, {194, 0}, {-4, 358}});
}

constexpr int PanelClientWidth = 594;
constexpr int PanelClientHeight = 358;

// The silver strip along the panel's top edge, which drags the panel and carries its buttons.
inline constexpr QRect PanelStripRect() {
    return QRect(208, 1, 177, 21);
}
