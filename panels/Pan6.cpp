/*
 * Builds Panel Six from a layout table, then ties each knob to its lamp through a second table of
 * names. Turning a knob afterwards runs a stored handler that switches the lamp directly, without
 * passing through the form. Key presses reach the form first, where F9 reports the focused
 * control. The names in the two tables must agree, since the wiring looks controls up by name.
 */
#include "panels/Pan6.h"

#include "controls/Knobs.h"
#include "controls/Yellow.h"
#include "platform/Dialogs.h"
#include "platform/KeyCodes.h"

TFormPanel6* FormPanel6 = nullptr;

namespace {

// A knob's row gives the name of its track, and each track's row stands before that of its knob.
const LayoutRow Layout[] = {
    picture("PICTURE_PANEL6"),
    lamp("YellowLight_TopLeft", 176, 96),
    lamp("YellowLight_MiddleLeft", 132, 172),
    lamp("YellowLight_BottomLeft", 80, 244),
    lamp("YellowLight_TopRight", 388, 96),
    lamp("YellowLight_MiddleRight", 432, 172),
    lamp("YellowLight_BottomRight", 480, 244),
    lever("Lever_Left", 172, 205, la000),
    lever("Lever_Right", 329, 205, la000),
    largeTrack("LargeBase_Middle", 282, 198),
    largeKnob("LargeKnob_Middle", 283, 200, "LargeBase_Middle"),
    smallTrack("SmallBase_FarLeft", 239, 105),
    smallTrack("SmallBase_InsideLeft", 264, 105),
    smallTrack("SmallBase_Middle", 289, 105),
    smallTrack("SmallBase_InsideRight", 314, 105),
    smallTrack("SmallBase_FarRight", 339, 105),
    smallKnob("SmallKnob_FarRight", 340, 107, "SmallBase_FarRight", KnobStyle::RedSmall),
    smallKnob("SmallKnob_InsideRight", 315, 107, "SmallBase_InsideRight", KnobStyle::OrangeSmall),
    smallKnob("SmallKnob_Middle", 290, 107, "SmallBase_Middle", KnobStyle::OrangeSmall),
    smallKnob("SmallKnob_InsideLeft", 265, 107, "SmallBase_InsideLeft", KnobStyle::RedSmall),
    smallKnob("SmallKnob_FarLeft", 240, 107, "SmallBase_FarLeft", KnobStyle::RedSmall),
    buttonStrip(0),
};

// Each knob drives one lamp: the top stop lights it, the bottom stop darkens it.
struct KnobWiring {
    const char* knob;
    const char* lamp;
};

// The pairs do not follow position: SmallKnob_InsideLeft, for example, drives
// YellowLight_TopRight.
const KnobWiring Wiring[] = {
    {"SmallKnob_FarLeft", "YellowLight_TopLeft"},
    {"SmallKnob_InsideLeft", "YellowLight_TopRight"},
    {"SmallKnob_Middle", "YellowLight_MiddleLeft"},
    {"SmallKnob_InsideRight", "YellowLight_MiddleRight"},
    {"SmallKnob_FarRight", "YellowLight_BottomLeft"},
    {"LargeKnob_Middle", "YellowLight_BottomRight"},
};

// The handlers keep the bare lamp pointer, so the lamp must exist for as long as the knob can fire
// them.
void wire(TKnob* knob, TYellowLight* lamp) {
    knob->OnKnobUp = [lamp](TObject*, TShiftState, int, int) { lamp->TurnOn(); };
    knob->OnKnobDown = [lamp](TObject*, TShiftState, int, int) { lamp->TurnOff(); };
}

}  // namespace

TFormPanel6::TFormPanel6(TComponent* AOwner) : TPanelFrame(AOwner, 6) {
    // The controls must exist before the lookups below, because Find raises on a missing name.
    LoadLayout(Layout);
    // Without key preview the focused control would take the key and the form would not see F9.
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
        FormKeyDown(s, key, shift);
    };
    auto* largeKnob = Find<TLargeKnob>("LargeKnob_Middle");
    largeKnob->SetHint(QStringLiteral("Hi There"));
    largeKnob->SetShowHint(false);
    largeKnob->SetParentShowHint(false);
    for (const KnobWiring& row : Wiring)
        wire(Find<TKnob>(row.knob), Find<TYellowLight>(row.lamp));
}

QString TFormPanel6::InspectorText() const {
    const TComponent* focused = ActiveControl();
    if (!focused)
        focused = this;
    return focused->Name() + QStringLiteral("\r\r") + focused->ClassName();
}

void TFormPanel6::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
    if (Key != VK_F9)
        return;
    ShowMessage(InspectorText());
}
