#pragma once

#include "panels/PanelFrame.h"

#include <array>
#include <cstdint>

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

private:
    void createMenu();
};

extern TFormPanel4* FormPanel4;
