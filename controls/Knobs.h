#pragma once

// The slider unit: the short and the long track, their knobs, and the knobs' drag step.
#include "controls/LargeBase.h"
#include "controls/LargeKnob.h"
#include "controls/SmallBase.h"
#include "controls/SmallKnob.h"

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

// One drag step of a knob over its track, from the pointer's current screen position; raises
// the stop's event with the move's shift and position. A knob without a track stays put.
void DragKnob(TShape& knob, const TControl* base, KnobSize size, const TMouseMoveEvent& onKnobUp,
              const TMouseMoveEvent& onKnobDown, TShiftState shift, int x, int y);
