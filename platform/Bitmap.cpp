/*
 * Holds one picture and works out at drawing time which of its colours to leave out.
 */
#include "platform/Bitmap.h"

#include <QPainter>

void TBitmap::LoadFromResourceName(HINSTANCE, const QString& name) {
    m_image = Resources::Image(name);
}

TColor TBitmap::TransparentColor() const {
    // A null picture has no pixel to read, so it falls back to the fixed colour; a picture 16 rows
    // high is read at row 15.
    if (m_mode == TTransparentMode::tmFixed || m_image.isNull())
        return m_fixedColor;
    return fromQColor(QColor(m_image.pixel(0, m_image.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor color) {
    m_fixedColor = color;
    m_mode = TTransparentMode::tmFixed;
}

void TBitmap::DrawTo(QPainter& painter, int x, int y) const {
    if (m_image.isNull())
        return;
    if (m_transparent)
        painter.drawImage(
            x, y, Resources::WithTransparentColor(m_image, toQColor(TransparentColor()).rgb()));
    else
        painter.drawImage(x, y, m_image);
}
