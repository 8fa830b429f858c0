#pragma once

#include "platform/Bitmap.h"
#include "platform/GraphicControl.h"

#include <memory>

// The long slider track: a plate with a slot, pure decoration under its knob.
class TLargeBase : public TGraphicControl {
public:
    explicit TLargeBase(TComponent* AOwner);
    ~TLargeBase() override;
    KELVOR_CLASS_NAME(TLargeBase)

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_trackBitmap;
};
