#pragma once

#include "panels/PanelFrame.h"

class TSmallSwitch;
class TYellowLight;

// Panel Three: four levers, four lamps, four short sliders and the switch that drives a lamp.
class TFormPanel3 : public TPanelFrame {
public:
    explicit TFormPanel3(TComponent* AOwner);
    KELVOR_CLASS_NAME(TFormPanel3)

    TYellowLight* YellowLight4 = nullptr;
    TSmallSwitch* SmallSwitch1 = nullptr;

    void SmallSwitch1Click(TObject* Sender);
};

extern TFormPanel3* FormPanel3;
