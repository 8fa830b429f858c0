#include "controls/Knob.h"

#include "controls/KnobTrack.h"
#include "platform/Mouse.h"
#include "platform/WinControl.h"

KnobStep KnobDragStep(KnobSize size, int ty, int py, int baseTop, int baseHeight) {
    const bool large = size == KnobSize::Large;
    if (ty < 9)
        return {baseTop + 2, KnobStop::Top};
    if (ty > baseHeight - (large ? 30 : 16))
        return {baseTop + baseHeight - (large ? 29 : 15), KnobStop::Bottom};
    // The pointer sits 7 pixels below the knob's top edge for both sizes.
    return {py - 7, KnobStop::None};
}

TKnob::TKnob(TComponent* AOwner, KnobSize size) : TShape(AOwner), m_size(size) {
    const int diameter = size == KnobSize::Large ? 28 : 14;
    if (size == KnobSize::Large)
        Pen()->SetWidth(2);
    SetHeight(diameter);
    SetShape(TShapeType::stCircle);
    SetWidth(diameter);
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        KnobMouseDown(Sender, Button, Shift, X, Y);
    };
    OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
        KnobMouseMove(Sender, Shift, X, Y);
    };
    OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        KnobMouseUp(Sender, Button, Shift, X, Y);
    };
    m_dragging = false;
}

// Any button starts a drag; only the left one captures the mouse, so after a right or middle
// press the knob follows only while the pointer is over it.
void TKnob::KnobMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    m_dragging = true;
}

void TKnob::KnobMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    m_dragging = false;
}

// The position comes from the pointer itself, not from the move's X and Y. A knob without a
// track, or without a parent, stays where it is and raises nothing.
void TKnob::KnobMouseMove(TObject*, TShiftState Shift, int X, int Y) {
    if (!m_dragging || !m_base || !Parent())
        return;
    const QPoint screen = GetCursorPos();
    const int py = Parent()->ScreenToClient(screen).y();
    const int ty = m_base->ScreenToClient(screen).y();
    const KnobStep step = KnobDragStep(m_size, ty, py, m_base->Top(), m_base->Height());
    SetTop(step.top);
    if (step.stop == KnobStop::Top && OnKnobUp)
        OnKnobUp(this, Shift, X, Y);
    else if (step.stop == KnobStop::Bottom && OnKnobDown)
        OnKnobDown(this, Shift, X, Y);
}
