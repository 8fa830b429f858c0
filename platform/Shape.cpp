#include "platform/Shape.h"

#include <QPainter>

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetControlStyle(ControlStyle() | csClipsItself);
    SetBounds(0, 0, 65, 65);
    m_pen.OnChange = [this] { Invalidate(); };
    m_brush.OnChange = [this] { Invalidate(); };
}

void TShape::SetShape(TShapeType shape) {
    if (shape == m_shape)
        return;
    m_shape = shape;
    Invalidate();
}

QRect TShape::FigureRect() const {
    const int penWidth = m_pen.Width();
    int x = penWidth / 2;
    int y = x;
    int w = Width() - penWidth + 1;
    int h = Height() - penWidth + 1;
    if (penWidth == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    if (m_shape == TShapeType::stSquare || m_shape == TShapeType::stRoundSquare ||
        m_shape == TShapeType::stCircle) {
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = s;
        h = s;
    }
    return QRect(x, y, w, h);
}

void TShape::Paint() {
    TCanvas* canvas = Canvas();
    QPainter* painter = canvas->Painter();
    // Without smoothing every pixel of the figure is either drawn in full or left alone, so
    // its picture laid over the background gives the very pixels that drawing it would. An
    // ellipse is traced whole to fill a few pixels, a box takes a call for each edge.
    const QRect dirty = PaintRect();
    if (painter && landsOnWholePixels(*painter)) {
        // Just the part asked for.
        const QImage& figure = figurePicture();
        const int margin = (figure.width() - Width()) / 2;
        painter->drawImage(dirty.topLeft(), figure, dirty.translated(margin, margin));
        return;
    }
    if (painter) {
        painter->save();
        painter->setClipRect(dirty);
    }
    drawFigure(canvas);
    if (painter)
        painter->restore();
}

const QImage& TShape::figurePicture() {
    const FigureKey key{
        QSize(Width(), Height()), m_shape,        m_pen.Color(), m_pen.Width(), m_pen.Style(),
        m_brush.Color(),          m_brush.Style()};
    if (m_figures[0].picture.isNull() || !(m_figures[0].key == key)) {
        std::swap(m_figures[0], m_figures[1]);
        if (m_figures[0].picture.isNull() || !(m_figures[0].key == key))
            m_figures[0] = {key, drawnFigure()};
    }
    return m_figures[0].picture;
}

QImage TShape::drawnFigure() {
    // A wide pen may reach a little past the box: the picture leaves room round it.
    const int margin = std::max(1, m_pen.Width()) + 1;
    QImage figure(Width() + 2 * margin, Height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    figure.fill(Qt::transparent);
    {
        QPainter painter(&figure);
        painter.translate(margin, margin);
        TCanvas canvas(&painter);
        drawFigure(&canvas);
    }
    return figure;
}

void TShape::drawFigure(TCanvas* canvas) {
    canvas->Pen()->Assign(m_pen);
    canvas->Brush()->Assign(m_brush);
    const QRect box = FigureRect();
    switch (m_shape) {
        case TShapeType::stEllipse:
        case TShapeType::stCircle:
            canvas->Ellipse(box.left(), box.top(), box.left() + box.width(),
                            box.top() + box.height());
            break;
        default:
            canvas->Rectangle(box.left(), box.top(), box.left() + box.width(),
                              box.top() + box.height());
            break;
    }
}
