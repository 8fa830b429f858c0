#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct PointF {
    double x;
    double y;
};

// An indexed picture with the few raster operations the artwork needs. Shapes are
// sampled at integer pixel coordinates, so a shape centred on a pixel stays symmetric.
class Canvas {
public:
    using Inside = std::function<bool(int x, int y)>;

    Canvas(int width, int height, std::uint8_t fill);

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint8_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint8_t ink);

    // Rectangles take inclusive corner coordinates.
    void fillRect(int x0, int y0, int x1, int y1, std::uint8_t ink);
    void frameRect(int x0, int y0, int x1, int y1, std::uint8_t ink);
    void hLine(int x0, int x1, int y, std::uint8_t ink);
    void vLine(int x, int y0, int y1, std::uint8_t ink);
    void line(int x0, int y0, int x1, int y1, std::uint8_t ink);

    // Fills every pixel a predicate accepts; with an outline ink, the accepted pixels
    // that touch a rejected one (4-neighbourhood) take the outline instead.
    void fillShape(const Inside& inside, std::uint8_t ink);
    void fillShape(const Inside& inside, std::uint8_t ink, std::uint8_t outline);
    void outlineShape(const Inside& inside, std::uint8_t outline);

    static Inside ellipse(double cx, double cy, double rx, double ry);
    static Inside polygon(std::vector<PointF> points);

    // Ordered 4x4 dither: level 0 sets nothing, level 16 sets every pixel.
    void ditherRect(int x0, int y0, int x1, int y1, int level, std::uint8_t ink);
    static bool ditherHit(int x, int y, int level);

    void blit(const Canvas& source, int x, int y);
    // Rows of characters mapped to inks; a negative ink leaves the pixel as it is.
    void drawPattern(int x, int y, const std::vector<std::string_view>& rows,
                     const std::function<int(char)>& inkOf);

private:
    bool contains(int x, int y) const;

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};
