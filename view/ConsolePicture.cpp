#include "view/ConsolePicture.h"

#include "panels/PanelFrame.h"
#include "panels/PanelGeometry.h"
#include "platform/PaintBatch.h"
#include "platform/Panel.h"

#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// A picture shows the panel as its window does, but never the button strip.
TWinControl::ChildFilter withoutStrip(const TPanelFrame* panel) {
    return [panel](const TWinControl* child) { return child != panel->Panel_Buttons; };
}

// Scattered changes are painted one by one; beyond this many, as the rectangle round them.
constexpr int maxRectangles = 24;
// Joining costs the cube of the number of changes: beyond this many they are one rectangle.
constexpr std::size_t maxJoined = 64;
// The changed area handed back is the rectangle round it beyond this many.
constexpr int maxComposeRectangles = 256;
constexpr std::size_t maxOutdated = 1024;

// Composed tiles kept for their return: the lamps and dots of a running console come back to a
// few states each.
constexpr std::size_t maxPieces = 4096;
constexpr std::size_t maxPieceBytes = 16u << 20;
// A tile reads more panel pixels than this only in a very small picture, where composing it
// costs little: not worth keeping.
constexpr std::size_t maxSourceBytes = 64u << 10;

// A panel's outline cut to a rectangle: a convex polygon of a few corners, kept off the heap.
using Piece = QVarLengthArray<QPointF, 24>;

// A convex polygon cut to a rectangle, one half-plane at a time: inside when side(point) >= 0.
void clipConvex(const QPolygonF& polygon, const QRectF& rect, Piece& result) {
    Piece other;
    auto cut = [](const Piece& in, Piece& out, auto side) {
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i];
            const QPointF b = in[(i + 1) % in.size()];
            const double sa = side(a);
            const double sb = side(b);
            if (sa >= 0)
                out.append(a);
            if ((sa >= 0) != (sb >= 0))
                out.append(a + (b - a) * (sa / (sa - sb)));
        }
    };
    result.clear();
    result.append(polygon.constData(), polygon.size());
    if (polygon.isClosed())
        result.removeLast();
    cut(result, other, [&](QPointF p) { return p.x() - rect.left(); });
    cut(other, result, [&](QPointF p) { return rect.right() - p.x(); });
    cut(result, other, [&](QPointF p) { return p.y() - rect.top(); });
    cut(other, result, [&](QPointF p) { return rect.bottom() - p.y(); });
}

QRegion areaOf(const std::vector<QRect>& rects) {
    QRegion area;
    for (const QRect& rect : rects)
        area += rect;
    return area;
}

// Adds a changed place to a list of them. The same places change again and again while nobody
// looks (a minimised window): past a while they are kept as the area they make up.
void gather(std::vector<QRect>& places, const QRect& place) {
    places.push_back(place);
    if (places.size() <= maxOutdated)
        return;
    const QRegion area = areaOf(places);
    places.assign(area.begin(), area.end());
    if (places.size() > maxOutdated / 2)
        places.assign(1, area.boundingRect());
}

// True where a place lies inside one of the last few gathered: a dot that goes back and forth
// between two paints.
bool recentlyGathered(const std::vector<QRect>& places, const QRect& place) {
    constexpr std::size_t recent = 4;
    const std::size_t from = places.size() > recent ? places.size() - recent : 0;
    return std::any_of(places.begin() + std::ptrdiff_t(from), places.end(),
                       [&](const QRect& earlier) { return earlier.contains(place); });
}

QRectF boundsOf(const Piece& piece) {
    double left = piece[0].x(), right = left, top = piece[0].y(), bottom = top;
    for (const QPointF& point : piece) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// A rectangle of an image as a block of rows, read as a tiling of the image, as a pattern brush
// reads it: smoothing at one edge takes in the pixels of the other. A rectangle that wraps is
// copied into the scratch space, whose capacity must hold it.
PieceCache::Block blockOf(const QImage& image, const QRect& rect, std::vector<quint32>& scratch) {
    const int width = image.width();
    const int height = image.height();
    const auto rowBytes = std::size_t(rect.width()) * sizeof(quint32);
    if (rect.left() >= 0 && rect.top() >= 0 && rect.right() < width && rect.bottom() < height) {
        const uchar* first = image.constScanLine(rect.top()) + rect.left() * sizeof(quint32);
        return {first, rowBytes, image.bytesPerLine(), rect.height()};
    }
    const auto wrap = [](int value, int size) { return ((value % size) + size) % size; };
    const std::size_t start = scratch.size();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(wrap(y, height)));
        for (int x = rect.left(); x <= rect.right(); ++x)
            scratch.push_back(line[wrap(x, width)]);
    }
    return {reinterpret_cast<const uchar*>(scratch.data() + start), rowBytes,
            std::ptrdiff_t(rowBytes), rect.height()};
}

}  // namespace

QPolygonF ConsolePicture::ClipConvex(const QPolygonF& polygon, const QRectF& rect) {
    Piece piece;
    clipConvex(polygon, rect, piece);
    return QPolygonF(piece.begin(), piece.end());
}

ConsolePicture::ConsolePicture(const PanelRing& panels) : m_kept(maxPieces, maxPieceBytes) {
    m_wrapped.reserve(maxSourceBytes / sizeof(quint32));
    for (int i = 0; i < PanelCount; ++i) {
        Slot& slot = m_slots[i];
        slot.panel = panels[i];
        slot.actual = QImage(PanelClientWidth, PanelClientHeight, QImage::Format_RGB32);
        slot.dirty.assign(1, QRect(0, 0, PanelClientWidth, PanelClientHeight));
        slot.watch = panels[i]->WatchControls(
            [this, i](TControl*, const QRect& area) { panelChanged(i, area); });
    }
}

ConsolePicture::~ConsolePicture() = default;

void ConsolePicture::SetSize(const QSize& size) {
    const QSize picture = size.expandedTo(QSize(1, 1));
    m_placement = Ring::Fit(QSizeF(picture));
    const int multiple = Ring::PixelMultiple(m_placement.scale);
    const bool first = m_image.isNull();
    m_image = QImage(picture, QImage::Format_RGB32);
    m_image.fill(Background());
    const QRect whole(0, 0, PanelClientWidth, PanelClientHeight);
    if (first || multiple != m_multiple) {
        m_multiple = multiple;
        for (Slot& slot : m_slots) {
            slot.enlarged = m_multiple == 1
                                ? QImage()
                                : QImage(whole.size() * m_multiple, QImage::Format_RGB32);
            slot.dirty.assign(1, whole);
        }
    }
    for (int i = 0; i < PanelCount; ++i)
        m_outlineBounds[i] = m_placement.outlines[i].boundingRect().adjusted(-1, -1, 1, 1);
    m_kept.Clear();
    const auto tiles = std::size_t((picture.width() + TileSize - 1) / TileSize) *
                       std::size_t((picture.height() + TileSize - 1) / TileSize);
    m_tileGeometry.assign(tiles, {});
    m_tileCut.assign(tiles, 0);
    m_tileChanged.assign(tiles, PieceCache::Everything);
    m_whole = true;
    m_outdated.assign(1, m_image.rect());
    if (OnOutdated)
        OnOutdated(m_image.rect());
}

void ConsolePicture::panelChanged(int index, const QRect& area) {
    const QRect inPanel = area & QRect(0, 0, PanelClientWidth, PanelClientHeight);
    if (inPanel.isEmpty() || m_image.isNull())
        return;
    gather(m_slots[index].dirty, inPanel);
    // Smoothing reaches a pixel beyond the turned rectangle.
    const QRect inView = m_placement.panelToView[index]
                             .mapRect(QRectF(inPanel))
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1) &
                         m_image.rect();
    // A place already out of date has been reported.
    if (inView.isEmpty() || recentlyGathered(m_outdated, inView))
        return;
    gather(m_outdated, inView);
    if (OnOutdated)
        OnOutdated(inView);
}

QRegion ConsolePicture::Update() {
    QRegion area = areaOf(m_outdated);
    if (area.rectCount() > maxComposeRectangles)
        area = area.boundingRect();
    Refresh();
    return area;
}

void ConsolePicture::Refresh() {
    if (m_outdated.empty())
        return;
    for (int i = 0; i < PanelCount; ++i) {
        if (!m_slots[i].dirty.empty() && m_slots[i].watch.FormExists())
            paintPanel(i);
    }
    compose(m_outdated, m_whole);
    m_outdated.clear();
    m_whole = false;
}

void ConsolePicture::paintPanel(int index) {
    Slot& slot = m_slots[index];
    // Painting a place again gives the pixels it has: nearby changes are painted as one, and
    // many as the rectangle round them.
    QRegion dirty = slot.dirty.size() <= maxJoined ? JoinedAreas(slot.dirty)
                                                   : areaOf(slot.dirty).boundingRect();
    slot.dirty.clear();
    if (dirty.rectCount() > maxRectangles)
        dirty = dirty.boundingRect();
    {
        QPainter painter(&slot.actual);
        const TWinControl::ChildFilter shows = withoutStrip(slot.panel);
        for (const QRect& rect : dirty) {
            painter.save();
            painter.setClipRect(rect);
            slot.panel->PaintPicture(painter, rect, shows);
            painter.restore();
            sourcePainted(index, rect);
        }
    }
    if (m_multiple == 1)
        return;
    // Each pixel becomes a block of whole pixels: no smoothing here.
    QPainter painter(&slot.enlarged);
    for (const QRect& rect : dirty)
        painter.drawImage(QRect(rect.topLeft() * m_multiple, rect.size() * m_multiple), slot.actual,
                          rect);
}

void ConsolePicture::compose(const std::vector<QRect>& area, bool whole) {
    const int columns = (m_image.width() + TileSize - 1) / TileSize;
    m_tiles.clear();
    for (const QRect& rect : area) {
        for (int row = rect.top() / TileSize; row <= rect.bottom() / TileSize; ++row) {
            for (int column = rect.left() / TileSize; column <= rect.right() / TileSize; ++column)
                m_tiles.push_back(row * columns + column);
        }
    }
    std::sort(m_tiles.begin(), m_tiles.end());
    m_tiles.erase(std::unique(m_tiles.begin(), m_tiles.end()), m_tiles.end());
    // The brushes and the painter only once a tile is to be composed: most often all are kept.
    Brushes brushes;
    std::optional<QPainter> painter;
    const auto composer = [&]() -> QPainter& {
        if (!painter) {
            const QTransform shrink = QTransform::fromScale(1.0 / m_multiple, 1.0 / m_multiple);
            for (int i = 0; i < PanelCount; ++i) {
                brushes[i] = QBrush(m_multiple == 1 ? m_slots[i].actual : m_slots[i].enlarged);
                brushes[i].setTransform(shrink * m_placement.panelToView[i]);
            }
            painter.emplace(&m_image);
            painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            painter->setPen(Qt::NoPen);
        }
        return *painter;
    };
    for (const int index : m_tiles) {
        // Tiles at the right and bottom end at the picture's edge.
        const int left = (index % columns) * TileSize;
        const int top = (index / columns) * TileSize;
        const QRect tile(left, top, std::min(TileSize, m_image.width() - left),
                         std::min(TileSize, m_image.height() - top));
        // A picture composed whole keeps nothing: most of its tiles never change.
        if (whole) {
            cutOutlines(tile, m_wholeTile);
            composeTile(composer(), tile, m_wholeTile, brushes);
            continue;
        }
        TileGeometry& geometry = m_tileGeometry[std::size_t(index)];
        if (!m_tileCut[std::size_t(index)]) {
            cutOutlines(tile, geometry);
            m_tileCut[std::size_t(index)] = 1;
        }
        const bool keep = gatherSource(geometry);
        // Where a piece reads round a panel's edge its painted part is not followed.
        PieceCache::Part& changed = m_tileChanged[std::size_t(index)];
        const PieceCache::Part& part = m_wrapped.empty() ? changed : PieceCache::Everything;
        bool unchanged = false;
        if (const std::vector<quint32>* pixels =
                keep ? m_kept.Find(index, m_source, part, &unchanged) : nullptr) {
            // The picture shows the state it was last found or kept in.
            if (!unchanged)
                copyIn(tile, *pixels);
            changed = {};
            continue;
        }
        composeTile(composer(), tile, geometry, brushes);
        if (keep) {
            m_kept.Keep(index, m_source, copyOut(tile));
            changed = {};
        }
    }
}

void ConsolePicture::sourcePainted(int panel, const QRect& place) {
    // A tile's piece reads the panel pixels under the tile's bounds turned into the panel and
    // a few more round them; so a place painted lies within the tile's diagonal and that reach
    // of every tile that reads it.
    const int reach = 2 * TileSize + int(std::ceil(3 * m_placement.scale)) + 2;
    const QRect near = m_placement.panelToView[panel]
                           .mapRect(QRectF(place))
                           .toAlignedRect()
                           .adjusted(-reach, -reach, reach, reach) &
                       m_image.rect();
    if (near.isEmpty())
        return;
    const int columns = (m_image.width() + TileSize - 1) / TileSize;
    for (int row = near.top() / TileSize; row <= near.bottom() / TileSize; ++row) {
        for (int column = near.left() / TileSize; column <= near.right() / TileSize; ++column) {
            const auto index = std::size_t(row * columns + column);
            PieceCache::Part& changed = m_tileChanged[index];
            if (!m_tileCut[index] || changed.Whole())
                continue;
            const TileGeometry& geometry = m_tileGeometry[index];
            int sourceRows = 0;
            for (const TilePiece& piece : geometry)
                sourceRows += piece.under.height();
            int first = 0;
            for (const TilePiece& piece : geometry) {
                const QRect& under = piece.under;
                const int top = std::max(under.top(), place.top());
                const int bottom = std::min(under.bottom(), place.bottom());
                const int left = std::max(under.left(), place.left());
                const int right = std::min(under.right(), place.right());
                // Rows counted through the pieces' blocks, bytes from the start of a row.
                if (piece.panel == panel && top <= bottom && left <= right)
                    changed.Add(PieceCache::RowBits(first + top - under.top(),
                                                    first + bottom - under.top(), sourceRows),
                                std::size_t(left - under.left()) * sizeof(quint32),
                                std::size_t(right + 1 - under.left()) * sizeof(quint32));
                first += under.height();
            }
        }
    }
}

void ConsolePicture::cutOutlines(const QRect& tile, TileGeometry& geometry) const {
    // Each panel's outline cut to the tile first: the fill's work stays inside it (a clip alone
    // would still sweep the whole outline).
    geometry.clear();
    Piece piece;
    for (int i = 0; i < PanelCount; ++i) {
        // A panel whose outline stays clear of the tile has no piece in it.
        if (!m_outlineBounds[i].intersects(QRectF(tile)))
            continue;
        clipConvex(m_placement.outlines[i], QRectF(tile), piece);
        if (piece.size() < 3)
            continue;
        // The pixels the piece touches, and round each point they sample the pixels smoothing
        // reads.
        const QRectF touched = boundsOf(piece).adjusted(-1, -1, 1, 1).intersected(QRectF(tile));
        const QRect under =
            m_placement.viewToPanel[i].mapRect(touched).toAlignedRect().adjusted(-2, -2, 2, 2);
        geometry.push_back({i, under, std::vector<QPointF>(piece.begin(), piece.end())});
    }
}

void ConsolePicture::composeTile(QPainter& painter, const QRect& tile, const TileGeometry& geometry,
                                 const Brushes& brushes) const {
    painter.fillRect(tile, Background());
    for (const TilePiece& piece : geometry) {
        painter.setBrush(brushes[piece.panel]);
        painter.drawPolygon(piece.outline.data(), int(piece.outline.size()));
    }
}

bool ConsolePicture::gatherSource(const TileGeometry& geometry) {
    m_source.clear();
    m_wrapped.clear();
    std::size_t bytes = 0;
    for (const TilePiece& piece : geometry) {
        bytes +=
            std::size_t(piece.under.width()) * std::size_t(piece.under.height()) * sizeof(quint32);
        // The wrapped rows' copies stay where they are only within the scratch's capacity.
        if (bytes > maxSourceBytes)
            return false;
        m_source.push_back(blockOf(m_slots[piece.panel].actual, piece.under, m_wrapped));
    }
    return bytes > 0;
}

void ConsolePicture::copyIn(const QRect& tile, const std::vector<quint32>& pixels) {
    const auto rowBytes = std::size_t(tile.width()) * sizeof(quint32);
    const int rows = tile.height();
    const qsizetype stride = m_image.bytesPerLine();
    uchar* line = m_image.bits() + qsizetype(tile.top()) * stride +
                  qsizetype(tile.left()) * qsizetype(sizeof(quint32));
    const auto* from = reinterpret_cast<const uchar*>(pixels.data());
    // A whole tile's row is a copy of a known size, done in place rather than by a call.
    constexpr std::size_t wholeRow = TileSize * sizeof(quint32);
    if (rowBytes == wholeRow) {
        for (int y = 0; y < rows; ++y, from += wholeRow, line += stride)
            std::memcpy(line, from, wholeRow);
        return;
    }
    for (int y = 0; y < rows; ++y, from += rowBytes, line += stride)
        std::memcpy(line, from, rowBytes);
}

std::vector<quint32> ConsolePicture::copyOut(const QRect& tile) const {
    std::vector<quint32> pixels;
    pixels.reserve(std::size_t(tile.width()) * std::size_t(tile.height()));
    for (int y = tile.top(); y <= tile.bottom(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(m_image.constScanLine(y));
        pixels.insert(pixels.end(), line + tile.left(), line + tile.left() + tile.width());
    }
    return pixels;
}

int ConsolePicture::panelHoldingMouse() const {
    const TControl* capture = TControl::CaptureControl();
    if (!capture)
        return -1;
    const TForm* form = capture->ParentForm();
    for (int i = 0; i < PanelCount; ++i) {
        if (m_slots[i].watch.FormExists() && m_slots[i].panel == form)
            return i;
    }
    return -1;
}

int ConsolePicture::receiverAt(const QPointF& at, QPoint* clientPoint) const {
    int index = panelHoldingMouse();
    if (index < 0)
        index = Ring::PanelAt(m_placement, at);
    if (index < 0 || !m_slots[index].watch.FormExists())
        return -1;
    const QPointF inPanel = m_placement.viewToPanel[index].map(at);
    *clientPoint = QPoint(static_cast<int>(std::floor(inPanel.x())),
                          static_cast<int>(std::floor(inPanel.y())));
    return index;
}

int ConsolePicture::ForwardPointer(const PointerInput& input, const QPointF& at,
                                   const TWinControl::MenuTaker& menus) {
    QPoint clientPoint;
    const int index = receiverAt(at, &clientPoint);
    if (index < 0)
        return -1;
    TPanelFrame* panel = m_slots[index].panel;
    panel->ForwardPointer(input, clientPoint, withoutStrip(panel), menus);
    return index;
}

TControl* ConsolePicture::ControlAt(const QPointF& at, QPoint* inControl) const {
    const int index = Ring::PanelAt(m_placement, at);
    if (index < 0 || !m_slots[index].watch.FormExists())
        return nullptr;
    const QPointF inPanel = m_placement.viewToPanel[index].map(at);
    const QPoint clientPoint(static_cast<int>(std::floor(inPanel.x())),
                             static_cast<int>(std::floor(inPanel.y())));
    TControl* control = m_slots[index].panel->ControlAtPos(clientPoint);
    if (control && inControl)
        *inControl = clientPoint - control->BoundsRect().topLeft();
    return control;
}
