#pragma once

#include <QtGlobal>
#include <cstdint>

constexpr std::uint16_t VK_F9 = 120;

// The 16-bit virtual-key code of a Qt key, as key handlers receive it; 0 when it has none.
std::uint16_t VirtualKeyFromQtKey(int qtKey);
