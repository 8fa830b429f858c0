#include "platform/Canvas.h"

#include "platform/Bitmap.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygon>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

int nearestIndex(const QList<QRgb>& palette, QRgb colour) {
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour);
        const int dg = qGreen(palette[i]) - qGreen(colour);
        const int db = qBlue(palette[i]) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Copies every opaque pixel of the overlay, which lies at origin, into the palette picture as
// its nearest colour.
void mergeIntoPalettePicture(const QImage& overlay, QPoint origin, QImage* picture) {
    const QList<QRgb> palette = picture->colorTable();
    QRgb lastColour = 0;
    int lastIndex = -1;
    const int width = overlay.width();
    const int height = overlay.height();
    for (int y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
        uchar* target = nullptr;
        for (int x = 0; x < width; ++x) {
            const QRgb colour = source[x];
            if (qAlpha(colour) < 128)
                continue;
            if (lastIndex < 0 || colour != lastColour) {
                lastColour = colour;
                lastIndex = nearestIndex(palette, colour);
            }
            if (!target)
                target = picture->scanLine(origin.y() + y) + origin.x();
            target[x] = uchar(lastIndex);
        }
    }
}

}  // namespace

void fillFrame(QPainter& painter, const QRect& outer, int thickness, const QColor& colour) {
    if (outer.isEmpty() || thickness <= 0)
        return;
    if (outer.width() <= 2 * thickness || outer.height() <= 2 * thickness) {
        painter.fillRect(outer, colour);
        return;
    }
    const int sideHeight = outer.height() - 2 * thickness;
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), thickness), colour);
    painter.fillRect(QRect(outer.left(), outer.bottom() - thickness + 1, outer.width(), thickness),
                     colour);
    painter.fillRect(QRect(outer.left(), outer.top() + thickness, thickness, sideHeight), colour);
    painter.fillRect(
        QRect(outer.right() - thickness + 1, outer.top() + thickness, thickness, sideHeight),
        colour);
}

bool landsOnWholePixels(const QPainter& painter) {
    const QTransform transform = painter.deviceTransform();
    return transform.type() <= QTransform::TxTranslate &&
           transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy()) &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           painter.opacity() == 1.0;
}

QImage* wholePixelImage(const QPainter& painter, QPoint* origin) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || !landsOnWholePixels(painter))
        return nullptr;
    const QTransform transform = painter.deviceTransform();
    *origin = QPoint(int(transform.dx()), int(transform.dy()));
    return static_cast<QImage*>(device);
}

bool copyPixels(QImage& target, const QRect& place, const QImage& source, QPoint from) {
    const bool alike = target.format() == source.format() ||
                       (source.format() == QImage::Format_RGB32 &&
                        target.format() == QImage::Format_ARGB32_Premultiplied);
    const QRect read(from, place.size());
    if (!alike || source.depth() != 32 || !target.isDetached() || !target.rect().contains(place) ||
        !source.rect().contains(read))
        return false;
    const auto rowBytes = std::size_t(place.width()) * sizeof(quint32);
    const qsizetype sourceStride = source.bytesPerLine();
    const qsizetype targetStride = target.bytesPerLine();
    const uchar* in = source.constBits() + read.top() * sourceStride + read.left() * 4;
    uchar* out = target.bits() + place.top() * targetStride + place.left() * 4;
    for (int row = 0; row < place.height(); ++row, in += sourceStride, out += targetStride)
        std::memcpy(out, in, rowBytes);
    return true;
}

TCanvas::TCanvas(QPainter* painter) : m_painter(painter) {}

TCanvas::TCanvas(QImage* picture) : m_picture(picture) {}

void TCanvas::paint(const std::function<void(QPainter&)>& draw, const QRect& bounds) {
    if (m_painter) {
        m_painter->save();
        draw(*m_painter);
        m_painter->restore();
        return;
    }
    if (!m_picture || m_picture->isNull())
        return;
    // A palette picture is drawn on through a full-colour overlay whose painted pixels are
    // then mapped to the picture's own palette, so the picture keeps its depth and colours
    // and only what was drawn is touched.
    if (m_picture->format() == QImage::Format_Indexed8) {
        // Only the part that the drawing can reach goes through the overlay.
        const QRect area = bounds.isNull() ? m_picture->rect() : bounds & m_picture->rect();
        if (area.isEmpty())
            return;
        QImage overlay(area.size(), QImage::Format_ARGB32);
        overlay.fill(Qt::transparent);
        {
            QPainter painter(&overlay);
            painter.translate(-area.topLeft());
            draw(painter);
        }
        mergeIntoPalettePicture(overlay, area.topLeft(), m_picture);
    } else {
        QPainter painter(m_picture);
        draw(painter);
    }
    if (OnChange)
        OnChange();
}

void TCanvas::applyTools(QPainter& painter, bool outline) const {
    painter.setPen(outline ? m_pen.toQPen() : QPen(Qt::NoPen));
    if (m_brush.Style() == TBrushStyle::bsClear)
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(toQColor(m_brush.Color()));
}

void TCanvas::Draw(int X, int Y, const TBitmap& bitmap) {
    paint([&](QPainter& painter) { bitmap.DrawTo(painter, X, Y); });
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    paint([&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QRect box(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1));
        if (m_brush.Style() != TBrushStyle::bsClear)
            painter.fillRect(box, toQColor(m_brush.Color()));
        const TPenStyle style = m_pen.Style();
        if (style == TPenStyle::psClear)
            return;
        if (style == TPenStyle::psSolid || style == TPenStyle::psInsideFrame) {
            // A one-pixel outline covers the box's own edge pixels. A wider one is centred on
            // them, as a stroke along the edge is: an even width reaches one pixel further out
            // on the left and top than on the right and bottom.
            const int width = std::max(1, m_pen.Width());
            const int outside = width / 2;
            const int inside = width - outside - 1;
            fillFrame(
                painter,
                QRect(QPoint(X1 - outside, Y1 - outside), QPoint(X2 - 1 + inside, Y2 - 1 + inside)),
                width, toQColor(m_pen.Color()));
            return;
        }
        // Patterned outlines are stroked.
        applyTools(painter, true);
        painter.setBrush(Qt::NoBrush);
        // A stroked QRect covers one pixel more than its size on the right and bottom.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    });
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    paint([&](QPainter& painter) {
        // Without smoothing, as the pictures are drawn: the pen's outline and the brush's fill.
        painter.setRenderHint(QPainter::Antialiasing, false);
        applyTools(painter, m_pen.Style() != TPenStyle::psClear);
        painter.drawEllipse(ellipseBox(X1, Y1, X2, Y2));
    });
}

QRectF TCanvas::ellipseBox(int X1, int Y1, int X2, int Y2) const {
    // The outline lies inside the box, right and bottom edges left out. An aliased one-pixel
    // pen covers the pixels right of and below its path; a wider pen is centred on its path.
    const int width = m_pen.Style() == TPenStyle::psClear ? 0 : std::max(1, m_pen.Width());
    if (width <= 1)
        return QRectF(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
    const qreal half = width / 2.0;
    return QRectF(X1 + half, Y1 + half, X2 - X1 - width, Y2 - Y1 - width);
}

void TCanvas::Polygon(const QList<QPoint>& points) {
    const QPolygon polygon(points);
    // The outline may reach a pen's width beyond the corners.
    const int reach = std::max(1, m_pen.Width());
    paint(
        [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            applyTools(painter, true);
            painter.drawPolygon(polygon, Qt::OddEvenFill);
        },
        polygon.boundingRect().adjusted(-reach, -reach, reach, reach));
}
