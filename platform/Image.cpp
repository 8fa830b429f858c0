#include "platform/Image.h"

#include <QPainter>

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Paint copies just the part asked for.
    SetControlStyle(ControlStyle() | csClipsItself);
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::SetPicture(const QImage& picture) {
    m_picture = picture;
    if (m_autoSize && !m_picture.isNull())
        SetBounds(Left(), Top(), m_picture.width(), m_picture.height());
    updateStyle();
    Invalidate();
}

void TImage::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    if (m_autoSize && !m_picture.isNull())
        SetBounds(Left(), Top(), m_picture.width(), m_picture.height());
}

TCanvas* TImage::Canvas() {
    if (!m_canvas) {
        m_canvas = std::make_unique<TCanvas>(&m_picture);
        m_canvas->OnChange = [this] { Invalidate(); };
    }
    return m_canvas.get();
}

void TImage::BoundsChanged(const QRect& old) {
    TGraphicControl::BoundsChanged(old);
    // Whether the picture still covers the control depends on the control's size too.
    updateStyle();
}

void TImage::updateStyle() {
    // A picture without transparency that covers the whole control hides what lies below.
    const bool opaque = !m_picture.isNull() && !m_picture.hasAlphaChannel() &&
                        m_picture.width() >= Width() && m_picture.height() >= Height();
    SetControlStyle(opaque ? ControlStyle() | csOpaque : ControlStyle() & ~csOpaque);
}

void TImage::Paint() {
    const QRect dirty = PaintRect() & m_picture.rect();
    // The surface being painted, not the picture's own canvas.
    QPainter* painter = TGraphicControl::Canvas()->Painter();
    if (dirty.isEmpty() || !painter)
        return;
    // Palette pictures are converted only where they are painted, so a hidden panel keeps
    // just its compact palette picture in memory.
    QImage part = m_picture.copy(dirty);
    if (part.format() == QImage::Format_Indexed8 || part.format() == QImage::Format_Mono)
        part = part.convertToFormat(QImage::Format_RGB32);
    painter->drawImage(dirty.topLeft(), part);
}
