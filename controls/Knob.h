#pragma once

#include "platform/Shape.h"

class TKnobTrack;

enum class KnobSize { Small, Large };
enum class KnobStop { None, Top, Bottom };

struct KnobStep {
    int top = 0;
    KnobStop stop = KnobStop::None;
    bool operator==(const KnobStep&) const = default;
};

// Where a dragged knob goes: ty and py are the pointer's height in the track's and in the
// common parent's coordinates. The stops lie where the knob rests on the slot's ends.
KnobStep KnobDragStep(KnobSize size, int ty, int py, int baseTop, int baseHeight);

// What the two slider knobs share: a disc dragged up and down its track by any mouse button,
// raising OnKnobUp or OnKnobDown on every move that puts or keeps it at a stop.
class TKnob : public TShape {
public:
    static constexpr TColor DefaultKnobColor = clRed;
    static constexpr TColor DefaultKnobBorder = clMaroon;

    KELVOR_CLASS_NAME(TKnob)

    TMouseMoveEvent OnKnobUp;
    TMouseMoveEvent OnKnobDown;

    TColor KnobColor() const { return const_cast<TKnob*>(this)->Brush()->Color(); }
    void SetKnobColor(TColor color) { Brush()->SetColor(color); }
    TColor KnobBorder() const { return const_cast<TKnob*>(this)->Pen()->Color(); }
    void SetKnobBorder(TColor color) { Pen()->SetColor(color); }
    bool Dragging() const { return m_dragging; }
    // The track the knob runs on, not owned; it must share the knob's parent. Setting it has
    // no other effect.
    TKnobTrack* Base() const { return m_base; }
    void SetBase(TKnobTrack* base) { m_base = base; }

    void KnobMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void KnobMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void KnobMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

protected:
    TKnob(TComponent* AOwner, KnobSize size);

private:
    KnobSize m_size;
    TKnobTrack* m_base = nullptr;
    bool m_dragging = false;
};
