#include "controls/KnobTrack.h"

#include "controls/ControlArt.h"

// A missing bitmap throws out of the constructor; the base destructors then take the track
// off its owner.
TKnobTrack::TKnobTrack(TComponent* AOwner, KnobSize size) : TGraphicControl(AOwner) {
    const bool large = size == KnobSize::Large;
    SetHeight(large ? 134 : 64);
    SetWidth(large ? 30 : 16);
    m_trackBitmap =
        loadControlBitmap(large ? "KNOB_LARGE_BASE" : "KNOB_SMALL_BASE", BitmapDrawing::Opaque);
}

TKnobTrack::~TKnobTrack() = default;

void TKnobTrack::Paint() {
    Canvas()->Draw(0, 0, *m_trackBitmap);
}
