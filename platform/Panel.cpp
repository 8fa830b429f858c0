#include "platform/Panel.h"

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
    const int border = style == TBorderStyle::bsSingle ? (m_ctl3D ? 2 : 1) : 0;
    SetClientOffset(QPoint(border, border));
    Invalidate();
}

void TPanel::SetCtl3D(bool ctl3D) {
    m_ctl3D = ctl3D;
    SetBorderStyle(m_borderStyle);
}

void TPanel::SetCaption(const QString& caption) {
    m_caption = caption;
    Invalidate();
}

void TPanel::PaintWindow(QPainter& painter, const QRect& widgetRect) {
    TWinControl::PaintWindow(painter, widgetRect);
    const QRect outer(0, 0, Width(), Height());
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_borderStyle == TBorderStyle::bsSingle) {
        painter.setPen(QColor(Qt::black));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outer.adjusted(0, 0, -1, -1));
        if (m_ctl3D) {
            painter.setPen(QColor(128, 128, 128));
            painter.drawRect(outer.adjusted(1, 1, -2, -2));
        }
    }
    if (m_bevelOuter != TBevelCut::bvNone) {
        const QRect bevel = outer.adjusted(ClientOffset().x(), ClientOffset().y(),
                                           -ClientOffset().x() - 1, -ClientOffset().y() - 1);
        const QColor light(255, 255, 255);
        const QColor dark(128, 128, 128);
        const bool raised = m_bevelOuter == TBevelCut::bvRaised;
        painter.setPen(raised ? light : dark);
        painter.drawLine(bevel.topLeft(), bevel.topRight());
        painter.drawLine(bevel.topLeft(), bevel.bottomLeft());
        painter.setPen(raised ? dark : light);
        painter.drawLine(bevel.bottomLeft(), bevel.bottomRight());
        painter.drawLine(bevel.topRight(), bevel.bottomRight());
    }
    if (!m_caption.isEmpty()) {
        painter.setPen(QColor(Qt::black));
        painter.drawText(outer, Qt::AlignCenter, m_caption);
    }
}
