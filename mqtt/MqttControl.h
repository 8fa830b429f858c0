#pragma once

#include "mqtt/MqttClient.h"
#include "mqtt/MqttTopics.h"
#include "remote/ConsoleTargets.h"
#include "remote/ProblemLog.h"
#include "remote/RemoteCore.h"

#include <QObject>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The console on an MQTT broker, as the command line asks for it.
struct MqttOptions {
    MqttConnection connection;
    std::string prefix = "kelvor";
    std::string name;
    // Announce the console through Home Assistant's discovery topics; without it, take back any
    // announcement of an earlier run.
    bool discovery = false;
};

// The random light show's generator, which the shell owns: whether it runs, and making it run
// or stop without touching the menu's check mark.
struct GeneratorHooks {
    std::function<bool()> running;
    std::function<void(bool run)> run;
};

// Show control over MQTT on the transport-neutral core. Consoles that share a prefix are one
// console for the panels' controls, the light show and the circles:
//   - every change of this console, whatever caused it, is published retained, QoS 1, with the
//     console's name as its origin, once connected and caught up with the broker;
//   - every state message is applied in the order the broker delivers it, this console's own
//     included; an own message is skipped only while a newer own value of the same topic is
//     still on its way, and nothing applied from the broker is published again;
//   - a command for what is shared is carried out by one console, the one with the least name
//     among those online on the prefix; the others take its outcome as state. The same console
//     runs the light show's generator while the show is on;
//   - a console that joins (or comes back) takes the retained state, and publishes what the
//     broker lacks or what changed here while it was away; its own topics always.
// The shown panels and the hum stay each console's own, under PREFIX/console/NAME/.
class MqttControl : public QObject {
    Q_OBJECT

public:
    MqttControl(MqttOptions options, const std::array<TPanelFrame*, 6>& panels, LauncherHooks hooks,
                GeneratorHooks generator, ProblemLog log = ProblemLog({}, {}, "MQTT"));
    ~MqttControl() override;

    // Starts connecting; the console goes on meanwhile.
    void start();
    // The launcher's lights or hum may have changed: the shell calls this from their menu items.
    void launcherChanged() { m_core.changed(-1); }
    // Says goodbye: offline on the status topic, then the disconnect.
    void finish();

    const MqttTopics& topics() const { return m_topics; }
    const ConsoleTargets& targets() const { return m_targets; }
    // Whether this console carries out the prefix's commands and runs its light show.
    bool leads() const;

private:
    void connected();
    void received(const MqttClient::Message& message);
    void status(const std::string& console, const std::string& payload, const std::string& origin);
    void state(int target, const MqttClient::Message& message);
    void command(int target, const MqttClient::Message& message);
    void applyReceived(int target, float value);
    void caughtUp();
    void told(const std::vector<TargetReading>& changed);
    void publishState(int target, const std::string& payload);
    void publishDiscovery();
    void updateGenerator();
    std::optional<float> valueOf(int target, const MqttClient::Message& message);
    std::optional<std::string> payloadNow(int target) const;

    MqttOptions m_options;
    ProblemLog m_log;
    ConsoleTargets m_targets;
    RemoteCore m_core;
    MqttTopics m_topics;
    MqttClient m_client;
    GeneratorHooks m_generator;
    // Per target: what the broker is taken to hold (the last value applied from it or published
    // to it), own values still on their way, whether the broker told it since the connection.
    std::vector<std::optional<std::string>> m_known;
    std::vector<int> m_inFlight;
    std::vector<bool> m_seen;
    // Targets changed here while not caught up with the broker.
    std::set<int> m_changedAway;
    // Consoles on the prefix by name, and whether they are online.
    std::map<std::string, bool> m_online;
    bool m_caughtUp = false;
    bool m_applying = false;
    std::set<int> m_sideEffects;
    bool m_discoveryDone = false;
};
