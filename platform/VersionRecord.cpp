#include "platform/VersionRecord.h"

#include "platform/ElfSection.h"

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint64_t kNodeHeaderSize = 6;
// A record's length is a 16-bit field.
constexpr std::uint64_t kMaxRecordSize = 0xffff;

std::uint16_t read16(const unsigned char* data) {
    return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
}

std::uint64_t align4(std::uint64_t offset) {
    return (offset + 3) & ~std::uint64_t{3};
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

// Parses the node at start within [start, limit): a node longer than the room its parent has
// left, a key without its zero, or a value past the node's end is refused. What the value holds
// is not looked at here; a value is text only for a reader that finds its zero.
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

    const auto* keyStart = data + start + kNodeHeaderSize;
    const auto* keyEnd = static_cast<const unsigned char*>(
        std::memchr(keyStart, 0, node.end - (start + kNodeHeaderSize)));
    if (keyEnd == nullptr)
        return std::nullopt;
    node.key = reinterpret_cast<const char*>(keyStart);
    node.valueOffset = align4(static_cast<std::uint64_t>(keyEnd - data) + 1);
    if (node.valueOffset > node.end || node.valueLength > node.end - node.valueOffset)
        return std::nullopt;
    node.childrenOffset = align4(node.valueOffset + node.valueLength);
    return node;
}

// The child of parent named key (in any case), or nothing; the search ends at the first child
// that is not a sound node, as nothing after it can be found.
std::optional<Node> findChild(const unsigned char* data, const Node& parent, const QString& key) {
    for (std::uint64_t offset = parent.childrenOffset; offset < parent.end;) {
        const auto child = parseNode(data, offset, parent.end);
        if (!child)
            return std::nullopt;
        if (key.compare(QLatin1String(child->key), Qt::CaseInsensitive) == 0)
            return child;
        offset = align4(child->end);
    }
    return std::nullopt;
}

// The record's bytes, trimmed to the root's length, if the section holds a record. The nodes
// below the root are checked when a value is looked up, so one bad value hides only itself and
// what comes after it in its parent.
std::optional<QByteArray> validRecord(const QByteArray& section) {
    const auto* data = reinterpret_cast<const unsigned char*>(section.constData());
    const auto root = parseNode(data, 0, static_cast<std::uint64_t>(section.size()));
    if (!root || std::strcmp(root->key, "VS_VERSION_INFO") != 0)
        return std::nullopt;
    return section.left(static_cast<qsizetype>(root->end));
}

std::optional<QByteArray> readRecord(const QString& fileName) {
    const auto section = ReadElfSection(fileName, kVersionSectionName, kMaxRecordSize);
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
    for (const QString& part : subBlock.split(u'\\', Qt::SkipEmptyParts)) {
        node = findChild(data, *node, part);
        if (!node)
            return false;
    }
    if (node->valueLength == 0)
        return false;
    *buffer = reinterpret_cast<const char*>(data + node->valueOffset);
    *len = node->valueLength;
    return true;
}
