#pragma once

#include "panels/PanelFrame.h"

class TSmallKnob;

// Panel Two: three levers, five lamps and one short slider; its key and knob hooks do nothing.
class TFormPanel2 : public TPanelFrame {
public:
    explicit TFormPanel2(TComponent* AOwner);
    KELVOR_CLASS_NAME(TFormPanel2)

    TSmallKnob* SmallKnob1 = nullptr;

    void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    void FormKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    void SmallKnob1KnobDown(TObject* Sender, TShiftState Shift, int X, int Y);
};

extern TFormPanel2* FormPanel2;
