#pragma once

#include "remote/RemoteFault.h"
#include "remote/RemoteTarget.h"

#include <optional>
#include <span>
#include <string>

// The values each kind of target takes, whatever the transport they came by, in the forms real
// senders use: on or off for the lamps, the switch, a panel's show, the lights and the hum (a
// whole number, 0 off and any other on; a real number, 0.5 or more on; true or false; the words
// on, off, 1, 0, true, false in any case); an angle for a lever (any number that is a whole 0 to
// 7); a position for a knob (a real number 0 to 1, or the whole numbers 0 and 1); a name in any
// case for a target that has names (the circles); nothing for a state request. Not-a-number and
// infinities are refused everywhere. On a value that does not fit, the problem is wrong arguments
// or out of range; the caller names the address.
std::optional<RemoteProblem> TakeTargetValue(const RemoteTarget& target,
                                             std::span<const RemoteValue> values, float* taken);

// A reading as a whole number, position or name.
TargetReading WholeReading(std::int32_t value);
TargetReading PositionReading(float position);
TargetReading NameReading(std::string name);
