/*
 * Describes the first panel as a table and hands it to LoadLayout in the constructor; it adds no
 * handlers of its own.
 */
#include "panels/Pan1.h"

TFormPanel1* FormPanel1 = nullptr;

namespace {

// Tracks come before the knobs that name them. A knob starts one pixel right of its track's left
// edge and two below its top: 135, 200 on the track at 134, 198. Being 28 wide on a track of 30,
// it leaves one pixel free on either side.
const LayoutRow Layout[] = {
    picture("PICTURE_PANEL1"),
    lamp("YellowLight1", 232, 100),
    lamp("YellowLight2", 280, 100),
    lamp("YellowLight3", 328, 100),
    lamp("YellowLight4", 196, 140),
    lamp("YellowLight5", 364, 140),
    largeTrack("LargeBase_Right", 252, 198),
    largeTrack("LargeBase_Left", 134, 198),
    largeKnob("LargeKnobLeft", 135, 200, "LargeBase_Left"),
    largeKnob("LargeKnobRight", 253, 200, "LargeBase_Right"),
    smallTrack("SmallBase1", 338, 190),
    smallTrack("SmallBase2", 363, 190),
    smallTrack("SmallBase3", 388, 190),
    smallTrack("SmallBase4", 413, 190),
    smallTrack("SmallBase5", 438, 190),
    smallTrack("SmallBase6", 463, 190),
    smallKnob("SmallKnob1", 339, 192, "SmallBase1", KnobStyle::RedSmall),
    smallKnob("SmallKnob2", 364, 192, "SmallBase2", KnobStyle::RedSmall),
    smallKnob("SmallKnob3", 389, 192, "SmallBase3", KnobStyle::RedSmall),
    smallKnob("SmallKnob4", 414, 192, "SmallBase4", KnobStyle::RedSmall),
    smallKnob("SmallKnob5", 439, 192, "SmallBase5", KnobStyle::RedSmall),
    smallKnob("SmallKnob6", 464, 192, "SmallBase6", KnobStyle::RedSmall),
    buttonStrip(0),
};

}  // namespace

TFormPanel1::TFormPanel1(TComponent* AOwner) : TPanelFrame(AOwner, 1) {
    LoadLayout(Layout);
}
