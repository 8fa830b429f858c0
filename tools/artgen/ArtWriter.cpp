/*
 * Turns a palette-indexed Canvas into the bytes of a BMP, ICO, CUR or PNG file, built in memory
 * and then saved in a separate step. The first three share one bitmap layout: a 40-byte header, a
 * colour table, then padded rows stored from the bottom up. PNG instead stores its rows top down
 * inside checksummed chunks. Sizes and offsets go in ahead of the data they describe, so they are
 * worked out first or the data is built in its own buffer.
 */
#include "ArtWriter.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace {

// Little-endian, as the bitmap formats and the deflate block lengths need. The casts drop anything
// above bit 15, so a larger value is cut without notice.
void put16(ArtWriter::Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(ArtWriter::Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// PNG lengths, sizes and checksums are big-endian, and so is the Adler-32 sum that ends a zlib
// stream.
void put32be(ArtWriter::Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// Rounds a row up to whole 32-bit units, as bitmap rows must be. A 93-pixel row at 4 bits is 372
// bits; (372 + 31) / 32 gives 12 units, so 48 bytes. The integer division has to come before the
// multiplication by 4.
int rowBytes(int width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

void putInfoHeader(ArtWriter::Bytes& out, int width, int height, int bitsPerPixel, int colours,
                   std::uint32_t imageSize) {
    put32(out, 40);
    // A positive height tells readers that the rows run bottom-up, which the pixel writers below
    // rely on.
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    put16(out, 1);
    put16(out, std::uint32_t(bitsPerPixel));
    put32(out, 0);  // BI_RGB
    put32(out, imageSize);
    put32(out, 0);
    put32(out, 0);
    put32(out, std::uint32_t(colours));
    put32(out, 0);
}

void putPalette(ArtWriter::Bytes& out, const Palette& palette) {
    // Bitmap colour tables hold blue, green, red and a zero byte, the reverse of the order in Rgb.
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
}

// Bottom-up 4-bit rows; Ink::Clear is written as index 0, as the AND mask hides it.
void putPixels4(ArtWriter::Bytes& out, const Canvas& canvas) {
    const int stride = rowBytes(canvas.width(), 4);
    for (int y = canvas.height() - 1; y >= 0; --y) {
        ArtWriter::Bytes row(std::size_t(stride), 0);
        for (int x = 0; x < canvas.width(); ++x) {
            std::uint8_t ink = canvas.pixel(x, y);
            if (ink == Ink::Clear)
                ink = 0;
            // The left pixel of each pair takes the high half of the byte. Inks other than
            // Ink::Clear must stay within 0 to 15, or an odd column would spill into its left
            // neighbour.
            row[std::size_t(x / 2)] |= std::uint8_t(x % 2 == 0 ? ink << 4 : ink);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

// Bottom-up 1-bit rows of the pixels for which `bit` is true.
template <typename Bit>
void putPixels1(ArtWriter::Bytes& out, const Canvas& canvas, Bit bit) {
    const int stride = rowBytes(canvas.width(), 1);
    for (int y = canvas.height() - 1; y >= 0; --y) {
        ArtWriter::Bytes row(std::size_t(stride), 0);
        for (int x = 0; x < canvas.width(); ++x)
            if (bit(canvas.pixel(x, y)))
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    // One table entry per byte value, built on the first call and reused, so that the main loop
    // takes a byte per step instead of a bit.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The length field counts the data alone, while the checksum covers the four type letters and the
// data; `start` is therefore taken after the length has been written.
void putChunk(ArtWriter::Bytes& out, const char* type, const ArtWriter::Bytes& data) {
    put32be(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

ArtWriter::Bytes ArtWriter::bmp(const Canvas& canvas, const Palette& palette) {
    const std::uint32_t imageSize = std::uint32_t(rowBytes(canvas.width(), 4) * canvas.height());
    // File header, info header and 16 colours of 4 bytes: 118 bytes before the first pixel.
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageSize);
    put32(out, 0);
    put32(out, offset);
    putInfoHeader(out, canvas.width(), canvas.height(), 4, 16, imageSize);
    putPalette(out, palette);
    putPixels4(out, canvas);
    return out;
}

ArtWriter::Bytes ArtWriter::ico(const Canvas& canvas, const Palette& palette) {
    Bytes image;
    // Both planes pad their rows separately. At 32 x 32 the colour plane takes 16 * 32 = 512 bytes
    // and the mask 4 * 32 = 128, so the whole image is 40 + 64 + 640 = 744 bytes.
    const std::uint32_t xorSize = std::uint32_t(rowBytes(canvas.width(), 4) * canvas.height());
    const std::uint32_t andSize = std::uint32_t(rowBytes(canvas.width(), 1) * canvas.height());
    // An icon's header counts the XOR and AND bitmaps together in its height.
    putInfoHeader(image, canvas.width(), canvas.height() * 2, 4, 16, xorSize + andSize);
    putPalette(image, palette);
    putPixels4(image, canvas);
    // A set mask bit keeps the background. It works together with the index 0 that putPixels4
    // stores for the same pixel, since a nonzero colour there would be combined with the
    // background.
    putPixels1(image, canvas, [](std::uint8_t ink) { return ink == Ink::Clear; });

    Bytes out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, 1);
    out.push_back(std::uint8_t(canvas.width()));
    out.push_back(std::uint8_t(canvas.height()));
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);  // planes
    put16(out, 4);  // bits per pixel
    put32(out, std::uint32_t(image.size()));
    // The image follows the 6-byte directory header and its single 16-byte entry.
    put32(out, 6 + 16);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

ArtWriter::Bytes ArtWriter::cur(const Canvas& canvas, int hotX, int hotY) {
    Bytes image;
    const std::uint32_t planeSize = std::uint32_t(rowBytes(canvas.width(), 1) * canvas.height());
    putInfoHeader(image, canvas.width(), canvas.height() * 2, 1, 2, 2 * planeSize);
    for (const Rgb& c : {Rgb{0, 0, 0}, Rgb{255, 255, 255}}) {
        image.push_back(c.b);
        image.push_back(c.g);
        image.push_back(c.r);
        image.push_back(0);
    }
    // White sets only the first plane, Clear only the second, and Black neither. Another ink would
    // also set neither and so come out black.
    putPixels1(image, canvas, [](std::uint8_t ink) { return ink == Ink::White; });
    putPixels1(image, canvas, [](std::uint8_t ink) { return ink == Ink::Clear; });

    Bytes out;
    put16(out, 0);
    put16(out, 2);  // cursor
    put16(out, 1);
    out.push_back(std::uint8_t(canvas.width()));
    out.push_back(std::uint8_t(canvas.height()));
    out.push_back(2);
    out.push_back(0);
    // A cursor entry keeps its hot spot where an icon entry keeps planes and depth.
    put16(out, std::uint32_t(hotX));
    put16(out, std::uint32_t(hotY));
    put32(out, std::uint32_t(image.size()));
    put32(out, 6 + 16);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

ArtWriter::Bytes ArtWriter::png(const Canvas& canvas, const Palette& palette, int scale) {
    const int width = canvas.width() * scale;
    const int height = canvas.height() * scale;

    Bytes raw;
    // Dividing by the scale repeats each canvas pixel: at scale 3, output columns 0 to 2 all read
    // column 0. The scale must be at least 1.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x)
            raw.push_back(canvas.pixel(x / scale, y / scale));
    }

    Bytes zlib{0x78, 0x01};
    // Adler-32 over the uncompressed rows, filter bytes included. The first sum starts at 1, and
    // both are reduced at every byte, so they cannot overflow.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        // A stored block holds at most 65535 bytes. A 256 x 256 picture has 256 * 257 = 65792 raw
        // bytes and becomes blocks of 65535 and 257, with the final flag only on the second.
        const std::size_t len = std::min<std::size_t>(raw.size() - pos, 65535);
        zlib.push_back(pos + len == raw.size() ? 1 : 0);
        put16(zlib, std::uint32_t(len));
        // The length is followed by its complement, which decoders compare with it.
        put16(zlib, std::uint32_t(~len & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(pos),
                    raw.begin() + std::ptrdiff_t(pos + len));
        pos += len;
    }
    put32be(zlib, (b << 16) | a);

    Bytes header;
    put32be(header, std::uint32_t(width));
    put32be(header, std::uint32_t(height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indexed, no interlace

    // Index 16 is the see-through entry.
    Bytes plte;
    for (const Rgb& c : palette)
        plte.insert(plte.end(), {c.r, c.g, c.b});
    plte.insert(plte.end(), {0, 0, 0});
    // Parentheses matter here: this is sixteen opaque entries, whereas braces would make two
    // bytes, 16 and 255.
    Bytes trns(16, 255);
    trns.push_back(0);

    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The order is fixed by PNG: the header comes first, the palette before its transparency, and
    // both before the pixel data.
    putChunk(out, "IHDR", header);
    putChunk(out, "PLTE", plte);
    putChunk(out, "tRNS", trns);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

bool ArtWriter::writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so the state tested next also reflects a late write error. If
    // the file did not open, the write does nothing and the result is false.
    file.close();
    return bool(file);
}
