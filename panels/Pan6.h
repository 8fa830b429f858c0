#pragma once

#include "panels/PanelFrame.h"

// Panel Six: six knobs that each drive a lamp, two levers, and F9 naming the focused control.
class TFormPanel6 : public TPanelFrame {
public:
    explicit TFormPanel6(TComponent* AOwner);
    KELVOR_CLASS_NAME(TFormPanel6)

    // F9 shows the name and class of the focused control; when no control has the focus, the
    // window itself holds it and is named.
    void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    // The text F9 shows.
    QString InspectorText() const;
};

extern TFormPanel6* FormPanel6;
