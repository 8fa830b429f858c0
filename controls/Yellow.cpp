#include "controls/Yellow.h"

#include "controls/ControlArt.h"

// A missing bitmap throws out of the constructor; the base destructors then take the lamp
// off its owner, and the bitmap already loaded goes with its unique_ptr.
TYellowLight::TYellowLight(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetHeight(DefaultHeight);
    SetWidth(DefaultWidth);
    m_lightSwitch = TOnOff::bulbOff;
    OnDblClick = [this](TObject* Sender) { LightDblClick(Sender); };
    m_bulbOnBitmap = loadControlBitmap("BITMAP_YELLOW_BULB_ON", BitmapDrawing::Transparent);
    m_bulbOffBitmap = loadControlBitmap("BITMAP_YELLOW_BULB_OFF", BitmapDrawing::Transparent);
}

TYellowLight::~TYellowLight() = default;

void TYellowLight::SetLightSwitch(TOnOff value) {
    if (value == m_lightSwitch)
        return;
    m_lightSwitch = value;
    Repaint();
}

void TYellowLight::TurnOn() {
    if (m_lightSwitch != TOnOff::bulbOn)
        SetLightSwitch(TOnOff::bulbOn);
}

void TYellowLight::TurnOff() {
    if (m_lightSwitch != TOnOff::bulbOff)
        SetLightSwitch(TOnOff::bulbOff);
}

void TYellowLight::Toggle() {
    SetLightSwitch(m_lightSwitch == TOnOff::bulbOn ? TOnOff::bulbOff : TOnOff::bulbOn);
}

void TYellowLight::LightDblClick(TObject*) {
    Toggle();
}

void TYellowLight::Paint() {
    TCanvas* canvas = Canvas();
    if (Designing())
        drawDesignOutline(canvas, Width(), Height());
    canvas->Draw(0, 0, m_lightSwitch == TOnOff::bulbOn ? *m_bulbOnBitmap : *m_bulbOffBitmap);
}
