/*
 * Turns OSC messages into lists of changes, checking each value against the kind of target it is
 * meant for. A packet is read first, then its messages are resolved to targets, and each target's
 * value is checked before a change is recorded. Changes keep the grouping and time tags of the
 * packet. Both levels are all or nothing: one bad target drops its message, and one bad message
 * drops the packet.
 */
#include "remote/OscDispatch.h"

#include <cmath>

namespace {

// The detail shows what was sent in OSC's own notation, for example "/kelvor/lights ,ff" for two
// floats.
OscFault wrongArguments(const OscMessage& message) {
    std::string types;
    for (const OscArgument& argument : message.arguments)
        types += argument.type;
    return {OscProblem::WrongArguments, message.address + " ," + types};
}

// The one type tag a kind accepts, or nothing for a kind that takes no argument. Types are not
// converted: a knob sent the whole number 1 is refused.
std::optional<char> argumentType(OscTargetKind kind) {
    switch (kind) {
        case OscTargetKind::Knob:
            return 'f';
        case OscTargetKind::Circles:
            return 's';
        case OscTargetKind::State:
            return std::nullopt;
        default:
            return 'i';
    }
}

// The change a message makes to one target, or the fault when the value does not fit it.
std::optional<OscFault> valueFor(const OscTarget& target, const OscMessage& message,
                                 OscChange& change) {
    const std::optional<char> type = argumentType(target.kind);
    if (!type)
        return message.arguments.empty() ? std::nullopt
                                         : std::optional<OscFault>(wrongArguments(message));
    // Passing this test also settles which field of the argument holds the value, so the cases
    // below read theirs without asking again.
    if (message.arguments.size() != 1 || message.arguments[0].type != *type)
        return wrongArguments(message);
    const OscArgument& argument = message.arguments[0];
    const OscFault outOfRange{OscProblem::OutOfRange, message.address};
    switch (target.kind) {
        case OscTargetKind::Knob:
            // NaN compares false with both bounds and would pass the range test alone, hence
            // isfinite. Both ends, 0 and 1, are allowed.
            if (!std::isfinite(argument.f) || argument.f < 0 || argument.f > 1)
                return outOfRange;
            change.position = argument.f;
            return std::nullopt;
        case OscTargetKind::Circles:
            change.value = CirclesModeFromName(argument.s);
            if (change.value < 0)
                return OscFault{OscProblem::OutOfRange, message.address + " " + argument.s};
            return std::nullopt;
        case OscTargetKind::Lever:
            if (argument.i < 0 || argument.i > 7)
                return outOfRange;
            change.value = argument.i;
            return std::nullopt;
        // The remaining kinds are on or off, so 0 and 1 are the whole range.
        default:
            if (argument.i != 0 && argument.i != 1)
                return outOfRange;
            change.value = argument.i;
            return std::nullopt;
    }
}

}  // namespace

std::optional<OscFault> DispatchOscMessage(const OscAddressSpace& space, const OscMessage& message,
                                           std::vector<OscChange>& changes) {
    OscFault fault;
    const std::vector<int> targets = space.resolve(message.address, &fault);
    if (targets.empty())
        return fault;
    // Every target the address names must take the value, or none changes.
    std::vector<OscChange> asked;
    for (int index : targets) {
        OscChange change{.target = index};
        if (std::optional<OscFault> problem = valueFor(space.target(index), message, change))
            return problem;
        if (space.target(index).kind != OscTargetKind::Lamps) {
            asked.push_back(change);
            continue;
        }
        // The group address is replaced by one change per lamp with the same value, so no change
        // in the result carries the Lamps target itself.
        for (int lamp = 0; lamp < space.size(); ++lamp) {
            if (space.target(lamp).kind == OscTargetKind::Lamp)
                asked.push_back({.target = lamp, .value = change.value});
        }
    }
    changes.insert(changes.end(), asked.begin(), asked.end());
    return std::nullopt;
}

OscDispatch DispatchOscPacket(const OscAddressSpace& space, const char* data, std::size_t size) {
    OscDispatch dispatch;
    OscPacket packet = ReadOscPacket(data, size);
    if (packet.fault) {
        dispatch.fault = std::move(packet.fault);
        return dispatch;
    }
    for (const OscTimedMessages& group : packet.groups) {
        OscTimedChanges timed{group.timeTag, {}};
        for (const OscMessage& message : group.messages) {
            // Changes go straight into this group's list, so several messages of one group add up
            // in the order they were sent.
            if (std::optional<OscFault> fault = DispatchOscMessage(space, message, timed.changes)) {
                // Groups finished earlier in the loop are dropped too, so a result with a fault
                // never carries changes.
                dispatch.groups.clear();
                dispatch.fault = std::move(fault);
                return dispatch;
            }
        }
        dispatch.groups.push_back(std::move(timed));
    }
    return dispatch;
}
