#include "remote/ValueRule.h"

#include <cmath>

namespace {

const char* const CirclesModes[] = {"cw,cw", "ccw,ccw", "cw,ccw", "ccw,cw", "off"};
constexpr int CirclesModeCount = 5;

using Problem = std::optional<RemoteProblem>;

Problem onOff(const RemoteValue& value, float* taken) {
    if (value.form != RemoteValue::Form::Whole)
        return RemoteProblem::WrongArguments;
    if (value.whole != 0 && value.whole != 1)
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(value.whole);
    return std::nullopt;
}

Problem leverAngle(const RemoteValue& value, float* taken) {
    if (value.form != RemoteValue::Form::Whole)
        return RemoteProblem::WrongArguments;
    if (value.whole < 0 || value.whole > 7)
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(value.whole);
    return std::nullopt;
}

Problem knobPosition(const RemoteValue& value, float* taken) {
    if (value.form != RemoteValue::Form::Real)
        return RemoteProblem::WrongArguments;
    if (!std::isfinite(value.real) || value.real < 0 || value.real > 1)
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(value.real);
    return std::nullopt;
}

Problem circlesMode(const RemoteValue& value, float* taken) {
    if (value.form != RemoteValue::Form::Text)
        return RemoteProblem::WrongArguments;
    const int mode = CirclesModeFromName(value.text);
    if (mode < 0)
        return RemoteProblem::OutOfRange;
    *taken = static_cast<float>(mode);
    return std::nullopt;
}

}  // namespace

std::optional<RemoteProblem> TakeTargetValue(TargetKind kind, std::span<const RemoteValue> values,
                                             float* taken) {
    *taken = 0;
    if (kind == TargetKind::State)
        return values.empty() ? Problem() : RemoteProblem::WrongArguments;
    if (values.size() != 1)
        return RemoteProblem::WrongArguments;
    const RemoteValue& value = values.front();
    switch (kind) {
        case TargetKind::Lever:
            return leverAngle(value, taken);
        case TargetKind::Knob:
            return knobPosition(value, taken);
        case TargetKind::Circles:
            return circlesMode(value, taken);
        default:
            return onOff(value, taken);
    }
}

int CirclesModeFromName(const std::string& name) {
    for (int mode = 0; mode < CirclesModeCount; ++mode) {
        if (name == CirclesModes[mode])
            return mode;
    }
    return -1;
}

const char* CirclesModeName(int mode) {
    return mode >= 0 && mode < CirclesModeCount ? CirclesModes[mode] : "";
}

TargetReading WholeReading(std::int32_t value) {
    return {.form = TargetReading::Form::Whole, .whole = value};
}

TargetReading PositionReading(float position) {
    return {.form = TargetReading::Form::Position, .position = position};
}

TargetReading NameReading(std::string name) {
    return {.form = TargetReading::Form::Name, .name = std::move(name)};
}
