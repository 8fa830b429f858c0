#pragma once

#include "panels/PanelFrame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class TMenuItem;
class TPanel;
class TPopupMenu;
class TShape;
class TTimer;

// One step of the two dot rings: the new indices for a rotation mode (0 to 3).
struct TwinCircleIndices {
    std::uint8_t left;
    std::uint8_t right;
};
TwinCircleIndices StepTwinCircles(std::uint8_t mode, TwinCircleIndices current);

// The twin circles' modes in the order of Panel Four's pop-up menu: the four rotations (left
// ring first, "cw" clockwise), then off. The short names are how the command line and show
// control spell a mode.
inline constexpr std::uint8_t TwinCirclesModeCount = 5;
// "cw,cw", "ccw,ccw", "cw,ccw", "ccw,cw" or "off"; null for a number past the last mode.
const char* TwinCirclesModeName(std::uint8_t mode);
// The mode of a short name as written, or nothing.
std::optional<std::uint8_t> TwinCirclesModeFromName(std::string_view name);
// The short names joined by " / ", for a message that lists them.
const char* TwinCirclesModeNames();

// Panel Four: six lamps and the twin-circle indicator, whose lit dots circle on a timer.
class TFormPanel4 : public TPanelFrame {
public:
    explicit TFormPanel4(TComponent* AOwner);
    KELVOR_CLASS_NAME(TFormPanel4)

    static constexpr std::uint8_t ModeOff = 4;

    TPanel* Panel_TwinCircles = nullptr;
    std::array<TShape*, 8> LeftDots{};
    std::array<TShape*, 8> RightDots{};
    TPopupMenu* PopupMenu_TwinCircles = nullptr;
    TMenuItem* MenuItem_Popup_Clockwise_Clockwise = nullptr;
    TMenuItem* MenuItem_Popup_CounterClockwise_CounterClockwise = nullptr;
    TMenuItem* MenuItem_Popup_Clockwise_CounterClockwise = nullptr;
    TMenuItem* MenuItem_Popup_CounterClockwise_Clockwise = nullptr;
    TMenuItem* MenuItem_Popup_Break1 = nullptr;
    TMenuItem* MenuItem_Popup_Off = nullptr;
    TTimer* Timer_TwinCircles = nullptr;

    std::uint8_t TwinCirclesMode = 0;
    std::uint8_t LeftDotIndex = 0;
    std::uint8_t RightDotIndex = 0;

    void LightLeftDot(std::uint8_t Index);
    void LightRightDot(std::uint8_t Index);
    void MenuItem_Popup_OffClick(TObject* Sender);
    void Timer_TwinCirclesTimer(TObject* Sender);
    // The four rotation items: check the item, set the mode, run the timer.
    void RotationClick(TObject* Sender, std::uint8_t mode);

    // The pop-up menu's item for a mode, whose click chooses it as the user's would.
    TMenuItem* ModeItem(std::uint8_t mode) const;
    // The mode whose item carries the check mark (off when none does).
    std::uint8_t CheckedMode() const;

private:
    void createMenu();
};

extern TFormPanel4* FormPanel4;
