#pragma once

#include "controls/Lever.h"
#include "panels/PanelGeometry.h"
#include "platform/Form.h"

#include <QString>

#include <span>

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
    return {.name = "ImageBase",
            .kind = ControlKind::Picture,
            .left = 0,
            .top = 0,
            .width = 594,
            .height = 358,
            .picture = resource};
}
constexpr LayoutRow lamp(const char* name, int left, int top) {
    return {.name = name, .kind = ControlKind::Lamp, .left = left, .top = top};
}
constexpr LayoutRow toggleSwitch(const char* name, int left, int top) {
    return {.name = name, .kind = ControlKind::Switch, .left = left, .top = top};
}
constexpr LayoutRow smallTrack(const char* name, int left, int top) {
    return {.name = name,
            .kind = ControlKind::SmallTrack,
            .left = left,
            .top = top,
            .width = 16,
            .height = 64};
}
constexpr LayoutRow largeTrack(const char* name, int left, int top) {
    return {.name = name,
            .kind = ControlKind::LargeTrack,
            .left = left,
            .top = top,
            .width = 30,
            .height = 134};
}
constexpr LayoutRow smallKnob(const char* name, int left, int top, const char* base,
                              KnobStyle style) {
    return {.name = name,
            .kind = ControlKind::SmallKnob,
            .left = left,
            .top = top,
            .width = 14,
            .height = 14,
            .base = base,
            .knob = style};
}
constexpr LayoutRow largeKnob(const char* name, int left, int top, const char* base) {
    return {.name = name,
            .kind = ControlKind::LargeKnob,
            .left = left,
            .top = top,
            .width = 28,
            .height = 28,
            .base = base,
            .knob = KnobStyle::RedLarge};
}
constexpr LayoutRow lever(const char* name, int left, int top, TLeverAngle angle) {
    return {.name = name,
            .kind = ControlKind::Lever,
            .left = left,
            .top = top,
            .width = 97,
            .height = 97,
            .angle = angle};
}
constexpr LayoutRow box(const char* name, int left, int top, int width, int height, int tabOrder) {
    return {.name = name,
            .kind = ControlKind::Box,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .tabOrder = tabOrder};
}
constexpr LayoutRow shape(const char* name, const char* parent, int left, int top, int width,
                          int height, ShapeStyle style) {
    return {.name = name,
            .kind = ControlKind::Shape,
            .left = left,
            .top = top,
            .width = width,
            .height = height,
            .parent = parent,
            .shape = style};
}
constexpr LayoutRow buttonStrip(int tabOrder) {
    return {.name = "Panel_Buttons",
            .kind = ControlKind::ButtonStrip,
            .left = PanelStripRect().left(),
            .top = PanelStripRect().top(),
            .width = PanelStripRect().width(),
            .height = PanelStripRect().height(),
            .tabOrder = tabOrder};
}

[[noreturn]] void RaiseMissingLayoutControl(const TForm* form, const QString& name);

// The control of a form's layout with that name and kind. A missing name, or a control of
// another kind, is a fault of the layout tables: it raises, naming the form and the name, so
// it shows when the panel is created and not as a null used later.
template <class T>
T* LayoutControl(const TForm* form, const QString& name) {
    T* control = dynamic_cast<T*>(form->FindComponent(name));
    if (!control)
        RaiseMissingLayoutControl(form, name);
    return control;
}

// Creates the controls of a table on a form, owned by the form, in the table's order.
void BuildLayout(TForm* form, std::span<const LayoutRow> rows);
