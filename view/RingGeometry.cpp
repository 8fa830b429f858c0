#include "view/RingGeometry.h"

#include "panels/PanelGeometry.h"

#include <cmath>

namespace Ring {

std::array<QTransform, PanelCount> PanelToRing() {
    // Panel One stands upright below the centre with its narrow side on the inner hexagon's
    // bottom side; each next panel is turned another 60 degrees clockwise round the centre.
    const QTransform upright =
        QTransform::fromTranslate(-NarrowMiddleX, 0) * QTransform::fromTranslate(0, InnerApothem);
    std::array<QTransform, PanelCount> transforms;
    for (int i = 0; i < PanelCount; ++i)
        transforms[i] = upright * QTransform().rotate(60.0 * i);
    return transforms;
}

QPolygonF PanelOutline() {
    const QRectF window(0, 0, PanelClientWidth, PanelClientHeight);
    return QPolygonF(PanelShape()).intersected(QPolygonF(window));
}

QRectF RingBounds() {
    QRectF bounds;
    const QPolygonF outline = PanelOutline();
    for (const QTransform& transform : PanelToRing())
        bounds |= transform.map(outline).boundingRect();
    return bounds;
}

Placement Fit(const QSizeF& viewSize, double margin) {
    Placement placement;
    placement.viewSize = viewSize;
    const QRectF ring = RingBounds();
    const double room = 1.0 - 2.0 * margin;
    placement.scale = std::max(1e-3, std::min(viewSize.width() * room / ring.width(),
                                              viewSize.height() * room / ring.height()));
    const QPointF centre(viewSize.width() / 2.0, viewSize.height() / 2.0);
    const QTransform toView = QTransform::fromTranslate(-ring.center().x(), -ring.center().y()) *
                              QTransform::fromScale(placement.scale, placement.scale) *
                              QTransform::fromTranslate(centre.x(), centre.y());
    const std::array<QTransform, PanelCount> toRing = PanelToRing();
    const QPolygonF outline = PanelOutline();
    for (int i = 0; i < PanelCount; ++i) {
        placement.panelToView[i] = toRing[i] * toView;
        placement.viewToPanel[i] = placement.panelToView[i].inverted();
        placement.outlines[i] = placement.panelToView[i].map(outline);
    }
    return placement;
}

int PanelAt(const Placement& placement, const QPointF& viewPoint) {
    for (int i = 0; i < PanelCount; ++i) {
        if (placement.outlines[i].containsPoint(viewPoint, Qt::OddEvenFill))
            return i;
    }
    return -1;
}

int PixelMultiple(double scale) {
    // A hair over a whole number is that number: the last step would blur nothing visible.
    return std::max(1, static_cast<int>(std::ceil(scale - 0.02)));
}

}  // namespace Ring
