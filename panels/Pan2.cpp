/*
 * Describes the second panel as a table, then connects the form's key events and the knob's press
 * to member functions.
 */
#include "panels/Pan2.h"

#include "controls/Knobs.h"

TFormPanel2* FormPanel2 = nullptr;

namespace {

const LayoutRow Layout[] = {
    picture("PICTURE_PANEL2"),
    lever("Lever1", 92, 188, la180),
    lever("Lever3", 248, 72, la180),
    lamp("YellowLight1", 232, 132),
    lamp("YellowLight2", 328, 132),
    lamp("YellowLight3", 188, 192),
    lamp("YellowLight4", 280, 192),
    lamp("YellowLight5", 376, 192),
    lever("Lever2", 36, 260, la090),
    smallTrack("SmallBase1", 155, 136),
    smallKnob("SmallKnob1", 156, 138, "SmallBase1", KnobStyle::RedSmall),
    buttonStrip(0),
};

}  // namespace

TFormPanel2::TFormPanel2(TComponent* AOwner) : TPanelFrame(AOwner, 2) {
    LoadLayout(Layout);
    // Key preview offers keys to the form before the focused control gets them.
    SetKeyPreview(true);
    OnKeyDown = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
        FormKeyDown(s, key, shift);
    };
    OnKeyUp = [this](TObject* s, std::uint16_t& key, TShiftState shift) {
        FormKeyUp(s, key, shift);
    };
    // Needs the layout loaded, and the name must match the table's row.
    SmallKnob1 = Find<TSmallKnob>("SmallKnob1");
    SmallKnob1->OnKnobDown = [this](TObject* s, TShiftState shift, int x, int y) {
        SmallKnob1KnobDown(s, shift, x, y);
    };
}

// The key arrives by reference; leaving it alone passes it on to the focused control unchanged.
void TFormPanel2::FormKeyDown(TObject*, std::uint16_t&, TShiftState) {}

void TFormPanel2::FormKeyUp(TObject*, std::uint16_t&, TShiftState) {}

void TFormPanel2::SmallKnob1KnobDown(TObject*, TShiftState, int, int) {}
