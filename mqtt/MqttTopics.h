#pragma once

#include "remote/RemoteFault.h"
#include "remote/TargetTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The console's targets as MQTT topics under a prefix. What every console on the prefix shares
// lives under the prefix itself (PREFIX/panel/N/CONTROL, PREFIX/lights, PREFIX/circles); what
// stays one console's own (its shown panels and its hum) under PREFIX/console/NAME/. A command
// is the state topic followed by /set; every lamp at once is PREFIX/lamps/set.
class MqttTopics {
public:
    // What a topic received under the prefix means.
    struct Meaning {
        enum class Role {
            SharedState,    // a shared target's state
            SharedCommand,  // a command for a shared target (or for every lamp)
            OwnCommand,     // a command for one of this console's own targets
            OwnState,       // this console's own state, as it published it
            Status,         // a console's status, online or offline
            Published,      // how many shared values a console has published on its connection
            OtherConsole,   // another console's own state or commands
            Discovery,      // not under the prefix (the discovery topics this console publishes)
            Unknown,
        };
        Role role = Role::Unknown;
        int target = -1;
        std::string console;  // for a status or a count: whose
        RemoteFault fault;    // for an unknown topic: why
    };

    MqttTopics(const TargetTable& table, std::string prefix, std::string console);

    const std::string& prefix() const { return m_prefix; }
    const std::string& console() const { return m_console; }
    // The state topic of a target; empty for one without a state (every lamp at once).
    const std::string& stateTopic(int target) const { return m_stateTopics.at(target); }
    // The command topic of a target; empty for one that takes no commands (the state request).
    std::string commandTopic(int target) const;
    // Whether every console on the prefix shares the target, or it is each console's own.
    bool isShared(int target) const;
    // The status topic of a console, this one by default.
    std::string statusTopic(const std::string& console = {}) const;
    // Where this console tells, now and then while it publishes, how many shared values it has
    // published on its connection, so that the others can tell whether they missed any.
    std::string publishedTopic() const { return m_prefix + "/console/" + m_console + "/published"; }
    // The one subscription that brings everything under the prefix.
    std::string subscription() const { return m_prefix + "/#"; }
    // Filters that bring the shared state and nothing else: no commands, no console's own topics.
    std::vector<std::string> sharedStateFilters() const {
        return {m_prefix + "/panel/+/+", m_prefix + "/lights", m_prefix + "/circles"};
    }

    Meaning meaning(std::string_view topic) const;

private:
    const TargetTable& m_table;
    std::string m_prefix;
    std::string m_console;
    std::vector<std::string> m_stateTopics;
};

// A payload longer than this is refused unread.
inline constexpr std::size_t MqttPayloadLimit = 64;

// The payload that tells a reading: 1 or 0, a lever's angle, a knob's position from 0 to 1 with
// up to four decimals, the circles' mode name.
std::string MqttPayloadOf(const TargetReading& reading);

// The payload that tells a value a target's rule has taken, as its reading would tell it.
std::string PayloadOfValue(TargetKind kind, float value);

// A payload as a value: a number as a whole or a real one, anything else as text. The target's
// value rule, the same as for every transport, then decides whether it fits (1, 0, on, off,
// true, false for what is on or off; an angle; a position; a mode name).
RemoteValue MqttValueOf(std::string_view payload);

// Whether a text may stand in a topic as the prefix (levels without wildcards) or as a console's
// name (one level of letters, digits, '-', '_' and '.').
bool IsMqttPrefix(std::string_view prefix);
bool IsMqttConsoleName(std::string_view name);
