#pragma once

#include "platform/Types.h"

#include <Qt>
#include <cstdint>

constexpr std::uint16_t VK_F9 = 120;

// The 16-bit virtual-key code of a Qt key, as key handlers receive it; 0 when it has none.
std::uint16_t VirtualKeyFromQtKey(int qtKey);

// The ssShift, ssCtrl and ssAlt part of a shift state, from Qt's keyboard modifiers; key and
// mouse handlers both take it from here.
TShiftState ShiftStateFromModifiers(Qt::KeyboardModifiers modifiers);
