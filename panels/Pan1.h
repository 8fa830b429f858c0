#pragma once

#include "panels/PanelFrame.h"

// Panel One: five lamps, two long and six short sliders.
class TFormPanel1 : public TPanelFrame {
public:
    explicit TFormPanel1(TComponent* AOwner);
    KELVOR_CLASS_NAME(TFormPanel1)
};

extern TFormPanel1* FormPanel1;
