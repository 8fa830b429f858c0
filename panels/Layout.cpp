#include "panels/Layout.h"

#include "controls/Knobs.h"
#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"
#include "platform/BitBtn.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/Panel.h"
#include "platform/Resources.h"
#include "platform/Shape.h"

namespace {

constexpr TColor Orange = 33023;

TWinControl* parentOf(TForm* form, const LayoutRow& row) {
    if (!row.parent)
        return form;
    return dynamic_cast<TWinControl*>(form->FindComponent(QString::fromLatin1(row.parent)));
}

template <class Knob>
void styleKnob(Knob* knob, KnobStyle style) {
    switch (style) {
        case KnobStyle::RedSmall:
            knob->Brush()->SetColor(clRed);
            knob->Pen()->SetColor(clMaroon);
            break;
        case KnobStyle::OrangeSmall:
            knob->Brush()->SetColor(Orange);
            knob->Pen()->SetColor(clRed);
            knob->SetKnobColor(Orange);
            knob->SetKnobBorder(clRed);
            break;
        case KnobStyle::RedLarge:
            knob->Brush()->SetColor(clRed);
            knob->Pen()->SetWidth(2);
            knob->Pen()->SetColor(clBlack);
            knob->SetKnobColor(clRed);
            knob->SetKnobBorder(clBlack);
            break;
    }
}

void buildShape(TShape* shape, ShapeStyle style) {
    if (style != ShapeStyle::Rectangle)
        shape->SetShape(TShapeType::stCircle);
    if (style == ShapeStyle::Dot) {
        shape->Brush()->SetColor(clOlive);
        shape->Pen()->SetStyle(TPenStyle::psInsideFrame);
    }
}

TBitBtn* stripButton(TForm* form, TPanel* strip, const char* name, int left, const char* glyph,
                     int tabOrder) {
    auto* button = new TBitBtn(form);
    button->SetName(QString::fromLatin1(name));
    button->SetParent(strip);
    button->SetBounds(left, 2, 21, 17);
    button->SetVisible(false);
    button->Glyph()->LoadFromResourceName(HInstance, QString::fromLatin1(glyph));
    button->GlyphChanged();
    button->SetTabOrder(tabOrder);
    return button;
}

void buildStrip(TForm* form, TPanel* strip) {
    strip->SetColor(clSilver);
    strip->SetBevelOuter(TBevelCut::bvNone);
    stripButton(form, strip, "BitBtn_GoLeft", 0, "GLYPH_GOLEFT", 0);
    stripButton(form, strip, "BitBtn_Print", 52, "GLYPH_PRINT", 1);
    stripButton(form, strip, "BitBtn_Exit", 104, "GLYPH_EXIT", 2);
    stripButton(form, strip, "BitBtn_GoRight", 156, "GLYPH_GORIGHT", 3);
}

TControl* create(TForm* form, const LayoutRow& row) {
    switch (row.kind) {
        case ControlKind::Picture: {
            auto* image = new TImage(form);
            image->SetPicture(Resources::Image(QString::fromLatin1(row.picture)));
            return image;
        }
        case ControlKind::Lamp:
            return new TYellowLight(form);
        case ControlKind::Switch:
            return new TSmallSwitch(form);
        case ControlKind::SmallTrack:
            return new TSmallBase(form);
        case ControlKind::LargeTrack:
            return new TLargeBase(form);
        case ControlKind::SmallKnob: {
            auto* knob = new TSmallKnob(form);
            knob->SetBase(
                dynamic_cast<TSmallBase*>(form->FindComponent(QString::fromLatin1(row.base))));
            styleKnob(knob, row.knob);
            return knob;
        }
        case ControlKind::LargeKnob: {
            auto* knob = new TLargeKnob(form);
            knob->SetBase(
                dynamic_cast<TLargeBase*>(form->FindComponent(QString::fromLatin1(row.base))));
            styleKnob(knob, row.knob);
            return knob;
        }
        case ControlKind::Lever: {
            auto* lever = new TLever(form);
            lever->SetAngle(row.angle);
            return lever;
        }
        case ControlKind::Box: {
            auto* panel = new TPanel(form);
            panel->SetBevelOuter(TBevelCut::bvNone);
            panel->SetCtl3D(false);
            panel->SetBorderStyle(TBorderStyle::bsSingle);
            panel->SetColor(clWhite);
            panel->SetTabOrder(row.tabOrder);
            return panel;
        }
        case ControlKind::Shape: {
            auto* figure = new TShape(form);
            buildShape(figure, row.shape);
            return figure;
        }
        case ControlKind::ButtonStrip: {
            auto* strip = new TPanel(form);
            strip->SetTabOrder(row.tabOrder);
            return strip;
        }
    }
    return nullptr;
}

}  // namespace

void BuildLayout(TForm* form, std::span<const LayoutRow> rows) {
    for (const LayoutRow& row : rows) {
        TControl* control = create(form, row);
        control->SetName(QString::fromLatin1(row.name));
        if (row.width > 0)
            control->SetBounds(row.left, row.top, row.width, row.height);
        else
            control->SetBounds(row.left, row.top, control->Width(), control->Height());
        control->SetParent(parentOf(form, row));
        // The strip's buttons are created after the strip, inside it.
        if (row.kind == ControlKind::ButtonStrip)
            buildStrip(form, static_cast<TPanel*>(control));
    }
}
