#include "mqtt/MqttControl.h"

#include "mqtt/MqttDiscovery.h"
#include "platform/Application.h"
#include "remote/ValueRule.h"

#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

constexpr char Online[] = "online";
constexpr char Offline[] = "offline";
// After the last shared value, the count is told this many times more, each after twice the
// time of the one before (up to LastTellingMs), in case the broker dropped the last tellings too.
constexpr int QuietTellings = 6;
constexpr int LastTellingMs = 30000;

// A publisher's place of a message, "TOKEN:NUMBER"; nothing when it is not one.
std::optional<std::pair<std::string, long long>> placeOf(const std::string& sequence) {
    const std::size_t colon = sequence.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    long long number = 0;
    const char* const end = sequence.data() + sequence.size();
    const auto [at, error] = std::from_chars(sequence.data() + colon + 1, end, number);
    if (error != std::errc() || at != end || number < 0)
        return std::nullopt;
    return std::pair(sequence.substr(0, colon), number);
}

std::string placeText(const std::string& token, long long number) {
    return token + ":" + std::to_string(number);
}

}  // namespace

MqttControl::MqttControl(MqttOptions options, const std::array<TPanelFrame*, 6>& panels,
                         LauncherHooks hooks, GeneratorHooks generator, ProblemLog log,
                         std::unique_ptr<MqttLink> link)
    : m_options(std::move(options)),
      m_log(std::move(log)),
      m_targets(panels, std::move(hooks)),
      m_core(m_targets.table(), m_log),
      m_topics(m_targets.table(), m_options.prefix, m_options.name),
      m_link(std::move(link)),
      m_generator(std::move(generator)) {
    if (!m_link) {
        MqttConnection connection = m_options.connection;
        connection.willTopic = m_topics.statusTopic();
        connection.willPayload = Offline;
        m_link = std::make_unique<MqttClient>(std::move(connection), m_options.name);
    }
    const int size = m_targets.table().size();
    m_known.resize(size);
    m_seen.resize(size);
    m_lastOwn.resize(size);
    m_echoed.resize(size);
    m_seedNumber.resize(size);
    m_overtaken.resize(size);
    m_seedTimer.setSingleShot(true);
    connect(&m_seedTimer, &QTimer::timeout, this, [this] { seed(m_seedFallback); });
    m_resyncTimer.setSingleShot(true);
    connect(&m_resyncTimer, &QTimer::timeout, this, [this] { resync(); });
    m_tellTimer.setInterval(m_options.publishedEveryMs);
    connect(&m_tellTimer, &QTimer::timeout, this, [this] { tellPublished(); });
    m_core.listen([this](const std::vector<TargetReading>& changed) { told(changed); });
    m_targets.watch([this](int target) {
        if (m_applying && target >= 0)
            m_sideEffects.insert(target);
        m_core.changed(target);
    });
    m_link->onConnected = [this] { connected(); };
    m_link->onDisconnected = [this] {
        m_caughtUp = false;
        m_seedTimer.stop();
        m_resyncTimer.stop();
        m_tellTimer.stop();
    };
    m_link->onMessage = [this](const Message& message) { Guard([&] { received(message); }); };
    // Until the broker says otherwise this console is alone on the prefix.
    for (int target : m_targets.table().stateTargets())
        m_known[target] = payloadNow(target);
}

MqttControl::~MqttControl() {
    finish();
}

void MqttControl::start() {
    m_link->start();
}

void MqttControl::finish() {
    if (m_link->connected())
        m_link->publish(m_topics.statusTopic(), Offline, true);
    m_link->finish();
}

bool MqttControl::leads() const {
    for (const auto& [name, online] : m_online) {
        if (online && name < m_options.name)
            return false;
    }
    return true;
}

// Subscribed first, then online: the broker hands over the retained state before the echo of
// this console's own status, which tells that it has all of it. The status also begins this
// connection's numbered messages.
void MqttControl::connected() {
    m_caughtUp = false;
    std::fill(m_seen.begin(), m_seen.end(), false);
    std::fill(m_lastOwn.begin(), m_lastOwn.end(), 0);
    std::fill(m_echoed.begin(), m_echoed.end(), 0);
    std::fill(m_seedNumber.begin(), m_seedNumber.end(), 0);
    std::fill(m_overtaken.begin(), m_overtaken.end(), std::nullopt);
    m_streams.clear();
    m_resyncWhenCaughtUp = false;
    char token[17];
    std::snprintf(token, sizeof token, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
    m_token = token;
    m_published = 0;
    m_publishedTold = 0;
    m_publishedAtResync = 0;
    m_link->subscribe(m_topics.subscription());
    m_link->publish(m_topics.statusTopic(), Online, true, placeText(m_token, 0));
}

void MqttControl::received(const Message& message) {
    using Role = MqttTopics::Meaning::Role;
    if (message.payload.size() > MqttPayloadLimit) {
        return m_log.report({RemoteProblem::Malformed, "payload too long on " + message.topic});
    }
    const MqttTopics::Meaning meaning = m_topics.meaning(message.topic);
    // A command the broker retains was carried out when this console came; taking the retained
    // state again must not carry it out once more.
    const bool isCommand = meaning.role == Role::SharedCommand || meaning.role == Role::OwnCommand;
    if (isCommand && message.retained && m_caughtUp)
        return;
    if (!message.retained && !message.sequence.empty())
        heard(message.origin, message.sequence, meaning.role == Role::Published);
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
        case Role::Published:
        case Role::OwnState:
        case Role::OtherConsole:
        case Role::Discovery:
            return;
        case Role::Unknown:
            return m_log.report(meaning.fault);
    }
}

// A publisher's numbered message, passed on live: a number missing before it, or a count beyond
// the last number heard, means the broker dropped messages for this console. So does a
// connection heard first in the middle (its first number is 0, its status): what was published
// on it before this console listened is in the retained state, but not what the broker dropped
// since.
void MqttControl::heard(const std::string& origin, const std::string& sequence, bool count) {
    const std::optional<std::pair<std::string, long long>> place = placeOf(sequence);
    if (!place || origin.empty())
        return;
    const auto& [token, number] = *place;
    Stream& stream = m_streams[origin];
    const bool missed = stream.token == token ? number > stream.last + (count ? 0 : 1) : number > 0;
    if (stream.token != token) {
        stream.token = token;
        stream.last = number;
    } else {
        stream.last = std::max(stream.last, number);
    }
    if (missed)
        resyncSoon();
}

void MqttControl::resyncSoon() {
    if (!m_caughtUp) {
        m_resyncWhenCaughtUp = true;
        return;
    }
    if (m_resyncTimer.isActive())
        return;
    const qint64 since =
        m_sinceResync.isValid() ? m_sinceResync.elapsed() : m_options.resyncSpacingMs;
    m_resyncTimer.start(static_cast<int>(std::max<qint64>(0, m_options.resyncSpacingMs - since)));
}

// The broker sends what it retains under a filter when the filter is subscribed, at that point of
// its order, and what it passes on later follows. Only the shared state's filters, so that what
// comes is the same few dozen values however many consoles share the prefix; they go again at
// once, and a value passed on meanwhile under both subscriptions comes twice, the second time
// changing nothing.
void MqttControl::resync() {
    if (!m_caughtUp || !m_link->connected())
        return;
    m_sinceResync.start();
    ++m_resyncs;
    // The broker takes what this console sent before the subscription first.
    m_publishedAtResync = m_published;
    const std::vector<std::string> filters = m_topics.sharedStateFilters();
    for (const std::string& filter : filters)
        m_link->subscribe(filter);
    for (const std::string& filter : filters)
        m_link->unsubscribe(filter);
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

std::optional<float> MqttControl::valueOf(int target, const Message& message) {
    const RemoteValue value = MqttValueOf(message.payload);
    float taken = 0;
    if (const std::optional<RemoteProblem> problem =
            TakeTargetValue(m_targets.table().target(target), std::span(&value, 1), &taken)) {
        m_log.report({*problem, message.topic + " '" + message.payload + "'"});
        return std::nullopt;
    }
    return taken;
}

void MqttControl::state(int target, const Message& message) {
    m_seen[target] = true;
    const std::optional<std::pair<std::string, long long>> place = placeOf(message.sequence);
    const bool own = !message.origin.empty() && message.origin == m_options.name;
    // Published after the broker took the subscription that brings this value back: newer.
    const bool ownNewer = m_lastOwn[target] > m_publishedAtResync;
    if (own && place && place->first == m_token) {
        const long long number = place->second;
        m_echoed[target] = std::max(m_echoed[target], number);
        // A newer own value of the topic is still on its way; this one is already past.
        if (number < m_lastOwn[target])
            return;
        if (number == m_seedNumber[target]) {
            m_seedNumber[target] = 0;
            // The filling value landed after another console's change: that change again.
            if (const std::optional<std::string> overtaken = std::exchange(m_overtaken[target], {});
                overtaken && *overtaken != message.payload && payloadNow(target) == *overtaken) {
                m_known[target] = overtaken;
                publishState(target, *overtaken);
                return;
            }
        }
    } else if (own) {
        // From an earlier connection: older than anything published on this one.
        if (m_lastOwn[target] > 0)
            return;
    } else if (message.retained && m_caughtUp && ownNewer) {
        // Taken again from the retained store before this console's newer value got there.
        return;
    } else if (!message.retained && m_seedNumber[target] > m_echoed[target]) {
        m_overtaken[target] = message.payload;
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

void MqttControl::command(int target, const Message& message) {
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

// Own topics and what changed here while away go out now; what the broker lacks altogether is
// filled in a moment later by one console, so that consoles that start together do not each
// publish everything.
void MqttControl::caughtUp() {
    m_caughtUp = true;
    for (int target : m_targets.table().stateTargets()) {
        const bool own = !m_topics.isShared(target);
        if (own || m_changedAway.contains(target)) {
            if (const std::optional<std::string> payload = payloadNow(target)) {
                m_known[target] = payload;
                publishState(target, *payload);
            }
        }
    }
    m_changedAway.clear();
    if (std::exchange(m_resyncWhenCaughtUp, false))
        resyncSoon();
    m_seedFallback = false;
    m_seedTimer.start(m_options.seedDelayMs);
    if (!m_discoveryDone) {
        m_discoveryDone = true;
        publishDiscovery();
    }
    updateGenerator();
}

void MqttControl::seed(bool fallback) {
    if (!m_caughtUp)
        return;
    if (!fallback && !leads()) {
        m_seedFallback = true;
        const int spread = std::max(1, m_options.seedFallbackMs / 2);
        m_seedTimer.start(m_options.seedFallbackMs +
                          static_cast<int>(QRandomGenerator::global()->bounded(spread)));
        return;
    }
    for (int target : m_targets.table().stateTargets()) {
        if (!m_topics.isShared(target) || m_seen[target])
            continue;
        if (const std::optional<std::string> payload = payloadNow(target)) {
            m_known[target] = payload;
            publishState(target, *payload);
            m_seedNumber[target] = m_lastOwn[target];
        }
    }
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
    if (topic.empty()) {
        m_changedAway.insert(target);
        return;
    }
    if (!m_topics.isShared(target)) {
        if (!m_link->publish(topic, payload, true))
            m_changedAway.insert(target);
        return;
    }
    if (!m_link->publish(topic, payload, true, placeText(m_token, m_published + 1))) {
        m_changedAway.insert(target);
        return;
    }
    m_lastOwn[target] = ++m_published;
    m_seen[target] = true;
    m_quietTellings = 0;
    if (!m_tellTimer.isActive() || m_tellTimer.interval() != m_options.publishedEveryMs)
        m_tellTimer.start(m_options.publishedEveryMs);
}

// While this console publishes, and a few times after at growing distances, it tells its count:
// a console that heard fewer of its messages missed some.
void MqttControl::tellPublished() {
    if (!m_caughtUp || !m_link->connected())
        return m_tellTimer.stop();
    if (m_published == m_publishedTold) {
        if (++m_quietTellings > QuietTellings)
            return m_tellTimer.stop();
        m_tellTimer.setInterval(std::min(m_tellTimer.interval() * 2, LastTellingMs));
    }
    m_publishedTold = m_published;
    m_link->publish(m_topics.publishedTopic(), std::to_string(m_published), false,
                    placeText(m_token, m_published));
}

void MqttControl::publishDiscovery() {
    for (const MqttRetained& config :
         DiscoveryConfigs(m_targets.table(), m_topics, m_options.discovery))
        m_link->publish(config.topic, config.payload, true);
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
