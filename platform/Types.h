/*
 * Holds the values the platform classes share: colours, mouse and shift states, event callbacks
 * and the root class. Events are std::function objects, so one with no handler is empty and must
 * be tested before it is called, as TTimer does. Where a handler can answer, it writes through a
 * reference parameter such as CanClose.
 */
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>

class TObject;

// Colours are stored as 0x00BBGGRR, so that 33023 is the orange (255,128,0); values with the
// top bit set name system colours.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// The cast makes the value negative, which is how toQColor tells a palette entry from a plain
// colour.
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);

QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
// One bit each, so states combine with |: Ctrl with the left button held is 0x04 | 0x08 = 0x0C.
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// Every platform object can name its class, as the control inspector shows it.
class TObject {
public:
    virtual ~TObject() = default;
    virtual QString ClassName() const { return QStringLiteral("TObject"); }
};

// The override lands in whatever access section the macro stands in, so it belongs under public to
// match TObject.
#define KELVOR_CLASS_NAME(name)          \
    QString ClassName() const override { \
        return QStringLiteral(#name);    \
    }
