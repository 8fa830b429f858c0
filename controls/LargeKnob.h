#pragma once

#include "controls/Knob.h"

// The large slider knob, 28 pixels across with a 2-pixel pen, which runs on a TLargeBase.
class TLargeKnob : public TKnob {
public:
    explicit TLargeKnob(TComponent* AOwner) : TKnob(AOwner, KnobSize::Large) {}
    KELVOR_CLASS_NAME(TLargeKnob)
};
