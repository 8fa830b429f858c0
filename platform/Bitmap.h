#pragma once

#include "platform/Resources.h"
#include "platform/Types.h"

#include <QImage>

class QPainter;

enum class TTransparentMode { tmAuto, tmFixed };

// A picture loaded from a named resource; drawn at its own size, optionally leaving out its
// transparent colour (by default the colour of its bottom-left pixel).
class TBitmap : public TObject {
public:
    KELVOR_CLASS_NAME(TBitmap)

    // Raises EResNotFound ("Resource %s not found") when the resource is missing.
    void LoadFromResourceName(HINSTANCE instance, const QString& name);
    // Decoded pictures are shared between bitmaps, so there is no private copy to drop.
    void FreeImage() {}

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool transparent) { m_transparent = transparent; }
    TTransparentMode TransparentMode() const { return m_mode; }
    void SetTransparentMode(TTransparentMode mode) { m_mode = mode; }
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool Empty() const { return m_image.isNull(); }
    const QImage& Image() const { return m_image; }
    void SetImage(const QImage& image) { m_image = image; }

    void DrawTo(QPainter& painter, int x, int y) const;

private:
    QImage m_image;
    bool m_transparent = false;
    TTransparentMode m_mode = TTransparentMode::tmAuto;
    TColor m_fixedColor = clWhite;
};
