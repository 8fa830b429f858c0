#pragma once

#include "platform/Shape.h"

class TLargeBase;

// The large slider knob: a disc dragged up and down its track, raising an event at either stop.
class TLargeKnob : public TShape {
public:
    static constexpr TColor DefaultKnobColor = clRed;
    static constexpr TColor DefaultKnobBorder = clMaroon;

    explicit TLargeKnob(TComponent* AOwner);
    ~TLargeKnob() override;
    KELVOR_CLASS_NAME(TLargeKnob)

    TMouseMoveEvent OnKnobUp;
    TMouseMoveEvent OnKnobDown;

    // The knob's track, not owned; it must share the knob's parent.
    TLargeBase* Base() const { return m_base; }
    void SetBase(TLargeBase* base) { m_base = base; }
    TColor KnobColor() const { return const_cast<TLargeKnob*>(this)->Brush()->Color(); }
    void SetKnobColor(TColor color) { Brush()->SetColor(color); }
    TColor KnobBorder() const { return const_cast<TLargeKnob*>(this)->Pen()->Color(); }
    void SetKnobBorder(TColor color) { Pen()->SetColor(color); }
    bool Dragging() const { return m_dragging; }

    void KnobMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KnobMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void KnobMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

private:
    TLargeBase* m_base = nullptr;
    bool m_dragging = false;
};
