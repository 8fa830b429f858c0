#pragma once

#include "platform/Types.h"

// One step of mouse input described without the window system: what happened, with which
// button, and which buttons are held once it has happened. Input that comes from elsewhere
// (another program, a browser) is handed to the panels in this form.
struct PointerInput {
    enum class Action { Press, DoubleClick, Move, Release };
    Action action = Action::Move;
    // The button pressed or released; ignored for a move.
    TMouseButton button = TMouseButton::mbLeft;
    // The buttons held after the step, as ssLeft, ssRight and ssMiddle.
    TShiftState held = 0;
    // ssShift, ssCtrl and ssAlt.
    TShiftState keys = 0;

    bool operator==(const PointerInput&) const = default;
};
