#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One message the console sends: an address with one whole number, float or string.
struct OscOutgoing {
    std::string address;
    char type = 'i';
    std::int32_t i = 0;
    float f = 0;
    std::string s;
    bool operator==(const OscOutgoing&) const = default;
};

inline OscOutgoing OscInt(std::string address, std::int32_t value) {
    OscOutgoing message;
    message.address = std::move(address);
    message.i = value;
    return message;
}
inline OscOutgoing OscFloat(std::string address, float value) {
    OscOutgoing message;
    message.address = std::move(address);
    message.type = 'f';
    message.f = value;
    return message;
}
inline OscOutgoing OscString(std::string address, std::string value) {
    OscOutgoing message;
    message.address = std::move(address);
    message.type = 's';
    message.s = std::move(value);
    return message;
}

enum class OscFraming { MessageWhenSingle, AlwaysBundle };

// The packet for a list of messages, written by liblo: a bare message when there is one and
// the framing allows it, otherwise one bundle to be applied at once. Empty for no messages.
QByteArray WriteOscPacket(const std::vector<OscOutgoing>& messages, OscFraming framing);
