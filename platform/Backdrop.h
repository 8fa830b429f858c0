#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class QPainter;

// What a window shows beneath the controls that change on it: its background and the controls
// below the lowest one that has changed, kept as pixels. A lamp or a dot that changes then costs
// a copy of the kept pixels and the paint of the controls above them, not the paint of every
// control under it. Kept in tiles of the window's pixels, made when first needed and at most
// MaxTiles of them, the least recently used going first, so a large window keeps only the
// places where things change; a window no larger than WholeArea is kept as one tile.
class Backdrop {
public:
    static constexpr int TileSize = 64;
    static constexpr int MaxTiles = 16;
    static constexpr int WholeArea = 4 * TileSize * TileSize;

    // Paints the layers under the changing controls in a rectangle of the window, as the window
    // would paint them: given the painter, already moved to the tile, and the rectangle.
    using LayerPainter = std::function<void(QPainter& painter, const QRect& widgetRect)>;

    // Copies the kept pixels of widgetRect, a rectangle of a window of windowSize, onto the
    // painter, making the tiles it lacks with paintLayers. Returns false, painting nothing,
    // where kept pixels would not land exactly: a painter that scales or does not paint on an
    // image of its own, or a rectangle that is the whole window, which a window paints only
    // when much has changed.
    bool Paint(QPainter& painter, const QRect& widgetRect, const QSize& windowSize,
               const LayerPainter& paintLayers);
    // Forgets every kept pixel: what lies beneath has changed.
    void Drop();
    int TileCount() const { return static_cast<int>(m_tiles.size()); }

private:
    struct Tile {
        QImage pixels;
        std::uint64_t lastUse = 0;
    };

    const QImage& tile(QPoint index, const QPainter& painter, const LayerPainter& paintLayers);

    std::map<std::pair<int, int>, Tile> m_tiles;
    QSize m_windowSize;
    QSize m_tileSize;
    QImage::Format m_format = QImage::Format_Invalid;
    std::uint64_t m_clock = 0;
};
