#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a target of show control is. The kind decides the value rule a target takes and the
// form of its reading.
enum class TargetKind {
    Lamp,
    Lever,
    Switch,
    Knob,
    PanelShow,
    Lights,
    Circles,
    Hum,
    Lamps,
    State,
};

// One value as a sender gave it, in the few forms every transport's types fall into.
struct RemoteValue {
    enum class Form { Whole, Real, Truth, Text };
    Form form = Form::Whole;
    std::int64_t whole = 0;
    double real = 0;
    bool truth = false;
    std::string text;
};

// A target and the value it is to take: 0 or 1 for what is on or off, a lever's angle 0 to 7,
// the circles' mode number, a knob's position from 0 (top stop) to 1 (bottom stop).
struct TargetChange {
    int target = -1;
    float value = 0;
    bool operator==(const TargetChange&) const = default;
};

// What a target shows now: a whole number (on/off, a lever's angle), a knob's position, or the
// circles' mode name.
struct TargetReading {
    enum class Form { Whole, Position, Name };
    int target = -1;
    Form form = Form::Whole;
    std::int32_t whole = 0;
    float position = 0;
    std::string name;
    bool operator==(const TargetReading&) const = default;
};

// One target as the table holds it: its name under the console ("lights", "panel/6/Lever_Left"),
// its kind, its panel (1 to 6, or 0), and how it is changed and read. A target without apply
// changes nothing; one without read has no value to tell.
struct RemoteTarget {
    std::string name;
    TargetKind kind = TargetKind::Lamp;
    int panel = 0;
    std::function<void(float value)> apply;
    std::function<std::optional<TargetReading>()> read;
    // For a target whose values are names: the number of a name as written in lower case.
    std::function<std::optional<int>(std::string_view name)> named;
};

// A target without its behaviour, which the caller adds.
inline RemoteTarget NamedTarget(std::string name, TargetKind kind, int panel = 0) {
    RemoteTarget target;
    target.name = std::move(name);
    target.kind = kind;
    target.panel = panel;
    return target;
}

// Someone who asked for the whole state: who (one answer per sender and frame), and how the
// answer reaches them.
struct StateRequest {
    std::string sender;
    // The sender's address whatever its port, printable: shares of what waits are counted by it.
    std::string origin;
    std::function<void(const std::vector<TargetReading>& state)> answer;
};
