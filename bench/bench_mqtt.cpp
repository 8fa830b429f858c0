// Consoles on one MQTT broker, all on this machine and offscreen, each a real program:
//   six consoles on one prefix: the time from a change on one (a lamp set over OSC) to the change
//   applied and painted on each of the other five, told by their OSC replies (median and 99th
//   percentile); the rate of changes the six follow without falling behind (the time the five
//   take to be equal with the first after two seconds of changes at that rate); the processor
//   time of each console at rest on the broker;
//   then many consoles on one prefix under the light show for a while: how many differ from the
//   broker's retained state 5, 15 and 30 s after the show stops.
//
//   bench_mqtt [CONSOLES_IN_THE_CROWD [SECONDS_OF_SHOW]]   (50 and 15 by default; 0 consoles
//   leaves the crowd out; KELVOR_BENCH_CROWD_ONLY=1 leaves the six out)
// The broker is one of the bench's own as a room would run it: mosquitto's defaults on a loopback
// port (KELVOR_BENCH_MQTT_PORT, else a free one), no persistence; KELVOR_BENCH_MQTT_QUEUE=N
// keeps at most N messages for each client instead of mosquitto's 1000. With
// KELVOR_BENCH_TEST_BROKER=1 it is the test command's instead (KELVOR_MQTT_*, else one from
// scripts/mqtt-start.sh), which saves its whole database on every retained change for the restart
// case and so takes only some tens of messages a second once the suites have left their topics on
// it.
#include "remote/OscPacket.h"
#include "tests/support/MqttPeers.h"
#include "tests/support/OscBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Consoles = std::vector<std::unique_ptr<ConsoleProcess>>;

QString prefixOf(const char* name) {
    return QStringLiteral("kelvor-bench/%1/%2")
        .arg(QLatin1String(name))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// mosquitto as a room would run it: its defaults, a plain listener on loopback, no persistence.
class RoomBroker {
public:
    RoomBroker() {
        m_port = qEnvironmentVariableIntValue("KELVOR_BENCH_MQTT_PORT");
        if (m_port == 0) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n"
                                    "persistence false\nlog_dest file %2\nlog_type error\n"
                                    "log_type warning\nlog_type notice\n")
                         .arg(m_port)
                         .arg(m_dir.filePath(QStringLiteral("mosquitto.log")))
                         .toUtf8());
        // A broker that keeps fewer messages for a client that does not keep up (1000 by default).
        if (const int queue = qEnvironmentVariableIntValue("KELVOR_BENCH_MQTT_QUEUE"); queue > 0)
            config.write(QByteArray("max_queued_messages ") + QByteArray::number(queue) + '\n');
        config.close();
        m_process.start(QStringLiteral("mosquitto"), {"-c", config.fileName()});
        for (int i = 0; i < 50 && m_process.state() != QProcess::NotRunning; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
            if (socket.waitForConnected(100)) {
                m_up = true;
                return;
            }
            QTest::qWait(100);
        }
    }
    ~RoomBroker() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_up ? m_port : 0; }
    // How often the broker said it dropped messages for a client that did not keep up.
    int drops() const {
        QFile log(m_dir.filePath(QStringLiteral("mosquitto.log")));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(log.readAll().count("Outgoing messages are being dropped"));
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_up = false;
};

Consoles startConsoles(int port, const QString& prefix, int count,
                       std::vector<std::unique_ptr<QUdpSocket>>* replies = nullptr) {
    Consoles consoles;
    for (int i = 0; i < count; ++i) {
        QStringList arguments{
            "--mqtt",       QStringLiteral("127.0.0.1:%1").arg(port),
            "--mqtt-topic", prefix,
            "--mqtt-name",  QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'))};
        if (replies) {
            auto socket = std::make_unique<QUdpSocket>();
            socket->bind(QHostAddress::LocalHost, 0);
            arguments << "--osc-reply" << QStringLiteral("127.0.0.1:%1").arg(socket->localPort());
            replies->push_back(std::move(socket));
        }
        consoles.push_back(std::make_unique<ConsoleProcess>(arguments));
    }
    for (auto& console : consoles) {
        if (!console->waitStarted())
            std::fprintf(stderr, "bench_mqtt: a console did not start\n");
    }
    return consoles;
}

// Whether a reply packet tells this address this value.
bool tells(const QByteArray& packet, const std::string& address, int value) {
    for (const OscTimedMessages& group : ReadOscPacket(packet.constData(), packet.size()).groups) {
        for (const OscMessage& message : group.messages) {
            if (message.address == address && !message.arguments.empty() &&
                message.arguments.front().i == value)
                return true;
        }
    }
    return false;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

void drain(QUdpSocket& socket) {
    while (socket.hasPendingDatagrams())
        socket.receiveDatagram();
}

void latency(Consoles& six, std::vector<std::unique_ptr<QUdpSocket>>& replies, int changes) {
    const std::string lamp = "/kelvor/panel/6/YellowLight_TopLeft";
    std::vector<double> times;
    int lost = 0;
    for (int i = 0; i < changes; ++i) {
        const int value = (i + 1) % 2;
        for (auto& socket : replies)
            drain(*socket);
        QElapsedTimer clock;
        clock.start();
        six[0]->send(OscBytes::intMessage(QByteArray::fromStdString(lamp), value));
        std::vector<bool> seen(six.size(), false);
        seen[0] = true;
        while (clock.elapsed() < 5000 && std::count(seen.begin(), seen.end(), false) > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (std::size_t c = 1; c < six.size(); ++c) {
                while (!seen[c] && replies[c]->hasPendingDatagrams()) {
                    if (tells(replies[c]->receiveDatagram().data(), lamp, value)) {
                        seen[c] = true;
                        times.push_back(clock.nsecsElapsed() / 1e6);
                    }
                }
            }
        }
        const int missing = static_cast<int>(std::count(seen.begin(), seen.end(), false));
        if (missing > 0)
            std::printf("  change %d: %d of the five did not tell it within 5 s\n", i, missing);
        lost += missing;
    }
    const auto withinASecond =
        std::count_if(times.begin(), times.end(), [](double ms) { return ms <= 1000; });
    std::printf(
        "change on one to applied and painted on the other five: median %.1f ms, 99th "
        "percentile %.1f ms, worst %.1f ms (%zu arrivals, %d missing); %lld of %d seen within a "
        "second\n",
        percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0), times.size(), lost,
        static_cast<long long>(withinASecond), changes * (static_cast<int>(six.size()) - 1));
}

void rates(Consoles& six) {
    const char* lamps[] = {"TopLeft",     "TopRight",   "MiddleLeft",
                           "MiddleRight", "BottomLeft", "BottomRight"};
    for (int rate : {50, 100, 200, 400, 800, 1600}) {
        const int total = rate * 2;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < total; ++i) {
            while (clock.nsecsElapsed() < qint64(i) * 1000000000 / rate)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const QByteArray address = QByteArray("/kelvor/panel/6/YellowLight_") + lamps[i % 6];
            six[0]->send(OscBytes::intMessage(address, (i / 6) % 2));
        }
        const qint64 sent = clock.elapsed();
        QElapsedTimer settle;
        settle.start();
        bool equal = false;
        while (!equal && settle.elapsed() < 20000) {
            const QMap<QString, QString> first = six[0]->sharedState();
            equal = !first.isEmpty();
            for (std::size_t c = 1; c < six.size() && equal; ++c)
                equal = six[c]->sharedState() == first;
        }
        std::printf(
            "%5d changes/s for %lld ms: the five equal with the first %lld ms after the "
            "last change%s\n",
            rate, sent, settle.elapsed(), equal ? "" : " (NOT equal after 20 s)");
    }
}

double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    // utime and stime, the 14th and 15th fields, in clock ticks.
    return (fields.value(13).toDouble() + fields.value(14).toDouble()) / sysconf(_SC_CLK_TCK);
}

void rest(Consoles& six) {
    std::vector<double> before;
    for (auto& console : six)
        before.push_back(cpuSeconds(console->process().processId()));
    QTest::qWait(10000);
    std::printf("at rest on the broker for 10 s, processor time of each console:");
    for (std::size_t c = 0; c < six.size(); ++c)
        std::printf(" %.2f%%", (cpuSeconds(six[c]->process().processId()) - before[c]) * 10);
    std::printf("\n");
}

// The broker's retained shared state as the consoles' OSC addresses tell it.
QMap<QString, QString> retainedState(int port, const QString& prefix) {
    QMap<QString, QString> values;
    for (const QString& line : MqttRetained(port, prefix + "/#")) {
        const QString topic = line.section(u' ', 0, 0).mid(prefix.size());
        if (!topic.startsWith(QLatin1String("/console/")))
            values.insert(QStringLiteral("/kelvor") + topic, line.section(u' ', 1));
    }
    return values;
}

// Whether a console shows what the broker holds: numbers as numbers (a knob's position is told
// with other decimals over OSC).
bool sameAs(const QMap<QString, QString>& shown, const QMap<QString, QString>& held) {
    if (shown.isEmpty() || shown.keys() != held.keys())
        return false;
    for (auto it = held.begin(); it != held.end(); ++it) {
        const QString& other = shown.value(it.key());
        bool a = false;
        bool b = false;
        const double x = it.value().toDouble(&a);
        const double y = other.toDouble(&b);
        if (a && b ? std::abs(x - y) > 1e-3 : it.value() != other)
            return false;
    }
    return true;
}

// How many consoles differ from what the broker holds; the first few are named, with how.
int differing(Consoles& crowd, const QMap<QString, QString>& held) {
    int count = 0;
    for (std::size_t c = 0; c < crowd.size(); ++c) {
        const QMap<QString, QString> shown = crowd[c]->sharedState();
        if (sameAs(shown, held))
            continue;
        if (++count > 3)
            continue;
        QString how = crowd[c]->running() ? QString() : QStringLiteral("it ended; ");
        if (shown.isEmpty())
            how += QStringLiteral("it did not answer");
        for (auto it = held.begin(); it != held.end() && how.size() < 200; ++it) {
            if (!sameAs({{it.key(), shown.value(it.key())}}, {{it.key(), it.value()}}))
                how += QStringLiteral("%1 %2 (broker %3); ")
                           .arg(it.key(), shown.value(it.key()), it.value());
        }
        std::printf("  console %zu: %s\n", c, qPrintable(how));
    }
    return count;
}

void crowd(int port, int count, int showSeconds) {
    QElapsedTimer started;
    started.start();
    const QString prefix = prefixOf("crowd");
    Consoles crowd = startConsoles(port, prefix, count);
    std::printf("%d consoles started in %lld ms\n", count, started.elapsed());
    crowd[0]->send(OscBytes::intMessage("/kelvor/lights", 1));
    QTest::qWait(showSeconds * 1000);
    crowd[0]->send(OscBytes::intMessage("/kelvor/lights", 0));
    QElapsedTimer settle;
    settle.start();
    for (int after : {5, 15, 30}) {
        QTest::qWait(static_cast<int>(std::max<qint64>(0, after * 1000 - settle.elapsed())));
        const QMap<QString, QString> held = retainedState(port, prefix);
        std::printf(
            "after %d s of the light show on %d consoles, %d s after it stopped: %d of them "
            "differ from the broker's retained state (%lld topics)\n",
            showSeconds, count, after, differing(crowd, held), held.size());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int crowdSize = argc > 1 ? std::atoi(argv[1]) : 50;
    const int showSeconds = argc > 2 ? std::atoi(argv[2]) : 15;
    const bool crowdOnly = qEnvironmentVariableIsSet("KELVOR_BENCH_CROWD_ONLY");
    std::unique_ptr<TestBroker> testBroker;
    std::unique_ptr<RoomBroker> roomBroker;
    int port = 0;
    if (qEnvironmentVariableIntValue("KELVOR_BENCH_TEST_BROKER") == 1) {
        testBroker = std::make_unique<TestBroker>();
        if (testBroker->problem().isEmpty())
            port = testBroker->port();
    } else {
        roomBroker = std::make_unique<RoomBroker>();
        port = roomBroker->port();
    }
    if (port == 0) {
        std::fprintf(stderr, "bench_mqtt: no broker\n");
        return 1;
    }
    if (!crowdOnly) {
        std::vector<std::unique_ptr<QUdpSocket>> replies;
        Consoles six = startConsoles(port, prefixOf("six"), 6, &replies);
        QTest::qWait(5000);
        latency(six, replies, 200);
        rates(six);
        rest(six);
    }
    if (crowdSize > 1)
        crowd(port, crowdSize, showSeconds);
    if (roomBroker)
        std::printf("the broker dropped messages for a client %d times\n", roomBroker->drops());
    return 0;
}
