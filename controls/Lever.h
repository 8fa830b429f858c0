#pragma once

#include "platform/Bitmap.h"
#include "platform/GraphicControl.h"

#include <array>
#include <cstdint>
#include <memory>

// Handle directions clockwise from straight up; laNone shows no lever at all. The values keep
// their short prefixes unscoped, as the layouts name them.
enum TLeverAngle : std::uint8_t {
    la000 = 0,
    la045 = 1,
    la090 = 2,
    la135 = 3,
    la180 = 4,
    la225 = 5,
    la270 = 6,
    la315 = 7,
    laNone = 8
};

// The eight-position rotary lever: the right button turns it clockwise, the left one back.
class TLever : public TGraphicControl {
public:
    explicit TLever(TComponent* AOwner);
    ~TLever() override;
    KELVOR_CLASS_NAME(TLever)

    TLeverAngle Angle() const { return GetAngle(); }
    TLeverAngle GetAngle() const { return m_angle; }
    void SetAngle(TLeverAngle value);
    void StepClockwise();
    void StepCounterClockwise();

    void LeverMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The lever's step rules on their own: laNone leaves to la000 clockwise, to la315 back.
    static TLeverAngle NextClockwise(TLeverAngle angle);
    static TLeverAngle NextCounterClockwise(TLeverAngle angle);

protected:
    void Paint() override;

private:
    std::array<std::unique_ptr<TBitmap>, 8> m_angleBitmaps;
    TLeverAngle m_angle = TLeverAngle::la000;
};
