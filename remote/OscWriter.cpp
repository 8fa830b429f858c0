/*
 * Turns the console's outgoing messages into the bytes of one OSC packet: liblo builds and
 * serialises them, alone or in a bundle, and the result is copied into a QByteArray while liblo's
 * own objects are freed.
 */
#include "remote/OscWriter.h"

#include <lo/lo_lowlevel.h>

#include <cstdlib>
#include <memory>

namespace {

lo_message makeMessage(const OscOutgoing& outgoing) {
    lo_message message = lo_message_new();
    if (outgoing.type == 'f')
        lo_message_add_float(message, outgoing.f);
    else if (outgoing.type == 's')
        lo_message_add_string(message, outgoing.s.c_str());
    else
        lo_message_add_int32(message, outgoing.i);
    return message;
}

// Given no destination, liblo allocates the serialised data with malloc, so the block is copied
// and must be released with free, not delete.
QByteArray takeBuffer(void* data, std::size_t size) {
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    std::free(data);
    return bytes;
}

}  // namespace

QByteArray WriteOscPacket(const std::vector<OscOutgoing>& messages, OscFraming framing) {
    if (messages.empty())
        return {};
    std::size_t size = 0;
    if (messages.size() == 1 && framing == OscFraming::MessageWhenSingle) {
        lo_message message = makeMessage(messages.front());
        void* data =
            lo_message_serialise(message, messages.front().address.c_str(), nullptr, &size);
        lo_message_free(message);
        return takeBuffer(data, size);
    }
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    for (const OscOutgoing& outgoing : messages)
        lo_bundle_add_message(bundle, outgoing.address.c_str(), makeMessage(outgoing));
    void* data = lo_bundle_serialise(bundle, nullptr, &size);
    // The messages made in the loop are kept nowhere else, so they are freed together with their
    // bundle.
    lo_bundle_free_recursive(bundle);
    return takeBuffer(data, size);
}
