#pragma once

#include "remote/RemoteFault.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One argument of a message as the sender typed it; only the types the console takes carry
// their value.
struct OscArgument {
    char type = 0;
    std::int32_t i = 0;  // 'i'
    std::int64_t h = 0;  // 'h'
    float f = 0;         // 'f'
    double d = 0;        // 'd'
    std::string s;       // 's', 'S'
};

struct OscMessage {
    std::string address;
    std::vector<OscArgument> arguments;
};

// An OSC time tag: seconds since 1900 in the upper half, fractions of a second in the lower.
// The value 1 means "at once".
inline constexpr std::uint64_t OscImmediately = 1;

// Messages that are due together: a bare message, or the messages of one bundle.
struct OscTimedMessages {
    std::uint64_t timeTag = OscImmediately;
    std::vector<OscMessage> messages;
};

// A packet read whole: every group, or the fault that refuses all of it.
struct OscPacket {
    std::vector<OscTimedMessages> groups;
    std::optional<RemoteFault> fault;
};

// Reads a UDP packet: a message, or a bundle of messages and nested bundles. The bundle's frame
// is read here, each message by liblo. A nested bundle is due at its own time tag, but never
// before the bundle around it.
OscPacket ReadOscPacket(const char* data, std::size_t size);

// A time tag as milliseconds since 1970, rounded up to the next whole one, or 0 for "at once" and
// any time before 1970.
std::int64_t OscTimeTagToUnixMs(std::uint64_t timeTag);
