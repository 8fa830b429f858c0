// The console on a real mosquitto, offscreen, with mosquitto_sub and mosquitto_pub as the room's
// controller: the broker's options refused before any window, retained state after start, a
// command applied and its state published, bad payloads named, offline after SIGKILL, a command
// that waited through a broker restart, two consoles on one prefix kept equal (a change on each,
// a hundred commands, one light generator, a late joiner), the three listeners with their
// failures, and Home Assistant's discovery announced and taken back.
#include "tests/support/E2EHarness.h"
#include "tests/support/MqttPeers.h"
#include "tests/support/OscBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>

using namespace OscBytes;

namespace {

// Each case its own prefix, so that neither another case nor a run before finds it.
QString freshPrefix(const char* name) {
    return QStringLiteral("kelvor-test/%1/%2")
        .arg(QLatin1String(name))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString plainUrl(const TestBroker& broker) {
    return QStringLiteral("127.0.0.1:%1").arg(broker.port());
}

constexpr char Lamp[] = "panel/6/YellowLight_TopLeft";
constexpr char Lever[] = "panel/6/Lever_Left";

QString osc(const char* target) {
    return QStringLiteral("/kelvor/") + QLatin1String(target);
}

}  // namespace

class TestE2EMqtt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void optionsRefusedBeforeAnyWindow_data();
    void optionsRefusedBeforeAnyWindow();
    void oneConsoleOnTheBroker();
    void commandWaitsThroughABrokerRestart();
    void twoConsolesStayEqual();
    void listeners_data();
    void listeners();
    void discoveryAnnouncedAndTakenBack();

private:
    std::unique_ptr<ConsoleProcess> console(const QString& prefix, const QString& name,
                                            const QStringList& more = {});
    std::unique_ptr<TestBroker> m_broker;
};

void TestE2EMqtt::initTestCase() {
    m_broker = std::make_unique<TestBroker>();
    E2E_REQUIRE(m_broker->problem().isEmpty() && m_broker->port() > 0, "an MQTT broker");
}

std::unique_ptr<ConsoleProcess> TestE2EMqtt::console(const QString& prefix, const QString& name,
                                                     const QStringList& more) {
    auto started = std::make_unique<ConsoleProcess>(
        QStringList{"--mqtt", plainUrl(*m_broker), "--mqtt-topic", prefix, "--mqtt-name", name} +
        more);
    if (!started->waitStarted())
        qWarning("console %s did not start: %s", qPrintable(name), qPrintable(started->errors()));
    return started;
}

void TestE2EMqtt::optionsRefusedBeforeAnyWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("environmentPassword");
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QFile(empty).open(QIODevice::WriteOnly);
    QTest::newRow("a password in the URL")
        << QStringList{"--mqtt", "mqtt://prop:hunter2@127.0.0.1"}
        << "kelvor-console: --mqtt: a password does not go on the command line"
        << "";
    QTest::newRow("a malformed URL")
        << QStringList{"--mqtt", "mqtt://a b"} << "kelvor-console: --mqtt: 'a b' is no host name"
        << "";
    QTest::newRow("a password file that is not there")
        << QStringList{"--mqtt", "127.0.0.1", "--mqtt-password-file", dir.filePath("none")}
        << "kelvor-console: --mqtt-password-file: '" + dir.filePath("none") + "' does not exist"
        << "";
    QTest::newRow("an empty password file")
        << QStringList{"--mqtt", "127.0.0.1", "--mqtt-password-file", empty}
        << "kelvor-console: --mqtt-password-file: '" + empty + "' holds no password"
        << "";
    QTest::newRow("a password file that is a folder")
        << QStringList{"--mqtt", "127.0.0.1", "--mqtt-password-file", dir.path()}
        << "kelvor-console: --mqtt-password-file: '" + dir.path() + "' is not a regular file"
        << "";
    QTest::newRow("a CA that is not there")
        << QStringList{"--mqtt", "mqtts://127.0.0.1", "--mqtt-ca", dir.filePath("ca")}
        << "kelvor-console: --mqtt-ca: '" + dir.filePath("ca") + "' does not exist"
        << "";
    QTest::newRow("the environment's password does not make a URL's password good")
        << QStringList{"--mqtt", "mqtt://u:p@127.0.0.1"}
        << "kelvor-console: --mqtt: a password does not go on the command line"
        << "x";
}

void TestE2EMqtt::optionsRefusedBeforeAnyWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QFETCH(QString, environmentPassword);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: a window would fail the start, so the refusal comes before any.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!environmentPassword.isEmpty())
        env.insert(QStringLiteral("KELVOR_MQTT_PASSWORD"), environmentPassword);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KELVOR_BINARY), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 2);
    const QString output = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(output.startsWith(line), qPrintable(output));
    QCOMPARE(output.count(u'\n'), 1);
    QVERIFY(!output.contains(QStringLiteral("hunter2")));
}

// Retained state and status after start; a command lights a lamp and its state is published;
// garbage, an unknown topic and an over-long payload change nothing and are named; SIGKILL
// leaves offline behind.
void TestE2EMqtt::oneConsoleOnTheBroker() {
    const QString prefix = freshPrefix("one");
    const int port = m_broker->port();
    std::unique_ptr<ConsoleProcess> one = console(prefix, QStringLiteral("one"));
    QTRY_VERIFY(MqttRetained(port, prefix + "/console/one/status")
                    .contains(prefix + "/console/one/status online"));
    // The whole state follows the status.
    const QStringList expected{
        prefix + "/lights 0",          prefix + "/circles off",
        prefix + "/" + Lamp + " 0",    prefix + "/" + Lever + " 0",
        prefix + "/console/one/hum 0", prefix + "/console/one/panel/6/show 0"};
    QTRY_VERIFY([&] {
        const QStringList retained = MqttRetained(port, prefix + "/#");
        return std::all_of(expected.begin(), expected.end(),
                           [&](const QString& line) { return retained.contains(line); });
    }());

    MqttWatch watch(port, {prefix + "/" + Lamp});
    QVERIFY(watch.waitStarted());
    QVERIFY(MqttPublish(port, prefix + "/" + Lamp + "/set", "ON"));
    QTRY_COMPARE(one->state().value(osc(Lamp)), QStringLiteral("1"));
    QTRY_VERIFY(watch.lines().contains(prefix + "/" + Lamp + " 1"));
    QVERIFY(MqttPublish(port, prefix + "/" + Lever + "/set", "3"));
    QTRY_COMPARE(one->state().value(osc(Lever)), QStringLiteral("3"));

    // Bad payloads, an unknown topic and one too long: each named, nothing changed.
    const QMap<QString, QString> before = one->state();
    QVERIFY(MqttPublish(port, prefix + "/" + Lever + "/set", "9"));
    QVERIFY(MqttPublish(port, prefix + "/" + Lamp + "/set", "maybe"));
    QVERIFY(MqttPublish(port, prefix + "/panel/9/Lever_Left/set", "1"));
    QVERIFY(MqttPublish(port, prefix + "/" + Lamp + "/set", QByteArray(100000, '1')));
    QVERIFY(MqttPublish(port, prefix + "/circles/set", QByteArray("\x01\xff", 2)));
    // Problems of one kind and topic at most once a second: these differ. Each is waited for:
    // they arrive in the broker's order, not all at once.
    for (const char* named :
         {"payload too long", "MQTT: value out of range: ", "Lever_Left/set '9'",
          "YellowLight_TopLeft/set 'maybe'", "circles/set '\\x01\\xff'",
          "MQTT: no such panel: ", "panel/9/Lever_Left/set"})
        QTRY_VERIFY2(one->errors().contains(QLatin1String(named)), qPrintable(one->errors()));
    QCOMPARE(one->state(), before);

    one->process().kill();
    one->process().waitForFinished(5000);
    QTRY_VERIFY(MqttRetained(port, prefix + "/console/one/status")
                    .contains(prefix + "/console/one/status offline"));
}

// A command sent while the console is away waits in its session on the broker, through a
// broker killed and started again, and is carried out when the console comes back. A console
// that stays up meanwhile comes back on its own.
void TestE2EMqtt::commandWaitsThroughABrokerRestart() {
    const QString prefix = freshPrefix("restart");
    const int port = m_broker->port();
    std::unique_ptr<ConsoleProcess> away = console(prefix, QStringLiteral("away"));
    QTRY_VERIFY(MqttRetained(port, prefix + "/console/away/status")
                    .contains(prefix + "/console/away/status online"));
    std::unique_ptr<ConsoleProcess> stays = console(prefix, QStringLiteral("stays"));
    QTRY_VERIFY(MqttRetained(port, prefix + "/console/stays/status")
                    .contains(prefix + "/console/stays/status online"));
    away->kill();
    QTRY_VERIFY(MqttRetained(port, prefix + "/console/away/status")
                    .contains(prefix + "/console/away/status offline"));
    // For the console that is away only: its own hum. The broker saves it before it is killed.
    QVERIFY(MqttPublish(port, prefix + "/console/away/hum/set", "1"));
    QTRY_VERIFY([&] {
        QFile database(m_broker->file(QStringLiteral("db/mosquitto.db")));
        return database.open(QIODevice::ReadOnly) &&
               database.readAll().contains((prefix + "/console/away/hum/set").toUtf8());
    }());
    QVERIFY(m_broker->killAndRestart());
    away = console(prefix, QStringLiteral("away"));
    QTRY_VERIFY2_WITH_TIMEOUT(away->state().value(QStringLiteral("/kelvor/hum")) == u"1",
                              qPrintable(away->errors()), 10000);
    QTRY_VERIFY(
        MqttRetained(port, prefix + "/console/away/hum").contains(prefix + "/console/away/hum 1"));
    // The one that stayed found the broker again and takes commands.
    QVERIFY(MqttPublish(port, prefix + "/console/stays/hum/set", "1"));
    QTRY_COMPARE_WITH_TIMEOUT(stays->state().value(QStringLiteral("/kelvor/hum")),
                              QStringLiteral("1"), 40000);
    QVERIFY(stays->errors().contains(QStringLiteral("MQTT: connected to")));
}

void TestE2EMqtt::twoConsolesStayEqual() {
    const QString prefix = freshPrefix("two");
    const int port = m_broker->port();
    // The second joins once the first's state is on the broker: two consoles that start at the
    // same moment each publish their whole state, and the later of the two wins.
    std::unique_ptr<ConsoleProcess> a = console(prefix, QStringLiteral("a"));
    QTRY_VERIFY_WITH_TIMEOUT(MqttRetained(port, prefix + "/panel/6/SmallKnob_FarLeft").size() == 1,
                             20000);
    std::unique_ptr<ConsoleProcess> b = console(prefix, QStringLiteral("b"));
    QTRY_VERIFY(MqttRetained(port, prefix + "/console/b/status")
                    .contains(prefix + "/console/b/status online"));
    QTRY_COMPARE(a->sharedState(), b->sharedState());
    const QString lampTopic = prefix + "/" + Lamp;
    const QString leverTopic = prefix + "/" + Lever;
    MqttWatch watch(port, {lampTopic, leverTopic});
    QVERIFY(watch.waitStarted());

    // A change on each, seen on the other within a second, and published once.
    // How long it takes is the benchmark's to measure: on a machine shared with other work the
    // time here says little.
    a->send(intMessage(osc(Lamp).toLatin1(), 1));
    QVERIFY(b->tells(osc(Lamp), QStringLiteral("1")));
    b->send(intMessage(osc(Lever).toLatin1(), 5));
    QVERIFY(a->tells(osc(Lever), QStringLiteral("5")));
    // From the change on: what either console published as it started may still come before.
    auto fromTheChange = [&] {
        const QStringList lines = watch.lines();
        return lines.mid(lines.indexOf(lampTopic + " 1"));
    };
    QTRY_VERIFY2(fromTheChange() == (QStringList{lampTopic + " 1", leverTopic + " 5"}),
                 qPrintable(watch.lines().join(u'\n')));

    // A hundred commands for one lamp reach both consoles at once; both equal after each.
    QProcess commands;
    commands.start(QStringLiteral("mosquitto_pub"),
                   {"-h", "127.0.0.1", "-p", QString::number(port), "-q", "1", "-t",
                    prefix + "/" + Lamp + "/set", "-l"});
    QVERIFY(commands.waitForStarted());
    // Each console tells every change of its own controls at its OSC reply address.
    for (int i = 0; i < 100; ++i) {
        const QString value = QString::number(i % 2);
        commands.write(value.toLatin1() + '\n');
        QVERIFY2(a->tells(osc(Lamp), value) && b->tells(osc(Lamp), value),
                 qPrintable(QStringLiteral("change %1").arg(i)));
    }
    commands.closeWriteChannel();
    commands.waitForFinished(5000);
    QCOMPARE(a->sharedState(), b->sharedState());
    // Each change published once, by one of the two.
    QTRY_COMPARE(fromTheChange().size(), 102);
    QCOMPARE(fromTheChange().count(leverTopic + " 5"), 1);
    QCOMPARE(fromTheChange().count(lampTopic + " 0"), 50);

    // One light generator, whichever console turns the show on or off; the check marks of both
    // follow.
    MqttWatch origins(port, {prefix + "/panel/+/+"}, true);
    QVERIFY(origins.waitStarted());
    b->send(intMessage("/kelvor/lights", 1));
    QTRY_COMPARE(a->state().value("/kelvor/lights"), QStringLiteral("1"));
    QTRY_COMPARE(b->state().value("/kelvor/lights"), QStringLiteral("1"));
    // Three ticks of the generator.
    QTRY_VERIFY_WITH_TIMEOUT(origins.lines().size() > 10, 6000);
    QSet<QString> generators;
    for (const QString& line : origins.lines())
        generators.insert(line.section(u' ', 0, 0));
    QVERIFY2(generators.size() == 1, qPrintable(origins.lines().join(u'\n')));
    // The console with the least name generates.
    QVERIFY2(generators.values().front().contains(QStringLiteral("a")),
             qPrintable(generators.values().front()));
    a->send(intMessage("/kelvor/lights", 0));
    QTRY_COMPARE(b->state().value("/kelvor/lights"), QStringLiteral("0"));
    QTRY_COMPARE(a->sharedState(), b->sharedState());
    const int stopped = static_cast<int>(origins.lines().size());
    QTest::qWait(1500);
    QCOMPARE(origins.lines().size(), stopped);

    // A late joiner takes the retained state.
    std::unique_ptr<ConsoleProcess> late = console(prefix, QStringLiteral("c"));
    QTRY_COMPARE(late->sharedState(), a->sharedState());

    // The generating console goes: another takes the show over, and the check marks stay on.
    b->send(intMessage("/kelvor/lights", 1));
    QTRY_COMPARE(late->state().value("/kelvor/lights"), QStringLiteral("1"));
    a->kill();
    MqttWatch after(port, {prefix + "/panel/+/+"}, true);
    QVERIFY(after.waitStarted());
    QTRY_VERIFY_WITH_TIMEOUT(after.lines().size() > 10, 8000);
    QSet<QString> takenOver;
    for (const QString& line : after.lines())
        takenOver.insert(line.section(u' ', 0, 0));
    QCOMPARE(takenOver.size(), 1);
    QVERIFY2(takenOver.values().front().contains(QStringLiteral("b")),
             qPrintable(takenOver.values().front()));
    QCOMPARE(late->state().value("/kelvor/lights"), QStringLiteral("1"));
    b->send(intMessage("/kelvor/lights", 0));
    QTRY_COMPARE(late->state().value("/kelvor/lights"), QStringLiteral("0"));
}

void TestE2EMqtt::listeners_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("password") << "password"
                              << "";
    QTest::newRow("wrong password") << "wrong password"
                                    << "refused the connection";
    QTest::newRow("TLS with a CA and a client certificate") << "tls"
                                                            << "";
    QTest::newRow("a CA that did not sign the broker's certificate") << "untrusted"
                                                                     << "cannot connect";
    QTest::newRow("TLS without a client certificate") << "no client certificate"
                                                      << "cannot connect";
}

// Each listener as a user would set it up; a failure keeps the console running, names the
// problem once and tries again.
void TestE2EMqtt::listeners() {
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    const QString prefix = freshPrefix("listeners");
    QStringList arguments{"--mqtt-topic", prefix, "--mqtt-name", "l"};
    QMap<QString, QString> environment;
    const QString certs = m_broker->file(QStringLiteral("certs/"));
    if (kind == u"password") {
        arguments << "--mqtt"
                  << QStringLiteral("mqtt://kelvor@127.0.0.1:%1").arg(m_broker->authPort())
                  << "--mqtt-password-file" << m_broker->file(QStringLiteral("password"));
    } else if (kind == u"wrong password") {
        arguments << "--mqtt"
                  << QStringLiteral("mqtt://kelvor@127.0.0.1:%1").arg(m_broker->authPort());
        environment.insert(QStringLiteral("KELVOR_MQTT_PASSWORD"), QStringLiteral("not-it"));
    } else {
        arguments << "--mqtt" << QStringLiteral("mqtts://localhost:%1").arg(m_broker->tlsPort())
                  << "--mqtt-ca" << certs + (kind == u"untrusted" ? "other-ca.crt" : "ca.crt");
        if (kind != u"no client certificate")
            arguments << "--mqtt-cert" << certs + "client.crt"
                      << "--mqtt-key" << certs + "client.key";
    }
    ConsoleProcess console(arguments, environment);
    QVERIFY(console.waitStarted());
    const QString status = prefix + "/console/l/status";
    if (problem.isEmpty()) {
        QTRY_VERIFY(MqttRetained(m_broker->port(), status).contains(status + " online"));
        QVERIFY2(!console.errors().contains(QStringLiteral("MQTT")), qPrintable(console.errors()));
        return;
    }
    QTRY_VERIFY(console.errors().contains(problem));
    // It tries again after a second, and says nothing new.
    QTest::qWait(2500);
    QVERIFY(console.running());
    QVERIFY2(console.errors().count(QStringLiteral("kelvor-console: MQTT")) == 1,
             qPrintable(console.errors()));
    QVERIFY(MqttRetained(m_broker->port(), status).isEmpty());
    QVERIFY(!console.state().isEmpty());
}

void TestE2EMqtt::discoveryAnnouncedAndTakenBack() {
    const QString prefix = freshPrefix("discovery");
    const QString name = QStringLiteral("disc%1").arg(QRandomGenerator::global()->generate());
    const QString lampConfig =
        QStringLiteral("homeassistant/switch/kelvor_%1_panel_6_YellowLight_TopLeft/config")
            .arg(name);
    {
        std::unique_ptr<ConsoleProcess> announcing =
            console(prefix, name, {QStringLiteral("--mqtt-discovery")});
        QTRY_VERIFY(!MqttRetained(m_broker->port(), lampConfig).isEmpty());
        const QString config = MqttRetained(m_broker->port(), lampConfig).front();
        QVERIFY(
            config.contains(QStringLiteral("\"command_topic\":\"%1/%2/set\"").arg(prefix, Lamp)));
        announcing->terminate();
    }
    std::unique_ptr<ConsoleProcess> quiet = console(prefix, name);
    QTRY_VERIFY(MqttRetained(m_broker->port(), lampConfig).isEmpty());
}

KELVOR_E2E_MAIN(TestE2EMqtt)
#include "tst_e2emqtt.moc"
