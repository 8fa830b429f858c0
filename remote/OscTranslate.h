#pragma once

#include "remote/OscAddresses.h"
#include "remote/OscPacket.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct OscTimedChanges {
    std::uint64_t timeTag;
    std::vector<TargetChange> changes;
};

// What a packet asks of the console, checked whole: every group with its changes, or the first
// fault found, and then nothing at all.
struct OscRequests {
    std::vector<OscTimedChanges> groups;
    std::optional<RemoteFault> fault;
};

// Translates one message into the changes it asks for against the console's addresses and
// their targets' value rules, appended; on a fault appends nothing.
std::optional<RemoteFault> TranslateOscMessage(const OscAddresses& addresses,
                                               const OscMessage& message,
                                               std::vector<TargetChange>& changes);

// Reads a packet and translates every message of it.
OscRequests TranslateOscPacket(const OscAddresses& addresses, const char* data, std::size_t size);
