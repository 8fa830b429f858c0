// The console's targets as MQTT topics and payloads, and the Home Assistant configs, checked on
// the real panels' table; the broker's options read from the command line; and the console on a
// broker played here message by message: an empty prefix filled once, a filling value that lands
// after another console's change, messages the broker dropped.
#include "mqtt/MqttControl.h"
#include "mqtt/MqttDiscovery.h"
#include "mqtt/MqttTopics.h"
#include "panels/Panels.h"
#include "remote/ConsoleTargets.h"
#include "remote/ValueRule.h"
#include "shell/StartPlan.h"
#include "tests/support/PanelProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Role = MqttTopics::Meaning::Role;
Q_DECLARE_METATYPE(Role)
Q_DECLARE_METATYPE(RemoteProblem)
Q_DECLARE_METATYPE(TargetKind)

namespace {

constexpr int NoProblem = -1;
constexpr char Prefix[] = "room/kelvor";
constexpr char Lamp[] = "panel/6/YellowLight_TopLeft";

// A broker played by the case: what the console publishes and subscribes is kept, and what the
// broker would pass on is handed over by the case in the order it chooses.
class PlayedLink : public MqttLink {
public:
    struct Sent {
        std::string topic;
        std::string payload;
        std::string sequence;
    };
    void start() override { m_up = true; }
    bool connected() const override { return m_up; }
    bool publish(const std::string& topic, const std::string& payload, bool,
                 const std::string& sequence) override {
        sent.push_back({topic, payload, sequence});
        return m_up;
    }
    bool subscribe(const std::string& pattern) override {
        subscriptions.push_back(pattern);
        return m_up;
    }
    bool unsubscribe(const std::string& pattern) override {
        unsubscriptions.push_back(pattern);
        return m_up;
    }
    void finish() override { m_up = false; }

    void connect() { onConnected(); }
    void pass(const std::string& topic, const std::string& payload, const std::string& origin,
              const std::string& sequence = {}, bool retained = false) {
        onMessage({topic, payload, retained, origin, sequence});
    }
    // The published messages under the prefix's shared topics, not the console's own.
    std::vector<Sent> sharedSent() const {
        std::vector<Sent> shared;
        for (const Sent& one : sent) {
            if (one.topic.find("/console/") == std::string::npos && one.topic.rfind(Prefix, 0) == 0)
                shared.push_back(one);
        }
        return shared;
    }
    // The last value published on a topic.
    std::string last(const std::string& topic) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->topic == topic)
                return it->payload;
        }
        return {};
    }

    std::vector<Sent> sent;
    std::vector<std::string> subscriptions;
    std::vector<std::string> unsubscriptions;

private:
    bool m_up = false;
};

std::string topic(const char* target) {
    return std::string(Prefix) + "/" + target;
}

}  // namespace

class TestMqtt : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void targetsHaveTheirTopics_data();
    void targetsHaveTheirTopics();
    void topicsAreUnderstood_data();
    void topicsAreUnderstood();
    void payloadsTakeTheValueRule_data();
    void payloadsTakeTheValueRule();
    void readingsArePayloads();
    void discoveryConfigsCarryEveryField();
    void discoveryIsTakenBackWithEmptyPayloads();
    void brokerOptions_data();
    void brokerOptions();
    void anEmptyPrefixIsFilledOnce_data();
    void anEmptyPrefixIsFilledOnce();
    void aFillingValueDoesNotUndoAChange_data();
    void aFillingValueDoesNotUndoAChange();
    void missedMessagesBringTheStateAgain_data();
    void missedMessagesBringTheStateAgain();
    void retainedCommandsAreCarriedOutOnce();
    void theStateAgainDoesNotUndoALaterChange_data();
    void theStateAgainDoesNotUndoALaterChange();

private:
    // A console named "b" on the played broker, caught up with it (its status came back).
    std::unique_ptr<MqttControl> caughtUpConsole(PlayedLink** link,
                                                 const std::vector<PlayedLink::Sent>& before = {});
    QString payloadOf(const MqttControl& control, const char* target) const;
    std::unique_ptr<PanelProgram> m_program;
    std::unique_ptr<ConsoleTargets> m_targets;
    std::unique_ptr<MqttTopics> m_topics;
};

void TestMqtt::init() {
    m_program = std::make_unique<PanelProgram>();
    m_targets = std::make_unique<ConsoleTargets>(AllPanels(), LauncherHooks{});
    m_topics = std::make_unique<MqttTopics>(m_targets->table(), "room/kelvor", "three");
}

void TestMqtt::cleanup() {
    m_topics.reset();
    m_targets.reset();
    m_program.reset();
}

void TestMqtt::targetsHaveTheirTopics_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("shared");
    QTest::newRow("lamp") << "panel/6/YellowLight_TopLeft"
                          << "room/kelvor/panel/6/YellowLight_TopLeft"
                          << "room/kelvor/panel/6/YellowLight_TopLeft/set" << true;
    QTest::newRow("lever") << "panel/6/Lever_Left"
                           << "room/kelvor/panel/6/Lever_Left"
                           << "room/kelvor/panel/6/Lever_Left/set" << true;
    QTest::newRow("lights") << "lights"
                            << "room/kelvor/lights"
                            << "room/kelvor/lights/set" << true;
    QTest::newRow("circles") << "circles"
                             << "room/kelvor/circles"
                             << "room/kelvor/circles/set" << true;
    QTest::newRow("every lamp") << "lamps"
                                << ""
                                << "room/kelvor/lamps/set" << true;
    QTest::newRow("hum is the console's own") << "hum"
                                              << "room/kelvor/console/three/hum"
                                              << "room/kelvor/console/three/hum/set" << false;
    QTest::newRow("a shown panel is the console's own")
        << "panel/2/show"
        << "room/kelvor/console/three/panel/2/show"
        << "room/kelvor/console/three/panel/2/show/set" << false;
    QTest::newRow("the state request has no topic") << "state"
                                                    << ""
                                                    << "" << true;
}

void TestMqtt::targetsHaveTheirTopics() {
    QFETCH(QString, target);
    QFETCH(QString, state);
    QFETCH(QString, command);
    QFETCH(bool, shared);
    const int index = m_targets->table().find(target.toStdString());
    QVERIFY(index >= 0);
    QCOMPARE(QString::fromStdString(m_topics->stateTopic(index)), state);
    QCOMPARE(QString::fromStdString(m_topics->commandTopic(index)), command);
    QCOMPARE(m_topics->isShared(index), shared);
    // What a console publishes it understands again.
    if (!m_topics->stateTopic(index).empty()) {
        const auto meaning = m_topics->meaning(m_topics->stateTopic(index));
        QCOMPARE(meaning.target, index);
    }
}

void TestMqtt::topicsAreUnderstood_data() {
    QTest::addColumn<QString>("topic");
    QTest::addColumn<Role>("role");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("problem");
    const int none = NoProblem;
    auto row = [](const char* name, const char* topic, Role role, const char* target, int problem) {
        QTest::newRow(name) << topic << role << target << problem;
    };
    row("shared state", "room/kelvor/panel/3/SmallSwitch1", Role::SharedState,
        "panel/3/SmallSwitch1", none);
    row("shared command", "room/kelvor/panel/6/LargeKnob_Middle/set", Role::SharedCommand,
        "panel/6/LargeKnob_Middle", none);
    row("every lamp", "room/kelvor/lamps/set", Role::SharedCommand, "lamps", none);
    row("own command", "room/kelvor/console/three/hum/set", Role::OwnCommand, "hum", none);
    row("own state", "room/kelvor/console/three/panel/1/show", Role::OwnState, "panel/1/show",
        none);
    row("another console's command", "room/kelvor/console/four/hum/set", Role::OtherConsole, "",
        none);
    row("a status", "room/kelvor/console/four/status", Role::Status, "", none);
    row("a count", "room/kelvor/console/four/published", Role::Published, "", none);
    row("outside the prefix", "homeassistant/switch/x/config", Role::Discovery, "", none);
    row("a prefix that only begins alike", "room/kelvorx/lights", Role::Discovery, "", none);
    row("unknown", "room/kelvor/nothing/set", Role::Unknown, "",
        static_cast<int>(RemoteProblem::UnknownAddress));
    row("no such panel", "room/kelvor/panel/7/Lever_Left/set", Role::Unknown, "",
        static_cast<int>(RemoteProblem::NoSuchPanel));
    row("no such control", "room/kelvor/panel/6/Nothing/set", Role::Unknown, "",
        static_cast<int>(RemoteProblem::NoSuchControl));
    row("every lamp has no state", "room/kelvor/lamps", Role::Unknown, "",
        static_cast<int>(RemoteProblem::UnknownAddress));
    row("a shown panel is not shared", "room/kelvor/panel/1/show/set", Role::Unknown, "",
        static_cast<int>(RemoteProblem::NoSuchControl));
    row("the state request is OSC's", "room/kelvor/state/set", Role::Unknown, "",
        static_cast<int>(RemoteProblem::UnknownAddress));
    row("a status is not set", "room/kelvor/console/three/status/set", Role::Unknown, "",
        static_cast<int>(RemoteProblem::UnknownAddress));
}

void TestMqtt::topicsAreUnderstood() {
    QFETCH(QString, topic);
    QFETCH(QString, target);
    QFETCH(int, problem);
    QFETCH(Role, role);
    const MqttTopics::Meaning meaning = m_topics->meaning(topic.toStdString());
    QCOMPARE(meaning.role, role);
    QCOMPARE(meaning.target, target.isEmpty() ? -1 : m_targets->table().find(target.toStdString()));
    if (problem != NoProblem) {
        QCOMPARE(static_cast<int>(meaning.fault.problem), problem);
        QCOMPARE(QString::fromStdString(meaning.fault.detail), topic);
    }
    if (meaning.role == Role::Status || meaning.role == Role::Published)
        QCOMPARE(QString::fromStdString(meaning.console), QStringLiteral("four"));
}

void TestMqtt::payloadsTakeTheValueRule_data() {
    QTest::addColumn<TargetKind>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("problem");
    QTest::addColumn<float>("value");
    const int ok = NoProblem;
    const int range = static_cast<int>(RemoteProblem::OutOfRange);
    const int wrong = static_cast<int>(RemoteProblem::WrongArguments);
    auto row = [](const char* name, TargetKind kind, const char* payload, int problem,
                  float value) {
        QTest::newRow(name) << kind << QByteArray(payload) << problem << value;
    };
    // Node-RED's and Home Assistant's defaults among them.
    row("lamp 1", TargetKind::Lamp, "1", ok, 1);
    row("lamp 0", TargetKind::Lamp, "0", ok, 0);
    row("lamp on", TargetKind::Lamp, "on", ok, 1);
    row("lamp OFF", TargetKind::Lamp, "OFF", ok, 0);
    row("lamp ON", TargetKind::Lamp, "ON", ok, 1);
    row("switch true", TargetKind::Switch, "true", ok, 1);
    row("lights false", TargetKind::Lights, "false", ok, 0);
    row("hum 1.0", TargetKind::Hum, "1.0", ok, 1);
    row("lamp garbage", TargetKind::Lamp, "maybe", range, 0);
    row("lamp empty", TargetKind::Lamp, "", range, 0);
    row("lever 7", TargetKind::Lever, "7", ok, 7);
    row("lever 3.0", TargetKind::Lever, "3.0", ok, 3);
    row("lever 8", TargetKind::Lever, "8", range, 0);
    row("lever -1", TargetKind::Lever, "-1", range, 0);
    row("lever 2.5", TargetKind::Lever, "2.5", range, 0);
    row("lever word", TargetKind::Lever, "up", wrong, 0);
    row("knob 0.25", TargetKind::Knob, "0.25", ok, 0.25f);
    row("knob 1", TargetKind::Knob, "1", ok, 1);
    row("knob 1.5", TargetKind::Knob, "1.5", range, 0);
    row("knob nan", TargetKind::Knob, "nan", wrong, 0);
    row("knob word", TargetKind::Knob, "half", wrong, 0);
    row("circles cw,ccw", TargetKind::Circles, "cw,ccw", ok, 2);
    row("circles OFF", TargetKind::Circles, "OFF", ok, 4);
    row("circles other", TargetKind::Circles, "spin", range, 0);
    row("circles number", TargetKind::Circles, "2", wrong, 0);
}

void TestMqtt::payloadsTakeTheValueRule() {
    QFETCH(TargetKind, kind);
    QFETCH(QByteArray, payload);
    QFETCH(int, problem);
    QFETCH(float, value);
    const RemoteValue sent = MqttValueOf(payload.toStdString());
    // A target of the kind on the real panels.
    const TargetTable& table = m_targets->table();
    int index = 0;
    while (index < table.size() && table.target(index).kind != kind)
        ++index;
    QVERIFY(index < table.size());
    float taken = -1;
    const std::optional<RemoteProblem> found =
        TakeTargetValue(table.target(index), std::span(&sent, 1), &taken);
    QCOMPARE(found ? static_cast<int>(*found) : NoProblem, problem);
    if (problem == NoProblem)
        QCOMPARE(taken, value);
}

void TestMqtt::readingsArePayloads() {
    QCOMPARE(MqttPayloadOf(WholeReading(1)), "1");
    QCOMPARE(MqttPayloadOf(WholeReading(5)), "5");
    QCOMPARE(MqttPayloadOf(PositionReading(0)), "0");
    QCOMPARE(MqttPayloadOf(PositionReading(1)), "1");
    QCOMPARE(MqttPayloadOf(PositionReading(0.5f)), "0.5");
    QCOMPARE(MqttPayloadOf(PositionReading(0.123456f)), "0.1235");
    QCOMPARE(MqttPayloadOf(NameReading("cw,ccw")), "cw,ccw");
    // A value taken from a payload reads as the console would tell it.
    QCOMPARE(PayloadOfValue(TargetKind::Knob, 0.0f), "0");
    QCOMPARE(PayloadOfValue(TargetKind::Circles, 4), "off");
    QCOMPARE(PayloadOfValue(TargetKind::Lever, 6), "6");
}

void TestMqtt::discoveryConfigsCarryEveryField() {
    const TargetTable& table = m_targets->table();
    const std::vector<MqttRetained> configs = DiscoveryConfigs(table, *m_topics, true);
    QSet<QString> uniqueIds;
    int lamps = 0, knobs = 0, levers = 0, selects = 0;
    for (const MqttRetained& config : configs) {
        const QString topic = QString::fromStdString(config.topic);
        const QStringList levels = topic.split(u'/');
        QCOMPARE(levels.size(), 4);
        QCOMPARE(levels[0], QStringLiteral("homeassistant"));
        QCOMPARE(levels[3], QStringLiteral("config"));
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(levels[2]).hasMatch(),
                 qPrintable(topic));
        QJsonParseError error;
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(config.payload), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        for (const char* field :
             {"name", "unique_id", "state_topic", "command_topic", "availability_topic",
              "payload_available", "payload_not_available", "device"})
            QVERIFY2(json.contains(QLatin1String(field)), field);
        QCOMPARE(json["unique_id"].toString(), levels[2]);
        QVERIFY(!uniqueIds.contains(levels[2]));
        uniqueIds.insert(levels[2]);
        QCOMPARE(json["availability_topic"].toString(),
                 QStringLiteral("room/kelvor/console/three/status"));
        QCOMPARE(json["payload_available"].toString(), QStringLiteral("online"));
        QCOMPARE(json["payload_not_available"].toString(), QStringLiteral("offline"));
        QCOMPARE(json["device"]["identifiers"].toArray(), QJsonArray{"kelvor_three"});
        QVERIFY(!json["device"]["name"].toString().isEmpty());
        // The topics are the console's own, and a command is its state topic's /set.
        const MqttTopics::Meaning state =
            m_topics->meaning(json["state_topic"].toString().toStdString());
        QVERIFY(state.target >= 0);
        QCOMPARE(json["command_topic"].toString(), json["state_topic"].toString() + "/set");
        const TargetKind kind = table.target(state.target).kind;
        const QString component = levels[1];
        switch (kind) {
            case TargetKind::Knob:
                ++knobs;
                QCOMPARE(component, QStringLiteral("number"));
                QCOMPARE(json["min"].toDouble(), 0.0);
                QCOMPARE(json["max"].toDouble(), 1.0);
                QCOMPARE(json["step"].toDouble(), 0.01);
                break;
            case TargetKind::Lever:
                ++levers;
                QCOMPARE(component, QStringLiteral("number"));
                QCOMPARE(json["min"].toDouble(), 0.0);
                QCOMPARE(json["max"].toDouble(), 7.0);
                QCOMPARE(json["step"].toDouble(), 1.0);
                break;
            case TargetKind::Circles:
                ++selects;
                QCOMPARE(component, QStringLiteral("select"));
                QCOMPARE(json["options"].toArray(),
                         (QJsonArray{"cw,cw", "ccw,ccw", "cw,ccw", "ccw,cw", "off"}));
                break;
            default:
                lamps += kind == TargetKind::Lamp;
                QVERIFY2(kind == TargetKind::Lamp || kind == TargetKind::Switch ||
                             kind == TargetKind::Lights || kind == TargetKind::Hum,
                         qPrintable(topic));
                QCOMPARE(component, QStringLiteral("switch"));
                QCOMPARE(json["payload_on"].toString(), QStringLiteral("1"));
                QCOMPARE(json["payload_off"].toString(), QStringLiteral("0"));
                break;
        }
    }
    QCOMPARE(lamps, static_cast<int>(PanelProgram::lamps().size()));
    QVERIFY(knobs > 0 && levers > 0);
    QCOMPARE(selects, 1);
    // The lights and the hum are among the switches; a shown panel and the state are not there.
    QVERIFY(uniqueIds.contains(QStringLiteral("kelvor_three_lights")));
    QVERIFY(uniqueIds.contains(QStringLiteral("kelvor_three_hum")));
    QVERIFY(!uniqueIds.contains(QStringLiteral("kelvor_three_panel_1_show")));
}

void TestMqtt::discoveryIsTakenBackWithEmptyPayloads() {
    const std::vector<MqttRetained> announced =
        DiscoveryConfigs(m_targets->table(), *m_topics, true);
    const std::vector<MqttRetained> takenBack =
        DiscoveryConfigs(m_targets->table(), *m_topics, false);
    QCOMPARE(takenBack.size(), announced.size());
    for (std::size_t i = 0; i < announced.size(); ++i) {
        QCOMPARE(takenBack[i].topic, announced[i].topic);
        QVERIFY(takenBack[i].payload.empty());
    }
}

void TestMqtt::brokerOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("broker");  // tls|user|host|port
    auto row = [](const char* name, QStringList arguments, const char* refusal,
                  const char* broker) { QTest::newRow(name) << arguments << refusal << broker; };
    row("bare host", {"--mqtt", "broker.local"}, "", "0||broker.local|1883");
    row("host and port", {"--mqtt", "127.0.0.1:1999"}, "", "0||127.0.0.1|1999");
    row("mqtt with user", {"--mqtt", "mqtt://prop@broker"}, "", "0|prop|broker|1883");
    row("mqtts", {"--mqtt", "mqtts://broker"}, "", "1||broker|8883");
    row("mqtts with port", {"--mqtt", "mqtts://u@[::1]:9883"}, "", "1|u|::1|9883");
    row("a password in the URL", {"--mqtt", "mqtt://prop:secret@broker"},
        "--mqtt: a password does not go on the command line", "");
    row("another scheme", {"--mqtt", "http://broker"}, "--mqtt: 'http://' is neither", "");
    row("no host", {"--mqtt", "mqtt://"}, "--mqtt: '' is no host name", "");
    row("bad port", {"--mqtt", "broker:99999"}, "--mqtt: '99999' is no port number", "");
    row("a path", {"--mqtt", "mqtt://broker/x"}, "--mqtt: 'mqtt://broker/x' is no broker URL", "");
    row("empty user", {"--mqtt", "mqtt://@broker"}, "--mqtt: the user name before '@' is empty",
        "");
    row("topic without broker", {"--mqtt-topic", "x"}, "--mqtt-topic needs --mqtt", "");
    row("discovery without broker", {"--mqtt-discovery"}, "--mqtt-discovery needs --mqtt", "");
    row("a wildcard in the topic", {"--mqtt", "b", "--mqtt-topic", "room/+"},
        "--mqtt-topic: 'room/+' is no topic prefix", "");
    row("a topic ending in /", {"--mqtt", "b", "--mqtt-topic", "room/"},
        "--mqtt-topic: 'room/' is no topic prefix", "");
    row("a system topic", {"--mqtt", "b", "--mqtt-topic", "$SYS"},
        "--mqtt-topic: '$SYS' is no topic prefix", "");
    row("a name with a slash", {"--mqtt", "b", "--mqtt-name", "a/b"},
        "--mqtt-name: 'a/b' is no console name", "");
    row("a CA for plain MQTT", {"--mqtt", "b", "--mqtt-ca", "ca.crt"},
        "--mqtt-ca needs an mqtts:// broker", "");
    row("a certificate without its key", {"--mqtt", "mqtts://b", "--mqtt-cert", "c.crt"},
        "--mqtt-cert and --mqtt-key go together", "");
    row("the broker twice", {"--mqtt", "a", "--mqtt", "b"}, "--mqtt is given more than once", "");
}

void TestMqtt::brokerOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, refusal);
    QFETCH(QString, broker);
    const StartPlanOutcome outcome = ParseStartPlan(QStringList{"kelvor-console"} + arguments);
    if (!refusal.isEmpty()) {
        QCOMPARE(outcome.action, StartPlanOutcome::Action::Refuse);
        QVERIFY2(outcome.text.startsWith(refusal), qPrintable(outcome.text));
        QVERIFY(!outcome.text.contains(u'\n'));
        // A refused password is never repeated.
        QVERIFY(!outcome.text.contains(QStringLiteral("secret")));
        return;
    }
    QCOMPARE(outcome.action, StartPlanOutcome::Action::Run);
    const MqttBroker& parsed = outcome.plan.mqtt.value();
    QCOMPARE(QStringLiteral("%1|%2|%3|%4")
                 .arg(parsed.tls ? 1 : 0)
                 .arg(parsed.user, parsed.host)
                 .arg(parsed.port),
             broker);
    QCOMPARE(outcome.plan.mqttTopic, QStringLiteral("kelvor"));
}

std::unique_ptr<MqttControl> TestMqtt::caughtUpConsole(
    PlayedLink** link, const std::vector<PlayedLink::Sent>& before) {
    MqttOptions options;
    options.prefix = Prefix;
    options.name = "b";
    options.seedDelayMs = 1;
    options.seedFallbackMs = 2;
    options.resyncSpacingMs = 0;
    auto played = std::make_unique<PlayedLink>();
    *link = played.get();
    auto control =
        std::make_unique<MqttControl>(options, AllPanels(), LauncherHooks{}, GeneratorHooks{},
                                      ProblemLog({}, {}, "MQTT"), std::move(played));
    control->start();
    (*link)->connect();
    // What the broker retains comes first, then this console's own status.
    for (const PlayedLink::Sent& retained : before)
        (*link)->pass(retained.topic, retained.payload, "a", retained.sequence, true);
    const PlayedLink::Sent status = (*link)->sent.back();
    (*link)->pass(status.topic, status.payload, "b", status.sequence);
    return control;
}

QString TestMqtt::payloadOf(const MqttControl& control, const char* target) const {
    const TargetTable& table = control.targets().table();
    return QString::fromStdString(MqttPayloadOf(*table.read(table.find(target))));
}

// A console alone on an empty prefix fills it; one that finds values there fills only the rest.
void TestMqtt::anEmptyPrefixIsFilledOnce_data() {
    QTest::addColumn<bool>("lampThere");
    QTest::newRow("empty") << false;
    QTest::newRow("one value there") << true;
}

void TestMqtt::anEmptyPrefixIsFilledOnce() {
    QFETCH(bool, lampThere);
    int shared = 0;
    for (int target : m_targets->table().stateTargets())
        shared += m_topics->isShared(target);
    PlayedLink* link = nullptr;
    std::vector<PlayedLink::Sent> there;
    if (lampThere)
        there.push_back({topic(Lamp), "1", "x:1"});
    const std::unique_ptr<MqttControl> control = caughtUpConsole(&link, there);
    // Not at once: another console starting at the same moment may be the one to fill it.
    QVERIFY(link->sharedSent().empty());
    QTRY_COMPARE(static_cast<int>(link->sharedSent().size()), shared - (lampThere ? 1 : 0));
    QCOMPARE(payloadOf(*control, Lamp).toStdString(), lampThere ? "1" : link->last(topic(Lamp)));
}

// The broker puts another console's change and this console's filling value in some order;
// every console applies both in that order, and the change must come out on top.
void TestMqtt::aFillingValueDoesNotUndoAChange_data() {
    QTest::addColumn<bool>("changeFirst");
    QTest::newRow("the change before the filling value") << true;
    QTest::newRow("the change after it") << false;
}

void TestMqtt::aFillingValueDoesNotUndoAChange() {
    QFETCH(bool, changeFirst);
    PlayedLink* link = nullptr;
    const std::unique_ptr<MqttControl> control = caughtUpConsole(&link);
    QTRY_VERIFY(!link->last(topic(Lamp)).empty());
    const PlayedLink::Sent filling = [&] {
        for (const PlayedLink::Sent& one : link->sent) {
            if (one.topic == topic(Lamp))
                return one;
        }
        return PlayedLink::Sent{};
    }();
    const std::string changed = filling.payload == "1" ? "0" : "1";
    const std::size_t sentBefore = link->sent.size();
    auto change = [&] { link->pass(topic(Lamp), changed, "a", "t:1"); };
    if (changeFirst)
        change();
    link->pass(filling.topic, filling.payload, "b", filling.sequence);
    if (!changeFirst)
        change();
    QCOMPARE(payloadOf(*control, Lamp).toStdString(), changed);
    // Before: the broker holds the filling value now, so the change goes to it again, once.
    const std::vector<PlayedLink::Sent> after(link->sent.begin() + sentBefore, link->sent.end());
    const auto again = std::count_if(after.begin(), after.end(), [&](const PlayedLink::Sent& one) {
        return one.topic == topic(Lamp);
    });
    QCOMPARE(again, changeFirst ? 1 : 0);
    if (changeFirst)
        QCOMPARE(link->last(topic(Lamp)), changed);
}

// What another console publishes, live unless said: the console takes the retained state again
// (subscribes anew) when a number is missing, and not otherwise.
void TestMqtt::missedMessagesBringTheStateAgain_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("again");
    const QString lamp = QString::fromStdString(topic(Lamp));
    const QString status = QStringLiteral("room/kelvor/console/a/status online ");
    const QString count = QStringLiteral("room/kelvor/console/a/published ");
    QTest::newRow("every number") << QStringList{status + "t:0", lamp + " 1 t:1", lamp + " 0 t:2",
                                                 count + "2 t:2"}
                                  << false;
    QTest::newRow("a number missing")
        << QStringList{status + "t:0", lamp + " 1 t:1", lamp + " 0 t:3"} << true;
    QTest::newRow("the last one missing, told by the count")
        << QStringList{status + "t:0", lamp + " 1 t:1", count + "2 t:2"} << true;
    QTest::newRow("a connection heard first in the middle") << QStringList{lamp + " 1 t:5"} << true;
    QTest::newRow("a connection heard from its start, then a new one")
        << QStringList{status + "t:0", lamp + " 1 t:1", status + "u:0", lamp + " 0 u:1"} << false;
    QTest::newRow("retained values say nothing of what was missed")
        << QStringList{lamp + " 1 t:7 retained", lamp + " 0 u:3 retained"} << false;
}

void TestMqtt::missedMessagesBringTheStateAgain() {
    QFETCH(QStringList, messages);
    QFETCH(bool, again);
    PlayedLink* link = nullptr;
    const std::unique_ptr<MqttControl> control = caughtUpConsole(&link);
    const std::size_t subscribed = link->subscriptions.size();
    for (const QString& message : messages) {
        const QStringList parts = message.split(u' ');
        link->pass(parts[0].toStdString(), parts[1].toStdString(), "a", parts[2].toStdString(),
                   parts.size() > 3);
    }
    if (again) {
        QTRY_COMPARE(control->resyncs(), 1);
        // The shared state's filters, subscribed for what the broker retains and let go again.
        const std::vector<std::string> filters{topic("panel/+/+"), topic("lights"),
                                               topic("circles")};
        QCOMPARE(std::vector(link->subscriptions.begin() + subscribed, link->subscriptions.end()),
                 filters);
        QCOMPARE(link->unsubscriptions, filters);
    } else {
        // A resync would be due at once: one pass of the event loop runs it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(control->resyncs(), 0);
    }
}

// A command the broker retains is carried out when the console comes, not again each time the
// console takes the retained state again.
void TestMqtt::retainedCommandsAreCarriedOutOnce() {
    PlayedLink* link = nullptr;
    const std::unique_ptr<MqttControl> control =
        caughtUpConsole(&link, {{topic(Lamp) + "/set", "1", ""}});
    QTRY_COMPARE(payloadOf(*control, Lamp), QStringLiteral("1"));
    link->pass(topic(Lamp) + "/set", "0", "a");
    QTRY_COMPARE(payloadOf(*control, Lamp), QStringLiteral("0"));
    // Commands are carried out in order: once the lever's is, the lamp's would have been.
    link->pass(topic(Lamp) + "/set", "1", "", "", true);
    link->pass(topic("panel/6/Lever_Left") + "/set", "5", "a");
    QTRY_COMPARE(payloadOf(*control, "panel/6/Lever_Left"), QStringLiteral("5"));
    QCOMPARE(payloadOf(*control, Lamp), QStringLiteral("0"));
}

// The retained state asked for again is what the broker held when it took the subscription: it
// holds this console's changes sent before, not those sent after.
void TestMqtt::theStateAgainDoesNotUndoALaterChange_data() {
    QTest::addColumn<bool>("changeFirst");
    QTest::newRow("changed before the state was asked for") << true;
    QTest::newRow("changed after") << false;
}

void TestMqtt::theStateAgainDoesNotUndoALaterChange() {
    QFETCH(bool, changeFirst);
    PlayedLink* link = nullptr;
    const std::unique_ptr<MqttControl> control = caughtUpConsole(&link);
    QTRY_VERIFY(!link->last(topic(Lamp)).empty());
    const std::string changed = link->last(topic(Lamp)) == "1" ? "0" : "1";
    const std::string before = changed == "1" ? "0" : "1";
    auto change = [&] {
        // This console leads: it carries the command out and publishes the outcome.
        link->pass(topic(Lamp) + "/set", changed, "x");
        QTRY_COMPARE(link->last(topic(Lamp)), changed);
    };
    if (changeFirst)
        change();
    // Another console's count, heard in the middle of its connection.
    link->pass("room/kelvor/console/a/published", "5", "a", "t:5");
    QTRY_COMPARE(control->resyncs(), 1);
    if (!changeFirst)
        change();
    // What the broker holds says the lamp is as it was before the change; another console put
    // it there.
    link->pass(topic(Lamp), before, "a", "t:4", true);
    QCOMPARE(payloadOf(*control, Lamp).toStdString(), changeFirst ? before : changed);
}

QTEST_MAIN(TestMqtt)
#include "tst_mqtt.moc"
