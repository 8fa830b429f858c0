/*
 * Paints each control, glyph, icon and cursor on a fresh canvas and returns it. The larger pieces
 * are built in layers from shape predicates, base colour first, then shading, then the black
 * outline, so the order of the calls decides what remains visible. The small glyphs and the hand
 * come from character patterns instead, one letter per pixel. Nothing is kept between calls, so
 * the same arguments give the same picture.
 */
#include "ControlArt.h"

#include "Palette.h"

#include <array>
#include <cmath>

namespace {

// A character without a case gives -1, which drawPattern skips. The dots in the patterns below
// rely on this to show the background.
int inkOf(char c) {
    switch (c) {
        case 'K':
            return Ink::Black;
        case 'W':
            return Ink::White;
        case 'S':
            return Ink::Silver;
        case 'G':
            return Ink::Grey;
        case 'Y':
            return Ink::Yellow;
        case 'O':
            return Ink::Olive;
        case 'R':
            return Ink::Red;
        case 'M':
            return Ink::Maroon;
        case 'B':
            return Ink::Blue;
        case 'N':
            return Ink::Navy;
        case 'C':
            return Ink::Clear;
        default:
            return -1;
    }
}

// Unit direction of a 45-degree step, clockwise from straight up, with y pointing down.
// The diagonal uses the correctly rounded square root, so every build agrees on it.
PointF stepDirection(int step) {
    const double s = std::sqrt(0.5);
    static constexpr std::array<std::array<int, 2>, 8> axis{
        {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
    // The mask wraps any step into 0 to 7, so 8 is the same as 0 and -1 the same as 7.
    const auto [dx, dy] = axis[std::size_t(step & 7)];
    // A diagonal such as (1, -1) has length 1.414; scaling it by the root of a half brings it back
    // to 1, so lengths measured along the handle agree at every step.
    const double scale = (dx != 0 && dy != 0) ? s : 1.0;
    return {dx * scale, dy * scale};
}

}  // namespace

Canvas ControlArt::bulb(bool lit) {
    Canvas c(32, 32, Ink::White);
    // The centre lies between pixels 15 and 16, which keeps the disc symmetric on an even-sized
    // canvas. It covers columns 4 to 27 in the middle rows.
    const auto glass = Canvas::ellipse(15.5, 15.5, 12, 12);
    c.fillShape(glass, lit ? Ink::Yellow : Ink::Olive);

    // Shade the lower right of the glass so it reads as round; the dark bulb gets a glint.
    c.fillShape(
        [&](int x, int y) {
            // Shaded pixels lie more than 10 from the centre and towards the lower right. Pixel
            // (23, 23) qualifies: 7.5 * 7.5 * 2 is 112.5, above 100, and the sum of the offsets is
            // 15.
            const double dx = x - 15.5;
            const double dy = y - 15.5;
            return glass(x, y) && dx * dx + dy * dy > 10 * 10 && dx + dy > 5;
        },
        Ink::Olive);
    if (!lit) {
        // Olive on olive does not show, so the unlit bulb gets its shading from a black
        // checkerboard over a slightly wider ring.
        c.fillShape(
            [&](int x, int y) {
                const double dx = x - 15.5;
                const double dy = y - 15.5;
                return glass(x, y) && dx * dx + dy * dy > 9 * 9 && dx + dy > 7 &&
                       Canvas::ditherHit(x, y, 8);
            },
            Ink::Black);
        c.setPixel(8, 15, Ink::Silver);
        c.setPixel(8, 16, Ink::Silver);
        c.setPixel(9, 14, Ink::Silver);
        c.setPixel(8, 17, Ink::Grey);
    }

    // The silver cap over the upper third, with the ribs of its thread.
    c.fillShape([&](int x, int y) { return glass(x, y) && y <= 11; }, Ink::Silver);
    // The ribs, the lower edge and the shaded right side go over the silver just laid down. The
    // right side comes last and hides the ribs' ends in grey of the same shade.
    c.fillShape([&](int x, int y) { return glass(x, y) && (y == 7 || y == 10); }, Ink::Grey);
    c.fillShape([&](int x, int y) { return glass(x, y) && y == 12; }, Ink::Black);
    c.fillShape([&](int x, int y) { return glass(x, y) && y <= 11 && x >= 22; }, Ink::Grey);
    // Last, because the cap's fills run right up to the rim and would cover the outline.
    c.outlineShape(glass, Ink::Black);
    return c;
}

Canvas ControlArt::track(int width, int height, int slotLeft, int slotRight, int slotTop,
                         int slotBottom, int shadeTop, int solidTop) {
    Canvas c(width, height, Ink::White);
    c.frameRect(0, 0, width - 1, height - 1, Ink::Black);
    for (int y = shadeTop; y < solidTop; ++y) {
        // Runs from 1 to 15, leaving 16 for the solid part below. With the small track's rows 31
        // to 49, row 31 gets level 1, row 40 level 8 and row 48 level 15. Multiplying before
        // dividing keeps the steps even. If both limits are equal the loop does not run, so there
        // is no division by zero.
        const int level = 1 + 15 * (y - shadeTop) / (solidTop - shadeTop);
        c.ditherRect(1, y, width - 2, y, level, Ink::Silver);
    }
    c.fillRect(1, solidTop, width - 2, height - 2, Ink::Silver);
    // Drawn over the shading, which runs the full width inside the frame.
    c.fillRect(slotLeft, slotTop, slotRight, slotBottom, Ink::Black);
    return c;
}

Canvas ControlArt::smallTrack() {
    // The slot is centred: 6 columns remain on each side and 9 rows above and below. PanelArt
    // positions its plates around this 16 x 64 size.
    return track(16, 64, 6, 9, 9, 54, 31, 49);
}

Canvas ControlArt::largeTrack() {
    // Centred too, with 11 columns on each side and 17 rows above and below, in 30 x 134 pixels.
    return track(30, 134, 11, 18, 17, 116, 67, 98);
}

Canvas ControlArt::lever(int step) {
    // The middle pixel of the 93 x 93 canvas, so the handle has equal room at every step.
    constexpr double centre = 46;
    const PointF along = stepDirection(step);
    // The handle's direction turned a quarter clockwise. For a handle pointing up it points right;
    // for one pointing down, left.
    const PointF across{-along.y, along.x};

    // Coordinates relative to the handle: u along it towards the tip, v across it.
    auto frame = [=](int x, int y) {
        const double rx = x - centre;
        const double ry = y - centre;
        return PointF{rx * along.x + ry * along.y, rx * across.x + ry * across.y};
    };
    // Half the handle's width, tapering evenly from 10.5 at the pivot to 1.5 at 46 pixels out.
    auto halfWidth = [](double u) { return 10.5 - 9.0 * u / 46.0; };
    auto handle = [=](int x, int y) {
        const auto [u, v] = frame(x, y);
        // Behind the pivot the handle ends in a half disc. Its radius equals the half width at u =
        // 0, so the two parts meet without a step.
        if (u < 0)
            return u * u + v * v <= 10.5 * 10.5;
        // The limit lies just beyond 46 so that the tip reaches the canvas edge: at step 0, pixel
        // (46, 0) has u = 46 and is included.
        return u <= 46.4 && std::abs(v) <= halfWidth(u);
    };
    const auto hub = Canvas::ellipse(centre, centre, 16.5, 16.5);

    Canvas c(93, 93, Ink::White);
    c.fillShape(hub, Ink::Grey);
    // Light falls from the upper left: a silver rim there, a black one opposite.
    c.fillShape(
        [&](int x, int y) {
            const double dx = x - centre;
            const double dy = y - centre;
            const double r2 = dx * dx + dy * dy;
            return r2 > 13.5 * 13.5 && r2 <= 16.5 * 16.5 && dx + dy < -6;
        },
        Ink::Silver);
    c.outlineShape(Canvas::ellipse(centre, centre, 12.5, 12.5), Ink::Black);
    c.outlineShape(hub, Ink::Black);

    // Goes over the finished hub, hiding the parts of its rings that lie under the handle.
    c.fillShape(handle, Ink::Silver);
    c.fillShape(
        [&](int x, int y) {
            const auto [u, v] = frame(x, y);
            // Shades one side of the handle, starting about a third of the way from its middle
            // line to its edge: v above 3.675 at the pivot, where the half width is 10.5. As v
            // turns with the handle, the grey stays on its clockwise side.
            return handle(x, y) && v > 0.35 * std::max(halfWidth(std::max(u, 0.0)), 1.5);
        },
        Ink::Grey);
    c.outlineShape(handle, Ink::Black);
    // The pivot screw at the hub's centre.
    c.fillShape(Canvas::ellipse(centre, centre, 3.5, 3.5), Ink::Grey, Ink::Black);
    return c;
}

Canvas ControlArt::smallSwitch(bool on) {
    Canvas c(28, 28, Ink::White);
    // The grey edges include the corners at (27, 0) and (0, 27), which the olive lines then take
    // over.
    c.hLine(0, 27, 27, Ink::Grey);
    c.vLine(27, 0, 27, Ink::Grey);
    // Olive last: the bottom-left pixel must be olive, the see-through colour.
    c.hLine(0, 27, 0, Ink::Olive);
    c.vLine(0, 0, 27, Ink::Olive);
    c.frameRect(1, 1, 26, 26, Ink::Silver);
    for (const auto& [x, y] : {std::array{3, 3}, {24, 3}, {3, 24}, {24, 24}})
        c.setPixel(x, y, Ink::Black);

    // Drawn for "on" and mirrored top to bottom for "off".
    auto row = [on](int y) { return on ? y : 27 - y; };
    // The shapes below are tested through row(), so they flip together. The ring's centre at 14.5
    // ends up at 12.5 in the "off" picture, since 27 - 14.5 is 12.5.
    const auto ring = Canvas::ellipse(13.5, 14.5, 5, 4);
    const auto hole = Canvas::ellipse(13.5, 14.5, 3.6, 2.6);
    c.fillShape([&](int x, int y) { return ring(x, row(y)); }, Ink::Black);
    c.fillShape([&](int x, int y) { return hole(x, row(y)); }, Ink::Silver);

    auto bat = [&](int x, int y) {
        const int r = row(y);
        if (r < 4 || r > 16)
            return false;
        // The lever widens towards its tip: rows 9 to 16 are four pixels wide and rows 5 to 8 six.
        // Taking 1.0 off at row 4 narrows the end to four again, which rounds it.
        const double half = 1.5 + 1.5 * (16 - r) / 12.0 - (r == 4 ? 1.0 : 0.0);
        return std::abs(x - 13.5) <= half;
    };
    c.fillShape(bat, Ink::Grey, Ink::Black);
    c.fillShape(
        [&](int x, int y) {
            // Picks the second pixel from the left in each row, just inside the black outline. The
            // first and last rows are left out, as they are all outline.
            const int r = row(y);
            return bat(x, y) && bat(x - 1, y) && !bat(x - 2, y) && r > 4 && r < 16;
        },
        Ink::Silver);
    return c;
}

Canvas ControlArt::glyphGoLeft() {
    // Olive shows wherever the pattern has a dot, as in the other glyphs.
    Canvas c(16, 12, Ink::Olive);
    c.drawPattern(0, 0,
                  {
                      "................",
                      ".....N..........",
                      "....NN..........",
                      "...NBN..........",
                      "..NBBNNNNNNNNNN.",
                      ".NBBBBBBBBBBBBN.",
                      "NBBBBBBBBBBBBBN.",
                      ".NBBBBBBBBBBBBN.",
                      "..NBBNNNNNNNNNN.",
                      "...NBN..........",
                      "....NN..........",
                      ".....N..........",
                  },
                  inkOf);
    return c;
}

Canvas ControlArt::glyphGoRight() {
    const Canvas left = glyphGoLeft();
    Canvas c(16, 12, Ink::Olive);
    // Mirrors every pixel, background included, so column 0 lands in column 15. A change to the
    // left arrow carries over to this one.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            c.setPixel(15 - x, y, left.pixel(x, y));
    return c;
}

Canvas ControlArt::glyphPrint() {
    Canvas c(16, 12, Ink::Olive);
    c.drawPattern(0, 0,
                  {
                      "....KKKKKKKK....",
                      "....KWWWWWWK....",
                      "....KWKKKKWK....",
                      "....KWWWWWWK....",
                      "..KKKWKKKKWKKK..",
                      ".KYWYWYWYWYWYWK.",
                      ".KWYWYWYWYWYWYK.",
                      ".KYWYWYWYWYRYWK.",
                      ".KWYWYWYWYWYWYK.",
                      ".KYWYWYWYWYWYWK.",
                      "..KKKKKKKKKKKK..",
                      "................",
                  },
                  inkOf);
    return c;
}

Canvas ControlArt::glyphExit() {
    // One row lower in height than the other glyphs; the canvas must match the number of pattern
    // rows.
    Canvas c(16, 11, Ink::Olive);
    c.drawPattern(0, 0,
                  {
                      "..MM........MM..",
                      ".MRRM......MRRM.",
                      "..MRRM....MRRM..",
                      "...MRRM..MRRM...",
                      "....MRRMMRRM....",
                      ".....MRRRRM.....",
                      "....MRRMMRRM....",
                      "...MRRM..MRRM...",
                      "..MRRM....MRRM..",
                      ".MRRM......MRRM.",
                      "..MM........MM..",
                  },
                  inkOf);
    return c;
}

Canvas ControlArt::mainIcon() {
    // The console seen from above: six panels round a small central hub.
    Canvas c(32, 32, Ink::Clear);
    const double cx = 15.5;
    const double cy = 15.5;
    // The sine of 60 degrees, for the corners of a regular hexagon.
    const double s = std::sqrt(0.75);
    const std::array<PointF, 6> unit{{{1, 0}, {0.5, s}, {-0.5, s}, {-1, 0}, {-0.5, -s}, {0.5, -s}}};
    std::vector<PointF> outer;
    std::vector<PointF> inner;
    for (const PointF& u : unit) {
        outer.push_back({cx + 15.4 * u.x, cy + 15.4 * u.y});
        inner.push_back({cx + 6.0 * u.x, cy + 6.0 * u.y});
    }
    // The polygon takes its own copy of the corners, as the loop below still needs them.
    c.fillShape(Canvas::polygon(outer), Ink::White, Ink::Black);
    for (std::size_t i = 0; i < 6; ++i) {
        const PointF a = inner[i];
        // The remainder joins the last inner corner back to the first. Each pass draws one side of
        // the inner ring and one spoke to the outer corner.
        const PointF b = inner[(i + 1) % 6];
        const PointF o = outer[i];
        c.line(int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(b.x)),
               int(std::lround(b.y)), Ink::Black);
        c.line(int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(o.x)),
               int(std::lround(o.y)), Ink::Black);
    }
    // The hub covers pixels 13 to 18, centred on 15.5 like the hexagon, and fits inside the inner
    // ring.
    c.fillRect(13, 13, 18, 18, Ink::Grey);
    c.frameRect(13, 13, 18, 18, Ink::Black);
    c.fillRect(15, 15, 16, 16, Ink::Red);
    return c;
}

Canvas ControlArt::panelIcon() {
    Canvas c(32, 32, Ink::Clear);
    // Corners at half coordinates keep the edges off the pixel rows: 6.5 and 26.5 give exactly
    // rows 7 to 26.
    c.fillShape(Canvas::polygon({{10.5, 6.5}, {21.5, 6.5}, {31.4, 26.5}, {0.6, 26.5}}), Ink::White,
                Ink::Black);
    c.fillRect(13, 9, 18, 11, Ink::Grey);
    c.hLine(13, 18, 9, Ink::Black);
    return c;
}

Canvas ControlArt::handCursor() {
    Canvas c(32, 32, Ink::Clear);
    // Starting at row 7 puts the tip of the raised finger at (15, 7), the hot spot given by
    // cursorHotX and cursorHotY. Moving the pattern means changing those too. Only black, white
    // and Clear may appear, as ArtWriter::cur can store nothing else.
    c.drawPattern(0, 7,
                  {
                      "..............KKK...............", ".............KWWWKKKK...........",
                      "..........KKKKWWWKWWWK..........", ".........KWWWKWWWKWWWK..........",
                      ".........KWWWKWWWKWWWKKKK.......", ".........KWWWKWWWKWWWKWWWK......",
                      ".........KWWWKWWWKWWWKWWWK......", ".........KWWWKWWWKWWWKWWWK......",
                      "....KK...KWWWKWWWKWWWKWWWK......", "...KWWK..KWWWKWWWKWWWKWWWK......",
                      "...KWWWK.KWWWKWWWKWWWKWWWK......", "....KWWWKKWWWWWWWWWWWWWWWK......",
                      "....KWWWWWWWWWWWWWWWWWWWWK......", ".....KWWWWWWWWWWWWWWWWWWWK......",
                      "......KWWWWWWWWWWWWWWWWWWK......", ".......KWWWWWWWWWWWWWWWWWK......",
                      "........KWWWWWWWWWWWWWWWWK......", ".........KWWWWWWWWWWWWWWK.......",
                      "..........KWWWWWWWWWWWWK........", "..........KWWWWWWWWWWWWK........",
                      "..........KKKKKKKKKKKKKK........",
                  },
                  inkOf);
    return c;
}
