#pragma once

#include "platform/Bitmap.h"
#include "platform/GraphicControl.h"

#include <cstdint>
#include <memory>

enum TOnOff : std::uint8_t { bulbOff = 0, bulbOn = 1 };

// The round indicator lamp of the panels: a lit or a dark bulb, toggled by a double click.
class TYellowLight : public TGraphicControl {
public:
    static constexpr int DefaultWidth = 32;
    static constexpr int DefaultHeight = 32;
    static constexpr TOnOff DefaultLightSwitch = TOnOff::bulbOff;

    explicit TYellowLight(TComponent* AOwner);
    ~TYellowLight() override;
    KELVOR_CLASS_NAME(TYellowLight)

    TOnOff LightSwitch() const { return m_lightSwitch; }
    void SetLightSwitch(TOnOff value);
    void TurnOn();
    void TurnOff();
    void Toggle();

    void LightDblClick(TObject* Sender);

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_bulbOnBitmap;
    std::unique_ptr<TBitmap> m_bulbOffBitmap;
    TOnOff m_lightSwitch = TOnOff::bulbOff;
};
