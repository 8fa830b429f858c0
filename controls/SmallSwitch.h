/*
 * Holds one on/off position and owns a picture for each position. The mouse handler is a public
 * method in the usual event form, so it can be bound to a mouse event.
 */
#pragma once

#include "platform/Bitmap.h"
#include "platform/GraphicControl.h"

#include <cstdint>
#include <memory>

// Unscoped, so swOff can be written without the type name; the underlying type keeps it one byte.
enum TOnOffSwitch : std::uint8_t { swOff = 0, swOn = 1 };

// The small toggle switch: a press on its upper half turns it on, on its lower half off.
class TSmallSwitch : public TGraphicControl {
public:
    static constexpr int DefaultWidth = 28;
    static constexpr int DefaultHeight = 28;
    static constexpr TOnOffSwitch DefaultSwitch = TOnOffSwitch::swOff;

    explicit TSmallSwitch(TComponent* AOwner);
    ~TSmallSwitch() override;
    KELVOR_CLASS_NAME(TSmallSwitch)

    TOnOffSwitch Switch() const { return m_switch; }
    void SetSwitch(TOnOffSwitch value);
    void TurnSwitchOn();
    void TurnSwitchOff();

    void SwitchMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_switchOnBitmap;
    std::unique_ptr<TBitmap> m_switchOffBitmap;
    TOnOffSwitch m_switch = TOnOffSwitch::swOff;
};
