#pragma once

#include "controls/Knob.h"

class TLargeBase;

// The large slider knob, which runs on a TLargeBase.
class TLargeKnob : public TKnob {
public:
    explicit TLargeKnob(TComponent* AOwner);
    KELVOR_CLASS_NAME(TLargeKnob)

    TLargeBase* Base() const { return m_base; }
    void SetBase(TLargeBase* base);

private:
    TLargeBase* m_base = nullptr;
};
