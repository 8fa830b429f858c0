// Show control measured on the running program, started offscreen as its own process, with
// every packet sent on the loopback:
//   mix [SECONDS]      the console's resident memory at rest, at its peak and at the end of a
//                      mix of floods (default 600 s): 64 KB bundles timed a day ahead in bursts
//                      of a thousand, a hundred immediate 64 KB bundles a second, small bundles
//                      timed up to a day ahead from eight sender addresses, and broken packets
//                      of every kind the fuzzer knows
//   follow [CHANGES]   a follower's delay: from sending a change to the leader until the
//                      follower's state shows the leader's value (default 300 changes; the
//                      polling of both states included), and whether every lamp, lever, knob,
//                      switch and the circles were equal 200 ms after each change; each change
//                      shown late with what the follower answered meanwhile (another value, or
//                      nothing), and the datagrams the system dropped on either console's sockets
//   versus [MESSAGES [ROUNDS]]
//                      messages taken a second and processor time per message, the console
//                      against liblo's oscdump: the same sender, the same messages, in turns
//                      (default 200000 messages, 3 rounds each)
// KELVOR_BENCH_LOGS names a folder for the consoles' problem lines (follow only).
// KELVOR_MIX_KINDS picks the mix's parts by their digits: 1 the timed bursts, 2 the immediate
// flood, 3 the small timed bundles, 4 the broken packets (default 1234).
// Taken messages are counted by the system: those sent less those the receiving socket dropped.
// Asserts nothing.
#include "remote/OscPacket.h"
#include "tests/support/OscBytes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace OscBytes;

namespace {

void waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

void pause(int ms) {
    waitUntil([] { return false; }, ms);
}

quint16 freePort() {
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

// A console offscreen, its problems not shown; with KELVOR_BENCH_LOGS naming a folder, written
// there as NAME.log.
void startConsole(QProcess& process, const QStringList& arguments, const QString& name = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    process.setProcessEnvironment(environment);
    const QString logs = qEnvironmentVariable("KELVOR_BENCH_LOGS");
    process.setStandardErrorFile(logs.isEmpty() || name.isEmpty()
                                     ? QProcess::nullDevice()
                                     : logs + QLatin1Char('/') + name + QStringLiteral(".log"));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral(KELVOR_BINARY), arguments);
    process.waitForStarted(10000);
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(5000);
}

// One line of /proc/PID/status, in kB.
long statusKb(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ')[0].toLong();
    }
    return -1;
}

// User and system time of a process, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis, the state being the first of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// What the system says of the UDP sockets bound to a port: bytes waiting, datagrams dropped.
struct SocketCounts {
    long waiting = 0;
    long drops = 0;
};

// Calls use with the fields of every UDP socket the system lists, IPv4 and IPv6: 1 is the local
// address, 4 the queues, 9 the inode, 12 the drops.
template <typename Use>
void forEachUdpSocket(Use use) {
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 13)
                use(fields);
        }
    }
}

SocketCounts socketCounts(quint16 port) {
    SocketCounts counts;
    forEachUdpSocket([&](const QList<QByteArray>& fields) {
        const QByteArray local = fields[1];
        if (local.mid(local.indexOf(':') + 1).toUInt(nullptr, 16) != port)
            return;
        const QByteArray queues = fields[4];
        counts.waiting += queues.mid(queues.indexOf(':') + 1).toLong(nullptr, 16);
        counts.drops += fields[12].toLong();
    });
    return counts;
}

// Datagrams the system dropped on every UDP socket a process holds, however it is bound.
long processDrops(qint64 pid) {
    std::set<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char link[64] = {};
        const QByteArray path = fds.filePath(fd).toLocal8Bit();
        if (::readlink(path.constData(), link, sizeof link - 1) <= 0)
            continue;
        const QByteArray text(link);
        if (text.startsWith("socket:["))
            inodes.insert(text.mid(8, text.size() - 9));
    }
    long drops = 0;
    forEachUdpSocket([&](const QList<QByteArray>& fields) {
        if (inodes.count(fields[9]))
            drops += fields[12].toLong();
    });
    return drops;
}

// The state a console answers, address by address, its first argument as text; empty when
// it does not answer within the time given.
std::map<std::string, std::string> askState(quint16 port, int timeoutMs = 1000) {
    QUdpSocket asker;
    asker.bind(QHostAddress::LocalHost, 0);
    asker.writeDatagram(message("/kelvor/state"), QHostAddress::LocalHost, port);
    std::map<std::string, std::string> state;
    if (!asker.waitForReadyRead(timeoutMs))
        return state;
    const QByteArray data = asker.receiveDatagram().data();
    for (const OscTimedMessages& group : ReadOscPacket(data.constData(), data.size()).groups) {
        for (const OscMessage& m : group.messages) {
            if (m.arguments.empty())
                continue;
            const OscArgument& value = m.arguments.front();
            state[m.address] = value.type == 'f'   ? std::to_string(value.f)
                               : value.type == 's' ? value.s
                                                   : std::to_string(value.i);
        }
    }
    return state;
}

bool waitAnswering(quint16 port) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        if (!askState(port, 500).empty())
            return true;
    }
    return false;
}

// A plain socket for the sending threads, bound to a loopback address of its own.
struct Sender {
    explicit Sender(const char* from = "127.0.0.1") {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    ~Sender() { ::close(fd); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    void send(const QByteArray& packet, quint16 port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, packet.constData(), static_cast<size_t>(packet.size()), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    int fd = -1;
};

// 64 KB or so of "/kelvor/lamps" messages in one bundle.
QByteArray heavyBundle(std::uint64_t tag, int value) {
    QList<QByteArray> elements;
    const QByteArray lamps = intMessage("/kelvor/lamps", value);
    for (int size = 16; size + 4 + lamps.size() <= 65000; size += 4 + lamps.size())
        elements.push_back(lamps);
    return bundle(tag, elements);
}

std::uint64_t tagIn(qint64 ms) {
    return timeTag(QDateTime::currentMSecsSinceEpoch() + ms);
}

// Broken packets of the kinds the fuzzer finds: random bytes, valid packets with bytes
// changed or cut short, patterns left open, sizes past the end, bundles nested deep, blobs
// claiming more than is there, wrong types and values.
std::vector<QByteArray> brokenPackets(std::mt19937& random) {
    std::vector<QByteArray> packets;
    auto bytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(random() & 0xff);
        return b;
    };
    const std::vector<QByteArray> valid{
        intMessage("/kelvor/panel/1/YellowLight1", 1),
        floatMessage("/kelvor/panel/6/SmallKnob_Middle", 0.5f),
        stringMessage("/kelvor/circles", "cw,ccw"),
        intMessage("/kelvor/panel/*/Lever?", 3),
        bundle(1, {intMessage("/kelvor/panel/2/Lever1", 2), intMessage("/kelvor/lamps", 1)}),
    };
    for (int i = 0; i < 64; ++i)
        packets.push_back(bytes(static_cast<int>(random() % 1500)));
    for (int i = 0; i < 128; ++i) {
        QByteArray changed = valid[i % valid.size()];
        for (int n = 0; n < 1 + i % 4; ++n)
            changed[static_cast<int>(random() % changed.size())] = static_cast<char>(random());
        packets.push_back(changed);
        packets.push_back(valid[i % valid.size()].left(static_cast<int>(random() % 24)));
    }
    for (const char* pattern :
         {"/kelvor/panel/6/YellowLight_TopLe[!", "/kelvor/panel/[1-6/show", "/kelvor/{lamps",
          "/kelvor/panel/*/Yellow{Light1,", "/kelvor/panel/[]/show", "/kelvor/panel/6/[!-]",
          "/kelvor/panel/6/Lever_Left}"})
        packets.push_back(intMessage(pattern, 1));
    packets.push_back(message(QByteArray(300, 'a').prepend('/'), ",i", int32(1)));
    QByteArray nested = intMessage("/kelvor/panel/1/YellowLight2", 1);
    for (int depth = 0; depth < 40; ++depth)
        nested = bundle(1, {nested});
    packets.push_back(nested);
    packets.push_back(string("#bundle") + int64(1) + int32(100000) + valid[0]);
    packets.push_back(string("#bundle") + int64(1) + int32(-8) + valid[0]);
    packets.push_back(message("/kelvor/panel/1/YellowLight1", ",b", int32(0x7fffffff)));
    packets.push_back(message("/kelvor/panel/2/Lever1", ",f", float32(NAN)));
    packets.push_back(message("/kelvor/panel/2/Lever1", ",d", float64(INFINITY)));
    packets.push_back(message("/kelvor/panel/2/Lever1", ",i", int32(8)));
    packets.push_back(message("/kelvor/lamps", ",s", string("perhaps")));
    packets.push_back(message("/kelvor/panel/1/YellowLight1", ",iiiiiiii"));
    packets.push_back(message("/kelvor/state"));
    return packets;
}

// The mix, as one thread sending in ticks of 10 ms until told to stop.
void sendMix(quint16 port, const std::atomic<bool>& stop) {
    const QByteArray kinds = qEnvironmentVariable("KELVOR_MIX_KINDS", "1234").toLatin1();
    std::mt19937 random(23);
    const std::vector<QByteArray> broken = brokenPackets(random);
    Sender main;
    std::vector<std::unique_ptr<Sender>> others;
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6",
                             "127.0.0.7", "127.0.0.8", "127.0.0.9"})
        others.push_back(std::make_unique<Sender>(from));
    const QByteArray now[] = {heavyBundle(1, 0), heavyBundle(1, 1)};
    const QByteArray lamps[] = {"/kelvor/panel/1/YellowLight1", "/kelvor/panel/3/YellowLight2",
                                "/kelvor/panel/6/YellowLight_TopLeft"};
    QElapsedTimer pace;
    pace.start();
    QByteArray later;
    qint64 laterMadeAt = -1;
    for (int tick = 0; !stop; ++tick) {
        // Row 2: a hundred immediate 64 KB bundles a second.
        if (kinds.contains('2'))
            main.send(now[tick % 2], port);
        // Row 1: for two seconds in every twenty, five 64 KB bundles a day ahead every tick.
        if (kinds.contains('1') && tick % 2000 < 200) {
            if (laterMadeAt < 0 || pace.elapsed() - laterMadeAt > 1000) {
                later = heavyBundle(tagIn(23LL * 3600 * 1000), 1);
                laterMadeAt = pace.elapsed();
            }
            for (int i = 0; i < 5; ++i)
                main.send(later, port);
        }
        // Row 3: small bundles from eight addresses, due from a second to a day ahead.
        for (const auto& other : others) {
            if (!kinds.contains('3'))
                break;
            const qint64 ahead = 1000 + static_cast<qint64>(random() % (23LL * 3600 * 1000));
            other->send(bundle(tagIn(ahead),
                               {intMessage(lamps[random() % 3], static_cast<int>(random() % 2))}),
                        port);
        }
        // Broken packets, ten a tick.
        for (int i = 0; i < 10 && kinds.contains('4'); ++i)
            main.send(broken[random() % broken.size()], port);
        while (!stop && pace.elapsed() < (tick + 1) * 10LL)
            QThread::usleep(500);
    }
}

void mix(int seconds) {
    const quint16 port = freePort();
    QProcess console;
    startConsole(console, {QStringLiteral("--osc"), QString::number(port), QStringLiteral("--show"),
                           QStringLiteral("all"), QStringLiteral("--lights")});
    if (!waitAnswering(port)) {
        std::printf("mix: the console did not answer\n");
        return;
    }
    const qint64 pid = console.processId();
    pause(5000);
    const long idle = statusKb(pid, "VmRSS:");
    std::printf("mix: %d s; resident memory at rest %.1f MB\n", seconds, idle / 1024.0);
    std::fflush(stdout);
    std::atomic<bool> stopSending{false};
    QThread* sender = QThread::create([&] { sendMix(port, stopSending); });
    const SocketCounts before = socketCounts(port);
    const double cpuBefore = cpuSeconds(pid);
    sender->start();
    long peak = idle;
    QElapsedTimer clock;
    clock.start();
    for (int second = 1; second <= seconds && console.state() == QProcess::Running; ++second) {
        waitUntil([&] { return clock.elapsed() >= second * 1000LL; }, 2000);
        const long now = statusKb(pid, "VmRSS:");
        peak = std::max(peak, now);
        if (second % 60 == 0) {
            std::printf("mix: %3d s resident %.1f MB, peak so far %.1f MB\n", second, now / 1024.0,
                        peak / 1024.0);
            std::fflush(stdout);
        }
    }
    stopSending = true;
    sender->wait();
    delete sender;
    const double cpu = cpuSeconds(pid) - cpuBefore;
    const SocketCounts after = socketCounts(port);
    pause(3000);
    const bool answers = !askState(port, 2000).empty();
    const long end = statusKb(pid, "VmRSS:");
    const long highWater = statusKb(pid, "VmHWM:");
    std::printf(
        "mix: resident memory at rest %.1f MB, peak %.1f MB (+%.1f), at the end %.1f MB (+%.1f); "
        "the system's high-water mark %.1f MB; %s\n",
        idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0, end / 1024.0, (end - idle) / 1024.0,
        highWater / 1024.0,
        peak - idle <= 20 * 1024 ? "within 20 MB of rest" : "MORE than 20 MB above rest");
    std::printf(
        "mix: console processor %.0f%% of one core; datagrams the socket dropped %ld; "
        "still running %s, answering %s\n",
        100.0 * cpu / seconds, after.drops - before.drops,
        console.state() == QProcess::Running ? "yes" : "NO", answers ? "yes" : "NO");
    stop(console);
}

bool sharedAddress(const std::string& address) {
    return address.find("/show") == std::string::npos &&
           (address.size() < 4 || address.compare(address.size() - 4, 4, "/hum") != 0);
}

std::map<std::string, std::string> sharedState(quint16 port) {
    std::map<std::string, std::string> state = askState(port);
    std::erase_if(state, [](const auto& entry) { return !sharedAddress(entry.first); });
    return state;
}

void follow(int changes) {
    const quint16 leaderPort = freePort();
    const quint16 followerPort = freePort();
    QProcess leader;
    QProcess follower;
    startConsole(leader, {QStringLiteral("--osc"), QString::number(leaderPort)},
                 QStringLiteral("leader"));
    startConsole(follower,
                 {QStringLiteral("--osc"), QString::number(followerPort),
                  QStringLiteral("--osc-follow"), QStringLiteral("127.0.0.1:%1").arg(leaderPort)},
                 QStringLiteral("follower"));
    if (!waitAnswering(leaderPort) || !waitAnswering(followerPort)) {
        std::printf("follow: the consoles did not answer\n");
        return;
    }
    waitUntil([&] { return sharedState(followerPort) == sharedState(leaderPort); }, 20000);
    std::vector<std::string> lamps;
    std::vector<std::string> levers;
    std::vector<std::string> knobs;
    for (const auto& [address, value] : sharedState(leaderPort)) {
        if (address.find("YellowLight") != std::string::npos)
            lamps.push_back(address);
        else if (address.find("Lever") != std::string::npos)
            levers.push_back(address);
        else if (address.find("Knob") != std::string::npos)
            knobs.push_back(address);
    }
    std::mt19937 random(6);
    QUdpSocket cue;
    QElapsedTimer clock;
    clock.start();
    std::vector<double> delays;
    std::vector<std::string> slow;
    const long leaderDropsBefore = processDrops(leader.processId());
    const long followerDropsBefore = processDrops(follower.processId());
    int equalAtCheck = 0;
    int late = 0;
    for (int i = 0; i < changes; ++i) {
        const std::map<std::string, std::string> before = sharedState(leaderPort);
        std::string address;
        QByteArray packet;
        switch (i % 4) {
            case 0:
            case 1: {
                address = lamps[random() % lamps.size()];
                packet = intMessage(QByteArray::fromStdString(address),
                                    before.at(address) == "1" ? 0 : 1);
                break;
            }
            case 2: {
                address = levers[random() % levers.size()];
                packet = intMessage(QByteArray::fromStdString(address),
                                    (std::stoi(before.at(address)) + 1 + random() % 7) % 8);
                break;
            }
            default: {
                address = knobs[random() % knobs.size()];
                packet = floatMessage(QByteArray::fromStdString(address),
                                      std::stof(before.at(address)) < 0.5f ? 0.8f : 0.2f);
            }
        }
        const qint64 sentAt = clock.nsecsElapsed();
        cue.writeDatagram(packet, QHostAddress::LocalHost, leaderPort);
        // The leader's value once it has taken the change, then the follower's.
        std::string wanted;
        waitUntil(
            [&] {
                const auto now = askState(leaderPort, 200);
                if (now.count(address) && now.at(address) != before.at(address))
                    wanted = now.at(address);
                return !wanted.empty();
            },
            1000);
        qint64 equalAt = -1;
        // Of the follower's answers meanwhile: those still showing another value, and the
        // requests it left unanswered.
        int otherValue = 0;
        int unanswered = 0;
        waitUntil(
            [&] {
                const auto now = askState(followerPort, 200);
                if (now.count(address) && now.at(address) == wanted)
                    equalAt = clock.nsecsElapsed();
                else if (now.empty())
                    ++unanswered;
                else
                    ++otherValue;
                return equalAt >= 0;
            },
            2000);
        if (equalAt < 0)
            ++late;
        else
            delays.push_back((equalAt - sentAt) / 1e6);
        if (equalAt < 0 || equalAt - sentAt > 200'000'000) {
            char line[320];
            std::snprintf(line, sizeof line,
                          "change %d at %.3f s, %s: %.1f ms (follower answered %d times with "
                          "another value, left %d requests unanswered)",
                          i, sentAt / 1e9, address.c_str(),
                          equalAt < 0 ? -1.0 : (equalAt - sentAt) / 1e6, otherValue, unanswered);
            slow.push_back(line);
        }
        // The check 200 ms after the change: the follower had shown it by then, and every shared
        // control is equal.
        if (equalAt >= 0 && equalAt - sentAt <= 200'000'000) {
            waitUntil([&] { return clock.nsecsElapsed() - sentAt >= 200'000'000; }, 300);
            equalAtCheck += sharedState(followerPort) == sharedState(leaderPort);
        }
    }
    std::sort(delays.begin(), delays.end());
    auto at = [&](double share) {
        return delays.empty() ? 0.0
                              : delays[std::min(delays.size() - 1,
                                                static_cast<size_t>(share * delays.size()))];
    };
    std::printf(
        "follow: %d changes (lamps, levers, knobs); leader's send to the follower showing it: "
        "median %.1f ms, 90th %.1f ms, 99th %.1f ms, max %.1f ms; not shown within 2 s: %d\n",
        changes, at(0.5), at(0.9), at(0.99), delays.empty() ? 0.0 : delays.back(), late);
    const auto inTime =
        std::count_if(delays.begin(), delays.end(), [](double delay) { return delay <= 200.0; });
    std::printf(
        "follow: shown within 200 ms: %ld of %d; every shared control equal at the check "
        "200 ms after the change: %d of %d\n",
        static_cast<long>(inTime), changes, equalAtCheck, changes);
    for (const std::string& line : slow)
        std::printf("follow: late: %s\n", line.c_str());
    std::printf("follow: datagrams the system dropped meanwhile: leader %ld, follower %ld\n",
                processDrops(leader.processId()) - leaderDropsBefore,
                processDrops(follower.processId()) - followerDropsBefore);
    stop(follower);
    stop(leader);
}

struct Round {
    double perSecond = 0;
    double cpuMicroseconds = 0;
    double takenShare = 0;
};

// One receiver flooded with the same small messages as fast as one thread sends them; done
// when the sender has finished and the receiving socket holds nothing more.
Round flood(qint64 pid, quint16 port, int messages) {
    std::vector<QByteArray> packets;
    for (const char* lamp : {"YellowLight1", "YellowLight2", "YellowLight3"}) {
        for (int value : {0, 1})
            packets.push_back(intMessage("/kelvor/panel/1/" + QByteArray(lamp), value));
    }
    const SocketCounts before = socketCounts(port);
    const double cpuBefore = cpuSeconds(pid);
    std::atomic<bool> sent{false};
    QElapsedTimer clock;
    clock.start();
    QThread* sender = QThread::create([&] {
        Sender socket;
        for (int i = 0; i < messages; ++i)
            socket.send(packets[i % packets.size()], port);
        sent = true;
    });
    sender->start();
    waitUntil([&] { return sent && socketCounts(port).waiting == 0; }, 120000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(pid) - cpuBefore;
    sender->wait();
    delete sender;
    const double taken = messages - static_cast<double>(socketCounts(port).drops - before.drops);
    return {taken / seconds, cpu / taken * 1e6, taken / messages};
}

void versus(int messages, int rounds) {
    const quint16 consolePort = freePort();
    const quint16 dumpPort = freePort();
    QProcess console;
    startConsole(console, {QStringLiteral("--osc"), QString::number(consolePort)});
    QProcess dump;
    dump.setStandardOutputFile(QProcess::nullDevice());
    dump.start(QStringLiteral("oscdump"), {QString::number(dumpPort)});
    if (!dump.waitForStarted(5000) || !waitAnswering(consolePort)) {
        std::printf("versus: oscdump (liblo-tools) or the console did not start\n");
        return;
    }
    pause(1000);
    std::vector<Round> ours;
    std::vector<Round> theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(flood(console.processId(), consolePort, messages));
        pause(500);
        theirs.push_back(flood(dump.processId(), dumpPort, messages));
        pause(500);
        std::printf(
            "versus round %d: console %.0f/s %.2f us (%.0f%% taken), oscdump %.0f/s "
            "%.2f us (%.0f%% taken)\n",
            round + 1, ours.back().perSecond, ours.back().cpuMicroseconds,
            100 * ours.back().takenShare, theirs.back().perSecond, theirs.back().cpuMicroseconds,
            100 * theirs.back().takenShare);
        std::fflush(stdout);
    }
    auto median = [](std::vector<Round> all, double Round::*field) {
        std::sort(all.begin(), all.end(),
                  [field](const Round& a, const Round& b) { return a.*field < b.*field; });
        return all[all.size() / 2].*field;
    };
    std::printf(
        "versus (%d messages, %d rounds, medians): console %.0f messages/s at %.2f us processor "
        "each; oscdump %.0f messages/s at %.2f us each\n",
        messages, rounds, median(ours, &Round::perSecond), median(ours, &Round::cpuMicroseconds),
        median(theirs, &Round::perSecond), median(theirs, &Round::cpuMicroseconds));
    stop(console);
    dump.kill();
    dump.waitForFinished(5000);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const std::string part = argc > 1 ? argv[1] : "";
    auto number = [&](int index, int fallback) {
        return argc > index ? std::atoi(argv[index]) : fallback;
    };
    if (part == "mix")
        mix(number(2, 600));
    else if (part == "follow")
        follow(number(2, 300));
    else if (part == "versus")
        versus(number(2, 200000), number(3, 3));
    else
        std::fprintf(stderr,
                     "usage: bench_oscpeers mix [SECONDS] | follow [CHANGES] | "
                     "versus [MESSAGES [ROUNDS]]\n");
    return 0;
}
