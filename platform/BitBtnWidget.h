#pragma once

#include <QImage>
#include <QPushButton>

// The button of a TBitBtn: the style's bevel with the glyph centred on it, so that a glyph
// fits even a very small button.
class BitBtnWidget : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    void setGlyph(const QImage& glyph);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_glyph;
};
