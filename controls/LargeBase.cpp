#include "controls/LargeBase.h"

// A missing bitmap throws out of the constructor; the base destructors then take the track
// off its owner.
TLargeBase::TLargeBase(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetHeight(134);
    SetWidth(30);
    m_trackBitmap = std::make_unique<TBitmap>();
    m_trackBitmap->LoadFromResourceName(HInstance, QStringLiteral("KNOB_LARGE_BASE"));
    m_trackBitmap->FreeImage();
}

TLargeBase::~TLargeBase() = default;

void TLargeBase::Paint() {
    Canvas()->Draw(0, 0, *m_trackBitmap);
}
