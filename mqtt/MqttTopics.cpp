/*
 * Translates between targets and MQTT topics and between values and payload texts, and tests the
 * names that go into topics. The constructor builds one state topic per target, and command topics
 * are derived from those by adding "/set". For an arriving topic, meaning() goes the other way and
 * yields a role with a target or console, or a fault. MqttPayloadOf and PayloadOfValue write
 * payloads, MqttValueOf reads them. The constructor takes prefix and console name as given;
 * IsMqttPrefix and IsMqttConsoleName are separate tests.
 */
#include "mqtt/MqttTopics.h"

#include "panels/Pan4.h"
#include "remote/ValueRule.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Both limits count bytes, so a prefix with multi-byte UTF-8 letters reaches its limit with fewer
// characters.
constexpr std::size_t PrefixLimit = 128;
constexpr std::size_t NameLimit = 64;

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end) {
    // The size test comes first because the unsigned subtraction would wrap for a shorter text and
    // substr would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::optional<double> number(std::string_view text) {
    double value = 0;
    // The whole text must be used up, so "1x" and "1 " are no numbers. from_chars also reads "inf"
    // and "nan", which the finite test turns away.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The target's name under the console as a topic's levels.
bool isOwn(const RemoteTarget& target) {
    // The constructor, isShared and meaning all decide by this test, so a kind added here moves
    // below the console's level in all of them.
    return target.kind == TargetKind::Hum || target.kind == TargetKind::PanelShow;
}

}  // namespace

MqttTopics::MqttTopics(const TargetTable& table, std::string prefix, std::string console)
    : m_table(table), m_prefix(std::move(prefix)), m_console(std::move(console)) {
    for (int index = 0; index < table.size(); ++index) {
        const RemoteTarget& target = table.target(index);
        // The empty entry keeps the list in step with the table, so that a target's index finds
        // its topic.
        if (target.kind == TargetKind::Lamps || target.kind == TargetKind::State)
            m_stateTopics.emplace_back();
        else if (isOwn(target))
            m_stateTopics.push_back(m_prefix + "/console/" + m_console + "/" + target.name);
        else
            m_stateTopics.push_back(m_prefix + "/" + target.name);
    }
}

std::string MqttTopics::commandTopic(int target) const {
    const RemoteTarget& shown = m_table.target(target);
    if (shown.kind == TargetKind::State)
        return {};
    // Lamps takes commands but has no state topic; adding to that empty text would give just
    // "/set".
    if (shown.kind == TargetKind::Lamps)
        return m_prefix + "/" + shown.name + "/set";
    return stateTopic(target) + "/set";
}

bool MqttTopics::isShared(int target) const {
    return !isOwn(m_table.target(target));
}

std::string MqttTopics::statusTopic(const std::string& console) const {
    return m_prefix + "/console/" + (console.empty() ? m_console : console) + "/status";
}

MqttTopics::Meaning MqttTopics::meaning(std::string_view topic) const {
    using Role = Meaning::Role;
    Meaning meaning;
    // The slash belongs to the comparison: with prefix "kelvor", the topic "kelvor2/lights" is not
    // taken for one of ours.
    const std::string prefix = m_prefix + "/";
    if (!startsWith(topic, prefix)) {
        meaning.role = Role::Discovery;
        return meaning;
    }
    std::string_view rest = topic.substr(prefix.size());
    const bool command = endsWith(rest, "/set");
    if (command)
        rest.remove_suffix(4);
    if (startsWith(rest, "console/")) {
        std::string_view inConsole = rest.substr(8);
        const std::size_t slash = inConsole.find('/');
        // Without a slash, substr takes all that is left as the console and the rest stays empty,
        // which a status or published topic never matches.
        const std::string_view who = inConsole.substr(0, slash);
        const std::string_view what =
            slash == std::string_view::npos ? std::string_view() : inConsole.substr(slash + 1);
        // The console is not compared with our own here, so this console's own status gets the
        // same role, with its name filled in. With "/set" at the end the topic goes on to the
        // table lookup instead.
        if ((what == "status" || what == "published") && !command) {
            meaning.role = what == "status" ? Role::Status : Role::Published;
            meaning.console = std::string(who);
            return meaning;
        }
        const int index = m_table.find(std::string(what));
        if (index >= 0 && isOwn(m_table.target(index))) {
            // Another console's own target is a valid topic, so it gets a role of its own rather
            // than a fault, and no target index.
            if (who != m_console) {
                meaning.role = Role::OtherConsole;
                return meaning;
            }
            meaning.role = command ? Role::OwnCommand : Role::OwnState;
            meaning.target = index;
            return meaning;
        }
    } else {
        const int index = m_table.find(std::string(rest));
        if (index >= 0) {
            const TargetKind kind = m_table.target(index).kind;
            const bool stateless = kind == TargetKind::Lamps;
            // Three cases fall through to the fault: a State target, an own target named outside
            // the console level, and Lamps without "/set".
            if (kind != TargetKind::State && !isOwn(m_table.target(index)) &&
                (command || !stateless)) {
                meaning.role = command ? Role::SharedCommand : Role::SharedState;
                meaning.target = index;
                return meaning;
            }
        }
    }
    meaning.fault = {RemoteProblem::UnknownAddress, std::string(topic)};
    // A panel's control: a panel number outside 1 to 6, or a control the panel does not have.
    if (startsWith(rest, "panel/")) {
        std::string_view after = rest.substr(6);
        const std::string_view panel = after.substr(0, after.find('/'));
        int number = 0;
        const auto [end, error] =
            std::from_chars(panel.data(), panel.data() + panel.size(), number);
        // "panel/7/X" and "panel/6x/X" give NoSuchPanel, as the digits must fill the level;
        // "panel/6/X" with an unknown X gives NoSuchControl.
        const bool good = error == std::errc() && end == panel.data() + panel.size() &&
                          number >= 1 && number <= 6;
        meaning.fault.problem = good ? RemoteProblem::NoSuchControl : RemoteProblem::NoSuchPanel;
    }
    return meaning;
}

std::string MqttPayloadOf(const TargetReading& reading) {
    switch (reading.form) {
        case TargetReading::Form::Whole:
            return std::to_string(reading.whole);
        case TargetReading::Form::Position: {
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", static_cast<double>(reading.position));
            std::string shown(text);
            // Four decimals always leave a point, which stops the loop before the digits in front
            // of it: 0.5 goes from "0.5000" to "0.5", 10 from "10.0000" over "10." to "10". A tiny
            // negative value such as -0.00001 ends as "-0" and is sent as "0".
            while (shown.back() == '0')
                shown.pop_back();
            if (shown.back() == '.')
                shown.pop_back();
            return shown == "-0" ? "0" : shown;
        }
        case TargetReading::Form::Name:
            return reading.name;
    }
    return {};
}

std::string PayloadOfValue(TargetKind kind, float value) {
    // Goes through the same writers as a reading, so a value applied as a float and the same value
    // read from a target give the same text. The cast for the other kinds drops any fraction.
    switch (kind) {
        case TargetKind::Knob:
            return MqttPayloadOf(PositionReading(value));
        case TargetKind::Circles:
            return MqttPayloadOf(
                NameReading(TwinCirclesModeName(static_cast<std::uint8_t>(value))));
        default:
            return MqttPayloadOf(WholeReading(static_cast<std::int32_t>(value)));
    }
}

RemoteValue MqttValueOf(std::string_view payload) {
    RemoteValue value;
    const std::optional<double> real = number(payload);
    // An empty payload is no number either and comes out as an empty Text.
    if (!real) {
        value.form = RemoteValue::Form::Text;
        value.text = std::string(payload);
        return value;
    }
    // A number without a fraction ("1", "1.0") is a whole one; the target's rule takes either.
    const bool whole = *real == std::floor(*real) && std::abs(*real) < 1e9;
    // "3.0" gives Whole with 3, "2.5" gives Real with whole left at 0. From 1e9 on even a whole
    // number stays Real, which keeps the cast in range. The real field is filled in both cases.
    value.form = whole ? RemoteValue::Form::Whole : RemoteValue::Form::Real;
    value.whole = whole ? static_cast<std::int64_t>(*real) : 0;
    value.real = *real;
    return value;
}

bool IsMqttPrefix(std::string_view prefix) {
    // Slashes at the ends or doubled would make empty topic levels, and topics beginning with '$'
    // are set apart by MQTT for the broker's own use.
    if (prefix.empty() || prefix.size() > PrefixLimit || prefix.front() == '/' ||
        prefix.back() == '/' || prefix.front() == '$' || prefix.find("//") != std::string::npos)
        return false;
    for (const char c : prefix) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the control
        // character test; as unsigned they pass. '+' and '#' are wildcards and not allowed in a
        // topic that is published to.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '+' || c == '#' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

bool IsMqttConsoleName(std::string_view name) {
    if (name.empty() || name.size() > NameLimit)
        return false;
    for (const char c : name) {
        // Leaving out the slash keeps the name a single topic level, which meaning() relies on
        // when it cuts the console at the first slash.
        const bool good = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!good)
            return false;
    }
    return true;
}
