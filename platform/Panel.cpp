/*
 * Draws a panel from the outside in: the base class's painting first, then the border, the bevel
 * inside it, and the caption over both. The setters store a value and ask for a repaint, and those
 * for the border also move the client offset to suit its thickness.
 */
#include "platform/Panel.h"

#include "platform/Canvas.h"

#include <QPainter>
#include <QWidget>

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    m_bevelOuter = bevel;
    Invalidate();
}

void TPanel::SetBorderStyle(TBorderStyle style) {
    m_borderStyle = style;
    // Must equal the number of one-pixel frames PaintWindow draws: 2 with m_ctl3D, otherwise 1.
    // The bevel is not counted.
    const int border = style == TBorderStyle::bsSingle ? (m_ctl3D ? 2 : 1) : 0;
    SetClientOffset(QPoint(border, border));
    Invalidate();
}

void TPanel::SetCtl3D(bool ctl3D) {
    m_ctl3D = ctl3D;
    // The offset depends on m_ctl3D too, so the unchanged style is applied again, which also asks
    // for the repaint.
    SetBorderStyle(m_borderStyle);
}

void TPanel::SetCaption(const QString& caption) {
    m_caption = caption;
    Invalidate();
}

void TPanel::PaintWindow(QPainter& painter, const QRect& widgetRect) {
    TWinControl::PaintWindow(painter, widgetRect);
    // Borders and bevels are filled on whole pixels, so that they stay even at any scale.
    QRect frame(0, 0, Width(), Height());
    if (m_borderStyle == TBorderStyle::bsSingle) {
        fillFrame(painter, frame, 1, QColor(Qt::black));
        frame.adjust(1, 1, -1, -1);
        if (m_ctl3D) {
            fillFrame(painter, frame, 1, QColor(128, 128, 128));
            frame.adjust(1, 1, -1, -1);
        }
    }
    // The border has already shrunk the frame: a 185 by 41 panel with both border lines leaves 181
    // by 37.
    if (m_bevelOuter != TBevelCut::bvNone && !frame.isEmpty()) {
        const QColor light(255, 255, 255);
        const QColor dark(128, 128, 128);
        const bool raised = m_bevelOuter == TBevelCut::bvRaised;
        const QColor topLeft = raised ? light : dark;
        const QColor bottomRight = raised ? dark : light;
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), topLeft);
        painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), topLeft);
        // Drawn after the top and left edges, so the two shared corners take this colour.
        painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), bottomRight);
        painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), bottomRight);
    }
    if (!m_caption.isEmpty()) {
        painter.setPen(QColor(Qt::black));
        painter.drawText(QRect(0, 0, Width(), Height()), Qt::AlignCenter, m_caption);
    }
}
