// Show control under load, on the real console offscreen with a real loopback socket:
//   messages per second taken while a second thread floods valid messages as fast as it can,
//   the processor time per message (user and system of the whole process, sender included),
//   and the time from a message's sending to the lamp's pixels painted (frame wait included).
//
//   QT_QPA_PLATFORM=offscreen bench_osc [MESSAGES]
#include "controls/Yellow.h"
#include "panels/Layout.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/WinControl.h"
#include "remote/RemoteControl.h"
#include "shell/Console.h"
#include "shell/Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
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
    throughput(remote, messages);
    latency(remote);
    return 0;
}
