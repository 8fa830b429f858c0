#pragma once

#include "remote/OscAddressSpace.h"
#include "remote/OscPacket.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One thing a message asks for: a target and its new value. Lamps, levers, the switch, a
// panel's show, the lights and the hum take whole numbers, the circles a mode number, a knob a
// position from 0 (top stop) to 1 (bottom stop); a state request takes nothing.
struct OscChange {
    int target = -1;
    std::int32_t value = 0;
    float position = 0;
    bool operator==(const OscChange&) const = default;
};

struct OscTimedChanges {
    std::uint64_t timeTag;
    std::vector<OscChange> changes;
};

// What a packet asks for, checked whole: every group with its changes, or the first fault found,
// and then nothing at all.
struct OscDispatch {
    std::vector<OscTimedChanges> groups;
    std::optional<OscFault> fault;
};

// Checks one message against the console's addresses and appends what it asks for; on a fault
// appends nothing. "/kelvor/lamps" stands for every lamp.
std::optional<OscFault> DispatchOscMessage(const OscAddressSpace& space, const OscMessage& message,
                                           std::vector<OscChange>& changes);

OscDispatch DispatchOscPacket(const OscAddressSpace& space, const char* data, std::size_t size);
