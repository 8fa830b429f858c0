// Consoles on one MQTT broker, all on this machine and offscreen, each a real program:
//   six consoles on one prefix: the time from a change on one (a lamp set over OSC) to the change
//   applied and painted on each of the other five, told by their OSC replies (median and 99th
//   percentile); the rate of changes the six follow without falling behind (the time the five
//   take to be equal with the first after two seconds of changes at that rate); the processor
//   time of each console at rest on the broker;
//   then many consoles on one prefix under the light show for a while: how many end equal with
//   the first once the show stops, and how long that takes.
//
//   bench_mqtt [CONSOLES_IN_THE_CROWD]          (50 by default; 0 leaves the crowd out)
// The broker is the one scripts/test.sh started (KELVOR_MQTT_*), else one of its own.
#include "remote/OscPacket.h"
#include "tests/support/MqttPeers.h"
#include "tests/support/OscBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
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

Consoles startConsoles(const TestBroker& broker, const QString& prefix, int count,
                       std::vector<std::unique_ptr<QUdpSocket>>* replies = nullptr) {
    Consoles consoles;
    for (int i = 0; i < count; ++i) {
        QStringList arguments{
            "--mqtt",       QStringLiteral("127.0.0.1:%1").arg(broker.port()),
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
    std::printf(
        "change on one to applied and painted on the other five: median %.1f ms, 99th "
        "percentile %.1f ms, worst %.1f ms (%zu arrivals, %d missing)\n",
        percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0), times.size(),
        lost);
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

void crowd(const TestBroker& broker, int count) {
    QElapsedTimer started;
    started.start();
    Consoles crowd = startConsoles(broker, prefixOf("crowd"), count);
    std::printf("%d consoles started in %lld ms\n", count, started.elapsed());
    crowd[0]->send(OscBytes::intMessage("/kelvor/lights", 1));
    QTest::qWait(15000);
    crowd[0]->send(OscBytes::intMessage("/kelvor/lights", 0));
    QElapsedTimer settle;
    settle.start();
    int equal = 0;
    while (settle.elapsed() < 30000) {
        const QMap<QString, QString> first = crowd[0]->sharedState();
        equal = 1;
        for (std::size_t c = 1; c < crowd.size(); ++c)
            equal += crowd[c]->sharedState() == first;
        if (equal == count)
            break;
    }
    std::printf(
        "after 15 s of the light show on %d consoles: %d equal with the first %lld ms "
        "after it stopped\n",
        count, equal, settle.elapsed());
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int crowdSize = argc > 1 ? std::atoi(argv[1]) : 50;
    TestBroker broker;
    if (!broker.problem().isEmpty() || broker.port() == 0) {
        std::fprintf(stderr, "bench_mqtt: no broker: %s\n", qPrintable(broker.problem()));
        return 1;
    }
    {
        std::vector<std::unique_ptr<QUdpSocket>> replies;
        Consoles six = startConsoles(broker, prefixOf("six"), 6, &replies);
        QTest::qWait(5000);
        latency(six, replies, 200);
        rates(six);
        rest(six);
    }
    if (crowdSize > 1)
        crowd(broker, crowdSize);
    return 0;
}
