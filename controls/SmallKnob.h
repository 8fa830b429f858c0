#pragma once

#include "controls/Knob.h"

class TSmallBase;

// The small slider knob, which runs on a TSmallBase.
class TSmallKnob : public TKnob {
public:
    explicit TSmallKnob(TComponent* AOwner);
    KELVOR_CLASS_NAME(TSmallKnob)

    TSmallBase* Base() const { return m_base; }
    void SetBase(TSmallBase* base);

private:
    TSmallBase* m_base = nullptr;
};
