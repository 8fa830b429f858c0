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
// 7); a position for a knob (a real number 0 to 1, or the whole numbers 0 and 1); a mode name
// in any case for the circles; nothing for a state request. Not-a-number and infinities are
// refused everywhere.
// On a value that does not fit, the problem is wrong arguments or out of range; the caller
// names the address.
std::optional<RemoteProblem> TakeTargetValue(TargetKind kind, std::span<const RemoteValue> values,
                                             float* taken);

// The twin circles' modes as the menu orders them: "cw,cw", "ccw,ccw", "cw,ccw", "ccw,cw",
// "off". A name of none of them gives -1; a mode of none of them an empty name.
int CirclesModeFromName(const std::string& name);
const char* CirclesModeName(int mode);

// A reading as a whole number, position or name.
TargetReading WholeReading(std::int32_t value);
TargetReading PositionReading(float position);
TargetReading NameReading(std::string name);
