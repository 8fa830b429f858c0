#pragma once

#include "controls/KnobTrack.h"

// The short slider track, 16 x 64, under a TSmallKnob.
class TSmallBase : public TKnobTrack {
public:
    explicit TSmallBase(TComponent* AOwner) : TKnobTrack(AOwner, KnobSize::Small) {}
    KELVOR_CLASS_NAME(TSmallBase)
};
