/*
 * Describes the third panel as a table and makes one lamp follow the panel's switch.
 */
#include "panels/Pan3.h"

#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"

TFormPanel3* FormPanel3 = nullptr;

namespace {

// Order decides what covers what: Lever1 and Lever2 overlap, and Lever1, created later, lies on
// top. Knobs find their tracks by name, so their own order is free.
const LayoutRow Layout[] = {
    picture("PICTURE_PANEL3"),
    lever("Lever2", 288, 76, la180),
    lever("Lever1", 248, 76, la180),
    lamp("YellowLight1", 200, 120),
    lamp("YellowLight2", 200, 204),
    lamp("YellowLight3", 200, 284),
    lamp("YellowLight4", 360, 264),
    lever("Lever3", 76, 184, la090),
    lever("Lever4", 76, 248, la180),
    smallTrack("SmallBase1", 248, 103),
    smallTrack("SmallBase2", 248, 185),
    smallTrack("SmallBase3", 248, 267),
    smallTrack("SmallBase4", 290, 267),
    smallKnob("SmallKnob3", 249, 269, "SmallBase3", KnobStyle::RedSmall),
    smallKnob("SmallKnob2", 249, 187, "SmallBase2", KnobStyle::RedSmall),
    smallKnob("SmallKnob4", 291, 269, "SmallBase4", KnobStyle::OrangeSmall),
    smallKnob("SmallKnob1", 249, 105, "SmallBase1", KnobStyle::RedSmall),
    toggleSwitch("SmallSwitch1", 362, 312),
    buttonStrip(0),
};

}  // namespace

TFormPanel3::TFormPanel3(TComponent* AOwner) : TPanelFrame(AOwner, 3) {
    LoadLayout(Layout);
    SetColor(clBlack);
    // Both lookups need the loaded layout, and they come before the handler that uses the lamp.
    YellowLight4 = Find<TYellowLight>("YellowLight4");
    SmallSwitch1 = Find<TSmallSwitch>("SmallSwitch1");
    SmallSwitch1->OnClick = [this](TObject* s) { SmallSwitch1Click(s); };
}

void TFormPanel3::SmallSwitch1Click(TObject* Sender) {
    // Sets the lamp from the switch's position instead of toggling it, so each click brings the
    // two back into step.
    if (static_cast<TSmallSwitch*>(Sender)->Switch() == swOn)
        YellowLight4->TurnOn();
    else
        YellowLight4->TurnOff();
}
