/*
 * Holds one ink index per pixel in a row-by-row array and draws on it. Drawing ends in setPixel,
 * which drops coordinates outside the picture, so shapes may hang over an edge without checks of
 * their own. Areas are described by predicates that answer whether a pixel is inside; these know
 * nothing of the canvas and can be combined. Later drawing replaces earlier drawing, with no
 * blending.
 */
#include "Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

Canvas::Canvas(int width, int height, std::uint8_t fill)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * height, fill) {}

bool Canvas::contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// Outside the picture this gives 0, the same value as Ink::Black, so a caller cannot tell the two
// apart.
std::uint8_t Canvas::pixel(int x, int y) const {
    return contains(x, y) ? m_pixels[std::size_t(y) * m_width + x] : 0;
}

void Canvas::setPixel(int x, int y, std::uint8_t ink) {
    if (contains(x, y))
        m_pixels[std::size_t(y) * m_width + x] = ink;
}

void Canvas::fillRect(int x0, int y0, int x1, int y1, std::uint8_t ink) {
    // The rows must be given top to bottom, or nothing is drawn; hLine accepts its two ends in
    // either order.
    for (int y = y0; y <= y1; ++y)
        hLine(x0, x1, y, ink);
}

void Canvas::frameRect(int x0, int y0, int x1, int y1, std::uint8_t ink) {
    hLine(x0, x1, y0, ink);
    hLine(x0, x1, y1, ink);
    vLine(x0, y0, y1, ink);
    vLine(x1, y0, y1, ink);
}

void Canvas::hLine(int x0, int x1, int y, std::uint8_t ink) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        setPixel(x, y, ink);
}

void Canvas::vLine(int x, int y0, int y1, std::uint8_t ink) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        setPixel(x, y, ink);
}

// Bresenham's algorithm, both ends included. `dy` is kept negative so that a single error term
// serves every direction. From (0,0) to (3,1) it sets (0,0), (1,0), (2,1) and (3,1).
void Canvas::line(int x0, int y0, int x1, int y1, std::uint8_t ink) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        setPixel(x0, y0, ink);
        if (x0 == x1 && y0 == y1)
            break;
        // Taken once before either step, so both tests see the same error; a diagonal move passes
        // both.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::fillShape(const Inside& inside, std::uint8_t ink) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (inside(x, y))
                setPixel(x, y, ink);
}

void Canvas::fillShape(const Inside& inside, std::uint8_t ink, std::uint8_t outline) {
    fillShape(inside, ink);
    outlineShape(inside, outline);
}

void Canvas::outlineShape(const Inside& inside, std::uint8_t outline) {
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!inside(x, y))
                continue;
            // The neighbours are asked of the predicate, not read from the picture. A shape cut
            // off by the canvas edge therefore gets no outline along the cut.
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1))
                setPixel(x, y, outline);
        }
    }
}

Canvas::Inside Canvas::ellipse(double cx, double cy, double rx, double ry) {
    // Captured by value, so the predicate can outlive this call. Points exactly on the curve count
    // as inside, and both radii must be nonzero.
    return [=](int x, int y) {
        const double dx = (x - cx) / rx;
        const double dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

Canvas::Inside Canvas::polygon(std::vector<PointF> points) {
    return [points = std::move(points)](int x, int y) {
        // Even-odd crossing test against a ray to the right.
        bool in = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const PointF& a = points[i];
            const PointF& b = points[j];
            // Only edges with one end above the row and one not above it count. This skips
            // horizontal edges, which would divide by zero below, and counts a shared corner once.
            if ((a.y > y) != (b.y > y)) {
                const double crossX = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x < crossX)
                    in = !in;
            }
        }
        return in;
    };
}

bool Canvas::ditherHit(int x, int y, int level) {
    static constexpr int bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The thresholds run from 0 to 15, so `level` of every 16 pixels are hit. Level 8 gives an
    // exact checkerboard. The pattern depends on canvas coordinates, so neighbouring areas join
    // without a seam.
    return bayer[y & 3][x & 3] < level;
}

void Canvas::ditherRect(int x0, int y0, int x1, int y1, int level, std::uint8_t ink) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (ditherHit(x, y, level))
                setPixel(x, y, ink);
}

// Copies every source pixel, Ink::Clear included; nothing is treated as see-through here.
void Canvas::blit(const Canvas& source, int x, int y) {
    for (int sy = 0; sy < source.height(); ++sy)
        for (int sx = 0; sx < source.width(); ++sx)
            setPixel(x + sx, y + sy, source.pixel(sx, sy));
}

void Canvas::drawPattern(int x, int y, const std::vector<std::string_view>& rows,
                         const std::function<int(char)>& inkOf) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t col = 0; col < rows[row].size(); ++col) {
            // Kept as an int until the sign is tested; as a byte, -1 would become 255 and be
            // drawn.
            const int ink = inkOf(rows[row][col]);
            if (ink >= 0)
                setPixel(x + int(col), y + int(row), std::uint8_t(ink));
        }
    }
}
