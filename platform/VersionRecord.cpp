#include "platform/VersionRecord.h"

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint64_t kNodeHeaderSize = 6;
// Deeper than the record ever goes; bounds the recursion on hostile input.
constexpr int kMaxDepth = 8;
// Section tables larger than this are not from a program this size.
constexpr std::uint64_t kMaxTableBytes = 16u << 20;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint16_t kSectionIndexExtended = 0xffff;

std::uint64_t readLittle(const char* data, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

std::uint16_t read16(const unsigned char* data) {
    return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
}

std::uint64_t align4(std::uint64_t offset) {
    return (offset + 3) & ~std::uint64_t{3};
}

// Reads exactly size bytes at offset, or nothing.
std::optional<QByteArray> readAt(QFile& file, std::uint64_t offset, std::uint64_t size) {
    const auto fileSize = static_cast<std::uint64_t>(file.size());
    if (offset > fileSize || size > fileSize - offset || size > kMaxTableBytes)
        return std::nullopt;
    if (!file.seek(static_cast<qint64>(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(static_cast<qint64>(size));
    if (static_cast<std::uint64_t>(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

// Finds the record's section in a little-endian ELF file of either class.
std::optional<QByteArray> readVersionSection(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto ident = readAt(file, 0, 16);
    if (!ident ||
        std::memcmp(ident->constData(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        ident->at(5) != 1)
        return std::nullopt;
    const bool wide = ident->at(4) == 2;
    if (!wide && ident->at(4) != 1)
        return std::nullopt;

    const auto header = readAt(file, 0, wide ? 64 : 52);
    if (!header)
        return std::nullopt;
    const char* h = header->constData();
    const std::uint64_t tableOffset = wide ? readLittle(h + 40, 8) : readLittle(h + 32, 4);
    const std::uint64_t entrySize = readLittle(h + (wide ? 58 : 46), 2);
    std::uint64_t count = readLittle(h + (wide ? 60 : 48), 2);
    std::uint64_t namesIndex = readLittle(h + (wide ? 62 : 50), 2);
    const std::uint64_t minimumEntry = wide ? 64 : 40;
    if (tableOffset == 0 || entrySize < minimumEntry)
        return std::nullopt;

    auto sectionAt = [&](std::uint64_t index) -> std::optional<SectionHeader> {
        if (index > kMaxTableBytes / entrySize || tableOffset > UINT64_MAX - index * entrySize)
            return std::nullopt;
        const auto raw = readAt(file, tableOffset + index * entrySize, minimumEntry);
        if (!raw)
            return std::nullopt;
        const char* s = raw->constData();
        SectionHeader section;
        section.name = static_cast<std::uint32_t>(readLittle(s, 4));
        section.type = static_cast<std::uint32_t>(readLittle(s + 4, 4));
        section.offset = wide ? readLittle(s + 24, 8) : readLittle(s + 16, 4);
        section.size = wide ? readLittle(s + 32, 8) : readLittle(s + 20, 4);
        section.link = static_cast<std::uint32_t>(readLittle(s + (wide ? 40 : 24), 4));
        return section;
    };

    // Files with very many sections keep the real count and name-table index in section 0.
    if (count == 0 || namesIndex == kSectionIndexExtended) {
        const auto first = sectionAt(0);
        if (!first)
            return std::nullopt;
        if (count == 0)
            count = first->size;
        if (namesIndex == kSectionIndexExtended)
            namesIndex = first->link;
    }
    if (count == 0 || namesIndex >= count || count > kMaxTableBytes / entrySize)
        return std::nullopt;
    const auto table = readAt(file, tableOffset, count * entrySize);
    const auto namesSection = sectionAt(namesIndex);
    if (!table || !namesSection || namesSection->type == kSectionNoBits)
        return std::nullopt;
    const auto names = readAt(file, namesSection->offset, namesSection->size);
    if (!names)
        return std::nullopt;

    const std::size_t wanted = sizeof(kVersionSectionName);  // with the terminating zero
    for (std::uint64_t index = 1; index < count; ++index) {
        const auto section = sectionAt(index);
        if (!section)
            return std::nullopt;
        const auto nameOffset = static_cast<std::uint64_t>(section->name);
        if (nameOffset >= static_cast<std::uint64_t>(names->size()) ||
            names->size() - nameOffset < wanted ||
            std::memcmp(names->constData() + nameOffset, kVersionSectionName, wanted) != 0)
            continue;
        if (section->type == kSectionNoBits || section->size < kNodeHeaderSize ||
            section->size > 0xffff)
            return std::nullopt;
        return readAt(file, section->offset, section->size);
    }
    return std::nullopt;
}

struct Node {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // one past the node's last byte
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    const char* key = nullptr;
    std::uint64_t valueOffset = 0;
    std::uint64_t childrenOffset = 0;
};

// Parses the node at start within [start, limit); every field is checked against the bounds.
std::optional<Node> parseNode(const unsigned char* data, std::uint64_t start, std::uint64_t limit) {
    if (start > limit || limit - start < kNodeHeaderSize)
        return std::nullopt;
    Node node;
    node.start = start;
    const std::uint16_t length = read16(data + start);
    node.valueLength = read16(data + start + 2);
    node.type = read16(data + start + 4);
    if (length < kNodeHeaderSize + 1 || length > limit - start)
        return std::nullopt;
    node.end = start + length;
    if (node.type != kVersionTextType && node.type != kVersionBinaryType)
        return std::nullopt;

    const auto* keyStart = data + start + kNodeHeaderSize;
    const auto* keyEnd = static_cast<const unsigned char*>(
        std::memchr(keyStart, 0, node.end - (start + kNodeHeaderSize)));
    if (keyEnd == nullptr)
        return std::nullopt;
    node.key = reinterpret_cast<const char*>(keyStart);
    node.valueOffset = align4(static_cast<std::uint64_t>(keyEnd - data) + 1);
    if (node.valueOffset > node.end || node.valueLength > node.end - node.valueOffset)
        return std::nullopt;
    if (node.type == kVersionTextType && node.valueLength > 0 &&
        data[node.valueOffset + node.valueLength - 1] != 0)
        return std::nullopt;
    node.childrenOffset = align4(node.valueOffset + node.valueLength);
    return node;
}

bool validateTree(const unsigned char* data, const Node& node, int depth) {
    if (depth > kMaxDepth)
        return false;
    for (std::uint64_t offset = node.childrenOffset; offset < node.end;) {
        const auto child = parseNode(data, offset, node.end);
        if (!child || !validateTree(data, *child, depth + 1))
            return false;
        offset = align4(child->end);
    }
    return true;
}

// The record's bytes if they form a valid record, trimmed to the root's length.
std::optional<QByteArray> validRecord(const QByteArray& section) {
    const auto* data = reinterpret_cast<const unsigned char*>(section.constData());
    const auto root = parseNode(data, 0, static_cast<std::uint64_t>(section.size()));
    if (!root || std::strcmp(root->key, "VS_VERSION_INFO") != 0 || !validateTree(data, *root, 0))
        return std::nullopt;
    return section.left(static_cast<qsizetype>(root->end));
}

std::optional<QByteArray> readRecord(const QString& fileName) {
    const auto section = readVersionSection(fileName);
    if (!section)
        return std::nullopt;
    return validRecord(*section);
}

}  // namespace

std::uint32_t GetFileVersionInfoSize(const QString& fileName, std::uint32_t* handle) {
    if (handle != nullptr)
        *handle = 0;
    const auto record = readRecord(fileName);
    return record ? static_cast<std::uint32_t>(record->size()) : 0;
}

bool GetFileVersionInfo(const QString& fileName, std::uint32_t /*handle*/, std::uint32_t len,
                        void* block) {
    if (block == nullptr)
        return false;
    const auto record = readRecord(fileName);
    if (!record || static_cast<std::uint64_t>(record->size()) > len)
        return false;
    std::memcpy(block, record->constData(), static_cast<std::size_t>(record->size()));
    return true;
}

bool VerQueryValue(const void* block, const QString& subBlock, const char** buffer,
                   std::uint32_t* len) {
    if (block == nullptr || buffer == nullptr || len == nullptr)
        return false;
    const auto* data = static_cast<const unsigned char*>(block);
    auto node = parseNode(data, 0, read16(data));
    if (!node)
        return false;
    const QStringList path = subBlock.split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : path) {
        std::optional<Node> found;
        for (std::uint64_t offset = node->childrenOffset; offset < node->end;) {
            const auto child = parseNode(data, offset, node->end);
            if (!child)
                return false;
            if (part.compare(QLatin1String(child->key), Qt::CaseInsensitive) == 0) {
                found = child;
                break;
            }
            offset = align4(child->end);
        }
        if (!found)
            return false;
        node = found;
    }
    if (node->valueLength == 0)
        return false;
    *buffer = reinterpret_cast<const char*>(data + node->valueOffset);
    *len = node->valueLength;
    return true;
}
