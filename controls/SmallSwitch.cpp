#include "controls/SmallSwitch.h"

#include "controls/ControlArt.h"

// A missing bitmap throws out of the constructor; the base destructors then take the switch
// off its owner, and the bitmap already loaded goes with its unique_ptr.
TSmallSwitch::TSmallSwitch(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetHeight(DefaultHeight);
    SetWidth(DefaultWidth);
    m_switch = TOnOffSwitch::swOff;
    OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        SwitchMouseDown(Sender, Button, Shift, X, Y);
    };
    m_switchOnBitmap = loadControlBitmap("SMALLSWITCHON", BitmapDrawing::Transparent);
    m_switchOffBitmap = loadControlBitmap("SMALLSWITCHOFF", BitmapDrawing::Transparent);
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
    if (Designing())
        drawDesignOutline(canvas, Width(), Height());
    canvas->Draw(0, 0, m_switch == TOnOffSwitch::swOn ? *m_switchOnBitmap : *m_switchOffBitmap);
}
