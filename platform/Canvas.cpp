#include "platform/Canvas.h"

#include "platform/Bitmap.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

TCanvas::TCanvas(QPainter* painter) : m_painter(painter) {}

TCanvas::TCanvas(QImage* picture) : m_picture(picture) {}

void TCanvas::paint(const std::function<void(QPainter&)>& draw) {
    if (m_painter) {
        m_painter->save();
        draw(*m_painter);
        m_painter->restore();
        return;
    }
    if (!m_picture || m_picture->isNull())
        return;
    // A palette picture is drawn on in full colour and brought back to its own palette, so
    // that it keeps its depth and colours.
    if (m_picture->format() == QImage::Format_Indexed8 ||
        m_picture->format() == QImage::Format_Mono) {
        const QList<QRgb> palette = m_picture->colorTable();
        QImage work = m_picture->convertToFormat(QImage::Format_RGB32);
        {
            QPainter painter(&work);
            draw(painter);
        }
        *m_picture = work.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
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
        if (m_pen.Style() == TPenStyle::psClear)
            return;
        applyTools(painter, true);
        painter.setBrush(Qt::NoBrush);
        // A stroked QRect covers one pixel more than its size on the right and bottom.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    });
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    paint([&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        const qreal width = m_pen.Style() == TPenStyle::psClear ? 0 : std::max(1, m_pen.Width());
        QRectF box(X1, Y1, X2 - X1, Y2 - Y1);
        box.adjust(width / 2, width / 2, -width / 2, -width / 2);
        QPen pen = m_pen.toQPen();
        if (pen.style() != Qt::NoPen)
            pen.setWidthF(width);
        painter.setPen(pen);
        if (m_brush.Style() == TBrushStyle::bsClear)
            painter.setBrush(Qt::NoBrush);
        else
            painter.setBrush(toQColor(m_brush.Color()));
        painter.drawEllipse(box);
    });
}

void TCanvas::Polygon(const QList<QPoint>& points) {
    paint([&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        applyTools(painter, true);
        painter.drawPolygon(QPolygon(points), Qt::OddEvenFill);
    });
}

void TCanvas::FillRect(const QRect& rect) {
    paint([&](QPainter& painter) {
        if (m_brush.Style() != TBrushStyle::bsClear)
            painter.fillRect(rect, toQColor(m_brush.Color()));
    });
}
