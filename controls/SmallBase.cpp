#include "controls/SmallBase.h"

// A missing bitmap throws out of the constructor; the base destructors then take the track
// off its owner.
TSmallBase::TSmallBase(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetHeight(64);
    SetWidth(16);
    m_trackBitmap = std::make_unique<TBitmap>();
    m_trackBitmap->LoadFromResourceName(HInstance, QStringLiteral("KNOB_SMALL_BASE"));
    m_trackBitmap->FreeImage();
}

TSmallBase::~TSmallBase() = default;

void TSmallBase::Paint() {
    Canvas()->Draw(0, 0, *m_trackBitmap);
}
