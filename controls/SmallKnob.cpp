#include "controls/SmallKnob.h"

#include "controls/Knobs.h"

TSmallKnob::TSmallKnob(TComponent* AOwner) : TShape(AOwner) {
    SetHeight(14);
    SetShape(TShapeType::stCircle);
    SetWidth(14);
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

TSmallKnob::~TSmallKnob() = default;

// Any button starts a drag; only the left one captures the mouse, so after a right or middle
// press the knob follows only while the pointer is over it.
void TSmallKnob::KnobMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    m_dragging = true;
}

void TSmallKnob::KnobMouseMove(TObject*, TShiftState Shift, int X, int Y) {
    if (!m_dragging)
        return;
    DragKnob(*this, m_base, KnobSize::Small, OnKnobUp, OnKnobDown, Shift, X, Y);
}

void TSmallKnob::KnobMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    m_dragging = false;
}
