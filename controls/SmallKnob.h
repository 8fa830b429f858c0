#pragma once

#include "controls/Knob.h"

// The small slider knob, 14 pixels across, which runs on a TSmallBase.
class TSmallKnob : public TKnob {
public:
    explicit TSmallKnob(TComponent* AOwner) : TKnob(AOwner, KnobSize::Small) {}
    KELVOR_CLASS_NAME(TSmallKnob)
};
