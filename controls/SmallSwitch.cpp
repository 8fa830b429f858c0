#include "controls/SmallSwitch.h"

namespace {

std::unique_ptr<TBitmap> loadPlate(const char* name) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(HInstance, QString::fromLatin1(name));
    bitmap->SetTransparent(true);
    bitmap->FreeImage();
    return bitmap;
}

}  // namespace

// A missing bitmap throws out of the constructor; the base destructors then take the switch
// off its owner, and the bitmap already loaded goes with its unique_ptr.
TSmallSwitch::TSmallSwitch(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetHeight(DefaultHeight);
    SetWidth(DefaultWidth);
    m_switch = TOnOffSwitch::swOff;
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        SwitchMouseDown(Sender, Button, Shift, X, Y);
    };
    m_switchOnBitmap = loadPlate("SMALLSWITCHON");
    m_switchOffBitmap = loadPlate("SMALLSWITCHOFF");
}

TSmallSwitch::~TSmallSwitch() = default;

void TSmallSwitch::SetSwitch(TOnOffSwitch value) {
    if (value == m_switch)
        return;
    m_switch = value;
    Repaint();
}

void TSmallSwitch::TurnSwitchOn() {
    if (m_switch != TOnOffSwitch::swOn)
        SetSwitch(TOnOffSwitch::swOn);
}

void TSmallSwitch::TurnSwitchOff() {
    if (m_switch != TOnOffSwitch::swOff)
        SetSwitch(TOnOffSwitch::swOff);
}

// Any button counts; OnClick, if any, comes later from the left release.
void TSmallSwitch::SwitchMouseDown(TObject*, TMouseButton, TShiftState, int, int Y) {
    const int half = Height() / 2;
    if (Y < half)
        TurnSwitchOn();
    else
        TurnSwitchOff();
}

void TSmallSwitch::Paint() {
    TCanvas* canvas = Canvas();
    if (Designing()) {
        canvas->Pen()->SetStyle(TPenStyle::psDot);
        canvas->Brush()->SetStyle(TBrushStyle::bsClear);
        canvas->Rectangle(0, 0, Width(), Height());
    }
    canvas->Draw(0, 0, m_switch == TOnOffSwitch::swOn ? *m_switchOnBitmap : *m_switchOffBitmap);
}
