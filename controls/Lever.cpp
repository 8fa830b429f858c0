#include "controls/Lever.h"

#include "controls/ControlArt.h"

TLever::TLever(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetHeight(97);
    SetWidth(97);
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        LeverMouseDown(Sender, Button, Shift, X, Y);
    };
    m_angle = TLeverAngle::la000;
    static constexpr const char* names[8] = {"BITMAP_000", "BITMAP_045", "BITMAP_090",
                                             "BITMAP_135", "BITMAP_180", "BITMAP_225",
                                             "BITMAP_270", "BITMAP_315"};
    // A missing bitmap throws out of here; the bitmaps loaded so far go with their
    // unique_ptrs and the base destructors take the lever off its owner.
    for (int i = 0; i < 8; ++i)
        m_angleBitmaps[i] = loadControlBitmap(names[i], BitmapDrawing::Transparent);
}

// The array releases its bitmaps from the last to the first.
TLever::~TLever() = default;

// Repaints even when the angle is unchanged.
void TLever::SetAngle(TLeverAngle value) {
    m_angle = value;
    Repaint();
}

TLeverAngle TLever::NextClockwise(TLeverAngle angle) {
    const int next = static_cast<int>(angle) + 1;
    return next > static_cast<int>(TLeverAngle::la315) ? TLeverAngle::la000
                                                       : static_cast<TLeverAngle>(next);
}

TLeverAngle TLever::NextCounterClockwise(TLeverAngle angle) {
    const int from = angle == TLeverAngle::la000 ? 8 : static_cast<int>(angle);
    return static_cast<TLeverAngle>(from - 1);
}

void TLever::StepClockwise() {
    m_angle = NextClockwise(m_angle);
    Repaint();
}

void TLever::StepCounterClockwise() {
    m_angle = NextCounterClockwise(m_angle);
    Repaint();
}

void TLever::LeverMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
    if (Button == TMouseButton::mbLeft)
        StepCounterClockwise();
    else if (Button == TMouseButton::mbRight)
        StepClockwise();
}

void TLever::Paint() {
    TCanvas* canvas = Canvas();
    if (Designing())
        drawDesignOutline(canvas, Width(), Height());
    if (m_angle <= TLeverAngle::la315) {
        canvas->Draw(0, 0, *m_angleBitmaps[static_cast<int>(m_angle)]);
    } else {
        // Whatever pen and brush the canvas has: at run time a white box outlined in black.
        canvas->Rectangle(0, 0, Width(), Height());
    }
}
