#pragma once

#include "Canvas.h"

// Draws the controls' bitmaps, the strip glyphs, the icons and the hand cursor.
class ControlArt {
public:
    static Canvas bulb(bool lit);
    static Canvas smallTrack();
    static Canvas largeTrack();
    // Handle direction in 45-degree steps clockwise from straight up.
    static Canvas lever(int step);
    static Canvas smallSwitch(bool on);

    static Canvas glyphGoLeft();
    static Canvas glyphGoRight();
    static Canvas glyphPrint();
    static Canvas glyphExit();

    static Canvas mainIcon();
    static Canvas panelIcon();
    static Canvas handCursor();
    static constexpr int cursorHotX = 15;
    static constexpr int cursorHotY = 7;

private:
    static Canvas track(int width, int height, int slotLeft, int slotRight, int slotTop,
                        int slotBottom, int shadeTop, int solidTop);
};
