/*
 * Shows two rings of eight dots, each with one lit dot travelling round. Choosing a rotation from
 * the popup menu stores its mode and starts a timer; each tick moves both indices through
 * StepTwinCircles and lights the dots they name. Off stops the timer, darkens both rings and
 * returns the indices to 0. A mode's number is its row in the Modes table, and that same number
 * drives the menu, the names and the stepping, so they must change together.
 */
#include "panels/Pan4.h"

#include "platform/Menus.h"
#include "platform/Panel.h"
#include "platform/Shape.h"
#include "platform/Timer.h"

#include <string>

TFormPanel4* FormPanel4 = nullptr;

namespace {

// One pointer serves as the box's own name, the shapes' parent and the constructor's lookup, so
// the three cannot drift apart.
const char* const Box = "Panel_TwinCircles";

// The box precedes its shapes, whose positions count from its corner. Each right shape is its left
// twin moved 68 pixels: 30 becomes 98 for the dot at 000. The dots come last so that they lie
// above the circles.
const LayoutRow Layout[] = {
    picture("PICTURE_PANEL4"),
    lamp("YellowLight1", 180, 256),
    lamp("YellowLight2", 220, 256),
    lamp("YellowLight3", 260, 256),
    lamp("YellowLight4", 300, 256),
    lamp("YellowLight5", 340, 256),
    lamp("YellowLight6", 380, 256),
    box(Box, 224, 116, 139, 101, 0),
    shape("Shape_Left_Main", Box, 4, 4, 61, 89, ShapeStyle::Rectangle),
    shape("Shape_Right_Main", Box, 72, 4, 61, 89, ShapeStyle::Rectangle),
    shape("Shape_Left_Outer", Box, 8, 12, 53, 53, ShapeStyle::Circle),
    shape("Shape_Right_Outer", Box, 76, 12, 53, 53, ShapeStyle::Circle),
    shape("Shape_Left_Middle", Box, 12, 12, 45, 53, ShapeStyle::Circle),
    shape("Shape_Right_Middle", Box, 80, 12, 45, 53, ShapeStyle::Circle),
    shape("Shape_Left_Inner", Box, 20, 20, 29, 37, ShapeStyle::Circle),
    shape("Shape_Right_Inner", Box, 88, 20, 29, 37, ShapeStyle::Circle),
    shape("Shape_Left_000", Box, 30, 16, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_045", Box, 43, 21, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_090", Box, 48, 34, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_135", Box, 43, 47, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_180", Box, 30, 52, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_225", Box, 18, 47, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_270", Box, 12, 34, 9, 9, ShapeStyle::Dot),
    shape("Shape_Left_315", Box, 18, 21, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_000", Box, 98, 16, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_045", Box, 111, 21, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_090", Box, 116, 34, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_135", Box, 111, 47, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_180", Box, 98, 52, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_225", Box, 86, 47, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_270", Box, 80, 34, 9, 9, ShapeStyle::Dot),
    shape("Shape_Right_315", Box, 86, 21, 9, 9, ShapeStyle::Dot),
    buttonStrip(1),
};

// The position here is the dot's index: 2 gives "090", the dot at the right of the ring. Counting
// up therefore moves clockwise.
const char* const DotAngles[8] = {"000", "045", "090", "135", "180", "225", "270", "315"};

// One row per mode, in menu order: its short name, its menu item and the item's caption.
struct ModeRow {
    const char* name;
    // A pointer to member lets this constant table say which field of a form receives the item,
    // before any form exists.
    TMenuItem* TFormPanel4::*item;
    const char* itemName;
    const char* caption;
};

const ModeRow Modes[TwinCirclesModeCount] = {
    {"cw,cw", &TFormPanel4::MenuItem_Popup_Clockwise_Clockwise,
     "MenuItem_Popup_Clockwise_Clockwise", "Clockwise - Clockwise"},
    {"ccw,ccw", &TFormPanel4::MenuItem_Popup_CounterClockwise_CounterClockwise,
     "MenuItem_Popup_CounterClockwise_CounterClockwise", "Counter Clockwise - Counter Clockwise"},
    {"cw,ccw", &TFormPanel4::MenuItem_Popup_Clockwise_CounterClockwise,
     "MenuItem_Popup_Clockwise_CounterClockwise", "Clockwise - Counter Clockwise"},
    {"ccw,cw", &TFormPanel4::MenuItem_Popup_CounterClockwise_Clockwise,
     "MenuItem_Popup_CounterClockwise_Clockwise", "Counter Clockwise - Clockwise"},
    {"off", &TFormPanel4::MenuItem_Popup_Off, "MenuItem_Popup_Off", "Off"},
};
// createMenu puts the separator before this mode, and CheckedMode falls back to it.
static_assert(TFormPanel4::ModeOff == TwinCirclesModeCount - 1, "off is the menu's last mode");

// Indices run from 0 to 7; both helpers wrap at the ends, so 7 steps forward to 0 and 0 steps back
// to 7.
std::uint8_t forward(std::uint8_t index) {
    return index == 7 ? 0 : index + 1;
}
std::uint8_t backward(std::uint8_t index) {
    return index == 0 ? 7 : index - 1;
}

// Repaints the whole ring, so no earlier dot has to be remembered. An index above 7 leaves the
// ring as it was.
void lightDot(std::array<TShape*, 8>& dots, std::uint8_t index) {
    if (index > 7)
        return;
    dots[index]->Brush()->SetColor(clYellow);
    for (std::uint8_t i = 0; i < 8; ++i) {
        if (i != index)
            dots[i]->Brush()->SetColor(clOlive);
    }
}

}  // namespace

// Each ring's direction is decided separately. In mode 2, left 7 and right 0 become left 0 and
// right 7. Off has no case here; its menu handler disables the timer instead.
TwinCircleIndices StepTwinCircles(std::uint8_t mode, TwinCircleIndices current) {
    // Modes: 0 both clockwise, 1 both counter-clockwise, 2 left clockwise and right counter,
    // 3 left counter and right clockwise.
    const bool leftForward = mode == 0 || mode == 2;
    const bool rightForward = mode == 0 || mode == 3;
    return {leftForward ? forward(current.left) : backward(current.left),
            rightForward ? forward(current.right) : backward(current.right)};
}

// Null for a number past the table, so callers must check before using it as text.
const char* TwinCirclesModeName(std::uint8_t mode) {
    return mode < TwinCirclesModeCount ? Modes[mode].name : nullptr;
}

// Only an exact match counts, case included: "ccw,cw" gives 3, "CCW,CW" gives nothing.
std::optional<std::uint8_t> TwinCirclesModeFromName(std::string_view name) {
    for (std::uint8_t mode = 0; mode < TwinCirclesModeCount; ++mode) {
        if (name == Modes[mode].name)
            return mode;
    }
    return std::nullopt;
}

const char* TwinCirclesModeNames() {
    // Built on the first call and kept for the program's life, so the returned pointer stays
    // valid. The text reads "cw,cw / ccw,ccw / cw,ccw / ccw,cw / off".
    static const std::string names = [] {
        std::string text;
        for (const ModeRow& row : Modes)
            text += (text.empty() ? "" : " / ") + std::string(row.name);
        return text;
    }();
    return names.c_str();
}

TFormPanel4::TFormPanel4(TComponent* AOwner) : TPanelFrame(AOwner, 4) {
    LoadLayout(Layout);
    Panel_TwinCircles = Find<TPanel>(Box);
    for (int i = 0; i < 8; ++i) {
        LeftDots[i] = Find<TShape>(QStringLiteral("Shape_Left_") + QLatin1String(DotAngles[i]));
        RightDots[i] = Find<TShape>(QStringLiteral("Shape_Right_") + QLatin1String(DotAngles[i]));
    }
    // Needs Panel_TwinCircles, found above, to attach the menu to.
    createMenu();
    Timer_TwinCircles = new TTimer(this);
    Timer_TwinCircles->SetName(QStringLiteral("Timer_TwinCircles"));
    Timer_TwinCircles->SetEnabled(false);
    // Ten steps a second, so a dot takes 0.8 seconds for a full round.
    Timer_TwinCircles->SetInterval(100);
    Timer_TwinCircles->OnTimer = [this](TObject* s) { Timer_TwinCirclesTimer(s); };
    // This handler calls FormCreate itself, then starts both indices at the top dot.
    OnCreate = [this](TObject* sender) {
        FormCreate(sender);
        LeftDotIndex = 0;
        RightDotIndex = 0;
    };
}

void TFormPanel4::createMenu() {
    PopupMenu_TwinCircles = new TPopupMenu(this);
    PopupMenu_TwinCircles->SetName(QStringLiteral("PopupMenu_TwinCircles"));
    auto addItem = [this](const char* name, const char* caption, bool radio) {
        auto* item = new TMenuItem(this);
        item->SetName(QString::fromLatin1(name));
        item->SetCaption(QString::fromLatin1(caption));
        item->SetRadioItem(radio);
        PopupMenu_TwinCircles->Items()->Add(item);
        return item;
    };
    // The separator makes menu positions differ from mode numbers: Off is mode 4 but the sixth
    // entry. Items are therefore reached through their fields, not by position.
    for (std::uint8_t mode = 0; mode < TwinCirclesModeCount; ++mode) {
        // The break stands between the rotations and Off.
        if (mode == ModeOff)
            MenuItem_Popup_Break1 = addItem("MenuItem_Popup_Break1", "-", false);
        TMenuItem* item = addItem(Modes[mode].itemName, Modes[mode].caption, true);
        this->*Modes[mode].item = item;
        if (mode == ModeOff)
            item->OnClick = [this](TObject* s) { MenuItem_Popup_OffClick(s); };
        else
            item->OnClick = [this, mode](TObject* s) { RotationClick(s, mode); };
    }
    // Matches the timer, which the constructor leaves disabled.
    MenuItem_Popup_Off->SetChecked(true);
    Panel_TwinCircles->SetPopupMenu(PopupMenu_TwinCircles);
}

TMenuItem* TFormPanel4::ModeItem(std::uint8_t mode) const {
    return mode < TwinCirclesModeCount ? this->*Modes[mode].item : nullptr;
}

// Asks the menu's check marks, not TwinCirclesMode; with nothing checked the answer is Off.
std::uint8_t TFormPanel4::CheckedMode() const {
    for (std::uint8_t mode = 0; mode < TwinCirclesModeCount; ++mode) {
        if (ModeItem(mode)->Checked())
            return mode;
    }
    return ModeOff;
}

void TFormPanel4::LightLeftDot(std::uint8_t Index) {
    lightDot(LeftDots, Index);
}

void TFormPanel4::LightRightDot(std::uint8_t Index) {
    lightDot(RightDots, Index);
}

// The items are radio items, so checking one clears the others. The indices stay as they are:
// changing direction in mid-run carries on from the lit dots.
void TFormPanel4::RotationClick(TObject* Sender, std::uint8_t mode) {
    static_cast<TMenuItem*>(Sender)->SetChecked(true);
    // Set before the timer starts, so the first tick already steps in the new mode.
    TwinCirclesMode = mode;
    Timer_TwinCircles->SetEnabled(true);
}

void TFormPanel4::MenuItem_Popup_OffClick(TObject* Sender) {
    static_cast<TMenuItem*>(Sender)->SetChecked(true);
    TwinCirclesMode = ModeOff;
    Timer_TwinCircles->SetEnabled(false);
    for (TShape* dot : LeftDots)
        dot->Brush()->SetColor(clOlive);
    for (TShape* dot : RightDots)
        dot->Brush()->SetColor(clOlive);
    // The next rotation starts from the top again, whatever the dots showed when it stopped.
    LeftDotIndex = 0;
    RightDotIndex = 0;
}

// Steps first and lights afterwards. From index 0 a clockwise ring lights dot 1 on the first tick
// and reaches dot 0 on the eighth.
void TFormPanel4::Timer_TwinCirclesTimer(TObject*) {
    const TwinCircleIndices next = StepTwinCircles(TwinCirclesMode, {LeftDotIndex, RightDotIndex});
    LeftDotIndex = next.left;
    RightDotIndex = next.right;
    LightLeftDot(LeftDotIndex);
    LightRightDot(RightDotIndex);
}
