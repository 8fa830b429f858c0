#pragma once

#include "Canvas.h"

#include <vector>

// Draws the six panel pictures: the frame they share and each panel's own face.
class PanelArt {
public:
    static constexpr int width = 594;
    static constexpr int height = 358;

    static Canvas picture(int panel);

private:
    struct Rect {
        int left;
        int top;
        int right;
        int bottom;
    };

    static void drawFrame(Canvas& c);
    static void drawGrille(Canvas& c, int top, const std::vector<Rect>& meshes);
    static void drawTrackFrame(Canvas& c, const Rect& r, const std::vector<int>& trackLefts,
                               int trackTop);
    static void drawHousing(Canvas& c, const Rect& r, int trackLeft, int trackTop);
    static void drawDisc(Canvas& c, int left, int top);
    static void drawWell(Canvas& c, const Rect& r);
    static void drawScrew(Canvas& c, int x, int y);
    // Lights the upper-left edge of a shape and shades its lower-right one; `raised` false
    // swaps the two, for a recess.
    static void bevelShape(Canvas& c, const Canvas::Inside& inside, int depth, bool raised);

    static void drawPanelOne(Canvas& c);
    static void drawPanelTwo(Canvas& c);
    static void drawPanelThree(Canvas& c);
    static void drawPanelFive(Canvas& c);
    static void drawPanelSix(Canvas& c);
};
