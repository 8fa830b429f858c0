/*
 * Builds the large knob and keeps its track in both pointers.
 */
#include "controls/LargeKnob.h"

#include "controls/LargeBase.h"

TLargeKnob::TLargeKnob(TComponent* AOwner) : TKnob(AOwner, KnobSize::Large) {}

void TLargeKnob::SetBase(TLargeBase* base) {
    m_base = base;
    m_track = base;
}
