#include "view/ConsolePicture.h"

#include "panels/PanelFrame.h"
#include "panels/PanelGeometry.h"
#include "platform/PaintBatch.h"
#include "platform/Panel.h"

#include <QPainter>

#include <cmath>

namespace {

// A picture shows the panel as its window does, but never the button strip.
TWinControl::ChildFilter withoutStrip(const TPanelFrame* panel) {
    return [panel](const TWinControl* child) { return child != panel->Panel_Buttons; };
}

// Scattered changes are painted one by one; beyond this many, as the rectangle round them.
constexpr int maxRectangles = 24;
constexpr int maxComposeRectangles = 256;

}  // namespace

QPolygonF ConsolePicture::ClipConvex(const QPolygonF& polygon, const QRectF& rect) {
    // One half-plane at a time: inside when side(point) >= 0.
    auto cut = [](const QPolygonF& in, auto side) {
        QPolygonF out;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF a = in[i];
            const QPointF b = in[(i + 1) % in.size()];
            const double sa = side(a);
            const double sb = side(b);
            if (sa >= 0)
                out << a;
            if ((sa >= 0) != (sb >= 0))
                out << a + (b - a) * (sa / (sa - sb));
        }
        return out;
    };
    QPolygonF result = polygon;
    if (result.isClosed())
        result.removeLast();
    result = cut(result, [&](QPointF p) { return p.x() - rect.left(); });
    result = cut(result, [&](QPointF p) { return rect.right() - p.x(); });
    result = cut(result, [&](QPointF p) { return p.y() - rect.top(); });
    result = cut(result, [&](QPointF p) { return rect.bottom() - p.y(); });
    return result;
}

ConsolePicture::ConsolePicture(const PanelRing& panels) {
    for (int i = 0; i < PanelCount; ++i) {
        Slot& slot = m_slots[i];
        slot.panel = panels[i];
        slot.actual = QImage(PanelClientWidth, PanelClientHeight, QImage::Format_RGB32);
        slot.dirty = QRect(0, 0, PanelClientWidth, PanelClientHeight);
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
            slot.dirty = whole;
        }
    }
    m_outdated = m_image.rect();
    if (OnOutdated)
        OnOutdated(m_image.rect());
}

void ConsolePicture::panelChanged(int index, const QRect& area) {
    const QRect inPanel = area & QRect(0, 0, PanelClientWidth, PanelClientHeight);
    if (inPanel.isEmpty() || m_image.isNull())
        return;
    m_slots[index].dirty += inPanel;
    // Smoothing reaches a pixel beyond the turned rectangle.
    const QRect inView = m_placement.panelToView[index]
                             .mapRect(QRectF(inPanel))
                             .toAlignedRect()
                             .adjusted(-1, -1, 1, 1) &
                         m_image.rect();
    if (inView.isEmpty())
        return;
    m_outdated += inView;
    if (OnOutdated)
        OnOutdated(inView);
}

QRegion ConsolePicture::Update() {
    if (m_outdated.isEmpty())
        return {};
    for (Slot& slot : m_slots) {
        if (!slot.dirty.isEmpty() && slot.watch.FormExists())
            paintPanel(slot);
    }
    QRegion area = m_outdated;
    if (area.rectCount() > maxComposeRectangles)
        area = area.boundingRect();
    compose(area);
    m_outdated = QRegion();
    return area;
}

void ConsolePicture::paintPanel(Slot& slot) {
    // Painting a place again gives the pixels it has: nearby changes are painted as one.
    QRegion dirty = JoinedAreas({slot.dirty.begin(), slot.dirty.end()});
    slot.dirty = QRegion();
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

void ConsolePicture::compose(const QRegion& area) {
    QPainter painter(&m_image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const QTransform shrink = QTransform::fromScale(1.0 / m_multiple, 1.0 / m_multiple);
    std::array<QRectF, PanelCount> outlineBounds;
    for (int i = 0; i < PanelCount; ++i)
        outlineBounds[i] = m_placement.outlines[i].boundingRect().adjusted(-1, -1, 1, 1);
    // Rectangle by rectangle, each panel's outline cut to the rectangle first: the fill's work
    // stays inside it (a clip alone would still sweep the whole outline).
    for (const QRect& rect : area) {
        painter.fillRect(rect, Background());
        for (int i = 0; i < PanelCount; ++i) {
            // A panel whose outline stays clear of the rectangle has no piece in it.
            if (!outlineBounds[i].intersects(QRectF(rect)))
                continue;
            const QPolygonF piece = ClipConvex(m_placement.outlines[i], QRectF(rect));
            if (piece.size() < 3)
                continue;
            QBrush brush(m_multiple == 1 ? m_slots[i].actual : m_slots[i].enlarged);
            brush.setTransform(shrink * m_placement.panelToView[i]);
            painter.setBrush(brush);
            painter.drawPolygon(piece);
        }
    }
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
