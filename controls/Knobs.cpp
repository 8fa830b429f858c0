/*
 * Turns a pointer position into a knob's new top edge. DragKnob reads the pointer once, converts
 * it to parent and track coordinates, and lets KnobDragStep choose between free travel and a stop.
 */
#include "controls/Knobs.h"

#include "platform/Mouse.h"
#include "platform/WinControl.h"

// For a small knob on a 64-high track at top 100, ty 8 gives 102, ty 49 gives 149, and ty 20 with
// py 120 gives 113.
KnobStep KnobDragStep(KnobSize size, int ty, int py, int baseTop, int baseHeight) {
    const bool large = size == KnobSize::Large;
    if (ty < 9)
        return {baseTop + 2, KnobStop::Top};
    if (ty > baseHeight - (large ? 30 : 16))
        return {baseTop + baseHeight - (large ? 29 : 15), KnobStop::Bottom};
    // The pointer sits 7 pixels below the knob's top edge for both sizes.
    return {py - 7, KnobStop::None};
}

void DragKnob(TShape& knob, const TControl* base, KnobSize size, const TMouseMoveEvent& onKnobUp,
              const TMouseMoveEvent& onKnobDown, TShiftState shift, int x, int y) {
    if (!base || !knob.Parent())
        return;
    const QPoint screen = GetCursorPos();
    const int py = knob.Parent()->ScreenToClient(screen).y();
    const int ty = base->ScreenToClient(screen).y();
    const KnobStep step = KnobDragStep(size, ty, py, base->Top(), base->Height());
    // The knob moves first, so a handler already sees its new position.
    knob.SetTop(step.top);
    if (step.stop == KnobStop::Top && onKnobUp)
        onKnobUp(&knob, shift, x, y);
    else if (step.stop == KnobStop::Bottom && onKnobDown)
        onKnobDown(&knob, shift, x, y);
}
