#pragma once

#include "platform/Form.h"
#include "platform/PointerInput.h"
#include "view/PieceCache.h"
#include "view/RingGeometry.h"

#include <QImage>
#include <QRegion>

#include <QBrush>

#include <array>
#include <functional>
#include <vector>

class TControl;
class TPanelFrame;

// The whole console as one picture: each panel painted by its own paint code, enlarged by a
// whole number, turned into its place round the ring and scaled down smoothly. It follows the
// panels' change notification and redraws only where a panel changed, when asked to.
//
// The picture is composed in the squares of a fixed grid. Smoothing gives a pixel a value that
// depends, by a level at most, on where the run of pixels it is drawn in begins; square by square
// every pixel comes out the same whatever changed before, and a square whose panel pixels are
// those of a state it showed before is copied from then instead of composed again.
class ConsolePicture {
public:
    explicit ConsolePicture(const PanelRing& panels);
    ~ConsolePicture();
    ConsolePicture(const ConsolePicture&) = delete;
    ConsolePicture& operator=(const ConsolePicture&) = delete;

    static QColor Background() { return QColor(18, 18, 22); }
    // A convex polygon cut to a rectangle.
    static QPolygonF ClipConvex(const QPolygonF& polygon, const QRectF& rect);

    // Lays the ring out afresh for a picture of this size; all of it falls out of date.
    void SetSize(const QSize& size);
    QSize Size() const { return m_image.size(); }
    const Ring::Placement& Placement() const { return m_placement; }
    int Multiple() const { return m_multiple; }

    // Called with each area of the picture as it falls out of date, while the panels change.
    std::function<void(const QRect& area)> OnOutdated;
    bool Outdated() const { return !m_outdated.empty(); }
    // Repaints what changed in the panels and composes it; returns the area of the picture
    // that changed.
    QRegion Update();
    // The same, for a caller that follows the changed areas itself.
    void Refresh();
    const QImage& Image() const { return m_image; }

    // Mouse input at a point of the picture goes to the panel that holds the mouse, else to
    // the panel under the point, as input on that panel's own window would. Returns the panel's
    // index, or -1 when no panel takes it. With a taker, a pop-up menu the input would open is
    // handed to it instead of opening on the screen.
    int ForwardPointer(const PointerInput& input, const QPointF& at,
                       const TWinControl::MenuTaker& menus = {});
    // The windowless control a panel shows at a point of the picture, and the point in the
    // control's own coordinates; null where there is none.
    TControl* ControlAt(const QPointF& at, QPoint* inControl = nullptr) const;

private:
    struct Slot {
        TPanelFrame* panel = nullptr;
        // Ends with the slot; tells whether the panel is still there.
        TControlWatch watch;
        // The client area as its window shows it, and that enlarged by the multiple.
        QImage actual;
        QImage enlarged;
        // The places changed since the panel was last painted.
        std::vector<QRect> dirty;
    };

    using Brushes = std::array<QBrush, PanelCount>;
    // A panel's outline cut to a tile, and the panel pixels the piece is drawn from.
    struct TilePiece {
        int panel;
        QRect under;
        std::vector<QPointF> outline;
    };
    using TileGeometry = std::vector<TilePiece>;
    static constexpr int TileSize = 16;

    void panelChanged(int index, const QRect& area);
    void paintPanel(int index);
    // Notes, for each kept tile that reads this place of a panel, the part of its source
    // painted since the tile was last found or kept.
    void sourcePainted(int panel, const QRect& place);
    void compose(const std::vector<QRect>& area, bool whole);
    void cutOutlines(const QRect& tile, TileGeometry& geometry) const;
    void composeTile(QPainter& painter, const QRect& tile, const TileGeometry& geometry,
                     const Brushes& brushes) const;
    // Finds the panel pixels a tile is composed from, for m_source; false when there are none
    // or too many to be worth keeping.
    bool gatherSource(const TileGeometry& geometry);
    void copyIn(const QRect& tile, const std::vector<quint32>& pixels);
    std::vector<quint32> copyOut(const QRect& tile) const;
    int panelHoldingMouse() const;
    // The panel that takes mouse input at a point of the picture, and the point in its client
    // area; -1 when none does.
    int receiverAt(const QPointF& at, QPoint* clientPoint) const;

    std::array<Slot, PanelCount> m_slots;
    Ring::Placement m_placement;
    std::array<QRectF, PanelCount> m_outlineBounds;
    int m_multiple = 1;
    QImage m_image;
    std::vector<QRect> m_outdated;
    // Everything is composed afresh at the next update, with nothing kept.
    bool m_whole = true;
    // The pieces of the tiles composed since the picture took its size; the same few change.
    std::vector<TileGeometry> m_tileGeometry;
    std::vector<char> m_tileCut;
    // For each tile, the part of its source painted since it was last found or kept.
    std::vector<PieceCache::Part> m_tileChanged;
    TileGeometry m_wholeTile;
    PieceCache m_kept;
    PieceCache::Source m_source;
    std::vector<quint32> m_wrapped;
    std::vector<int> m_tiles;
};
