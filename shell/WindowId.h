#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// An X window id as X tools print it and screen savers hand it over, for --window-id and
// XSCREENSAVER_WINDOW alike: decimal, or hexadecimal after 0x, never octal (a leading zero is
// a decimal digit); blanks around it are ignored. Nothing for 0, for a number past 32 bits or
// for any other text.
std::optional<std::uint32_t> ParseWindowId(const QString& text);
