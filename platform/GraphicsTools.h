#pragma once

#include "platform/Types.h"

#include <QPen>

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle { bsSolid, bsClear };

// Outline settings of a canvas or shape; OnChange fires after a real change.
class TPen : public TObject {
public:
    KELVOR_CLASS_NAME(TPen)
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int Width() const { return m_width; }
    void SetWidth(int width);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    void Assign(const TPen& other);
    // A QPen for GDI-style drawing: cosmetic for width 1, no pen for psClear.
    QPen toQPen() const;

    std::function<void()> OnChange;

private:
    void changed();
    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = TPenStyle::psSolid;
};

// Fill settings of a canvas or shape; OnChange fires after a real change.
class TBrush : public TObject {
public:
    KELVOR_CLASS_NAME(TBrush)
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle style);
    void Assign(const TBrush& other);

    std::function<void()> OnChange;

private:
    void changed();
    TColor m_color = clWhite;
    TBrushStyle m_style = TBrushStyle::bsSolid;
};
