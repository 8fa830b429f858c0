// The six panels as built at start-up: every component in creation order, every control at its
// place and drawn there, the window settings, Panel Four's box, the overlaps, and panels that
// keep their pixel layout under another application font.
#include "controls/Knobs.h"
#include "controls/Lever.h"
#include "controls/SmallSwitch.h"
#include "controls/Yellow.h"
#include "panels/Pan4.h"
#include "platform/BitBtn.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/Panel.h"
#include "platform/Resources.h"
#include "platform/Shape.h"
#include "platform/Timer.h"
#include "tests/support/PanelProgram.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

// One component of a panel as the layout gives it. Components that are not controls (menus,
// timers) have no place: width 0.
struct Row {
    // Has to match the name given to FindComponent(). Joined with the class name by a colon it is
    // also the text that componentsInCreationOrder() compares, such as "Lever1:TLever".
    QString name;
    QString className;
    // Left and top count from the parent's client area, not from the window: BitBtn_Print at 52 in
    // a strip at 208 stands at panel x 260.
    int left = 0;
    int top = 0;
    // Doubles as the mark for a component without a place; the tests that look at places skip rows
    // where it is 0.
    int width = 0;
    int height = 0;
    QString parent;              // empty: the window
    TLeverAngle angle = laNone;  // a lever's starting angle
};

using Rows = QList<Row>;

// Builds the row of a control. Without a parent argument the text is empty, which stands for the
// window, and the angle keeps its default laNone.
Row ctl(const char* name, const char* cls, int left, int top, int width, int height,
        const char* parent = "") {
    return {QString::fromLatin1(name),  QString::fromLatin1(cls), left, top, width, height,
            QString::fromLatin1(parent)};
}
// The zero width makes the place tests pass over this row, while the creation order test still
// counts it.
Row component(const char* name, const char* cls) {
    return {QString::fromLatin1(name), QString::fromLatin1(cls), 0, 0, 0, 0, QString()};
}
Row lamp(const char* name, int left, int top) {
    return ctl(name, "TYellowLight", left, top, 32, 32);
}
// The angle is set afterwards because ctl() has no argument for it. Both the state check and the
// choice of the expected picture use it.
Row leverAt(const char* name, int left, int top, TLeverAngle angle) {
    Row row = ctl(name, "TLever", left, top, 97, 97);
    row.angle = angle;
    return row;
}
Row smallBase(const char* name, int left, int top) {
    return ctl(name, "TSmallBase", left, top, 16, 64);
}
// A knob is 2 pixels narrower than its track and starts 1 right of and 2 below its corner: a base
// at (155,136) has its knob at (156,138). controlsAtTheirPlaces() checks this offset on the live
// controls, so a base and its knob must be moved together.
Row smallKnob(const char* name, int left, int top) {
    return ctl(name, "TSmallKnob", left, top, 14, 14);
}
Row largeBase(const char* name, int left, int top) {
    return ctl(name, "TLargeBase", left, top, 30, 134);
}
// Keeps the same offset of (1,2) from its base as the small knob: a base at (134,198) goes with a
// knob at (135,200).
Row largeKnob(const char* name, int left, int top) {
    return ctl(name, "TLargeKnob", left, top, 28, 28);
}
// Covers the whole client area, so it has to be the first row of every panel; any control listed
// before it would lie underneath.
Row picture() {
    return ctl("ImageBase", "TImage", 0, 0, 594, 358);
}
// Shared by the six tables and added after their other controls, which puts the strip on top. The
// four buttons name Panel_Buttons as parent, so their places count from the strip.
Rows strip() {
    return {ctl("Panel_Buttons", "TPanel", 208, 1, 177, 21),
            ctl("BitBtn_GoLeft", "TBitBtn", 0, 2, 21, 17, "Panel_Buttons"),
            ctl("BitBtn_Print", "TBitBtn", 52, 2, 21, 17, "Panel_Buttons"),
            ctl("BitBtn_Exit", "TBitBtn", 104, 2, 21, 17, "Panel_Buttons"),
            ctl("BitBtn_GoRight", "TBitBtn", 156, 2, 21, 17, "Panel_Buttons")};
}

// The order of rows is the stacking order from bottom to top, here and in the other tables, so
// rows must not be sorted by name or place.
Rows panelOne() {
    Rows rows{picture(),
              lamp("YellowLight1", 232, 100),
              lamp("YellowLight2", 280, 100),
              lamp("YellowLight3", 328, 100),
              lamp("YellowLight4", 196, 140),
              lamp("YellowLight5", 364, 140),
              largeBase("LargeBase_Right", 252, 198),
              largeBase("LargeBase_Left", 134, 198),
              largeKnob("LargeKnobLeft", 135, 200),
              largeKnob("LargeKnobRight", 253, 200)};
    // Six tracks at a pitch of 25, from x 338 to 338 + 125 = 463. The text behind qPrintable()
    // lives until the end of the statement, long enough for the row to copy it.
    for (int i = 0; i < 6; ++i)
        rows << smallBase(qPrintable(QStringLiteral("SmallBase%1").arg(i + 1)), 338 + 25 * i, 190);
    // A loop of its own, because all six bases are created before the first knob.
    for (int i = 0; i < 6; ++i)
        rows << smallKnob(qPrintable(QStringLiteral("SmallKnob%1").arg(i + 1)), 339 + 25 * i, 192);
    return rows + strip();
}

// Lever2 comes after Lever1 and the lamps after both upper levers. Lever1 covers x 92 to 188 and y
// 188 to 284, Lever2 x 36 to 132 and y 260 to 356; in the shared corner the later Lever2 lies on
// top. upperControlTakesTheMouse() depends on this order.
Rows panelTwo() {
    return Rows{picture(),
                leverAt("Lever1", 92, 188, la180),
                leverAt("Lever3", 248, 72, la180),
                lamp("YellowLight1", 232, 132),
                lamp("YellowLight2", 328, 132),
                lamp("YellowLight3", 188, 192),
                lamp("YellowLight4", 280, 192),
                lamp("YellowLight5", 376, 192),
                leverAt("Lever2", 36, 260, la090),
                smallBase("SmallBase1", 155, 136),
                smallKnob("SmallKnob1", 156, 138)} +
           strip();
}

// Creation order differs from the numbering: Lever2 is made before Lever1, and the knobs follow as
// 3, 2, 4, 1. Lever1 therefore lies over Lever2 where they share x 288 to 344.
Rows panelThree() {
    return Rows{picture(),
                leverAt("Lever2", 288, 76, la180),
                leverAt("Lever1", 248, 76, la180),
                lamp("YellowLight1", 200, 120),
                lamp("YellowLight2", 200, 204),
                lamp("YellowLight3", 200, 284),
                lamp("YellowLight4", 360, 264),
                leverAt("Lever3", 76, 184, la090),
                leverAt("Lever4", 76, 248, la180),
                smallBase("SmallBase1", 248, 103),
                smallBase("SmallBase2", 248, 185),
                smallBase("SmallBase3", 248, 267),
                smallBase("SmallBase4", 290, 267),
                smallKnob("SmallKnob3", 249, 269),
                smallKnob("SmallKnob2", 249, 187),
                smallKnob("SmallKnob4", 291, 269),
                smallKnob("SmallKnob1", 249, 105),
                ctl("SmallSwitch1", "TSmallSwitch", 362, 312, 28, 28)} +
           strip();
}

// Serves both as the ending of the dot names and as the ending of the lever picture names.
// startPicture() indexes it with a TLeverAngle, so the order must follow that enumeration: la180
// has to pick "180" at index 4.
const char* const Angles[8] = {"000", "045", "090", "135", "180", "225", "270", "315"};
// Dot places in the box's client area, index order.
const QPoint LeftDotPlaces[8] = {{30, 16}, {43, 21}, {48, 34}, {43, 47},
                                 {30, 52}, {18, 47}, {12, 34}, {18, 21}};
// Distance from a shape of the left circle to its partner on the right, as in Shape_Left_Main at 4
// and Shape_Right_Main at 72.
constexpr int RightRingShift = 68;

Rows panelFour() {
    Rows rows{picture()};
    // Six lamps in one line at a pitch of 40, from x 180 to 380.
    for (int i = 0; i < 6; ++i)
        rows << lamp(qPrintable(QStringLiteral("YellowLight%1").arg(i + 1)), 180 + 40 * i, 256);
    const char* box = "Panel_TwinCircles";
    // The shapes inside are placed in the box's client area and run from the large to the small,
    // so each inner one is drawn over the outer. twinCircleBox() relies on the positions: 0 and 1
    // are rectangles, 2 to 7 circles, and the dots start at 8.
    rows << ctl(box, "TPanel", 224, 116, 139, 101)
         << ctl("Shape_Left_Main", "TShape", 4, 4, 61, 89, box)
         << ctl("Shape_Right_Main", "TShape", 72, 4, 61, 89, box)
         << ctl("Shape_Left_Outer", "TShape", 8, 12, 53, 53, box)
         << ctl("Shape_Right_Outer", "TShape", 76, 12, 53, 53, box)
         << ctl("Shape_Left_Middle", "TShape", 12, 12, 45, 53, box)
         << ctl("Shape_Right_Middle", "TShape", 80, 12, 45, 53, box)
         << ctl("Shape_Left_Inner", "TShape", 20, 20, 29, 37, box)
         << ctl("Shape_Right_Inner", "TShape", 88, 20, 29, 37, box);
    // All eight left dots come before the right ones. The right dot "000" gets x 30 + 68 = 98 and
    // keeps y 16.
    for (const char* side : {"Left", "Right"}) {
        const int shift = side[0] == 'R' ? RightRingShift : 0;
        for (int i = 0; i < 8; ++i) {
            const QString name =
                QStringLiteral("Shape_%1_%2").arg(QLatin1String(side), QLatin1String(Angles[i]));
            rows << ctl(qPrintable(name), "TShape", LeftDotPlaces[i].x() + shift,
                        LeftDotPlaces[i].y(), 9, 9, box);
        }
    }
    // The menu, its items and the timer come after the strip in creation order. They are not
    // controls, so the strip remains the topmost control.
    return rows + strip() +
           Rows{component("PopupMenu_TwinCircles", "TPopupMenu"),
                component("MenuItem_Popup_Clockwise_Clockwise", "TMenuItem"),
                component("MenuItem_Popup_CounterClockwise_CounterClockwise", "TMenuItem"),
                component("MenuItem_Popup_Clockwise_CounterClockwise", "TMenuItem"),
                component("MenuItem_Popup_CounterClockwise_Clockwise", "TMenuItem"),
                component("MenuItem_Popup_Break1", "TMenuItem"),
                component("MenuItem_Popup_Off", "TMenuItem"),
                component("Timer_TwinCircles", "TTimer")};
}

Rows panelFive() {
    return Rows{picture(), lamp("YellowLight1", 356, 52), lamp("YellowLight2", 264, 256),
                lamp("YellowLight3", 472, 256)} +
           strip();
}

// The bases run from far left to far right at a pitch of 25, the knobs in the opposite direction.
// The places still pair up: SmallBase_FarRight at 339 has its knob at 340.
Rows panelSix() {
    return Rows{picture(),
                lamp("YellowLight_TopLeft", 176, 96),
                lamp("YellowLight_MiddleLeft", 132, 172),
                lamp("YellowLight_BottomLeft", 80, 244),
                lamp("YellowLight_TopRight", 388, 96),
                lamp("YellowLight_MiddleRight", 432, 172),
                lamp("YellowLight_BottomRight", 480, 244),
                leverAt("Lever_Left", 172, 205, la000),
                leverAt("Lever_Right", 329, 205, la000),
                largeBase("LargeBase_Middle", 282, 198),
                largeKnob("LargeKnob_Middle", 283, 200),
                smallBase("SmallBase_FarLeft", 239, 105),
                smallBase("SmallBase_InsideLeft", 264, 105),
                smallBase("SmallBase_Middle", 289, 105),
                smallBase("SmallBase_InsideRight", 314, 105),
                smallBase("SmallBase_FarRight", 339, 105),
                smallKnob("SmallKnob_FarRight", 340, 107),
                smallKnob("SmallKnob_InsideRight", 315, 107),
                smallKnob("SmallKnob_Middle", 290, 107),
                smallKnob("SmallKnob_InsideLeft", 265, 107),
                smallKnob("SmallKnob_FarLeft", 240, 107)} +
           strip();
}

// Builds a new table on each call. Any number outside 1 to 5 gives Panel Six, so callers have to
// stay within 1 to 6.
Rows layoutOf(int number) {
    switch (number) {
        case 1:
            return panelOne();
        case 2:
            return panelTwo();
        case 3:
            return panelThree();
        case 4:
            return panelFour();
        case 5:
            return panelFive();
        default:
            return panelSix();
    }
}

// Written with full alpha, as the pixels read from a picture without transparency have it; another
// alpha would make the QColor comparison fail even for the same red, green and blue.
constexpr QRgb red = 0xffff0000;
constexpr QRgb orange = 0xffff8000;
constexpr QRgb olive = 0xff808000;
constexpr QRgb silver = 0xffc0c0c0;
constexpr QRgb black = 0xff000000;
constexpr QRgb white = 0xffffffff;

// Knob fill and border per panel; every knob not listed here is a red one.
struct KnobLook {
    // Needed beside the name because names repeat between panels: SmallKnob4 is orange on Panel
    // Three but red on Panel One.
    int panel;
    const char* name;
    // The colour expected on the screen, while brush is the value the knob itself reports. They
    // store the channels in opposite order: 33023 is 0x0080ff with red in the lowest byte, which
    // is the pixel 0xffff8000.
    QRgb fill;
    TColor brush;
    TColor pen;
};
const KnobLook OrangeKnobs[] = {{3, "SmallKnob4", orange, 33023, clRed},
                                {6, "SmallKnob_InsideRight", orange, 33023, clRed},
                                {6, "SmallKnob_Middle", orange, 33023, clRed}};

// Looks for an exception first and otherwise builds the red look, whose name is null and must not
// be read. The size matters only there: large knobs have a black border, small ones a maroon one.
KnobLook knobLook(int panel, const QString& name, bool large) {
    for (const KnobLook& look : OrangeKnobs) {
        if (look.panel == panel && name == QLatin1String(look.name))
            return look;
    }
    return {panel, nullptr, red, clRed, large ? clBlack : clMaroon};
}

// A trapezium that reaches past the client area at the bottom, from -2 to 597 for a width of 594,
// so the slanted sides leave the window just above its last row. The points are written out here
// so that the region is checked against separate numbers.
QPolygon panelShape() {
    return QPolygon({{196, 0}, {398, 0}, {597, 358}, {-2, 358}});
}

// The picture a control draws in its starting state, and whether it is drawn at all.
QImage startPicture(TControl* control, const Row& row) {
    // Stays empty for the background picture, panels, knobs and tracks, which gives a null image;
    // the caller takes this as nothing to compare.
    QString name;
    if (dynamic_cast<TYellowLight*>(control))
        name = QStringLiteral("BITMAP_YELLOW_BULB_OFF");
    else if (dynamic_cast<TSmallSwitch*>(control))
        name = QStringLiteral("SMALLSWITCHOFF");
    else if (dynamic_cast<TLever*>(control))
        name = QStringLiteral("BITMAP_") + QLatin1String(Angles[row.angle]);
    if (name.isEmpty())
        return {};
    // The conversion gives every pixel full alpha, so raw values can be compared. A lever starting
    // at la180 uses BITMAP_180.
    return Resources::Image(name).convertToFormat(QImage::Format_RGB32);
}

// Compares the opaque pixels of a control's picture with the panel where the table places it,
// leaving out what controls above it cover and what lies outside the window region. Returns
// the number of pixels compared, or -1 after a failed comparison.
int comparePicture(const QImage& shot, const QImage& picture, const QPoint& place,
                   const QList<QRect>& coveredBy, const QString& name) {
    // The bottom left pixel supplies the transparent colour, and every pixel of that colour is
    // passed over, since the background shows through there.
    const QRgb transparent = picture.pixel(0, picture.height() - 1);
    const QRegion region(panelShape(), Qt::OddEvenFill);
    int compared = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The shot covers the client area from (0,0), so the control's place plus the offset
            // within the picture is directly a position in the shot.
            const QPoint at = place + QPoint(x, y);
            if (picture.pixel(x, y) == transparent || !region.contains(at) ||
                std::any_of(coveredBy.begin(), coveredBy.end(),
                            [&](const QRect& r) { return r.contains(at); }))
                continue;
            if (shot.pixel(at) != picture.pixel(x, y)) {
                qWarning("%s: pixel (%d,%d) of its picture is #%06x on the panel, not #%06x",
                         qPrintable(name), x, y, shot.pixel(at) & 0xffffff,
                         picture.pixel(x, y) & 0xffffff);
                // Stops at the first difference to keep the log to one line for each control. A
                // negative count cannot be mistaken for a picture that was merely covered.
                return -1;
            }
            ++compared;
        }
    }
    return compared;
}

}  // namespace

// init() builds a PanelProgram for each data row, and cleanup() checks the errors it gathered
// before dropping it. Most tests walk the table from layoutOf() and look up each row's live
// component by name, so a change in the layout normally means a change in one table and not in the
// tests.
class TestPanelLayouts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void componentsInCreationOrder_data();
    void componentsInCreationOrder();
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void drawnAtTheirPlaces_data();
    void drawnAtTheirPlaces();
    void windowSettings_data();
    void windowSettings();
    void buttonStrip_data();
    void buttonStrip();
    void twinCircleBox();
    void twinCircleBoxDrawn();
    void upperControlTakesTheMouse_data();
    void upperControlTakesTheMouse();
    void largeApplicationFontChangesNoPlace();

private:
    void addPanelRows();
    std::unique_ptr<PanelProgram> m_program;
};

void TestPanelLayouts::init() {
    m_program = std::make_unique<PanelProgram>();
}

// An error gathered by the program fails the row even if its own checks passed. The pointer is
// tested first because the font test drops the program and builds another in the middle of its
// run.
void TestPanelLayouts::cleanup() {
    if (m_program)
        QVERIFY2(m_program->errors().isEmpty(), qPrintable(m_program->errors().join(u'\n')));
    m_program.reset();
}

// Adds the column and six rows for tests that need nothing but a panel number; they fetch it under
// the name "number".
void TestPanelLayouts::addPanelRows() {
    QTest::addColumn<int>("number");
    const char* const names[] = {"Panel One",  "Panel Two",  "Panel Three",
                                 "Panel Four", "Panel Five", "Panel Six"};
    for (int number = 1; number <= 6; ++number)
        QTest::newRow(names[number - 1]) << number;
}

void TestPanelLayouts::componentsInCreationOrder_data() {
    addPanelRows();
}

// The panel owns exactly the components of its table, in the table's order, so a later
// control lies above an earlier one and lamps are visited in table order.
void TestPanelLayouts::componentsInCreationOrder() {
    QFETCH(int, number);
    TPanelFrame* form = PanelProgram::panel(number);
    QStringList actual;
    QStringList expected;
    // Both lists are compared whole, so a missing, extra, renamed or swapped component fails the
    // test.
    for (int i = 0; i < form->ComponentCount(); ++i)
        actual << form->Components(i)->Name() + u':' + form->Components(i)->ClassName();
    for (const Row& row : layoutOf(number))
        expected << row.name + u':' + row.className;
    QCOMPARE(actual, expected);
}

void TestPanelLayouts::controlsAtTheirPlaces_data() {
    addPanelRows();
}

// Place, size and parent of every control, and the drawn controls' starting states.
void TestPanelLayouts::controlsAtTheirPlaces() {
    QFETCH(int, number);
    TPanelFrame* form = PanelProgram::panel(number);
    for (const Row& row : layoutOf(number)) {
        if (row.width == 0)
            continue;
        auto* control = dynamic_cast<TControl*>(form->FindComponent(row.name));
        QVERIFY2(control, qPrintable(row.name));
        QCOMPARE(control->BoundsRect(), QRect(row.left, row.top, row.width, row.height));
        // A control directly on the form gives an empty name, the same mark the table uses for the
        // window.
        const QString parent = control->Parent() == form ? QString() : control->Parent()->Name();
        QCOMPARE(parent, row.parent);
        if (auto* lamp = dynamic_cast<TYellowLight*>(control))
            QCOMPARE(lamp->LightSwitch(), bulbOff);
        if (auto* toggle = dynamic_cast<TSmallSwitch*>(control))
            QCOMPARE(toggle->Switch(), swOff);
        if (auto* lever = dynamic_cast<TLever*>(control))
            QCOMPARE(lever->Angle(), row.angle);
        if (auto* knob = dynamic_cast<TKnob*>(control)) {
            // Each knob rests at the top stop of a track of its own size.
            const bool large = row.className == QLatin1String("TLargeKnob");
            // Checked before the lines below follow the pointer, so a knob without a track fails
            // the test instead of crashing it.
            QVERIFY2(knob->Base(), qPrintable(row.name));
            QCOMPARE(knob->Base()->ClassName(),
                     QString::fromLatin1(large ? "TLargeBase" : "TSmallBase"));
            QCOMPARE(knob->Base()->Top() + 2, knob->Top());
            QCOMPARE(knob->Base()->Left() + 1, knob->Left());
            const KnobLook look = knobLook(number, row.name, large);
            QCOMPARE(knob->Brush()->Color(), look.brush);
            QCOMPARE(knob->Pen()->Color(), look.pen);
            QCOMPARE(knob->Pen()->Width(), large ? 2 : 1);
            QCOMPARE(knob->Shape(), TShapeType::stCircle);
        }
    }
}

void TestPanelLayouts::drawnAtTheirPlaces_data() {
    addPanelRows();
}

// Pixel probes on the shown panel: each lamp, switch and lever shows its picture at its table
// place; each knob's centre has its fill colour; lamps have their olive centre at +16,+16 and
// levers their grey hub at +46,+46 where nothing lies over them.
void TestPanelLayouts::drawnAtTheirPlaces() {
    QFETCH(int, number);
    TPanelFrame* form = PanelProgram::panel(number);
    // Has to come before the grab, since the program leaves the panels hidden after it is built.
    m_program->show(form);
    const QImage shot = m_program->grab(form);
    QCOMPARE(shot.size(), QSize(594, 358));

    const Rows rows = layoutOf(number);
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Children of the box and the strip are left out because their places do not count from
        // the panel; twinCircleBoxDrawn() probes the box.
        if (row.width == 0 || !row.parent.isEmpty())
            continue;
        auto* control = dynamic_cast<TControl*>(form->FindComponent(row.name));
        QVERIFY2(control, qPrintable(row.name));
        const QPoint place(row.left, row.top);
        // Knobs are probed at one point only, their middle: a small knob at (156,138) is read at
        // (163,145). Other shapes are passed over.
        if (dynamic_cast<TShape*>(control)) {
            const bool large = row.className == QLatin1String("TLargeKnob");
            if (!large && row.className != QLatin1String("TSmallKnob"))
                continue;
            const QPoint centre = place + QPoint(row.width / 2, row.height / 2);
            QCOMPARE(QColor(shot.pixel(centre)), QColor(knobLook(number, row.name, large).fill));
            continue;
        }
        const QImage picture = startPicture(control, row);
        if (picture.isNull())
            continue;
        QList<QRect> coveredBy;
        // Later rows lie above this one. Their full rectangles are left out, even where their own
        // pictures are transparent, so the comparison may skip visible pixels but does not take
        // another control's pixel for a wrong one.
        for (int j = i + 1; j < rows.size(); ++j) {
            if (rows[j].width > 0 && rows[j].parent.isEmpty())
                coveredBy << QRect(rows[j].left, rows[j].top, rows[j].width, rows[j].height);
        }
        const int compared = comparePicture(shot, picture, place, coveredBy, row.name);
        // Fails for the -1 of a mismatch and also when hardly any pixel was left to compare, which
        // would otherwise pass without having shown anything.
        QVERIFY2(compared > 100, qPrintable(row.name));
        if (row.className == QLatin1String("TYellowLight"))
            QCOMPARE(QColor(shot.pixel(place + QPoint(16, 16))), QColor(olive));
    }
    // The lever boxes start at x 172 and 329, so the hubs are at x 218 and 375, clear of the
    // middle track that covers 282 to 311.
    if (number == 6) {
        QCOMPARE(QColor(shot.pixel(172 + 46, 205 + 46)), QColor(0xff808080));
        QCOMPARE(QColor(shot.pixel(329 + 46, 205 + 46)), QColor(0xff808080));
    }
}

// Differs between panels only in a few places: Three has a black background, and Two and Six get
// key events ahead of their controls.
void TestPanelLayouts::windowSettings_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<TColor>("color");
    QTest::addColumn<bool>("keyPreview");
    QTest::addColumn<QString>("className");

    QTest::newRow("Panel One") << 1 << "One" << clBtnFace << false << "TFormPanel1";
    QTest::newRow("Panel Two previews keys") << 2 << "Two" << clBtnFace << true << "TFormPanel2";
    QTest::newRow("Panel Three is black") << 3 << "Three" << clBlack << false << "TFormPanel3";
    QTest::newRow("Panel Four") << 4 << "Four" << clBtnFace << false << "TFormPanel4";
    QTest::newRow("Panel Five") << 5 << "Five" << clBtnFace << false << "TFormPanel5";
    QTest::newRow("Panel Six previews keys") << 6 << "Six" << clBtnFace << true << "TFormPanel6";
}

void TestPanelLayouts::windowSettings() {
    QFETCH(int, number);
    QFETCH(QString, caption);
    QFETCH(TColor, color);
    QFETCH(bool, keyPreview);
    QFETCH(QString, className);
    TPanelFrame* form = PanelProgram::panel(number);

    QCOMPARE(form->Name(), QStringLiteral("FormPanel%1").arg(number));
    QCOMPARE(form->ClassName(), className);
    QCOMPARE(form->Caption(), caption);
    QCOMPARE(form->Window()->windowTitle(), caption);
    QCOMPARE(form->Color(), color);
    QCOMPARE(form->KeyPreview(), keyPreview);
    QCOMPARE(form->BorderStyle(), TFormBorderStyle::bsNone);
    QCOMPARE(form->ClientWidth(), 594);
    QCOMPARE(form->ClientHeight(), 358);
    // Building the program must not open a panel; the tests that need one on the screen show it
    // themselves.
    QVERIFY(!form->Visible());
    QCOMPARE(form->DragStartX, -1);
    QCOMPARE(form->DragStartY, -1);

    // The probes sit close to the slanted sides. The left side runs from x 196 at the top to -2 at
    // y 358: at y 350 it is at about 2.4, so x 0 is outside, and at y 357 at about -1.5, so x 0 is
    // inside. The right side is at about 592.6 and 596.4 in the same rows, which puts x 593
    // outside and then inside.
    const QRegion region = form->WindowRgn();
    QCOMPARE(region, QRegion(panelShape(), Qt::OddEvenFill));
    QVERIFY(!region.contains(QPoint(0, 0)));
    QVERIFY(!region.contains(QPoint(593, 0)));
    QVERIFY(region.contains(QPoint(297, 0)));
    QVERIFY(region.contains(QPoint(0, 357)));
    QVERIFY(region.contains(QPoint(593, 357)));
    QVERIFY(!region.contains(QPoint(0, 350)));
    QVERIFY(!region.contains(QPoint(593, 350)));

    // The launcher's show has painted the white corner masks onto the picture.
    const QImage& picture = form->ImageBase->Picture();
    QCOMPARE(QColor(picture.pixel(0, 0)), QColor(white));
    QCOMPARE(QColor(picture.pixel(593, 0)), QColor(white));
    // The middle of the top edge lies inside the shape, so the masks must leave it black.
    QCOMPARE(QColor(picture.pixel(297, 0)), QColor(black));
}

void TestPanelLayouts::buttonStrip_data() {
    addPanelRows();
}

// The strip over the top bevel, silver and visible, with its four hidden buttons.
void TestPanelLayouts::buttonStrip() {
    QFETCH(int, number);
    TPanelFrame* form = PanelProgram::panel(number);
    TPanel* strip = form->Panel_Buttons;
    QVERIFY(strip);
    QCOMPARE(strip->BoundsRect(), QRect(208, 1, 177, 21));
    QCOMPARE(strip->Color(), clSilver);
    QCOMPARE(strip->BevelOuter(), TBevelCut::bvNone);
    QVERIFY(strip->Caption().isEmpty());
    QVERIFY(strip->Visible());
    // On Panel Four the box is created earlier and takes tab order 0, which moves the strip to 1.
    QCOMPARE(strip->TabOrder(), number == 4 ? 1 : 0);
    // Last control of the window, so above every other.
    QCOMPARE(form->Controls(form->ControlCount() - 1), strip);

    TBitBtn* buttons[] = {form->BitBtn_GoLeft, form->BitBtn_Print, form->BitBtn_Exit,
                          form->BitBtn_GoRight};
    // The index gives both the tab order and the place: button 2, Exit, is at 52 * 2 = 104.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(buttons[i]);
        QCOMPARE(buttons[i]->Parent(), strip);
        QCOMPARE(buttons[i]->BoundsRect(), QRect(52 * i, 2, 21, 17));
        QCOMPARE(buttons[i]->TabOrder(), i);
        QVERIFY(!buttons[i]->Visible());
        QVERIFY(buttons[i]->Caption().isEmpty());
        QVERIFY(!buttons[i]->Glyph()->Empty());
    }

    m_program->show(form);
    const QImage shot = m_program->grab(form);
    // Two points in the strip's middle row: one between the places of the first two buttons, and
    // the last column, 208 + 177 - 1 = 384.
    QCOMPARE(QColor(shot.pixel(208 + 30, 11)), QColor(silver));
    QCOMPARE(QColor(shot.pixel(384, 11)), QColor(silver));
}

// The box, its 24 shapes, the pop-up menu and the timer in their starting states.
void TestPanelLayouts::twinCircleBox() {
    TFormPanel4* form = FormPanel4;
    TPanel* box = form->Panel_TwinCircles;
    QVERIFY(box);
    QCOMPARE(box->BevelOuter(), TBevelCut::bvNone);
    QCOMPARE(box->BorderStyle(), TBorderStyle::bsSingle);
    QVERIFY(!box->Ctl3D());
    QCOMPARE(box->Color(), clWhite);
    QVERIFY(box->Caption().isEmpty());
    QCOMPARE(box->TabOrder(), 0);
    QCOMPARE(box->PopupMenu(), form->PopupMenu_TwinCircles);
    // The client area begins one pixel inside the box's corner at (224,116), because of the single
    // border. The places of the shapes count from this point.
    QCOMPARE(box->Widget()->mapTo(form->Widget(), QPoint(0, 0)) + box->ClientOffset(),
             QPoint(225, 117));
    QCOMPARE(box->ControlCount(), 24);

    for (int i = 0; i < box->ControlCount(); ++i) {
        auto* shape = dynamic_cast<TShape*>(box->Controls(i));
        QVERIFY(shape);
        // Relies on the creation order in panelFour(): two rectangles, six circles, then sixteen
        // dots, 24 in all.
        const bool dot = i >= 8;
        const bool circle = i >= 2;
        QCOMPARE(shape->Shape(), circle ? TShapeType::stCircle : TShapeType::stRectangle);
        QCOMPARE(shape->Brush()->Color(), dot ? clOlive : clWhite);
        QCOMPARE(shape->Pen()->Color(), clBlack);
        QCOMPARE(shape->Pen()->Width(), 1);
        QCOMPARE(shape->Pen()->Style(), dot ? TPenStyle::psInsideFrame : TPenStyle::psSolid);
    }
    // Ties the form's arrays to the angle order: entry i of each must be the dot at the place with
    // the same index, or the dots would be addressed in the wrong sequence.
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(form->LeftDots[i]->BoundsRect(), QRect(LeftDotPlaces[i], QSize(9, 9)));
        QCOMPARE(form->RightDots[i]->BoundsRect(),
                 QRect(LeftDotPlaces[i] + QPoint(RightRingShift, 0), QSize(9, 9)));
    }

    TMenuItem* items = form->PopupMenu_TwinCircles->Items();
    const QStringList captions{"Clockwise - Clockwise",
                               "Counter Clockwise - Counter Clockwise",
                               "Clockwise - Counter Clockwise",
                               "Counter Clockwise - Clockwise",
                               "-",
                               "Off"};
    QCOMPARE(items->Count(), captions.size());
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem* item = items->Items(i);
        QCOMPARE(item->Caption(), captions[i]);
        // Index 4 is the separator, the one entry that is not a radio item; index 5, Off, is the
        // one that starts checked.
        QCOMPARE(item->RadioItem(), i != 4);
        QCOMPARE(item->GroupIndex(), 0);
        QCOMPARE(item->Checked(), i == 5);
    }
    QCOMPARE(items->Items(5), form->MenuItem_Popup_Off);
    // The timer is idle to match the checked Off entry. Its interval is in milliseconds, so 100
    // means ten ticks a second once it is enabled.
    QVERIFY(!form->Timer_TwinCircles->Enabled());
    QCOMPARE(form->Timer_TwinCircles->Interval(), 100);
    QCOMPARE(form->LeftDotIndex, 0);
    QCOMPARE(form->RightDotIndex, 0);
}

// On screen: the box's border, its white inside, the outlines and the sixteen olive dots.
void TestPanelLayouts::twinCircleBoxDrawn() {
    TFormPanel4* form = FormPanel4;
    m_program->show(form);
    const QImage shot = m_program->grab(form);
    // The border's outer columns: the box starts at x 224 and is 139 wide, so its last column is
    // 224 + 138 = 362.
    QCOMPARE(QColor(shot.pixel(224, 160)), QColor(black));
    QCOMPARE(QColor(shot.pixel(224 + 138, 160)), QColor(black));
    // Client point (1,2), inside the border but before the rectangles, which start at 4.
    QCOMPARE(QColor(shot.pixel(226, 119)), QColor(white));
    // The left edge of the two main rectangles.
    QCOMPARE(QColor(shot.pixel(225 + 4, 117 + 80)), QColor(black));
    // Client row 80 is within the rectangles, which end at 92, but below the outer circles, which
    // end at 64, so only the straight edge can be black here.
    QCOMPARE(QColor(shot.pixel(225 + 72, 117 + 80)), QColor(black));
    for (int i = 0; i < 8; ++i) {
        for (int shift : {0, RightRingShift}) {
            // The client origin (225,117) plus half a dot, 4 of its 9 pixels, plus the dot's
            // place: the left dot "000" is read at (259,137).
            const QPoint centre = QPoint(225 + 4 + shift, 117 + 4) + LeftDotPlaces[i];
            QCOMPARE(QColor(shot.pixel(centre)), QColor(olive));
        }
    }
}

// Each point lies in the boxes of both named controls. upperAfter counts only when the upper
// control is a lever; lowerAfter is the angle after the later click on a free spot of the lower
// lever, not after the press at the shared point.
void TestPanelLayouts::upperControlTakesTheMouse_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<TLeverAngle>("upperAfter");  // laNone: not a lever
    QTest::addColumn<QString>("lower");
    QTest::addColumn<TLeverAngle>("lowerStart");
    QTest::addColumn<TLeverAngle>("lowerAfter");

    // A left press turns a lever one step counter-clockwise: la180 (down) to la135, la090
    // (right) to la045.
    QTest::newRow("Two: YellowLight1 over Lever3's lower left corner")
        << 2 << QPoint(256, 150) << "YellowLight1" << laNone << "Lever3" << la180 << la135;
    QTest::newRow("Two: YellowLight2 over Lever3's lower right corner")
        << 2 << QPoint(336, 150) << "YellowLight2" << laNone << "Lever3" << la180 << la135;
    QTest::newRow("Two: YellowLight3 over Lever1's right column")
        << 2 << QPoint(188, 200) << "YellowLight3" << laNone << "Lever1" << la180 << la135;
    QTest::newRow("Two: SmallBase1 over the top of Lever1")
        << 2 << QPoint(162, 195) << "SmallBase1" << laNone << "Lever1" << la180 << la135;
    QTest::newRow("Two: Lever2 over Lever1's lower left")
        << 2 << QPoint(110, 272) << "Lever2" << la045 << "Lever1" << la180 << la135;
    QTest::newRow("Three: Lever1 over Lever2's left part")
        << 3 << QPoint(320, 90) << "Lever1" << la135 << "Lever2" << la180 << la135;
    // The point is the middle of the knob: (249,105) plus (7,7).
    QTest::newRow("Three: SmallKnob1 over Lever1")
        << 3 << QPoint(256, 112) << "SmallKnob1" << laNone << "Lever1" << la180 << la135;
    QTest::newRow("Three: SmallBase1 over Lever1")
        << 3 << QPoint(256, 150) << "SmallBase1" << laNone << "Lever1" << la180 << la135;
    QTest::newRow("Three: Lever4 over Lever3's lower part")
        << 3 << QPoint(124, 265) << "Lever4" << la135 << "Lever3" << la090 << la045;
}

// A left press where two controls overlap reaches the upper one only: an upper lever steps,
// an upper knob starts dragging, an upper lamp toggles on a double click; the lever below
// keeps its angle.
void TestPanelLayouts::upperControlTakesTheMouse() {
    QFETCH(int, number);
    QFETCH(QPoint, at);
    QFETCH(QString, upper);
    QFETCH(TLeverAngle, upperAfter);
    QFETCH(QString, lower);
    QFETCH(TLeverAngle, lowerStart);
    QFETCH(TLeverAngle, lowerAfter);
    TPanelFrame* form = PanelProgram::panel(number);
    m_program->show(form);
    auto* upperControl = dynamic_cast<TControl*>(form->FindComponent(upper));
    auto* lowerLever = dynamic_cast<TLever*>(form->FindComponent(lower));
    QVERIFY(upperControl && lowerLever);
    // These two checks guard the table itself: if a control is moved and the point no longer lies
    // in both boxes, the row fails here instead of passing without testing an overlap.
    QVERIFY(upperControl->BoundsRect().contains(at));
    QVERIFY(lowerLever->BoundsRect().contains(at));
    QCOMPARE(lowerLever->Angle(), lowerStart);

    // The action depends on the upper control's class, since each answers the mouse in its own
    // way. A track falls to the last branch, where a plain click is made and only the unchanged
    // lower lever is checked.
    if (auto* lamp = dynamic_cast<TYellowLight*>(upperControl)) {
        m_program->doubleClick(form, at);
        QCOMPARE(lamp->LightSwitch(), bulbOn);
    } else if (auto* lever = dynamic_cast<TLever*>(upperControl)) {
        m_program->click(form, at);
        QCOMPARE(lever->Angle(), upperAfter);
    } else if (auto* knob = dynamic_cast<TKnob*>(upperControl)) {
        m_program->press(form, at);
        QVERIFY(knob->Dragging());
        // Ends the drag, so the click that follows does not arrive while the knob is still being
        // dragged.
        m_program->release(form, at);
    } else {
        m_program->click(form, at);
    }
    QCOMPARE(lowerLever->Angle(), lowerStart);

    // The lower lever still answers where nothing lies over it.
    QPoint alone(-1, -1);
    // Keeps 20 pixels away from the lever's edges and scans the rest in steps of 4. For Lever1 on
    // Panel Two, with its box at (92,188), the scan covers x 112 to 168 and y 208 to 264. Both
    // loops stop once a point is found.
    const QRect inner = lowerLever->BoundsRect() - QMargins(20, 20, 20, 20);
    for (int y = inner.top(); y <= inner.bottom() && alone.x() < 0; y += 4) {
        for (int x = inner.left(); x <= inner.right() && alone.x() < 0; x += 4) {
            if (form->ControlAtPos(QPoint(x, y)) == lowerLever)
                alone = QPoint(x, y);
        }
    }
    // The x stays -1 when no scanned point belongs to the lever, and the click below would then
    // have no target.
    QVERIFY(alone.x() >= 0);
    m_program->click(form, alone);
    QCOMPARE(lowerLever->Angle(), lowerAfter);
}

// Panels are never rescaled: they draw no text, and their pictures and region are fixed
// pixels. A much larger application font leaves every panel and control where it was.
void TestPanelLayouts::largeApplicationFontChangesNoPlace() {
    // Drops the program that init() built under the normal font; the panels have to be built anew
    // with the large font already set.
    m_program.reset();
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPixelSize(40);
    QApplication::setFont(large);
    // Puts the font back on every way out, including the early return of a failed check, so that
    // later tests do not run with the large one.
    auto restore = qScopeGuard([&] { QApplication::setFont(original); });
    m_program = std::make_unique<PanelProgram>();

    for (int number = 1; number <= 6; ++number) {
        TPanelFrame* form = PanelProgram::panel(number);
        m_program->show(form);
        QCOMPARE(form->ClientWidth(), 594);
        QCOMPARE(form->ClientHeight(), 358);
        QCOMPARE(form->Window()->size(), QSize(594, 358));
        QCOMPARE(form->WindowRgn(), QRegion(panelShape(), Qt::OddEvenFill));
        // The window system holds the region.
        QCOMPARE(form->Window()->windowHandle()->mask(), form->WindowRgn());
        for (const Row& row : layoutOf(number)) {
            if (row.width == 0)
                continue;
            auto* control = dynamic_cast<TControl*>(form->FindComponent(row.name));
            QVERIFY2(control, qPrintable(row.name));
            QCOMPARE(control->BoundsRect(), QRect(row.left, row.top, row.width, row.height));
            // Controls with a widget of their own are checked on the Qt side as well, since the
            // widget could be resized while the stored bounds still show the old numbers.
            if (auto* windowed = dynamic_cast<TWinControl*>(control))
                QCOMPARE(windowed->Widget()->geometry().size(), QSize(row.width, row.height));
        }
        QCOMPARE(m_program->grab(form).size(), QSize(594, 358));
    }
}

// Supplies main() with a QApplication, which widgets need. The generated moc code is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPanelLayouts)
#include "tst_panellayouts.moc"
