#pragma once

#include "controls/Lever.h"

#include <span>

class TForm;
class TControl;

enum class ControlKind {
    Picture,
    Lamp,
    Switch,
    SmallTrack,
    LargeTrack,
    SmallKnob,
    LargeKnob,
    Lever,
    Box,
    Shape,
    ButtonStrip
};

enum class KnobStyle { RedSmall, OrangeSmall, RedLarge };
enum class ShapeStyle { Rectangle, Circle, Dot };

// One control of a panel: what it is, where it stands and how it is set. A panel's layout is a
// table of these in creation order; a later control lies above an earlier one.
struct LayoutRow {
    const char* name;
    ControlKind kind;
    int left;
    int top;
    int width = 0;  // 0: the kind's own size
    int height = 0;
    const char* parent = nullptr;  // a box of the same panel; null for the window
    const char* base = nullptr;    // knobs: their track
    KnobStyle knob = KnobStyle::RedSmall;
    TLeverAngle angle = la000;
    ShapeStyle shape = ShapeStyle::Rectangle;
    const char* picture = nullptr;  // the picture's resource name
    int tabOrder = 0;
};

constexpr LayoutRow picture(const char* resource) {
    return {"ImageBase",
            ControlKind::Picture,
            0,
            0,
            594,
            358,
            nullptr,
            nullptr,
            KnobStyle::RedSmall,
            la000,
            ShapeStyle::Rectangle,
            resource};
}
constexpr LayoutRow lamp(const char* name, int left, int top) {
    return {name, ControlKind::Lamp, left, top};
}
constexpr LayoutRow toggleSwitch(const char* name, int left, int top) {
    return {name, ControlKind::Switch, left, top};
}
constexpr LayoutRow smallTrack(const char* name, int left, int top) {
    return {name, ControlKind::SmallTrack, left, top, 16, 64};
}
constexpr LayoutRow largeTrack(const char* name, int left, int top) {
    return {name, ControlKind::LargeTrack, left, top, 30, 134};
}
constexpr LayoutRow smallKnob(const char* name, int left, int top, const char* base,
                              KnobStyle style) {
    return {name, ControlKind::SmallKnob, left, top, 14, 14, nullptr, base, style};
}
constexpr LayoutRow largeKnob(const char* name, int left, int top, const char* base) {
    return {name, ControlKind::LargeKnob, left, top, 28, 28, nullptr, base, KnobStyle::RedLarge};
}
constexpr LayoutRow lever(const char* name, int left, int top, TLeverAngle angle) {
    return {name,    ControlKind::Lever,  left, top, 97, 97, nullptr,
            nullptr, KnobStyle::RedSmall, angle};
}
constexpr LayoutRow box(const char* name, int left, int top, int width, int height, int tabOrder) {
    return {name,
            ControlKind::Box,
            left,
            top,
            width,
            height,
            nullptr,
            nullptr,
            KnobStyle::RedSmall,
            la000,
            ShapeStyle::Rectangle,
            nullptr,
            tabOrder};
}
constexpr LayoutRow shape(const char* name, const char* parent, int left, int top, int width,
                          int height, ShapeStyle style) {
    return {name,    ControlKind::Shape,  left,  top,  width, height, parent,
            nullptr, KnobStyle::RedSmall, la000, style};
}
constexpr LayoutRow buttonStrip(int tabOrder) {
    return {"Panel_Buttons",
            ControlKind::ButtonStrip,
            208,
            1,
            177,
            21,
            nullptr,
            nullptr,
            KnobStyle::RedSmall,
            la000,
            ShapeStyle::Rectangle,
            nullptr,
            tabOrder};
}

// Creates the controls of a table on a form, owned by the form, in the table's order.
void BuildLayout(TForm* form, std::span<const LayoutRow> rows);
