#pragma once

#include <array>
#include <cstdint>

// Colour indices into the standard Windows 16-colour palette, in its standard order.
namespace Ink {
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t Maroon = 1;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Olive = 3;
constexpr std::uint8_t Navy = 4;
constexpr std::uint8_t Purple = 5;
constexpr std::uint8_t Teal = 6;
constexpr std::uint8_t Grey = 7;
constexpr std::uint8_t Silver = 8;
constexpr std::uint8_t Red = 9;
constexpr std::uint8_t Lime = 10;
constexpr std::uint8_t Yellow = 11;
constexpr std::uint8_t Blue = 12;
constexpr std::uint8_t Fuchsia = 13;
constexpr std::uint8_t Aqua = 14;
constexpr std::uint8_t White = 15;
// The panel pictures put their dark red where the standard palette has maroon.
constexpr std::uint8_t DarkRed = 1;
// Not a colour: marks the pixels an icon or cursor leaves see-through.
constexpr std::uint8_t Clear = 16;
}  // namespace Ink

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

using Palette = std::array<Rgb, 16>;

constexpr Palette standardPalette{{{0, 0, 0},
                                   {128, 0, 0},
                                   {0, 128, 0},
                                   {128, 128, 0},
                                   {0, 0, 128},
                                   {128, 0, 128},
                                   {0, 128, 128},
                                   {128, 128, 128},
                                   {192, 192, 192},
                                   {255, 0, 0},
                                   {0, 255, 0},
                                   {255, 255, 0},
                                   {0, 0, 255},
                                   {255, 0, 255},
                                   {0, 255, 255},
                                   {255, 255, 255}}};

// The pictures keep the standard order, so a track copied into a picture keeps its indices.
constexpr Palette panelPalette = [] {
    Palette p = standardPalette;
    p[Ink::DarkRed] = {191, 0, 0};
    return p;
}();
