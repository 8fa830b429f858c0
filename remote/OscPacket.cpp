#include "remote/OscPacket.h"

#include <lo/lo_lowlevel.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

constexpr char BundleMark[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
constexpr std::size_t BundleHeader = sizeof BundleMark + 8;
// Deeper nesting has no use here and would only cost stack.
constexpr int NestingLimit = 8;
// Seconds from 1900, where OSC time begins, to 1970.
constexpr std::uint64_t SecondsTo1970 = 2208988800u;

std::uint32_t bigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

std::uint64_t bigEndian64(const unsigned char* p) {
    return std::uint64_t(bigEndian32(p)) << 32 | bigEndian32(p + 4);
}

// The start of an address: printable, cut short, so that a log line stays one harmless line.
std::string addressHint(const char* data, std::size_t size) {
    const std::size_t length = strnlen(data, std::min<std::size_t>(size, 64));
    return std::string(data, length);
}

struct MessageDeleter {
    void operator()(lo_message message) const { lo_message_free(message); }
};

class PacketReader {
public:
    OscPacket packet;

    void readElement(const unsigned char* data, std::size_t size, std::uint64_t due, int depth);

private:
    void readBundle(const unsigned char* data, std::size_t size, std::uint64_t due, int depth);
    void readMessage(const unsigned char* data, std::size_t size, OscTimedMessages& group);
    void fail(RemoteProblem problem, std::string detail) {
        if (!packet.fault)
            packet.fault = RemoteFault{problem, std::move(detail)};
    }
};

void PacketReader::readElement(const unsigned char* data, std::size_t size, std::uint64_t due,
                               int depth) {
    if (size >= sizeof BundleMark && std::memcmp(data, BundleMark, sizeof BundleMark) == 0) {
        readBundle(data, size, due, depth);
        return;
    }
    packet.groups.push_back({due, {}});
    readMessage(data, size, packet.groups.back());
}

void PacketReader::readBundle(const unsigned char* data, std::size_t size, std::uint64_t due,
                              int depth) {
    if (depth >= NestingLimit)
        return fail(RemoteProblem::Malformed, "bundles nested too deep");
    if (size < BundleHeader)
        return fail(RemoteProblem::Malformed, "bundle shorter than its header");
    const std::uint64_t own = bigEndian64(data + sizeof BundleMark);
    // "At once" inside a bundle means at the bundle's own time.
    const std::uint64_t at = own == OscImmediately ? due : std::max(own, due);
    const std::size_t groupIndex = packet.groups.size();
    packet.groups.push_back({at, {}});
    std::size_t pos = BundleHeader;
    while (pos < size && !packet.fault) {
        if (size - pos < 4)
            return fail(RemoteProblem::Malformed, "bundle element without its size");
        const std::uint32_t length = bigEndian32(data + pos);
        pos += 4;
        if (length == 0 || length % 4 != 0 || length > size - pos)
            return fail(RemoteProblem::Malformed, "bundle element of a wrong size");
        const unsigned char* element = data + pos;
        if (length >= sizeof BundleMark && std::memcmp(element, BundleMark, sizeof BundleMark) == 0)
            readBundle(element, length, at, depth + 1);
        else
            readMessage(element, length, packet.groups[groupIndex]);
        pos += length;
    }
}

void PacketReader::readMessage(const unsigned char* data, std::size_t size,
                               OscTimedMessages& group) {
    const char* text = reinterpret_cast<const char*>(data);
    if (size == 0 || text[0] != '/')
        return fail(RemoteProblem::Malformed, "message address not starting with /");
    int result = 0;
    // liblo copies what it reads and leaves the buffer as it was.
    std::unique_ptr<std::remove_pointer_t<lo_message>, MessageDeleter> message(
        lo_message_deserialise(const_cast<unsigned char*>(data), size, &result));
    if (!message)
        return fail(RemoteProblem::Malformed, addressHint(text, size));
    OscMessage read;
    // liblo has checked that the address ends inside the message.
    read.address = std::string(text, strnlen(text, size));
    const char* types = lo_message_get_types(message.get());
    lo_arg** argv = lo_message_get_argv(message.get());
    const int count = lo_message_get_argc(message.get());
    for (int i = 0; i < count; ++i) {
        OscArgument argument;
        argument.type = types[i];
        // liblo's arguments lie on the packet's four-byte grid, which is less than its
        // argument union asks for: copy the bytes out instead of reading through the union.
        const void* value = argv[i];
        if (argument.type == LO_INT32)
            std::memcpy(&argument.i, value, sizeof argument.i);
        else if (argument.type == LO_INT64)
            std::memcpy(&argument.h, value, sizeof argument.h);
        else if (argument.type == LO_FLOAT)
            std::memcpy(&argument.f, value, sizeof argument.f);
        else if (argument.type == LO_DOUBLE)
            std::memcpy(&argument.d, value, sizeof argument.d);
        else if (argument.type == LO_STRING || argument.type == LO_SYMBOL)
            argument.s = static_cast<const char*>(value);
        read.arguments.push_back(std::move(argument));
    }
    group.messages.push_back(std::move(read));
}

}  // namespace

OscPacket ReadOscPacket(const char* data, std::size_t size) {
    PacketReader reader;
    if (size == 0 || size % 4 != 0) {
        reader.packet.fault =
            RemoteFault{RemoteProblem::Malformed, "packet size not a multiple of 4"};
        return reader.packet;
    }
    reader.readElement(reinterpret_cast<const unsigned char*>(data), size, OscImmediately, 0);
    if (reader.packet.fault)
        reader.packet.groups.clear();
    // Groups that hold nothing (a bundle of bundles) have nothing to apply.
    std::erase_if(reader.packet.groups,
                  [](const OscTimedMessages& g) { return g.messages.empty(); });
    return reader.packet;
}

std::int64_t OscTimeTagToUnixMs(std::uint64_t timeTag) {
    const std::uint64_t seconds = timeTag >> 32;
    if (timeTag == OscImmediately || seconds < SecondsTo1970)
        return 0;
    const std::uint64_t fraction = timeTag & 0xffffffffu;
    // Rounded up: a bundle is never due before its time.
    const std::uint64_t ms = (fraction * 1000 + 0xffffffffu) >> 32;
    return static_cast<std::int64_t>((seconds - SecondsTo1970) * 1000 + ms);
}
