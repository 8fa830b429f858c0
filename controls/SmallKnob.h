#pragma once

#include "platform/Shape.h"

class TSmallBase;

// The small slider knob: a disc dragged up and down its track, raising an event at either stop.
class TSmallKnob : public TShape {
public:
    static constexpr TColor DefaultKnobColor = clRed;
    static constexpr TColor DefaultKnobBorder = clMaroon;

    explicit TSmallKnob(TComponent* AOwner);
    ~TSmallKnob() override;
    KELVOR_CLASS_NAME(TSmallKnob)

    TMouseMoveEvent OnKnobUp;
    TMouseMoveEvent OnKnobDown;

    // The knob's track, not owned; it must share the knob's parent.
    TSmallBase* Base() const { return m_base; }
    void SetBase(TSmallBase* base) { m_base = base; }
    TColor KnobColor() const { return const_cast<TSmallKnob*>(this)->Brush()->Color(); }
    void SetKnobColor(TColor color) { Brush()->SetColor(color); }
    TColor KnobBorder() const { return const_cast<TSmallKnob*>(this)->Pen()->Color(); }
    void SetKnobBorder(TColor color) { Pen()->SetColor(color); }
    bool Dragging() const { return m_dragging; }

    void KnobMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KnobMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void KnobMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    TSmallBase* m_base = nullptr;
    bool m_dragging = false;
};
