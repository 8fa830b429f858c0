#pragma once

#include "Canvas.h"
#include "Palette.h"

#include <cstdint>
#include <string>
#include <vector>

// Encodes canvases in the file formats the program loads. Every field is written
// explicitly, so the same canvas always gives the same bytes.
class ArtWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Bottom-up, 4 bits per pixel, uncompressed, 16-entry palette.
    static Bytes bmp(const Canvas& canvas, const Palette& palette);
    // One 32 x 32 image, 4 bits per pixel; pixels of Ink::Clear go into the AND mask.
    static Bytes ico(const Canvas& canvas, const Palette& palette);
    // One 32 x 32 monochrome image: Ink::Black, Ink::White or Ink::Clear per pixel.
    static Bytes cur(const Canvas& canvas, int hotX, int hotY);
    // 8-bit indexed PNG, enlarged by a whole factor without smoothing; Ink::Clear is
    // see-through. Stored deflate blocks keep it independent of any zlib version.
    static Bytes png(const Canvas& canvas, const Palette& palette, int scale);

    static bool writeFile(const std::string& path, const Bytes& bytes);
};
