// The program's version record, placed in a section of its own so that the version library can
// find it in the program file (platform/VersionRecord.h describes the layout).

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "BuildSettings.h"
#include "platform/VersionRecord.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, whatever machine builds it: 0x04E4 becomes E4 04. Bits above the sixteenth are
// dropped.
constexpr void put16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<unsigned char>(value & 0xff));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

constexpr void put32(Bytes& bytes, std::uint32_t value) {
    put16(bytes, value & 0xffff);
    put16(bytes, value >> 16);
}

// Counts from the start of the buffer, so these offsets are true in the program file only because
// the finished record is itself aligned to 4.
constexpr void pad4(Bytes& bytes) {
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Writes a node's header, key and value; the children follow, then endNode sets the length.
constexpr std::size_t beginNode(Bytes& bytes, std::string_view key, const Bytes& value,
                                std::uint16_t type) {
    // Padding comes before start is taken, so it counts towards the parent's length and not this
    // node's.
    pad4(bytes);
    const std::size_t start = bytes.size();
    // A placeholder for the length, which endNode overwrites at start and start + 1 once the
    // children are in.
    put16(bytes, 0);
    put16(bytes, static_cast<std::uint32_t>(value.size()));
    put16(bytes, type);
    bytes.insert(bytes.end(), key.begin(), key.end());
    bytes.push_back(0);
    pad4(bytes);
    bytes.insert(bytes.end(), value.begin(), value.end());
    return start;
}

// Call it after the node's last child has ended and before a sibling begins, or the length covers
// too little or too much. A 14-character key with a 7-character value takes 6 + 15 bytes, padded
// to 24, then 8 for the value: length 32.
constexpr void endNode(Bytes& bytes, std::size_t start) {
    const std::size_t length = bytes.size() - start;
    bytes[start] = static_cast<unsigned char>(length & 0xff);
    bytes[start + 1] = static_cast<unsigned char>((length >> 8) & 0xff);
}

// The closing zero is part of the value and of its length; ReadVersionInfo ignores a value that
// has no zero within its length.
constexpr Bytes text(std::string_view value) {
    Bytes bytes(value.begin(), value.end());
    bytes.push_back(0);
    return bytes;
}

// A leaf: the argument writes the whole node before endNode runs, so the length can be set at
// once.
constexpr void addString(Bytes& bytes, std::string_view name, std::string_view value) {
    endNode(bytes, beginNode(bytes, name, text(value), kVersionTextType));
}

constexpr Bytes fixedFileInfo() {
    // Two 16-bit numbers share each word: major 2 and minor 5 would give 0x00020005.
    constexpr std::uint32_t versionHigh = (KELVOR_VERSION_MAJOR << 16) | KELVOR_VERSION_MINOR;
    constexpr std::uint32_t versionLow = (KELVOR_VERSION_PATCH << 16) | KELVOR_VERSION_TWEAK;
    Bytes bytes;
    put32(bytes, kFixedFileInfoSignature);
    put32(bytes, 0x00010000);  // layout version 1.0
    put32(bytes, versionHigh);
    put32(bytes, versionLow);
    put32(bytes, versionHigh);  // product version
    put32(bytes, versionLow);
    put32(bytes, 0x3f);  // flags mask
    put32(bytes, 0);     // flags
    put32(bytes, 0);     // operating system: any
    put32(bytes, 1);     // file type: application
    put32(bytes, 0);     // subtype
    put32(bytes, 0);     // date, high
    put32(bytes, 0);     // date, low
    return bytes;
}

// Two steps, because # takes its argument unexpanded: used alone it would give the name of the
// version macro instead of its number.
#define KELVOR_STRINGIFY_(x) #x
#define KELVOR_STRINGIFY(x) KELVOR_STRINGIFY_(x)

constexpr std::string_view kFileVersion =
    KELVOR_STRINGIFY(KELVOR_VERSION_MAJOR) "." KELVOR_STRINGIFY(KELVOR_VERSION_MINOR) "."  //
    KELVOR_STRINGIFY(KELVOR_VERSION_PATCH) "." KELVOR_STRINGIFY(KELVOR_VERSION_TWEAK);

// Nodes nest by call order: whatever is written between a node's beginNode and endNode is its
// child, so the inner ones must end first.
constexpr Bytes buildRecord() {
    Bytes bytes;
    const std::size_t root =
        beginNode(bytes, "VS_VERSION_INFO", fixedFileInfo(), kVersionBinaryType);

    const std::size_t strings = beginNode(bytes, "StringFileInfo", {}, kVersionTextType);
    // VersionInfo.cpp looks the strings up under this very key, which spells the Translation pair
    // below, 0x0409 and 0x04E4, in hexadecimal; change them together.
    const std::size_t table = beginNode(bytes, "040904E4", {}, kVersionTextType);
    addString(bytes, "CompanyName", "Dunmere Company");
    addString(bytes, "FileDescription", "KELVOR Console Simulator");
    addString(bytes, "FileVersion", kFileVersion);
    addString(bytes, "InternalName", "kelvor-console");
    addString(bytes, "LegalCopyright", "Copyright (C) 1999-2026 Dunmere Company");
    addString(bytes, "Comments",
              "Simulates the six-panel main control console of the KELVOR machine");
    addString(bytes, "OriginalFilename", "kelvor-console");
    addString(bytes, "ProductName", "KELVOR Console Simulator");
    addString(bytes, "ProductVersion", "Vestrel");
    endNode(bytes, table);
    endNode(bytes, strings);

    const std::size_t vars = beginNode(bytes, "VarFileInfo", {}, kVersionTextType);
    Bytes translation;
    put16(translation, 0x0409);  // U.S. English
    put16(translation, 0x04E4);  // code page 1252
    endNode(bytes, beginNode(bytes, "Translation", translation, kVersionBinaryType));
    endNode(bytes, vars);

    endNode(bytes, root);
    return bytes;
}

// A vector made during constant evaluation cannot outlive it, so the record is built twice: here
// for its size, then in recordArray for the bytes.
constexpr std::size_t recordSize = buildRecord().size();
// endNode keeps only the low 16 bits, so a longer record would otherwise get a wrapped length
// without any error.
static_assert(recordSize <= 0xffff, "the record's length must fit its 16-bit length field");

constexpr std::array<unsigned char, recordSize> recordArray() {
    const Bytes bytes = buildRecord();
    std::array<unsigned char, recordSize> record{};
    for (std::size_t i = 0; i < recordSize; ++i)
        record[i] = bytes[i];
    return record;
}

// Kept by the linker although no code refers to it.
[[gnu::section(".kelvor_version"), gnu::used, gnu::retain,
  gnu::aligned(4)]] constexpr std::array<unsigned char, recordSize>
    kelvorVersionRecord = recordArray();

}  // namespace
