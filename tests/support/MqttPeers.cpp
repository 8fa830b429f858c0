/*
 * Runs the processes an MQTT test needs: a broker, console programs and the mosquitto command line
 * clients. TestBroker adopts the broker named in the environment or starts one by script, and
 * stops only the one it started. ConsoleProcess reaches its console over loopback UDP, with one
 * socket for questions and their answers and another for the changes the console reports by
 * itself. MqttWatch and MqttRetained both publish a probe on a random topic, the first to learn
 * that its subscription works, the second to mark the end of the retained messages.
 */
#include "tests/support/MqttPeers.h"

#include "remote/OscPacket.h"
#include "tests/support/OscBytes.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

namespace {

constexpr int ProcessWaitMs = 10000;
// A console answers the state to one address four times a second.
constexpr qint64 AskEveryMs = 300;

// The source folder is compiled in, so the scripts are found from any working directory.
QString script(const char* name) {
    return QStringLiteral(KELVOR_SOURCE_DIR "/scripts/") + QLatin1String(name);
}

// Fills output with the script's standard output on success and with its error output on failure.
// A script that takes longer than 30 seconds counts as failed.
bool runScript(const char* name, const QString& dir, QString* output) {
    QProcess process;
    process.start(QStringLiteral("bash"), {script(name), dir});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *output = QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

// Floats get four decimals, so 0.5 becomes "0.5000"; a value expected by tells() has to be written
// the same way. An integer 3 is simply "3".
QString oscText(const OscArgument& argument) {
    switch (argument.type) {
        case 'i':
            return QString::number(argument.i);
        case 'f':
            return QString::number(argument.f, 'f', 4);
        default:
            return QString::fromStdString(argument.s);
    }
}

}  // namespace

// KELVOR_MQTT_DIR alone decides whether a broker is adopted. In that case m_started stays false,
// so the destructor leaves that broker running.
TestBroker::TestBroker() {
    m_dir = qEnvironmentVariable("KELVOR_MQTT_DIR");
    if (!m_dir.isEmpty()) {
        m_port = qEnvironmentVariableIntValue("KELVOR_MQTT_PORT");
        m_authPort = qEnvironmentVariableIntValue("KELVOR_MQTT_AUTH_PORT");
        m_tlsPort = qEnvironmentVariableIntValue("KELVOR_MQTT_TLS_PORT");
        return;
    }
    if (!start(m_own.filePath(QStringLiteral("broker"))))
        return;
    m_started = true;
}

bool TestBroker::start(const QString& dir) {
    QString output;
    if (!runScript("mqtt-start.sh", dir, &output)) {
        m_problem = QStringLiteral("mqtt-start.sh failed: ") + output;
        return false;
    }
    // Lines have the form NAME=value, and others are ignored. Section 1 runs to the end of the
    // line, so a folder name that itself contains an equals sign is kept whole.
    for (const QString& line : output.split(u'\n')) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith(QLatin1String("KELVOR_MQTT_DIR=")))
            m_dir = value;
        else if (line.startsWith(QLatin1String("KELVOR_MQTT_PORT=")))
            m_port = value.toInt();
        else if (line.startsWith(QLatin1String("KELVOR_MQTT_AUTH_PORT=")))
            m_authPort = value.toInt();
        else if (line.startsWith(QLatin1String("KELVOR_MQTT_TLS_PORT=")))
            m_tlsPort = value.toInt();
    }
    return true;
}

// This body runs before m_own is deleted, so the broker's folder still exists while the stop
// script works in it.
TestBroker::~TestBroker() {
    if (m_started) {
        QString output;
        runScript("mqtt-stop.sh", m_dir, &output);
    }
}

// SIGKILL cannot be caught, so the broker has no chance to save anything on its way out. Signal 0
// below delivers nothing and only asks whether the process still exists.
bool TestBroker::killAndRestart() {
    QFile pidFile(file(QStringLiteral("mosquitto.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // Unreadable text converts to 0, and kill() with 0 would hit the test's own process group,
    // hence the check for a positive number.
    const pid_t pid = pidFile.readAll().trimmed().toInt();
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        return false;
    // The port is free again once the killed broker is gone.
    if (!QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 5000))
        return false;
    return start(m_dir);
}

ConsoleProcess::ConsoleProcess(const QStringList& arguments,
                               const QMap<QString, QString>& environment) {
    // Port 0 lets the system choose. The reply socket must be bound before the console starts, as
    // its port goes on the command line.
    m_asker.bind(QHostAddress::LocalHost, 0);
    m_replies.bind(QHostAddress::LocalHost, 0);
    // A port for the console's OSC, found free by binding it for a moment.
    {
        // The block closes the probe again before the console starts, which could not bind the
        // port while the probe held it.
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        m_oscPort = probe.localPort();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    // A password set in the tester's shell must not reach the console. The caller's variables are
    // inserted afterwards, so a case can still supply one or override the values above.
    env.remove(QStringLiteral("KELVOR_MQTT_PASSWORD"));
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(
        QStringLiteral(KELVOR_BINARY),
        arguments + QStringList{QStringLiteral("--osc"), QString::number(m_oscPort),
                                QStringLiteral("--osc-reply"),
                                QStringLiteral("127.0.0.1:%1").arg(m_replies.localPort())});
}

ConsoleProcess::~ConsoleProcess() {
    kill();
}

// A running process is not enough: the console must also have answered over OSC. If it exits
// early, state() stops asking and this returns false.
bool ConsoleProcess::waitStarted() {
    return m_process.waitForStarted(ProcessWaitMs) && !state(ProcessWaitMs).isEmpty();
}

void ConsoleProcess::send(const QByteArray& packet) {
    m_asker.writeDatagram(packet, QHostAddress::LocalHost, m_oscPort);
}

QMap<QString, QString> ConsoleProcess::state(int timeoutMs) {
    // Answers left from an earlier question are thrown away, or they would be taken for the
    // present state.
    while (m_asker.hasPendingDatagrams())
        m_asker.receiveDatagram();
    QMap<QString, QString> values;
    QElapsedTimer waited;
    waited.start();
    // The console may still be starting: ask again until it answers. It answers an address a
    // few times a second at most, so the questions keep their distance.
    while (values.isEmpty() && waited.elapsed() < timeoutMs && running()) {
        // If the last question was 120 ms ago, this waits another 180 ms. The timer is a member,
        // so the distance also holds between separate calls of state().
        if (m_lastAsked.isValid() && m_lastAsked.elapsed() < AskEveryMs)
            QTest::qWait(static_cast<int>(AskEveryMs - m_lastAsked.elapsed()));
        m_lastAsked.start();
        send(OscBytes::message("/kelvor/state"));
        (void)QTest::qWaitFor([&] { return m_asker.hasPendingDatagrams(); }, AskEveryMs);
        while (m_asker.hasPendingDatagrams()) {
            // One datagram can hold a bundle of several groups of messages. Only the first
            // argument of a message is kept, and a later value for the same address replaces the
            // earlier one.
            const QByteArray data = m_asker.receiveDatagram().data();
            for (const OscTimedMessages& group :
                 ReadOscPacket(data.constData(), data.size()).groups) {
                for (const OscMessage& message : group.messages) {
                    if (!message.arguments.empty())
                        values.insert(QString::fromStdString(message.address),
                                      oscText(message.arguments.front()));
                }
            }
        }
    }
    return values;
}

bool ConsoleProcess::tells(const QString& address, const QString& value, int timeoutMs) {
    // Changes that arrived before the call still count, as they wait in the socket. Datagrams read
    // on the way to a match are used up, though, so successive calls must follow the order of the
    // changes: if A and then B are reported in separate datagrams, waiting for B first discards A.
    return QTest::qWaitFor(
        [&] {
            while (m_replies.hasPendingDatagrams()) {
                const QByteArray data = m_replies.receiveDatagram().data();
                for (const OscTimedMessages& group :
                     ReadOscPacket(data.constData(), data.size()).groups) {
                    for (const OscMessage& message : group.messages) {
                        if (QString::fromStdString(message.address) == address &&
                            !message.arguments.empty() &&
                            oscText(message.arguments.front()) == value)
                            return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
}

// A console that does not answer gives an empty map, so two silent consoles compare as equal
// unless the caller checks for that.
QMap<QString, QString> ConsoleProcess::sharedState(int timeoutMs) {
    QMap<QString, QString> values = state(timeoutMs);
    values.remove(QStringLiteral("/kelvor/hum"));
    for (int panel = 1; panel <= 6; ++panel)
        values.remove(QStringLiteral("/kelvor/panel/%1/show").arg(panel));
    return values;
}

// QProcess hands out its output only once, so it is collected in m_errors and each call returns
// everything so far.
QString ConsoleProcess::errors() {
    m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_errors;
}

// The console gets no chance to run its shutdown code, unlike with terminate(). Waiting for the
// end lets running() tell the truth afterwards.
void ConsoleProcess::kill() {
    if (!running())
        return;
    m_process.kill();
    m_process.waitForFinished(ProcessWaitMs);
}

void ConsoleProcess::terminate() {
    if (!running())
        return;
    m_process.terminate();
    // A console that ignores the polite request for ten seconds is killed.
    if (!m_process.waitForFinished(ProcessWaitMs))
        kill();
}

// With -s the payload is read from standard input as one message, so line breaks or a leading dash
// in it do no harm. With QoS 1 the client waits for the broker's acknowledgement before it exits
// with 0.
bool MqttPublish(int port, const QString& topic, const QByteArray& payload, bool retain) {
    QStringList arguments{"-h", "127.0.0.1", "-p", QString::number(port), "-q", "1",
                          "-t", topic,       "-s"};
    if (retain)
        arguments << QStringLiteral("-r");
    QProcess process;
    process.start(QStringLiteral("mosquitto_pub"), arguments);
    process.write(payload);
    // The client reads until the end of its input, so without this it would never publish.
    process.closeWriteChannel();
    return process.waitForFinished(ProcessWaitMs) && process.exitCode() == 0;
}

MqttWatch::MqttWatch(int port, const QStringList& filters, bool origins) : m_port(port) {
    // Eight hex digits, padded with zeros: 0x1a2b gives "00001a2b". The random part keeps watches
    // that share a broker apart.
    m_probe = QStringLiteral("kelvor-test/probe/%1")
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // With -R, messages already retained at the broker are not printed, only those published while
    // the watch runs. User properties, which %P prints, exist only from MQTT 5 on.
    QStringList arguments{"-h", "127.0.0.1", "-p",   QString::number(port),
                          "-q", "1",         "-V",   "mqttv5",
                          "-R", "-t",        m_probe};
    for (const QString& filter : filters)
        arguments << QStringLiteral("-t") << filter;
    arguments << QStringLiteral("-F") << (origins ? QStringLiteral("%P %t %p") : "%t %p");
    m_process.start(QStringLiteral("mosquitto_sub"), arguments);
}

MqttWatch::~MqttWatch() {
    m_process.kill();
    m_process.waitForFinished(ProcessWaitMs);
}

// Subscribed once a probe on a topic of its own comes back.
bool MqttWatch::waitStarted() {
    if (!m_process.waitForStarted(ProcessWaitMs))
        return false;
    return QTest::qWaitFor(
        [&] {
            // A probe sent before the subscription exists is lost, so a new one goes out on every
            // round.
            MqttPublish(m_port, m_probe, "probe");
            readLines();
            return m_probed;
        },
        ProcessWaitMs);
}

void MqttWatch::readLines() {
    m_partial += QString::fromUtf8(m_process.readAllStandardOutput());
    // Only whole lines are taken: from "a 1", a line break and "b", the first becomes a line and
    // "b" waits in m_partial for the rest.
    const qsizetype end = m_partial.lastIndexOf(u'\n');
    if (end < 0)
        return;
    for (const QString& line : m_partial.left(end).split(u'\n')) {
        // Several probes may be on their way when the first returns; the late ones are dropped
        // here too and never show up in lines().
        if (line.contains(m_probe))
            m_probed = true;
        else
            m_lines << line;
    }
    m_partial = m_partial.mid(end + 1);
}

// Returns everything since the start, not just what is new. A payload with line breaks is spread
// over several entries.
QStringList MqttWatch::lines() {
    readLines();
    return m_lines;
}

QStringList MqttRetained(int port, const QString& filter) {
    // mosquitto_sub ends at the first message that is not retained: a probe on a topic of its
    // own, sent until it ends, comes after every retained message of the filter.
    const QString probe = QStringLiteral("kelvor-test/probe/%1")
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QProcess process;
    process.start(QStringLiteral("mosquitto_sub"),
                  {"-h", "127.0.0.1", "-p", QString::number(port), "-t", filter, "-t", probe,
                   "--retained-only", "-W", "5", "-F", "%t %p"});
    process.waitForStarted(ProcessWaitMs);
    // Each round gives mosquitto_sub 100 ms to end and then sends another probe, since one sent
    // before it has subscribed would not reach it. The -W option ends it after five seconds in any
    // case.
    for (int i = 0; i < 50 && !process.waitForFinished(100); ++i)
        MqttPublish(port, probe, "probe");
    process.waitForFinished(ProcessWaitMs);
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
    // The text after the last line break is an empty string; removing it makes a filter without
    // retained messages return an empty list.
    lines.removeAll(QString());
    return lines;
}
