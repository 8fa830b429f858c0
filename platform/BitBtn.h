#pragma once

#include "platform/Bitmap.h"
#include "platform/WinControl.h"

// A push button with a caption and an optional glyph drawn with its transparent colour left out.
class TBitBtn : public TWinControl {
public:
    explicit TBitBtn(TComponent* AOwner);
    KELVOR_CLASS_NAME(TBitBtn)

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    TBitmap* Glyph() { return &m_glyph; }
    // Call after loading the glyph, so that the button shows it.
    void GlyphChanged();

protected:
    QWidget* CreateWidget() override;

private:
    QString m_caption;
    TBitmap m_glyph;
};
