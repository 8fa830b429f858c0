#pragma once

#include "platform/GraphicControl.h"

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A figure drawn with its own pen and brush; any change of them redraws it.
class TShape : public TGraphicControl {
public:
    explicit TShape(TComponent* AOwner);
    KELVOR_CLASS_NAME(TShape)

    TPen* Pen() { return &m_pen; }
    TBrush* Brush() { return &m_brush; }
    TShapeType Shape() const { return m_shape; }
    void SetShape(TShapeType shape);

    // The box the figure is drawn in: pen width, then squared and centred for the square kinds.
    QRect FigureRect() const;

protected:
    void Paint() override;

private:
    TPen m_pen;
    TBrush m_brush;
    TShapeType m_shape = TShapeType::stRectangle;
};
