/*
 * Composes the background picture of a panel from fixed pixel coordinates. A shared frame and
 * upper grille are drawn first, then the chosen panel adds its plates, wells and discs on top, so
 * later parts cover earlier ones. Depth comes from one bevel routine that lights the upper left
 * and darkens the lower right, or the reverse for recesses. The sliding tracks are copied from
 * ControlArt, so their size there must fit the plates laid out here.
 */
#include "PanelArt.h"

#include "ControlArt.h"
#include "Palette.h"

namespace {

// The slanted sides of the window's trapezoid, (196,0)-(-2,358) and (398,0)-(597,358),
// at the centre of a row.
double leftEdge(int y) {
    // The half moves the sample to the middle of the row; the side shifts left by 198 / 358, about
    // 0.55 pixels, per row.
    return 196.0 - 198.0 * (y + 0.5) / 358.0;
}

double rightEdge(int y) {
    return 398.0 + 199.0 * (y + 0.5) / 358.0;
}

// How far the black surround reaches inside the window's shape: the panel's dark rim.
constexpr double rimWidth = 2.5;

// The slanted side bands narrow from 19 pixels under the top band to 2.5 at the front edge.
double bandWidth(int y) {
    // A straight line between two rows: 19 at row 23 and 2.5 at row 350. It is meant for those
    // rows only, and drawFrame calls it for no others.
    return 19.0 - 16.5 * (y - 23) / (350.0 - 23.0);
}

// A shade between silver and black, for shadows in a picture that has no grey.
constexpr int shadowLevel = 8;

}  // namespace

Canvas PanelArt::picture(int panel) {
    Canvas c(width, height, Ink::Black);
    // Has to come first, since it repaints everything between the slanted sides.
    drawFrame(c);
    drawGrille(c, 46, {{259, 54, 333, 80}});
    switch (panel) {
        case 1:
            drawPanelOne(c);
            break;
        case 2:
            drawPanelTwo(c);
            break;
        case 3:
            drawPanelThree(c);
            break;
        case 5:
            drawPanelFive(c);
            break;
        case 6:
            drawPanelSix(c);
            break;
        // A number without a case, 4 for instance, gives just the frame and the upper grille.
        default:
            break;
    }
    return c;
}

void PanelArt::drawFrame(Canvas& c) {
    // The rows above and below this range, and the pixels beyond the sides, keep the black of the
    // new canvas.
    for (int y = 1; y <= 356; ++y) {
        const double left = leftEdge(y) + rimWidth;
        const double right = rightEdge(y) - rimWidth;
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5;
            if (px < left || px > right)
                continue;
            std::uint8_t ink = Ink::White;
            // From the top: a silver band to row 21, a black line, the banded area from 23 to 350,
            // another black line, then a white strip to row 356.
            if (y <= 21) {
                ink = Ink::Silver;
            } else if (y == 22 || y == 351) {
                ink = Ink::Black;
            } else if (y < 351) {
                const double band = bandWidth(y);
                // At row 23 the left side lies at 185.503, so columns 186 to 204 are silver and
                // 205 is the black line beside them. The right band mirrors this but stays white,
                // with only its line drawn.
                if (px < left + band)
                    ink = Ink::Silver;
                else if (px < left + band + 1 || px > right - band - 1)
                    ink = px > right - band ? Ink::White : Ink::Black;
            }
            c.setPixel(x, y, ink);
        }
    }
}

void PanelArt::drawScrew(Canvas& c, int x, int y) {
    // A round screw head four pixels across, lit from the upper left.
    c.drawPattern(x - 1, y - 1, {".KK.", "KWSK", "KSSK", ".KK."}, [](char ch) {
        // The position given is the upper left of the head's four middle pixels, so the head
        // covers x - 1 to x + 2. The dots at its corners give -1 and leave the plate visible.
        return ch == 'K' ? Ink::Black : ch == 'W' ? Ink::White : ch == 'S' ? Ink::Silver : -1;
    });
}

// Compares each pixel with the one `depth` steps away on the diagonal to find the shape's edges.
// It draws only within the shape, and the darker side is a checkerboard that lets the existing
// colour through, so the shape must be filled beforehand.
void PanelArt::bevelShape(Canvas& c, const Canvas::Inside& inside, int depth, bool raised) {
    // With a depth of 2 and the grille's left line at 249, columns 250 and 251 are lit, because
    // two pixels back from either lies outside the plate.
    const auto lit = [&](int x, int y) { return inside(x, y) && !inside(x - depth, y - depth); };
    const auto shaded = [&](int x, int y) {
        // In the two corners where both tests hold, the lit side wins, so no pixel is claimed
        // twice.
        return inside(x, y) && !inside(x + depth, y + depth) && !lit(x, y);
    };
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            if (raised ? lit(x, y) : shaded(x, y))
                c.setPixel(x, y, Ink::White);
            else if ((raised ? shaded(x, y) : lit(x, y)) && Canvas::ditherHit(x, y, shadowLevel))
                c.setPixel(x, y, Ink::Black);
        }
    }
}

void PanelArt::drawGrille(Canvas& c, int top, const std::vector<Rect>& meshes) {
    const Rect frame{249, top, 343, top + 42};
    // Leaves out the border lines, so the bevel starts just inside the black frame.
    const auto plate = [&](int x, int y) {
        return x > frame.left && x < frame.right && y > frame.top && y < frame.bottom;
    };
    c.fillRect(frame.left, frame.top, frame.right, frame.bottom, Ink::Silver);
    bevelShape(c, plate, 2, true);
    c.frameRect(frame.left, frame.top, frame.right, frame.bottom, Ink::Black);
    for (const Rect& m : meshes) {
        for (int y = m.top; y <= m.bottom; ++y)
            for (int x = m.left; x <= m.right; ++x)
                c.setPixel(x, y, (x + y) % 2 == 0 ? Ink::Black : Ink::Silver);
        // A recess: its upper and left edges in shadow, its lower and right ones lit.
        c.hLine(m.left - 1, m.right + 1, m.top - 1, Ink::Black);
        // The order settles the corners: the white bottom line takes over the lower left one,
        // while the right line starts a row lower and leaves the upper right one black.
        c.vLine(m.left - 1, m.top - 1, m.bottom + 1, Ink::Black);
        c.hLine(m.left - 1, m.right + 1, m.bottom + 1, Ink::White);
        c.vLine(m.right + 1, m.top, m.bottom + 1, Ink::White);
    }
    // The uneven offsets allow for the screw lying one pixel before and two after its position.
    // With the frame at 249 and 343, the heads cover 253 to 256 and 336 to 339, 4 pixels from
    // either line.
    drawScrew(c, frame.left + 5, frame.top + 4);
    drawScrew(c, frame.right - 6, frame.top + 4);
    drawScrew(c, frame.left + 5, frame.bottom - 5);
    drawScrew(c, frame.right - 6, frame.bottom - 5);
}

void PanelArt::drawTrackFrame(Canvas& c, const Rect& r, const std::vector<int>& trackLefts,
                              int trackTop) {
    const Canvas track = ControlArt::smallTrack();
    const auto plate = [&](int x, int y) {
        return x > r.left && x < r.right && y > r.top && y < r.bottom;
    };
    c.fillRect(r.left, r.top, r.right, r.bottom, Ink::Silver);
    bevelShape(c, plate, 1, true);
    c.frameRect(r.left, r.top, r.right, r.bottom, Ink::Black);
    for (int left : trackLefts) {
        // The tracks sit in slots cut into the plate; the slot's lower and right lips catch the
        // light.
        c.hLine(left, left + track.width(), trackTop + track.height(), Ink::White);
        c.vLine(left + track.width(), trackTop, trackTop + track.height(), Ink::White);
        // The lips lie one pixel beyond the track's last row and column, so the copy does not
        // cover them.
        c.blit(track, left, trackTop);
    }
}

void PanelArt::drawHousing(Canvas& c, const Rect& r, int trackLeft, int trackTop) {
    const Canvas track = ControlArt::largeTrack();
    const auto body = [&](int x, int y) {
        return x > r.left && x < r.right && y > r.top && y < r.bottom;
    };
    c.fillRect(r.left, r.top, r.right, r.bottom, Ink::Silver);
    bevelShape(c, body, 2, true);
    c.frameRect(r.left, r.top, r.right, r.bottom, Ink::Black);
    const int right = trackLeft + track.width();
    const int bottom = trackTop + track.height();
    c.hLine(trackLeft - 1, right, bottom, Ink::White);
    c.vLine(right, trackTop - 1, bottom, Ink::White);
    c.blit(track, trackLeft, trackTop);
    // The sides need an odd sum for the screw to be centred: 126 and 171 give 148, and the head
    // then covers 147 to 150, around the true middle of 148.5.
    const int middle = (r.left + r.right) / 2;
    drawScrew(c, middle, r.top + 4);
    drawScrew(c, middle, r.bottom - 5);
}

void PanelArt::drawDisc(Canvas& c, int left, int top) {
    // `left` and `top` are the corner of the square around the disc. The extra half in the radius
    // makes it 81 pixels across, from `left` to `left + 80`.
    c.fillShape(Canvas::ellipse(left + 40, top + 40, 40.5, 40.5), Ink::Black);
}

void PanelArt::drawWell(Canvas& c, const Rect& r) {
    const auto inner = [&](int x, int y) {
        return x > r.left && x < r.right && y > r.top && y < r.bottom;
    };
    c.fillRect(r.left, r.top, r.right, r.bottom, Ink::Silver);
    // Not raised, so the upper left falls in shadow. The bevel fills the four pixels between the
    // outer frame and the inner one, which is set in by 5.
    bevelShape(c, inner, 4, false);
    c.frameRect(r.left, r.top, r.right, r.bottom, Ink::Black);
    c.frameRect(r.left + 5, r.top + 5, r.right - 5, r.bottom - 5, Ink::Black);
    // Divided by 2.0 to keep the half: sides of 179 and 236 put the centre at 207.5.
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    c.fillShape(Canvas::ellipse(cx, cy, 6, 6), Ink::White, Ink::Black);
    c.fillShape(Canvas::ellipse(cx, cy, 2, 2), Ink::Black);
}

void PanelArt::drawPanelOne(Canvas& c) {
    drawGrille(c, 140, {{259, 148, 291, 174}, {301, 148, 333, 174}});
    drawHousing(c, {126, 188, 171, 341}, 134, 198);
    drawHousing(c, {244, 188, 289, 341}, 252, 198);
    drawWell(c, {179, 198, 236, 284});
    // The tracks are 25 pixels apart and 16 wide. The plate leaves 6 columns outside the first and
    // last, and 5 rows above and below; the other track plates keep the same margins.
    drawTrackFrame(c, {332, 185, 484, 258}, {338, 363, 388, 413, 438, 463}, 190);
}

void PanelArt::drawPanelTwo(Canvas& c) {
    drawTrackFrame(c, {149, 131, 176, 204}, {155}, 136);
    drawDisc(c, 355, 253);
}

void PanelArt::drawPanelThree(Canvas& c) {
    drawDisc(c, 354, 84);
    drawTrackFrame(c, {242, 98, 269, 171}, {248}, 103);
    drawTrackFrame(c, {242, 180, 269, 253}, {248}, 185);
    drawTrackFrame(c, {242, 262, 269, 335}, {248}, 267);
    drawTrackFrame(c, {284, 262, 311, 335}, {290}, 267);
}

void PanelArt::drawPanelFive(Canvas& c) {
    // A housing with a rounded lower end, holding a funnel-shaped recess.
    const auto housing = [](int x, int y) {
        if (x < 152 || x > 250 || y < 113)
            return false;
        // The curve's radius of 49.5 round column 201 spans columns 152 to 250, the same as the
        // straight part, so the sides run on without a step.
        return y <= 218 || Canvas::ellipse(201, 218.5, 49.5, 49.5)(x, y);
    };
    c.fillShape(housing, Ink::Silver);
    bevelShape(c, housing, 2, true);
    c.outlineShape(housing, Ink::Black);

    const auto recess =
        Canvas::polygon({{159.5, 121.5}, {242.5, 121.5}, {216.5, 218.5}, {185.5, 218.5}});
    c.fillShape(recess, Ink::White);
    for (int y = 122; y <= 218; ++y) {
        // Grows from 0 at row 122, all white, through 8 at row 170, to 16 at row 218, all silver.
        const int level = 16 * (y - 122) / (218 - 122);
        for (int x = 160; x <= 242; ++x)
            if (recess(x, y) && Canvas::ditherHit(x, y, level))
                c.setPixel(x, y, Ink::Silver);
    }
    // Follows the shading, which would otherwise paint over it; the outline comes after both.
    bevelShape(c, recess, 3, false);
    c.outlineShape(recess, Ink::Black);
    drawScrew(c, 201, 250);

    c.fillRect(295, 114, 298, 159, Ink::Black);
    drawDisc(c, 64, 238);

    c.fillRect(257, 244, 511, 295, Ink::Silver);
    c.frameRect(257, 244, 511, 295, Ink::Black);
    // The highlight lies along the upper and left inside edges only; the lower and right ones stay
    // silver, so the rim looks raised.
    c.hLine(258, 510, 245, Ink::White);
    c.vLine(258, 245, 294, Ink::White);
    c.fillRect(261, 248, 507, 291, Ink::White);
    c.frameRect(260, 247, 508, 292, Ink::Black);

    // Bars 35 pixels wide. The first gap between starts is 43 and the others 44, so the last bar
    // ends at 510, within the width of the display above.
    for (int left : {257, 300, 344, 388, 432, 476}) {
        c.fillRect(left, 310, left + 34, 321, Ink::DarkRed);
        c.frameRect(left, 310, left + 34, 321, Ink::Black);
    }
}

void PanelArt::drawPanelSix(Canvas& c) {
    drawTrackFrame(c, {233, 100, 360, 173}, {239, 264, 289, 314, 339}, 105);
    // The two bars end against the housing at 274 to 319 and reach outwards to columns 157 and
    // 436, the centres of the discs. This panel's own parts mirror each other about 296.5, so
    // moving one calls for moving its partner.
    c.fillRect(157, 297, 273, 301, Ink::Black);
    c.fillRect(320, 297, 436, 301, Ink::Black);
    drawDisc(c, 117, 258);
    drawDisc(c, 396, 258);
    drawHousing(c, {274, 188, 319, 341}, 282, 198);
    c.outlineShape(Canvas::ellipse(217.5, 251.5, 17, 17), Ink::Black);
    c.outlineShape(Canvas::ellipse(375.5, 251.5, 17, 17), Ink::Black);
}
