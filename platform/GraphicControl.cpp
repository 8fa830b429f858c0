/*
 * Lends Paint a temporary canvas over the caller's painter, and clears the pointer afterwards.
 */
#include "platform/GraphicControl.h"

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::PaintControl(QPainter& painter, const QRect& dirty) {
    TCanvas canvas(&painter);
    m_canvas = &canvas;
    m_dirty = dirty;
    Paint();
    m_canvas = nullptr;
}
