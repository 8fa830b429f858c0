#include "mqtt/MqttControl.h"

#include "mqtt/MqttDiscovery.h"
#include "platform/Application.h"
#include "remote/ValueRule.h"

namespace {

constexpr char Online[] = "online";
constexpr char Offline[] = "offline";

}  // namespace

MqttControl::MqttControl(MqttOptions options, const std::array<TPanelFrame*, 6>& panels,
                         LauncherHooks hooks, GeneratorHooks generator, ProblemLog log)
    : m_options(std::move(options)),
      m_log(std::move(log)),
      m_targets(panels, std::move(hooks)),
      m_core(m_targets.table(), m_log),
      m_topics(m_targets.table(), m_options.prefix, m_options.name),
      m_client(
          [this] {
              MqttConnection connection = m_options.connection;
              connection.willTopic = m_topics.statusTopic();
              connection.willPayload = Offline;
              return connection;
          }(),
          m_options.name),
      m_generator(std::move(generator)) {
    const int size = m_targets.table().size();
    m_known.resize(size);
    m_inFlight.resize(size);
    m_seen.resize(size);
    m_core.listen([this](const std::vector<TargetReading>& changed) { told(changed); });
    m_targets.watch([this](int target) {
        if (m_applying && target >= 0)
            m_sideEffects.insert(target);
        m_core.changed(target);
    });
    m_client.onConnected = [this] { connected(); };
    m_client.onDisconnected = [this] { m_caughtUp = false; };
    m_client.onMessage = [this](const MqttClient::Message& message) {
        Guard([&] { received(message); });
    };
    // Until the broker says otherwise this console is alone on the prefix.
    for (int target : m_targets.table().stateTargets())
        m_known[target] = payloadNow(target);
}

MqttControl::~MqttControl() {
    finish();
}

void MqttControl::start() {
    m_client.start();
}

void MqttControl::finish() {
    if (m_client.connected())
        m_client.publish(m_topics.statusTopic(), Offline, true);
    m_client.finish();
}

bool MqttControl::leads() const {
    for (const auto& [name, online] : m_online) {
        if (online && name < m_options.name)
            return false;
    }
    return true;
}

// Subscribed first, then online: the broker hands over the retained state before the echo of
// this console's own status, which tells that it has all of it.
void MqttControl::connected() {
    m_caughtUp = false;
    std::fill(m_seen.begin(), m_seen.end(), false);
    std::fill(m_inFlight.begin(), m_inFlight.end(), 0);
    m_client.subscribe(m_topics.subscription());
    m_client.publish(m_topics.statusTopic(), Online, true);
}

void MqttControl::received(const MqttClient::Message& message) {
    using Role = MqttTopics::Meaning::Role;
    if (message.payload.size() > MqttPayloadLimit) {
        return m_log.report({RemoteProblem::Malformed, "payload too long on " + message.topic});
    }
    const MqttTopics::Meaning meaning = m_topics.meaning(message.topic);
    switch (meaning.role) {
        case Role::Status:
            return status(meaning.console, message.payload, message.origin);
        case Role::SharedState:
            return state(meaning.target, message);
        case Role::SharedCommand:
            // One console carries it out; the others hear its outcome.
            if (leads())
                command(meaning.target, message);
            return;
        case Role::OwnCommand:
            return command(meaning.target, message);
        case Role::OwnState:
        case Role::OtherConsole:
        case Role::Discovery:
            return;
        case Role::Unknown:
            return m_log.report(meaning.fault);
    }
}

void MqttControl::status(const std::string& console, const std::string& payload,
                         const std::string& origin) {
    if (console == m_options.name) {
        if (payload == Online && origin == m_options.name && !m_caughtUp)
            caughtUp();
        return;
    }
    m_online[console] = payload == Online;
    updateGenerator();
}

std::optional<float> MqttControl::valueOf(int target, const MqttClient::Message& message) {
    const RemoteValue value = MqttValueOf(message.payload);
    float taken = 0;
    if (const std::optional<RemoteProblem> problem =
            TakeTargetValue(m_targets.table().target(target), std::span(&value, 1), &taken)) {
        m_log.report({*problem, message.topic + " '" + message.payload + "'"});
        return std::nullopt;
    }
    return taken;
}

void MqttControl::state(int target, const MqttClient::Message& message) {
    m_seen[target] = true;
    if (!message.origin.empty() && message.origin == m_options.name && m_inFlight[target] > 0) {
        // A newer own value of the topic is still on its way; this one is already past.
        if (--m_inFlight[target] > 0)
            return;
    }
    // Changed here while away: this console's value goes to the broker once caught up.
    if (!m_caughtUp && m_changedAway.contains(target))
        return;
    // Changed here and not yet told: this console's value follows in the broker's order, and
    // the older one must not undo it meanwhile.
    if (m_caughtUp && m_known[target] != payloadNow(target))
        return;
    const std::optional<float> value = valueOf(target, message);
    if (!value)
        return;
    // What the console shows already is not applied again: a knob put again at its stop would
    // raise the stop's event once more.
    const std::string payload = PayloadOfValue(m_targets.table().target(target).kind, *value);
    if (payloadNow(target) == payload) {
        m_known[target] = payload;
        return;
    }
    applyReceived(target, *value);
}

// Applied at once, in the broker's order, and taken as what the broker holds; so are the
// changes it brings about on this console (a knob at its stop turns its lamp off), which the
// console that published the value has published too.
void MqttControl::applyReceived(int target, float value) {
    m_sideEffects.clear();
    m_applying = true;
    Guard([&] { m_targets.table().apply({target, value}); });
    m_applying = false;
    m_known[target] = payloadNow(target);
    for (int effect : m_sideEffects) {
        if (m_topics.isShared(effect))
            m_known[effect] = payloadNow(effect);
    }
    m_sideEffects.clear();
    if (m_targets.table().target(target).kind == TargetKind::Lights)
        updateGenerator();
}

void MqttControl::command(int target, const MqttClient::Message& message) {
    const TargetKind kind = m_targets.table().target(target).kind;
    std::vector<TargetChange> changes;
    if (kind == TargetKind::Lamps) {
        const RemoteValue value = MqttValueOf(message.payload);
        if (const std::optional<RemoteProblem> problem =
                m_targets.table().take(target, std::span(&value, 1), changes))
            return m_log.report({*problem, message.topic + " '" + message.payload + "'"});
    } else {
        const std::optional<float> value = valueOf(target, message);
        if (!value)
            return;
        changes.push_back({target, *value});
    }
    m_core.submit({RemoteCore::Group{0, std::move(changes)}}, StateRequest{});
}

void MqttControl::caughtUp() {
    m_caughtUp = true;
    for (int target : m_targets.table().stateTargets()) {
        const bool own = !m_topics.isShared(target);
        if (own || !m_seen[target] || m_changedAway.contains(target)) {
            if (const std::optional<std::string> payload = payloadNow(target)) {
                m_known[target] = payload;
                publishState(target, *payload);
            }
        }
    }
    m_changedAway.clear();
    if (!m_discoveryDone) {
        m_discoveryDone = true;
        publishDiscovery();
    }
    updateGenerator();
}

void MqttControl::told(const std::vector<TargetReading>& changed) {
    for (const TargetReading& reading : changed) {
        const std::string payload = MqttPayloadOf(reading);
        std::optional<std::string>& known = m_known[reading.target];
        if (known == payload)
            continue;
        known = payload;
        if (m_caughtUp)
            publishState(reading.target, payload);
        else
            m_changedAway.insert(reading.target);
    }
    updateGenerator();
}

void MqttControl::publishState(int target, const std::string& payload) {
    const std::string& topic = m_topics.stateTopic(target);
    if (topic.empty() || !m_client.publish(topic, payload, true)) {
        m_changedAway.insert(target);
        return;
    }
    if (m_topics.isShared(target))
        ++m_inFlight[target];
}

void MqttControl::publishDiscovery() {
    for (const MqttRetained& config :
         DiscoveryConfigs(m_targets.table(), m_topics, m_options.discovery))
        m_client.publish(config.topic, config.payload, true);
}

// The generator runs on the leading console while the show is on, and nowhere else.
void MqttControl::updateGenerator() {
    if (!m_generator.running || !m_generator.run)
        return;
    const int lights = m_targets.table().find("lights");
    const std::optional<TargetReading> reading = m_targets.table().read(lights);
    const bool run = reading && reading->whole == 1 && leads();
    if (run != m_generator.running())
        m_generator.run(run);
}

std::optional<std::string> MqttControl::payloadNow(int target) const {
    const std::optional<TargetReading> reading = m_targets.table().read(target);
    if (!reading)
        return std::nullopt;
    return MqttPayloadOf(*reading);
}
