#pragma once

#include "platform/GraphicControl.h"

#include <QImage>
#include <memory>

// Shows a picture unstretched from its top-left corner; drawing on its canvas changes the
// picture itself.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    KELVOR_CLASS_NAME(TImage)

    const QImage& Picture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    // A canvas that draws into the picture; the picture then repaints.
    TCanvas* Canvas() override;

protected:
    void Paint() override;
    void BoundsChanged(const QRect& old) override;

private:
    void updateStyle();

    QImage m_picture;
    bool m_autoSize = false;
    std::unique_ptr<TCanvas> m_canvas;
};
