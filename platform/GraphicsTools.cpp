/*
 * Holds pen and brush settings and reports real changes. Setters and Assign return early on equal
 * values; otherwise they store first and notify last, so an OnChange handler reads the new state.
 * toQPen builds a fresh QPen at each call.
 */
#include "platform/GraphicsTools.h"

void TPen::SetColor(TColor color) {
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TPen::SetWidth(int width) {
    if (width == m_width)
        return;
    m_width = width;
    changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

// One notification covers all three values, and the other pen's OnChange is not copied.
void TPen::Assign(const TPen& other) {
    if (other.m_color == m_color && other.m_width == m_width && other.m_style == m_style)
        return;
    m_color = other.m_color;
    m_width = other.m_width;
    m_style = other.m_style;
    changed();
}

QPen TPen::toQPen() const {
    if (m_style == TPenStyle::psClear)
        return QPen(Qt::NoPen);
    QPen pen(toQColor(m_color));
    // Qt draws width 0 one pixel wide at any scale: 1, 0 and -2 all become 0, while 3 stays 3.
    pen.setWidth(m_width <= 1 ? 0 : m_width);
    switch (m_style) {
        case TPenStyle::psDash:
            pen.setStyle(Qt::DashLine);
            break;
        case TPenStyle::psDot:
            pen.setStyle(Qt::DotLine);
            break;
        case TPenStyle::psDashDot:
            pen.setStyle(Qt::DashDotLine);
            break;
        case TPenStyle::psDashDotDot:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        // psSolid and psInsideFrame both land here.
        default:
            pen.setStyle(Qt::SolidLine);
            break;
    }
    // Qt's default bevel join would cut the corners of wide outlines.
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void TPen::changed() {
    if (OnChange)
        OnChange();
}

void TBrush::SetColor(TColor color) {
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == m_style)
        return;
    m_style = style;
    changed();
}

void TBrush::Assign(const TBrush& other) {
    if (other.m_color == m_color && other.m_style == m_style)
        return;
    m_color = other.m_color;
    m_style = other.m_style;
    changed();
}

void TBrush::changed() {
    if (OnChange)
        OnChange();
}
