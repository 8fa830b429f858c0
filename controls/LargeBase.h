#pragma once

#include "controls/KnobTrack.h"

// The long slider track, 30 x 134, under a TLargeKnob.
class TLargeBase : public TKnobTrack {
public:
    explicit TLargeBase(TComponent* AOwner) : TKnobTrack(AOwner, KnobSize::Large) {}
    KELVOR_CLASS_NAME(TLargeBase)
};
