/*
 * Keeps a button's caption and glyph and hands both to the BitBtnWidget that draws them, while a
 * click on that widget comes back as Click, run through Guard.
 */
#include "platform/BitBtn.h"

#include "platform/Application.h"
#include "platform/BitBtnWidget.h"

TBitBtn::TBitBtn(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 75, 25);
    m_glyph.SetTransparent(true);
}

QWidget* TBitBtn::CreateWidget() {
    auto* button = new BitBtnWidget(m_caption);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { Guard([this] { Click(); }); });
    return button;
}

void TBitBtn::SetCaption(const QString& caption) {
    m_caption = caption;
    static_cast<BitBtnWidget*>(Widget())->setText(caption);
}

void TBitBtn::GlyphChanged() {
    QImage glyph;
    // With an empty glyph the image stays null, and the widget then paints as an ordinary push
    // button.
    if (!m_glyph.Empty())
        glyph = Resources::WithTransparentColor(m_glyph.Image(),
                                                toQColor(m_glyph.TransparentColor()).rgb());
    static_cast<BitBtnWidget*>(Widget())->setGlyph(glyph);
}
