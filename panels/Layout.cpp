/*
 * Turns a panel's table of rows into live controls on a form. BuildLayout goes through the rows
 * once, in order, and LayoutBuilder creates each control by kind, names it, places it and gives it
 * a parent. Rows refer to each other by name through the form, so a track must stand before its
 * knob and a box before the shapes inside it. A name that cannot be found, or belongs to another
 * kind of control, raises and ends the build at that row.
 */
#include "panels/Layout.h"

#include "controls/Knobs.h"
#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"
#include "platform/BitBtn.h"
#include "platform/Exception.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/Panel.h"
#include "platform/Resources.h"
#include "platform/Shape.h"


namespace {

constexpr TColor Orange = 33023;

// The large style is the one that sets the pen width; the small ones keep the width the knob was
// created with.
void styleKnob(TKnob* knob, KnobStyle style) {
    switch (style) {
        case KnobStyle::RedSmall:
            knob->SetKnobColor(clRed);
            knob->SetKnobBorder(clMaroon);
            break;
        case KnobStyle::OrangeSmall:
            knob->SetKnobColor(Orange);
            knob->SetKnobBorder(clRed);
            break;
        case KnobStyle::RedLarge:
            knob->SetKnobColor(clRed);
            knob->Pen()->SetWidth(2);
            knob->SetKnobBorder(clBlack);
            break;
    }
}

// A dot passes both tests: it becomes a circle first, then gets its olive fill and a pen that
// keeps the outline inside the bounds. A rectangle passes neither and keeps the shape a new TShape
// has.
void buildShape(TShape* shape, ShapeStyle style) {
    if (style != ShapeStyle::Rectangle)
        shape->SetShape(TShapeType::stCircle);
    if (style == ShapeStyle::Dot) {
        shape->Brush()->SetColor(clOlive);
        shape->Pen()->SetStyle(TPenStyle::psInsideFrame);
    }
}

// The form owns the button while the strip is its parent, so it is placed relative to the strip
// yet can be found by name on the form, like any control of the table.
TBitBtn* stripButton(TForm* form, TPanel* strip, const char* name, int left, const char* glyph,
                     int tabOrder) {
    auto* button = new TBitBtn(form);
    button->SetName(QString::fromLatin1(name));
    button->SetParent(strip);
    button->SetBounds(left, 2, 21, 17);
    // Buttons start hidden; whoever wants one has to show it.
    button->SetVisible(false);
    button->Glyph()->LoadFromResourceName(HInstance, QString::fromLatin1(glyph));
    button->GlyphChanged();
    button->SetTabOrder(tabOrder);
    return button;
}

// The buttons stand 52 pixels apart, and their tab order runs from left to right.
void buildStrip(TForm* form, TPanel* strip) {
    strip->SetColor(clSilver);
    strip->SetBevelOuter(TBevelCut::bvNone);
    stripButton(form, strip, "BitBtn_GoLeft", 0, "GLYPH_GOLEFT", 0);
    stripButton(form, strip, "BitBtn_Print", 52, "GLYPH_PRINT", 1);
    stripButton(form, strip, "BitBtn_Exit", 104, "GLYPH_EXIT", 2);
    stripButton(form, strip, "BitBtn_GoRight", 156, "GLYPH_GORIGHT", 3);
}

// Leaves name, bounds and parent to add, which sets them for every kind alike.
TPanel* createBox(TForm* form, const LayoutRow& row) {
    auto* panel = new TPanel(form);
    panel->SetBevelOuter(TBevelCut::bvNone);
    panel->SetCtl3D(false);
    panel->SetBorderStyle(TBorderStyle::bsSingle);
    panel->SetColor(clWhite);
    panel->SetTabOrder(row.tabOrder);
    return panel;
}

// Builds one table's controls; later rows find the tracks and boxes of earlier rows by name.
class LayoutBuilder {
public:
    explicit LayoutBuilder(TForm* form) : m_form(form) {}
    void add(const LayoutRow& row);

private:
    TControl* create(const LayoutRow& row);
    TKnob* knob(TKnob* created, const LayoutRow& row);
    TWinControl* parentOf(const LayoutRow& row) const;

    TForm* m_form;
};

// A knob whose row names no track has none.
TKnob* LayoutBuilder::knob(TKnob* created, const LayoutRow& row) {
    // The lookup raises on a missing track, so a null base has to skip it.
    if (row.base)
        created->SetBase(LayoutControl<TKnobTrack>(m_form, QString::fromLatin1(row.base)));
    styleKnob(created, row.knob);
    return created;
}

TWinControl* LayoutBuilder::parentOf(const LayoutRow& row) const {
    if (!row.parent)
        return m_form;
    return LayoutControl<TWinControl>(m_form, QString::fromLatin1(row.parent));
}

// Each kind gets here only what is special to it. The form is passed as owner, which is what lets
// later rows find the control by name.
TControl* LayoutBuilder::create(const LayoutRow& row) {
    switch (row.kind) {
        case ControlKind::Picture: {
            auto* image = new TImage(m_form);
            image->SetPicture(Resources::Image(QString::fromLatin1(row.picture)));
            return image;
        }
        case ControlKind::Lamp:
            return new TYellowLight(m_form);
        case ControlKind::Switch:
            return new TSmallSwitch(m_form);
        case ControlKind::SmallTrack:
            return new TSmallBase(m_form);
        case ControlKind::LargeTrack:
            return new TLargeBase(m_form);
        case ControlKind::SmallKnob:
            return knob(new TSmallKnob(m_form), row);
        case ControlKind::LargeKnob:
            return knob(new TLargeKnob(m_form), row);
        case ControlKind::Lever: {
            auto* lever = new TLever(m_form);
            lever->SetAngle(row.angle);
            return lever;
        }
        case ControlKind::Box:
            return createBox(m_form, row);
        case ControlKind::Shape: {
            auto* figure = new TShape(m_form);
            buildShape(figure, row.shape);
            return figure;
        }
        case ControlKind::ButtonStrip: {
            auto* strip = new TPanel(m_form);
            strip->SetTabOrder(row.tabOrder);
            return strip;
        }
    }
    // Each ControlKind returns above; a new one needs its own case, because add uses the result
    // unchecked.
    return nullptr;
}

void LayoutBuilder::add(const LayoutRow& row) {
    TControl* control = create(row);
    control->SetName(QString::fromLatin1(row.name));
    // Width alone decides: at 0 the height is ignored too and the control keeps its own size. A
    // lamp row at 232, 100 only moves the lamp there.
    if (row.width > 0)
        control->SetBounds(row.left, row.top, row.width, row.height);
    else
        control->SetBounds(row.left, row.top, control->Width(), control->Height());
    // With a box as parent, the row's left and top count from the box's corner, not the window's.
    control->SetParent(parentOf(row));
    // The strip's buttons are created after the strip, inside it.
    if (row.kind == ControlKind::ButtonStrip)
        buildStrip(m_form, static_cast<TPanel*>(control));
}

}  // namespace

// Kept out of the LayoutControl template, so the header needs neither Exception nor the message
// text.
void RaiseMissingLayoutControl(const TForm* form, const QString& name) {
    throw Exception(QStringLiteral("%1 has no control named %2 of the kind asked for")
                        .arg(form->Name(), name));
}

void BuildLayout(TForm* form, std::span<const LayoutRow> rows) {
    LayoutBuilder builder(form);
    for (const LayoutRow& row : rows)
        builder.add(row);
}
