#pragma once

#include "platform/Types.h"
#include "remote/RemoteTarget.h"

#include <QByteArrayView>
#include <QPointF>
#include <QSizeF>

#include <optional>

// One message from a browser's page, read and checked. The page speaks JSON objects:
//   {"e":"down"|"dbl"|"up", "x":X, "y":Y, "b":BUTTON, "bs":HELD}   a mouse button
//   {"e":"move", "x":X, "y":Y, "bs":HELD}                            the mouse moved
//   {"e":"tap", "x":X, "y":Y}                                        a finger's tap
//   {"e":"menu", "x":X, "y":Y}                                       a long press
//   {"e":"set", "t":TARGET, "v":VALUE}                               a control of the sheet
// X and Y are in the picture's pixels; BUTTON is the browser's number (0 left, 1 middle,
// 2 right); HELD the browser's mask of held buttons (1 left, 2 right, 4 middle).
struct ClientMessage {
    enum class Kind { Press, DoubleClick, Release, Move, Tap, Menu, Set };
    Kind kind = Kind::Move;
    QPointF at;
    TMouseButton button = TMouseButton::mbLeft;
    // ssLeft, ssRight and ssMiddle.
    TShiftState held = 0;
    // For the sheet: the target's number in show control's table, and the value as sent (a
    // number, true or false, or a name); the target's own rule checks it.
    int target = -1;
    RemoteValue value;
};

// The message, or nothing for text that is none: not JSON, an unknown kind, a missing or
// out-of-range field. A point may lie off the picture (a drag leaves it) but not further
// than the picture's own size.
std::optional<ClientMessage> ReadClientMessage(QByteArrayView text, const QSizeF& picture);
