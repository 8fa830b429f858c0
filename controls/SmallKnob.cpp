/*
 * Builds the small knob; SetBase sets both track pointers together.
 */
#include "controls/SmallKnob.h"

#include "controls/SmallBase.h"

TSmallKnob::TSmallKnob(TComponent* AOwner) : TKnob(AOwner, KnobSize::Small) {}

void TSmallKnob::SetBase(TSmallBase* base) {
    m_base = base;
    m_track = base;
}
