#pragma once

#include "platform/GraphicsTools.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>

class QColor;
class QImage;
class QPainter;
class TBitmap;

// Fills a frame of the given thickness just inside outer. Filled rather than stroked, it lies
// on whole pixels of the painter's own coordinates: at every whole-number scale each side is
// equally thick and the frame keeps its size.
void fillFrame(QPainter& painter, const QRect& outer, int thickness, const QColor& colour);
// True where pixels made earlier, laid at whole pixels of this painter, land on whole pixels of
// its device, unscaled and laid over what is there in full: as drawing them there would.
bool landsOnWholePixels(const QPainter& painter);
// The image a painter's pixels land in where pixels laid at whole pixels of the painter land
// on whole pixels of it, as landsOnWholePixels says, with the place of the painter's origin in
// it; null where they land elsewhere (a printer, say) or otherwise.
QImage* wholePixelImage(const QPainter& painter, QPoint* origin);
// Copies the pixels of a rectangle of source, from its corner, into a place of target, row by
// row, as painting them there in CompositionMode_Source would leave them. False, copying
// nothing, where the two hold their pixels differently, target is shared with another image,
// or either lacks part of the rectangle. An opaque image's pixels are the same words in one
// with premultiplied alpha.
bool copyPixels(QImage& target, const QRect& place, const QImage& source, QPoint from);

// Drawing surface with a current pen and brush. It either borrows the painter of a paint in
// progress or draws straight into a picture.
class TCanvas : public TObject {
public:
    explicit TCanvas(QPainter* painter);
    explicit TCanvas(QImage* picture);
    KELVOR_CLASS_NAME(TCanvas)

    TPen* Pen() { return &m_pen; }
    TBrush* Brush() { return &m_brush; }

    // Draws a bitmap at its own size; a transparent bitmap leaves its transparent colour out.
    void Draw(int X, int Y, const TBitmap& bitmap);
    // Outline with the pen, inside filled with the brush; right and bottom edges exclusive.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void Polygon(const QList<QPoint>& points);

    // The painter of the paint in progress; null for a canvas on a picture.
    QPainter* Painter() const { return m_painter; }

    // Called after the canvas drew into its picture.
    std::function<void()> OnChange;

private:
    // bounds, when given, is all that draw can reach.
    void paint(const std::function<void(QPainter&)>& draw, const QRect& bounds = QRect());
    void applyTools(QPainter& painter, bool outline) const;
    QRectF ellipseBox(int X1, int Y1, int X2, int Y2) const;

    QPainter* m_painter = nullptr;
    QImage* m_picture = nullptr;
    TPen m_pen;
    TBrush m_brush;
};
