#include "platform/Backdrop.h"

#include "platform/Canvas.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

bool Backdrop::Paint(QPainter& painter, const QRect& widgetRect, const QSize& windowSize,
                     const LayerPainter& paintLayers) {
    const QRect window(QPoint(0, 0), windowSize);
    const QRect area = widgetRect & window;
    if (area.isEmpty() || area == window)
        return false;
    QPoint offset;
    QImage* target = wholePixelImage(painter, &offset);
    if (!target)
        return false;
    if (windowSize != m_windowSize || target->format() != m_format) {
        Drop();
        m_windowSize = windowSize;
        m_format = target->format();
        m_tileSize = windowSize.width() * windowSize.height() <= WholeArea
                         ? windowSize
                         : QSize(TileSize, TileSize);
    }
    const int firstColumn = area.left() / m_tileSize.width();
    const int lastColumn = area.right() / m_tileSize.width();
    const int firstRow = area.top() / m_tileSize.height();
    const int lastRow = area.bottom() / m_tileSize.height();
    // A rectangle so large that its tiles would push each other out is painted as it comes.
    if ((lastColumn - firstColumn + 1) * (lastRow - firstRow + 1) > MaxTiles)
        return false;
    // A tile holds what painting there would leave, background and all: it replaces what is
    // there, which costs a plain copy rather than a blend of every pixel. Copied straight into
    // the image where the painter may paint all of it, else painted so.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const bool clipped = painter.hasClipping();
    const QRectF clip = clipped ? painter.clipBoundingRect() : QRectF();
    const QRegion windowClip = painter.paintEngine()->systemClip();
    const auto mayPaint = [&](const QRect& part) {
        return (!clipped || clip.contains(QRectF(part))) &&
               (windowClip.isEmpty() || windowClip.contains(part.translated(offset)));
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QPoint corner(column * m_tileSize.width(), row * m_tileSize.height());
            const QImage& pixels = tile(QPoint(column, row), painter, paintLayers);
            const QRect part = area & QRect(corner, pixels.size());
            if (!mayPaint(part) ||
                !copyPixels(*target, part.translated(offset), pixels, part.topLeft() - corner))
                painter.drawImage(part.topLeft(), pixels, part.translated(-corner));
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

void Backdrop::Drop() {
    m_tiles.clear();
}

const QImage& Backdrop::tile(QPoint index, const QPainter& painter,
                             const LayerPainter& paintLayers) {
    const auto key = std::make_pair(index.x(), index.y());
    auto found = m_tiles.find(key);
    if (found != m_tiles.end()) {
        found->second.lastUse = ++m_clock;
        return found->second.pixels;
    }
    if (int(m_tiles.size()) >= MaxTiles) {
        const auto oldest = std::min_element(m_tiles.begin(), m_tiles.end(), [](auto& a, auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        m_tiles.erase(oldest);
    }
    const QRect place =
        QRect(QPoint(index.x() * m_tileSize.width(), index.y() * m_tileSize.height()), m_tileSize) &
        QRect(QPoint(0, 0), m_windowSize);
    QImage pixels(place.size(), m_format);
    // Text comes out as it would on the window: its font, resolution and smoothing.
    const QPaintDevice* device = painter.device();
    pixels.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
    pixels.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    {
        QPainter layers(&pixels);
        layers.setRenderHints(painter.renderHints());
        layers.setFont(painter.font());
        layers.translate(-place.topLeft());
        layers.setClipRect(place);
        paintLayers(layers, place);
    }
    Tile& made = m_tiles[key];
    made.pixels = std::move(pixels);
    made.lastUse = ++m_clock;
    return made.pixels;
}
