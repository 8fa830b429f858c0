#pragma once

#include "platform/Canvas.h"
#include "platform/Control.h"

// A control without a window of its own, drawn on its parent's surface by Paint.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    KELVOR_CLASS_NAME(TGraphicControl)

    void PaintControl(QPainter& painter, const QRect& dirty) override;

protected:
    // The surface Paint draws on; it exists only while Paint runs. An image's canvas is its
    // picture instead, there at any time.
    virtual TCanvas* Canvas() { return m_canvas; }
    // The part of the control being painted, in its own coordinates.
    QRect PaintRect() const { return m_dirty; }
    virtual void Paint() {}

private:
    TCanvas* m_canvas = nullptr;
    QRect m_dirty;
};
