#include "controls/LargeKnob.h"

#include "controls/Knobs.h"

TLargeKnob::TLargeKnob(TComponent* AOwner) : TShape(AOwner) {
    Pen()->SetWidth(2);
    SetHeight(28);
    SetShape(TShapeType::stCircle);
    SetWidth(28);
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

TLargeKnob::~TLargeKnob() = default;

// Any button starts a drag; only the left one captures the mouse, so after a right or middle
// press the knob follows only while the pointer is over it.
void TLargeKnob::KnobMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    m_dragging = true;
}

void TLargeKnob::KnobMouseMove(TObject*, TShiftState Shift, int X, int Y) {
    if (!m_dragging)
        return;
    DragKnob(*this, m_base, KnobSize::Large, OnKnobUp, OnKnobDown, Shift, X, Y);
}

void TLargeKnob::KnobMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    m_dragging = false;
}
