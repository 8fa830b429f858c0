/*
 * Extracts one named section from an ELF file by walking its section headers. ReadElfSection takes
 * the table's position from the file header, resolves extended counts, loads the name table and
 * then compares names until one matches. Each step relies on values the step before it read or
 * checked, so the order is fixed. File contents are read through readAt, and a refusal there ends
 * the whole search with nothing.
 */
#include "platform/ElfSection.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <cstring>

namespace {

// Section tables larger than this are not from a program of this size.
constexpr std::uint64_t kMaxTableBytes = 16u << 20;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint16_t kSectionIndexExtended = 0xffff;
constexpr int kClass32 = 1;
constexpr int kClass64 = 2;
constexpr int kLittleEndian = 1;

// Builds the value from the highest byte down, whatever the machine's byte order: 34 12 gives
// 0x1234. The unsigned cast keeps bytes from 0x80 up from being sign-extended. At most 8 bytes
// fit.
std::uint64_t readLittle(const char* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// Reads exactly size bytes at offset, or nothing.
std::optional<QByteArray> readAt(QFile& file, std::uint64_t offset, std::uint64_t size) {
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    // Comparing with the remainder avoids a sum that could wrap, and the first test keeps the
    // subtraction from going below zero. In a file of 100 bytes, offset 90 leaves 10, so a size of
    // 20 is refused. The 16 MiB limit holds for section contents too, whatever maxSize allows.
    if (offset > fileSize || size > fileSize - offset || size > kMaxTableBytes)
        return std::nullopt;
    if (!file.seek(static_cast<qint64>(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(static_cast<qint64>(size));
    if (static_cast<std::uint64_t>(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

// The 64-bit fields hold the values of both classes, so later code need not tell them apart.
struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

// Where the file keeps its section headers, as its own header says.
struct Layout {
    bool wide = false;
    std::uint64_t tableOffset = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t count = 0;
    std::uint64_t namesIndex = 0;
    // The size of a section header in each class. Entries may be larger: entrySize is the stride,
    // and only this much of each is read.
    std::uint64_t minimumEntry() const { return wide ? 64 : 40; }
};

std::optional<Layout> readLayout(QFile& file) {
    const auto ident = readAt(file, 0, 16);
    // Byte 4 is the class and byte 5 the byte order. The magic is split into two literals because
    // the E would otherwise be read as another digit of the hex escape.
    if (!ident ||
        std::memcmp(ident->constData(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        ident->at(5) != kLittleEndian || (ident->at(4) != kClass32 && ident->at(4) != kClass64))
        return std::nullopt;
    Layout layout;
    layout.wide = ident->at(4) == kClass64;
    const auto header = readAt(file, 0, layout.wide ? 64 : 52);
    if (!header)
        return std::nullopt;
    const char* h = header->constData();
    // Address and offset fields take 8 bytes in the 64-bit class and 4 in the other, which shifts
    // everything behind them.
    layout.tableOffset = layout.wide ? readLittle(h + 40, 8) : readLittle(h + 32, 4);
    layout.entrySize = readLittle(h + (layout.wide ? 58 : 46), 2);
    layout.count = readLittle(h + (layout.wide ? 60 : 48), 2);
    layout.namesIndex = readLittle(h + (layout.wide ? 62 : 50), 2);
    // A table offset of zero means no table. The lower bound on entrySize also keeps the later
    // divisions from dividing by zero.
    if (layout.tableOffset == 0 || layout.entrySize < layout.minimumEntry())
        return std::nullopt;
    return layout;
}

std::optional<SectionHeader> sectionAt(QFile& file, const Layout& layout, std::uint64_t index) {
    // The first test bounds the product to 16 MiB, so it cannot overflow; the second does the same
    // for the sum.
    if (index > kMaxTableBytes / layout.entrySize ||
        layout.tableOffset > UINT64_MAX - index * layout.entrySize)
        return std::nullopt;
    const auto raw =
        readAt(file, layout.tableOffset + index * layout.entrySize, layout.minimumEntry());
    if (!raw)
        return std::nullopt;
    const char* s = raw->constData();
    const bool wide = layout.wide;
    SectionHeader section;
    section.name = static_cast<std::uint32_t>(readLittle(s, 4));
    section.type = static_cast<std::uint32_t>(readLittle(s + 4, 4));
    section.offset = wide ? readLittle(s + 24, 8) : readLittle(s + 16, 4);
    section.size = wide ? readLittle(s + 32, 8) : readLittle(s + 20, 4);
    section.link = static_cast<std::uint32_t>(readLittle(s + (wide ? 40 : 24), 4));
    return section;
}

// Files with very many sections keep the real count and name-table index in section 0.
bool resolveExtendedCounts(QFile& file, Layout& layout) {
    // For example, a file with 70000 sections stores a count of 0 and puts 70000 in the size field
    // of section 0.
    if (layout.count == 0 || layout.namesIndex == kSectionIndexExtended) {
        const auto first = sectionAt(file, layout, 0);
        if (!first)
            return false;
        if (layout.count == 0)
            layout.count = first->size;
        if (layout.namesIndex == kSectionIndexExtended)
            layout.namesIndex = first->link;
    }
    // The table is read only to prove that it lies inside the file; the bytes are dropped. With
    // 64-byte entries at most 262144 sections pass.
    return layout.count != 0 && layout.namesIndex < layout.count &&
           layout.count <= kMaxTableBytes / layout.entrySize &&
           readAt(file, layout.tableOffset, layout.count * layout.entrySize).has_value();
}

std::optional<QByteArray> readSectionNames(QFile& file, const Layout& layout) {
    const auto names = sectionAt(file, layout, layout.namesIndex);
    // A section of this type occupies no bytes in the file, so there would be no names to read.
    if (!names || names->type == kSectionNoBits)
        return std::nullopt;
    return readAt(file, names->offset, names->size);
}

// Whether the zero-terminated name at offset in the name table is `wanted`.
bool nameIs(const QByteArray& names, std::uint32_t offset, const char* wanted) {
    // Comparing the zero as well keeps ".text" from matching ".text.hot".
    const std::size_t length = std::strlen(wanted) + 1;  // with the terminating zero
    const auto at = static_cast<std::uint64_t>(offset);
    return at < static_cast<std::uint64_t>(names.size()) &&
           static_cast<std::uint64_t>(names.size()) - at >= length &&
           std::memcmp(names.constData() + at, wanted, length) == 0;
}

}  // namespace

std::optional<QByteArray> ReadElfSection(const QString& fileName, const char* name,
                                         std::uint64_t maxSize) {
    // A named pipe or a device in place of the file would block an ordinary open.
    FileDescriptor fd = openRegularFile(QFile::encodeName(fileName).constData());
    QFile file;
    // fd keeps ownership, hence DontCloseHandle; otherwise the descriptor would be closed twice.
    if (!fd || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    auto layout = readLayout(file);
    if (!layout || !resolveExtendedCounts(file, *layout))
        return std::nullopt;
    const auto names = readSectionNames(file, *layout);
    if (!names)
        return std::nullopt;
    // Entry 0 is reserved and describes no real section.
    for (std::uint64_t index = 1; index < layout->count; ++index) {
        const auto section = sectionAt(file, *layout, index);
        if (!section)
            return std::nullopt;
        if (!nameIs(*names, section->name, name))
            continue;
        // The first section of that name decides; a refusal here does not look for another.
        if (section->type == kSectionNoBits || section->size > maxSize)
            return std::nullopt;
        return readAt(file, section->offset, section->size);
    }
    return std::nullopt;
}
