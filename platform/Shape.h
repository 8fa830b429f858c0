#pragma once

#include "platform/GraphicControl.h"

#include <QImage>

#include <array>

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
    // What the figure's picture was drawn from.
    struct FigureKey {
        QSize size;
        TShapeType shape = TShapeType::stRectangle;
        TColor penColor = 0;
        int penWidth = 0;
        TPenStyle penStyle = TPenStyle::psSolid;
        TColor brushColor = 0;
        TBrushStyle brushStyle = TBrushStyle::bsSolid;
        bool operator==(const FigureKey&) const = default;
    };

    void drawFigure(TCanvas* canvas);
    const QImage& figurePicture();
    QImage drawnFigure();

    TPen m_pen;
    TBrush m_brush;
    TShapeType m_shape = TShapeType::stRectangle;
    // An ellipse drawn once into a transparent picture and copied from there: only the part a
    // paint needs is touched, where drawing it would trace all of it. The last two are kept,
    // for a figure that changes back and forth between two looks (a dot lit and dark).
    struct Figure {
        FigureKey key;
        QImage picture;
    };
    std::array<Figure, 2> m_figures;
};
