/*
 * Builds Panel Five from a table holding a picture, three lamps and a button strip, with no
 * handlers of its own.
 */
#include "panels/Pan5.h"

TFormPanel5* FormPanel5 = nullptr;

namespace {

const LayoutRow Layout[] = {
    picture("PICTURE_PANEL5"),
    lamp("YellowLight1", 356, 52),
    lamp("YellowLight2", 264, 256),
    lamp("YellowLight3", 472, 256),
    buttonStrip(0),
};

}  // namespace

TFormPanel5::TFormPanel5(TComponent* AOwner) : TPanelFrame(AOwner, 5) {
    LoadLayout(Layout);
}
