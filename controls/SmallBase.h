#pragma once

#include "platform/Bitmap.h"
#include "platform/GraphicControl.h"

#include <memory>

// The short slider track: a plate with a slot, pure decoration under its knob.
class TSmallBase : public TGraphicControl {
public:
    explicit TSmallBase(TComponent* AOwner);
    ~TSmallBase() override;
    KELVOR_CLASS_NAME(TSmallBase)

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_trackBitmap;
};
