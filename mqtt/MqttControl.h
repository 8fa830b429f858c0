#pragma once

#include "mqtt/MqttClient.h"
#include "mqtt/MqttLink.h"
#include "mqtt/MqttTopics.h"
#include "remote/ConsoleTargets.h"
#include "remote/ProblemLog.h"
#include "remote/RemoteCore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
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
    // A prefix the broker holds nothing of yet is filled by one console: the leading one after
    // seedDelayMs, any other after seedFallbackMs if it is still empty by then.
    int seedDelayMs = 300;
    int seedFallbackMs = 3000;
    // A console that missed messages takes the broker's retained state again, at most this often.
    int resyncSpacingMs = 2000;
    // While it publishes, a console tells how many shared values it has published this often.
    int publishedEveryMs = 1000;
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
//     console's name as its origin and its place among the shared values this console has
//     published on its connection, once connected and caught up with the broker;
//   - every state message is applied in the order the broker delivers it, this console's own
//     included; an own message is skipped only while a newer own value of the same topic is
//     still on its way, and nothing applied from the broker is published again;
//   - a command for what is shared is carried out by one console, the one with the least name
//     among those online on the prefix; the others take its outcome as state. The same console
//     runs the light show's generator while the show is on;
//   - a console that joins (or comes back) takes the retained state, and publishes what changed
//     here while it was away, and its own topics. What the broker lacks altogether is filled in
//     by the leading console a moment later, not by every console that starts at once; a filling
//     value that lands after another console's change is followed by that change again, so the
//     change is not lost;
//   - a broker drops messages for a client that does not keep up. Each console numbers what it
//     publishes and tells its count now and then while it publishes: a console that finds a
//     number missing, or a publisher's numbers begun before it listened, takes the retained
//     shared state again by subscribing to it anew, at most every resyncSpacingMs.
// The shown panels and the hum stay each console's own, under PREFIX/console/NAME/.
class MqttControl : public QObject {
    Q_OBJECT

public:
    // link: the connection to the broker; by default a client of the options' broker.
    MqttControl(MqttOptions options, const std::array<TPanelFrame*, 6>& panels, LauncherHooks hooks,
                GeneratorHooks generator, ProblemLog log = ProblemLog({}, {}, "MQTT"),
                std::unique_ptr<MqttLink> link = nullptr);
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
    // How often the retained state was taken again since the start.
    int resyncs() const { return m_resyncs; }

private:
    using Message = MqttLink::Message;
    // A publisher's numbered messages as far as this console heard them.
    struct Stream {
        std::string token;
        long long last = 0;
    };

    void connected();
    void received(const Message& message);
    void status(const std::string& console, const std::string& payload, const std::string& origin);
    void state(int target, const Message& message);
    void command(int target, const Message& message);
    void heard(const std::string& origin, const std::string& sequence, bool count);
    void resyncSoon();
    void resync();
    void seed(bool fallback);
    void tellPublished();
    void applyReceived(int target, float value);
    void caughtUp();
    void told(const std::vector<TargetReading>& changed);
    void publishState(int target, const std::string& payload);
    void publishDiscovery();
    void updateGenerator();
    std::optional<float> valueOf(int target, const Message& message);
    std::optional<std::string> payloadNow(int target) const;

    MqttOptions m_options;
    ProblemLog m_log;
    ConsoleTargets m_targets;
    RemoteCore m_core;
    MqttTopics m_topics;
    std::unique_ptr<MqttLink> m_link;
    GeneratorHooks m_generator;
    // Per target: what the broker is taken to hold (the last value applied from it or published
    // to it), whether the broker told it since the connection.
    std::vector<std::optional<std::string>> m_known;
    std::vector<bool> m_seen;
    // Per target: the number of this console's last value published on this connection and of
    // the last one that came back from the broker (0: none).
    std::vector<long long> m_lastOwn;
    std::vector<long long> m_echoed;
    // Per target: the number of the filling value on its way, and another console's value that
    // the broker put before it.
    std::vector<long long> m_seedNumber;
    std::vector<std::optional<std::string>> m_overtaken;
    // This connection's token and the number of shared values published on it.
    std::string m_token;
    long long m_published = 0;
    long long m_publishedTold = 0;
    // How many were published when the retained state was last asked for again.
    long long m_publishedAtResync = 0;
    int m_quietTellings = 0;
    std::map<std::string, Stream> m_streams;
    QTimer m_seedTimer;
    bool m_seedFallback = false;
    QTimer m_resyncTimer;
    QElapsedTimer m_sinceResync;
    int m_resyncs = 0;
    bool m_resyncWhenCaughtUp = false;
    QTimer m_tellTimer;
    // Targets changed here while not caught up with the broker.
    std::set<int> m_changedAway;
    // Consoles on the prefix by name, and whether they are online.
    std::map<std::string, bool> m_online;
    bool m_caughtUp = false;
    bool m_applying = false;
    std::set<int> m_sideEffects;
    bool m_discoveryDone = false;
};
