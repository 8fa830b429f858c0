/*
 * Turns OSC messages into target changes, leaving the question of which values fit to the target
 * table. Arguments are first brought into a few neutral forms (whole, real, truth, text), then
 * offered to each target that the address names. Faults from the table are put back into OSC terms
 * with the address of the message. A message or packet takes effect whole or yields just a fault.
 */
#include "remote/OscTranslate.h"

#include <span>

namespace {

// Lists the type tags as sent, for example "/kelvor/hum ,sf", so that the report shows the
// mismatch without the values.
RemoteFault wrongArguments(const OscMessage& message) {
    std::string types;
    for (const OscArgument& argument : message.arguments)
        types += argument.type;
    return {RemoteProblem::WrongArguments, message.address + " ," + types};
}

// An argument in the forms the value rules know, or nothing for a type they never take.
std::optional<RemoteValue> valueOf(const OscArgument& argument) {
    // Both widths of integer and of float end in one form, so a sender may use either and the
    // table sees no difference.
    RemoteValue value;
    switch (argument.type) {
        case 'i':
        case 'h':
            value.form = RemoteValue::Form::Whole;
            value.whole = argument.type == 'i' ? argument.i : argument.h;
            return value;
        case 'f':
        case 'd':
            value.form = RemoteValue::Form::Real;
            value.real = argument.type == 'f' ? argument.f : argument.d;
            return value;
        // OSC's T and F have no data bytes; the type tag is itself the value.
        case 'T':
        case 'F':
            value.form = RemoteValue::Form::Truth;
            value.truth = argument.type == 'T';
            return value;
        case 's':
        case 'S':
            value.form = RemoteValue::Form::Text;
            value.text = argument.s;
            return value;
        default:
            return std::nullopt;
    }
}

// A lone text argument is added to the detail, as in "/kelvor/circles sideways", because the
// refused word is what the sender needs to see. Wrong arguments are reported by their types
// instead.
RemoteFault faultOf(RemoteProblem problem, const OscMessage& message,
                    std::span<const RemoteValue> values) {
    if (problem == RemoteProblem::WrongArguments)
        return wrongArguments(message);
    std::string detail = message.address;
    if (values.size() == 1 && values.front().form == RemoteValue::Form::Text)
        detail += " " + values.front().text;
    return {problem, detail};
}

}  // namespace

std::optional<RemoteFault> TranslateOscMessage(const OscAddresses& addresses,
                                               const OscMessage& message,
                                               std::vector<TargetChange>& changes) {
    RemoteFault fault;
    const std::vector<int> targets = addresses.resolve(message.address, &fault);
    // The address is judged before the arguments, so a message wrong in both ways is reported for
    // its address.
    if (targets.empty())
        return fault;
    // Converted once, ahead of the targets, so an argument of an unusable type refuses the message
    // before the table is asked.
    std::vector<RemoteValue> values;
    for (const OscArgument& argument : message.arguments) {
        std::optional<RemoteValue> value = valueOf(argument);
        if (!value)
            return wrongArguments(message);
        values.push_back(std::move(*value));
    }
    // Every target the address names must take the value, or none changes.
    std::vector<TargetChange> asked;
    for (int target : targets) {
        // The table is given the local list, not the caller's, so leaving here throws away
        // whatever earlier targets had added.
        if (std::optional<RemoteProblem> problem = addresses.table().take(target, values, asked))
            return faultOf(*problem, message, values);
    }
    changes.insert(changes.end(), asked.begin(), asked.end());
    return std::nullopt;
}

OscRequests TranslateOscPacket(const OscAddresses& addresses, const char* data, std::size_t size) {
    OscRequests requests;
    OscPacket packet = ReadOscPacket(data, size);
    if (packet.fault) {
        requests.fault = std::move(packet.fault);
        return requests;
    }
    for (const OscTimedMessages& group : packet.groups) {
        OscTimedChanges timed{group.timeTag, {}};
        for (const OscMessage& message : group.messages) {
            if (std::optional<RemoteFault> fault =
                    TranslateOscMessage(addresses, message, timed.changes)) {
                // Clears the groups already translated, so that a late fault leaves nothing from
                // the packet to apply.
                requests.groups.clear();
                requests.fault = std::move(fault);
                return requests;
            }
        }
        requests.groups.push_back(std::move(timed));
    }
    return requests;
}
