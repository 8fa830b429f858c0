/*
 * Declares a panel whose look lives in four stored properties that are read again at each paint,
 * which is why every change goes through a setter that asks for a repaint.
 */
#pragma once

#include "platform/WinControl.h"

enum class TBevelCut { bvNone, bvLowered, bvRaised };
enum class TBorderStyle { bsNone, bsSingle };

// A windowed container with an optional bevel or border, painting its windowless children.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    KELVOR_CLASS_NAME(TPanel)

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut bevel);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool ctl3D);
    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);

    void PaintWindow(QPainter& painter, const QRect& widgetRect) override;

private:
    // A new panel is raised and has no border; m_ctl3D matters only once the style is bsSingle.
    TBevelCut m_bevelOuter = TBevelCut::bvRaised;
    TBorderStyle m_borderStyle = TBorderStyle::bsNone;
    bool m_ctl3D = true;
    QString m_caption;
};
