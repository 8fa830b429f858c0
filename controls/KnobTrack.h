#pragma once

#include "controls/Knob.h"
#include "platform/Bitmap.h"
#include "platform/GraphicControl.h"

#include <memory>

// A slider track: a plate with a slot, pure decoration under its knob. The two sizes differ
// only in their picture and their size.
class TKnobTrack : public TGraphicControl {
public:
    ~TKnobTrack() override;
    KELVOR_CLASS_NAME(TKnobTrack)

protected:
    TKnobTrack(TComponent* AOwner, KnobSize size);
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_trackBitmap;
};
