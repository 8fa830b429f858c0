#include "platform/Shape.h"

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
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
