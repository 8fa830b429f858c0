/*
 * Turns one value from a sender into the float a change carries, or into the problem to report.
 * TakeTargetValue checks the count of values, then picks the rule by the target's kind; each rule
 * writes its result only once the value has passed, so after a refusal the result stays 0. The
 * reading helpers at the end go the other way, wrapping a control's value in the form its
 * listeners get.
 */
#include "remote/ValueRule.h"

#include <cmath>

namespace {

using Problem = std::optional<RemoteProblem>;
using Form = RemoteValue::Form;

// Changes only ASCII A to Z, whatever the locale, so the bytes of other UTF-8 letters pass
// unaltered.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whole numbers: 0 is off, any other on. Real numbers: half or more is on, as a fader or a
// button sending 1.0 and 0.0 means it. Truth values as they are; a few words in any case.
Problem onOff(const RemoteValue& value, float* taken) {
    bool on = false;
    switch (value.form) {
        case Form::Whole:
            on = value.whole != 0;
            break;
        case Form::Real:
            // Without this check not-a-number would compare as off and positive infinity as on.
            if (!std::isfinite(value.real))
                return RemoteProblem::OutOfRange;
            on = value.real >= 0.5;
            break;
        case Form::Truth:
            on = value.truth;
            break;
        case Form::Text: {
            const std::string word = lowerCase(value.text);
            // "TRUE" arrives here as "true" and is on; a word with a space around it matches
            // nothing and is refused.
            if (word == "on" || word == "1" || word == "true")
                on = true;
            else if (word != "off" && word != "0" && word != "false")
                return RemoteProblem::OutOfRange;
            break;
        }
    }
    *taken = on ? 1 : 0;
    return std::nullopt;
}

// Any number whose value is a whole 0 to 7.
Problem leverAngle(const RemoteValue& value, float* taken) {
    double angle = 0;
    if (value.form == Form::Whole)
        angle = static_cast<double>(value.whole);
    else if (value.form == Form::Real)
        angle = value.real;
    else
        return RemoteProblem::WrongArguments;
    // 3.0 equals its floor and is taken as 3, while 3.5 and 8 are refused. Large whole numbers may
    // round on their way to double, but stay far above 7.
    if (!std::isfinite(angle) || angle < 0 || angle > 7 || angle != std::floor(angle))
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(angle);
    return std::nullopt;
}

// Real numbers 0 to 1, and the whole numbers 0 and 1 for the two stops.
Problem knobPosition(const RemoteValue& value, float* taken) {
    double position = 0;
    if (value.form == Form::Real)
        position = value.real;
    else if (value.form == Form::Whole)
        position = static_cast<double>(value.whole);
    else
        return RemoteProblem::WrongArguments;
    // The range alone limits whole numbers to 0 and 1; a whole 2 is out of range, not a wrong
    // type.
    if (!std::isfinite(position) || position < 0 || position > 1)
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(position);
    return std::nullopt;
}

// The target's own lookup decides which names exist; a target without one refuses every text as
// out of range.
Problem name(const RemoteTarget& target, const RemoteValue& value, float* taken) {
    if (value.form != Form::Text)
        return RemoteProblem::WrongArguments;
    const std::optional<int> number =
        target.named ? target.named(lowerCase(value.text)) : std::nullopt;
    if (!number)
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(*number);
    return std::nullopt;
}

}  // namespace

std::optional<RemoteProblem> TakeTargetValue(const RemoteTarget& target,
                                             std::span<const RemoteValue> values, float* taken) {
    const TargetKind kind = target.kind;
    *taken = 0;
    // Handled before the count check below, which would refuse a request that rightly carries no
    // value; the empty Problem means accepted.
    if (kind == TargetKind::State)
        return values.empty() ? Problem() : RemoteProblem::WrongArguments;
    // Also guarantees that front() below has an element to return.
    if (values.size() != 1)
        return RemoteProblem::WrongArguments;
    const RemoteValue& value = values.front();
    switch (kind) {
        case TargetKind::Lever:
            return leverAngle(value, taken);
        case TargetKind::Knob:
            return knobPosition(value, taken);
        case TargetKind::Circles:
            return name(target, value, taken);
        // Takes lamps, single or all at once, the switch, a panel's show, the lights and the hum.
        // A new kind lands here too unless it gets a case of its own.
        default:
            return onOff(value, taken);
    }
}

// This and the next two leave the target at -1; TargetTable::read fills in the number.
TargetReading WholeReading(std::int32_t value) {
    TargetReading reading;
    reading.form = TargetReading::Form::Whole;
    reading.whole = value;
    return reading;
}

TargetReading PositionReading(float position) {
    TargetReading reading;
    reading.form = TargetReading::Form::Position;
    reading.position = position;
    return reading;
}

TargetReading NameReading(std::string name) {
    TargetReading reading;
    reading.form = TargetReading::Form::Name;
    reading.name = std::move(name);
    return reading;
}
