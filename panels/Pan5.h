/*
 * Declares a panel that takes its window behaviour from TPanelFrame.
 */
#pragma once

#include "panels/PanelFrame.h"

// Panel Five: three lamps.
class TFormPanel5 : public TPanelFrame {
public:
    explicit TFormPanel5(TComponent* AOwner);
    KELVOR_CLASS_NAME(TFormPanel5)
};

extern TFormPanel5* FormPanel5;
