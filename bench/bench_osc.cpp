// Show control under load, on the real console offscreen with a real loopback socket:
//   messages per second taken while a second thread floods valid messages as fast as it can,
//   the processor time per message (user and system of the whole process, sender included),
//   the time from a message's sending to the lamp's pixels painted (frame wait included),
//   under a heavy flood (a hundred 64 KB bundles a second) the delay from a click on a lever to
//   its pixels, the delay from sending each state request to its answer and the share lost, and
//   the bundles taken a second, and the resident memory
//   before and after a flood of 64 KB bundles timed a day ahead.
//
//   QT_QPA_PLATFORM=offscreen bench_osc [MESSAGES [flood|latency|heavy|timed|all [BUFFER]]]
// Without a second argument (or with "all") every part runs, one after the other. BUFFER asks
// the system for that receive buffer (in bytes, as the socket option takes it) in place of the
// console's own.
#include "controls/Lever.h"
#include "controls/Yellow.h"
#include "panels/Layout.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/WinControl.h"
#include "remote/RemoteControl.h"
#include "shell/Console.h"
#include "shell/Main.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

QByteArray lampMessage(const QByteArray& address, int value) {
    QByteArray bytes = address;
    bytes.append('\0');
    while (bytes.size() % 4)
        bytes.append('\0');
    bytes += QByteArray(",i\0\0", 4);
    QByteArray argument(4, '\0');
    qToBigEndian<qint32>(value, argument.data());
    return bytes + argument;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

void waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void throughput(RemoteControl& remote, int messages) {
    const quint16 port = remote.port();
    std::vector<QByteArray> packets;
    for (const char* lamp : {"YellowLight1", "YellowLight2", "YellowLight3"}) {
        for (int value : {0, 1})
            packets.push_back(lampMessage("/kelvor/panel/1/" + QByteArray(lamp), value));
    }
    std::atomic<bool> sent{false};
    const std::uint64_t before = remote.packetsTaken();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QThread* sender = QThread::create([&] {
        QUdpSocket socket;
        for (int i = 0; i < messages; ++i)
            socket.writeDatagram(packets[i % packets.size()], QHostAddress::LocalHost, port);
        sent = true;
    });
    sender->start();
    // Done when the sender has finished and nothing more came for a while.
    std::uint64_t seen = 0;
    qint64 quietSince = 0;
    waitUntil(
        [&] {
            const std::uint64_t now = remote.packetsTaken();
            if (now != seen) {
                seen = now;
                quietSince = clock.elapsed();
            }
            return sent && clock.elapsed() - quietSince > 200;
        },
        120000);
    const double seconds = (quietSince > 0 ? quietSince : clock.elapsed()) / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    sender->wait();
    delete sender;
    const double taken = static_cast<double>(remote.packetsTaken() - before);
    std::printf(
        "flood: %d sent, %.0f taken (%.1f%%; UDP drops the rest), receive buffer %d bytes\n",
        messages, taken, 100.0 * taken / messages, remote.receiveBufferSize());
    std::printf("messages per second taken: %.0f\n", taken / seconds);
    std::printf("processor time per message taken: %.2f us (whole process, sender included)\n",
                cpu / taken * 1e6);
}

void latency(RemoteControl& remote) {
    TPanelFrame* panel = PanelByNumber(1);
    panel->Show();
    auto* lamp = LayoutControl<TYellowLight>(panel, QStringLiteral("YellowLight4"));
    const QRect lampRect = lamp->BoundsRect();
    qint64 paintedAt = -1;
    QElapsedTimer clock;
    clock.start();
    TWinControl::PaintObserver = [&](TWinControl* control, const QRect& rect) {
        if (control == panel && rect.intersects(lampRect))
            paintedAt = clock.nsecsElapsed();
    };
    QUdpSocket socket;
    std::vector<double> samples;
    for (int i = 0; i < 60; ++i) {
        const int value = (i + 1) % 2;
        paintedAt = -1;
        const qint64 sentAt = clock.nsecsElapsed();
        socket.writeDatagram(lampMessage("/kelvor/panel/1/YellowLight4", value),
                             QHostAddress::LocalHost, remote.port());
        waitUntil([&] { return paintedAt >= 0 && int(lamp->LightSwitch()) == value; }, 2000);
        if (paintedAt >= 0)
            samples.push_back((paintedAt - sentAt) / 1e6);
        // Let the next message arrive at a random point of the frame, as real ones do.
        waitUntil([] { return false; }, 3 + i % 13);
    }
    TWinControl::PaintObserver = nullptr;
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return;
    std::printf(
        "sent to lamp painted: median %.1f ms, 90th %.1f ms, max %.1f ms (%zu samples; "
        "a frame is %d ms)\n",
        samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back(),
        samples.size(), RemoteControl::FrameMs);
}

// A bundle of 64 KB or so of "/kelvor/lamps" messages, due at the time tag.
QByteArray heavyBundle(std::uint64_t timeTag, int value) {
    QByteArray bytes("#bundle\0", 8);
    QByteArray tag(8, '\0');
    qToBigEndian<quint64>(timeTag, tag.data());
    bytes += tag;
    const QByteArray message = lampMessage("/kelvor/lamps", value);
    QByteArray size(4, '\0');
    qToBigEndian<qint32>(static_cast<qint32>(message.size()), size.data());
    while (bytes.size() + size.size() + message.size() <= 65000)
        bytes += size + message;
    return bytes;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// A hundred immediate 64 KB bundles a second from a second thread; meanwhile a click on a
// lever every 200 ms, timed to its pixels, and a state request every 50 ms, each from a socket
// of its own so that its answer is known, timed from its sending to its answer's arrival.
void heavyFlood(RemoteControl& remote) {
    TPanelFrame* panel = PanelByNumber(2);
    panel->Show();
    auto* lever = LayoutControl<TLever>(panel, QStringLiteral("Lever1"));
    const QRect leverRect = lever->BoundsRect();
    QElapsedTimer clock;
    clock.start();
    qint64 paintedAt = -1;
    TWinControl::PaintObserver = [&](TWinControl* control, const QRect& rect) {
        if (control == panel && rect.intersects(leverRect))
            paintedAt = clock.nsecsElapsed();
    };
    std::atomic<bool> stop{false};
    const quint16 port = remote.port();
    QThread* sender = QThread::create([&] {
        QUdpSocket socket;
        const QByteArray packets[] = {heavyBundle(1, 0), heavyBundle(1, 1)};
        QElapsedTimer pace;
        pace.start();
        for (int i = 0; !stop; ++i) {
            socket.writeDatagram(packets[i % 2], QHostAddress::LocalHost, port);
            while (!stop && pace.elapsed() < (i + 1) * 10)
                QThread::usleep(500);
        }
    });
    sender->start();
    waitUntil([] { return false; }, 500);
    const std::uint64_t takenBefore = remote.packetsTaken();
    const qint64 floodFrom = clock.elapsed();

    struct Request {
        std::unique_ptr<QUdpSocket> socket;
        qint64 sentNs = 0;
        qint64 answeredNs = -1;
    };
    std::vector<Request> requests;
    auto collect = [&] {
        for (Request& request : requests) {
            if (request.answeredNs < 0 && request.socket->hasPendingDatagrams())
                request.answeredNs = clock.nsecsElapsed();
        }
    };
    std::vector<double> clicks;
    constexpr int rounds = 15;
    for (int round = 0; round < rounds; ++round) {
        // The press goes through the event loop as a user's does, behind whatever waits.
        paintedAt = -1;
        const qint64 clickedAt = clock.nsecsElapsed();
        QMetaObject::invokeMethod(
            qApp,
            [lever] {
                lever->MouseDown(TMouseButton::mbLeft, 0, lever->Width() / 2, lever->Height() / 4);
            },
            Qt::QueuedConnection);
        waitUntil(
            [&] {
                collect();
                return paintedAt >= 0;
            },
            3000);
        if (paintedAt >= 0)
            clicks.push_back((paintedAt - clickedAt) / 1e6);
        for (int i = 0; i < 4; ++i) {
            Request request{std::make_unique<QUdpSocket>()};
            request.socket->bind(QHostAddress::LocalHost, 0);
            const QByteArray state("/kelvor/state\0\0\0,\0\0\0", 20);
            request.sentNs = clock.nsecsElapsed();
            request.socket->writeDatagram(state, QHostAddress::LocalHost, port);
            requests.push_back(std::move(request));
            const qint64 next = requests.back().sentNs + 50'000'000;
            waitUntil(
                [&] {
                    collect();
                    return clock.nsecsElapsed() >= next;
                },
                60);
        }
    }
    // An answer later than two seconds counts as lost.
    const qint64 lastSent = requests.back().sentNs;
    waitUntil(
        [&] {
            collect();
            return clock.nsecsElapsed() - lastSent > 2'000'000'000;
        },
        2500);
    const double floodSeconds = (clock.elapsed() - floodFrom) / 1000.0;
    const std::uint64_t taken = remote.packetsTaken() - takenBefore;
    stop = true;
    sender->wait();
    delete sender;
    TWinControl::PaintObserver = nullptr;

    std::printf(
        "heavy flood (100 x 64 KB bundles/s), receive buffer %d bytes: %.1f bundles "
        "taken a second\n",
        remote.receiveBufferSize(), static_cast<double>(taken) / floodSeconds);
    std::sort(clicks.begin(), clicks.end());
    if (clicks.empty()) {
        std::printf("heavy flood: no click reached the pixels within 3 s\n");
    } else {
        std::printf(
            "heavy flood: click to lever pixels median %.1f ms, 90th %.1f ms, max %.1f ms "
            "(%zu of %d clicks shown within 3 s)\n",
            clicks[clicks.size() / 2], clicks[clicks.size() * 9 / 10], clicks.back(), clicks.size(),
            rounds);
    }
    std::vector<double> delays;
    int inTime = 0;
    for (const Request& request : requests) {
        if (request.answeredNs < 0)
            continue;
        delays.push_back((request.answeredNs - request.sentNs) / 1e6);
        inTime += delays.back() <= 100.0;
    }
    std::sort(delays.begin(), delays.end());
    const auto asked = static_cast<double>(requests.size());
    std::printf(
        "heavy flood: state requests %zu; answered %.0f%% (within 100 ms of sending %.0f%%), "
        "send to answer median %.1f ms, 90th %.1f ms, max %.1f ms; lost %.0f%%\n",
        requests.size(), 100.0 * delays.size() / asked, 100.0 * inTime / asked,
        delays.empty() ? 0.0 : delays[delays.size() / 2],
        delays.empty() ? 0.0 : delays[delays.size() * 9 / 10], delays.empty() ? 0.0 : delays.back(),
        100.0 * (asked - delays.size()) / asked);
    // Let the backlog drain before the next measurement.
    waitUntil([] { return false; }, 2000);
}

// 1024 bundles of 64 KB timed 23 hours ahead, sent in about two seconds.
void timedFlood(RemoteControl& remote) {
    waitUntil([] { return false; }, 500);
    const long before = residentKb();
    const std::uint64_t later =
        (static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch() + 23 * 3600) + 2208988800u)
        << 32;
    const QByteArray packet = heavyBundle(later, 1);
    const std::uint64_t takenBefore = remote.packetsTaken();
    QUdpSocket socket;
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < 1024; ++i) {
        socket.writeDatagram(packet, QHostAddress::LocalHost, remote.port());
        // Two milliseconds a bundle, with the window's loop running meanwhile.
        waitUntil([&] { return pace.elapsed() >= (i + 1) * 2; }, 5);
    }
    waitUntil([] { return false; }, 3000);
    const long after = residentKb();
    std::printf(
        "timed flood (1024 x 64 KB bundles a day ahead): %llu taken, resident memory "
        "%ld MB before, %ld MB after (+%ld MB)\n",
        static_cast<unsigned long long>(remote.packetsTaken() - takenBefore), before / 1024,
        after / 1024, (after - before) / 1024);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 200000;
    QApplication app(argc, argv);
    TApplication application;
    CreateConsoleForms();
    MainForm->Show();
    RemoteOptions options;
    options.listen = true;
    RemoteControl remote(options, AllPanels(), {}, ProblemLog([](const std::string&) {}));
    QString error;
    if (!remote.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The receive buffer to ask for instead of the console's own, for comparing.
    if (argc > 3)
        remote.setReceiveBuffer(std::atoi(argv[3]));
    const std::string part = argc > 2 ? argv[2] : "";
    if (part.empty() || part == "all" || part == "flood")
        throughput(remote, messages);
    if (part.empty() || part == "all" || part == "latency")
        latency(remote);
    if (part.empty() || part == "all" || part == "heavy")
        heavyFlood(remote);
    if (part.empty() || part == "all" || part == "timed")
        timedFlood(remote);
    return 0;
}
