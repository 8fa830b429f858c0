// The browser tab measured: how long a change takes to reach the browser's pixels (median and
// 90th percentile) with one and with five browsers watching, the program's CPU while five
// browsers watch the light show, and the bytes a browser receives a second during it. The
// program runs under the X display given; the browsers are Chromium without a screen; every
// packet and page stays on the loopback interface.
#include "tests/support/HeadlessBrowser.h"
#include "tests/support/OscBytes.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <unistd.h>
#include <algorithm>
#include <cstdio>

namespace {

quint16 freeTcpPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

QByteArray oscInt(const QByteArray& address, int value) {
    return OscBytes::string(address) + OscBytes::string(",i") + OscBytes::int32(value);
}

// The program's CPU time so far, in seconds (user and system).
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Watches one pixel of the page's picture: the time (the system clock's milliseconds) at which
// a drawn piece first shows it lit or dark as asked, and the bytes of picture received.
const char* const PageProbe = R"(
(() => {
  const c = document.getElementById('console').getContext('2d');
  const draw = c.drawImage.bind(c);
  kelvor.watch = null;
  kelvor.bytes = 0;
  kelvor.socket.addEventListener('message', e => {
    if (typeof e.data !== 'string') kelvor.bytes += e.data.byteLength;
  });
  c.drawImage = function (...a) {
    draw(...a);
    const w = kelvor.watch;
    if (w && !w.at) {
      const d = c.getImageData(w.x, w.y, 1, 1).data;
      if ((d[0] + d[1] > 400) === w.lit) w.at = Date.now();
    }
  };
  return true;
})())";

struct Figures {
    double median = 0;
    double p90 = 0;
};

Figures percentiles(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 9 / 10)]};
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int changes = argc > 1 ? std::atoi(argv[1]) : 30;
    const int watchSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const quint16 webPort = freeTcpPort();
    const quint16 oscPort = freeUdpPort();
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(KELVOR_BINARY),
                  {QStringLiteral("--show"), QStringLiteral("6"), QStringLiteral("--web"),
                   QString::number(webPort), QStringLiteral("--osc"), QString::number(oscPort)});
    static const QRegularExpression line(QStringLiteral("token=([0-9a-f]{32})"));
    QString said;
    QElapsedTimer started;
    started.start();
    while (!line.match(said).hasMatch() && started.elapsed() < 20000) {
        program.waitForReadyRead(100);
        said += QString::fromLocal8Bit(program.readAllStandardOutput());
    }
    if (!line.match(said).hasMatch()) {
        std::fprintf(stderr, "bench_web: the program printed no address\n");
        return 1;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/?token=%2")
                            .arg(webPort)
                            .arg(line.match(said).captured(1));
    HeadlessBrowser browser;
    QString error;
    if (!browser.Start(&error)) {
        std::fprintf(stderr, "bench_web: %s\n", qPrintable(error));
        return 1;
    }
    QUdpSocket osc;
    auto sendOsc = [&](const QByteArray& address, int value) {
        osc.writeDatagram(oscInt(address, value), QHostAddress::LocalHost, oscPort);
    };
    std::vector<QString> tabs;
    auto openTabs = [&](int count) {
        while (static_cast<int>(tabs.size()) < count) {
            const QString tab = browser.OpenTab(url);
            (void)QTest::qWaitFor(
                [&] { return browser.Evaluate(tab, QStringLiteral("kelvor.pieces")).toInt() > 0; },
                10000);
            browser.Evaluate(tab, QString::fromLatin1(PageProbe));
            tabs.push_back(tab);
        }
    };
    // Panel Six's first lamp, in the picture.
    const QString lampPixel = QStringLiteral(
        "(() => { const p = kelvor.panelToPicture(6, 198.5, 112.5); return [Math.floor(p[0]), "
        "Math.floor(p[1])]; })()");

    std::printf(
        "bench_web: %d changes of a lamp sent by OSC, the time until a browser's pixel shows it\n",
        changes);
    for (int count : {1, 5}) {
        openTabs(count);
        const QJsonArray at = browser.Evaluate(tabs.front(), lampPixel).toArray();
        std::vector<double> delays;
        // A program that stops showing changes would keep the benchmark waiting out every
        // change's time: it is named and the benchmark ends.
        int unseenInARow = 0;
        for (int i = 0; i < changes; ++i) {
            const bool lit = i % 2 == 0;
            for (const QString& tab : tabs) {
                browser.Evaluate(tab,
                                 QStringLiteral("kelvor.watch = {x: %1, y: %2, lit: %3, at: 0}")
                                     .arg(at.at(0).toInt())
                                     .arg(at.at(1).toInt())
                                     .arg(lit ? "true" : "false"));
            }
            const qint64 sent = QDateTime::currentMSecsSinceEpoch();
            sendOsc("/kelvor/panel/6/YellowLight_TopLeft", lit ? 1 : 0);
            for (const QString& tab : tabs) {
                double when = 0;
                (void)QTest::qWaitFor(
                    [&] {
                        when = browser.Evaluate(tab, QStringLiteral("kelvor.watch.at")).toDouble();
                        return when > 0;
                    },
                    5000);
                if (when > 0)
                    delays.push_back(when - double(sent));
                unseenInARow = when > 0 ? 0 : unseenInARow + 1;
            }
            if (unseenInARow >= 3 * count) {
                std::fprintf(stderr,
                             "bench_web: the last three changes reached no browser's pixels "
                             "(change %d of %d): the program stopped showing them\n",
                             i + 1, changes);
                program.kill();
                return 1;
            }
        }
        const Figures figures = percentiles(delays);
        std::printf("  %d browser%s: median %.0f ms, p90 %.0f ms (%zu of %d seen)\n", count,
                    count == 1 ? "" : "s", figures.median, figures.p90, delays.size(),
                    changes * count);
    }

    // The light show with five browsers watching.
    sendOsc("/kelvor/lights", 1);
    QTest::qWait(1000);
    for (const QString& tab : tabs)
        browser.Evaluate(tab, QStringLiteral("kelvor.bytes = 0"));
    const double cpuBefore = cpuSeconds(program.processId());
    QElapsedTimer watched;
    watched.start();
    QTest::qWait(watchSeconds * 1000);
    const double seconds = watched.elapsed() / 1000.0;
    const double cpu = (cpuSeconds(program.processId()) - cpuBefore) / seconds;
    double bytes = 0;
    for (const QString& tab : tabs)
        bytes += browser.Evaluate(tab, QStringLiteral("kelvor.bytes")).toDouble();
    std::printf(
        "bench_web: the light show for %.0f s with %zu browsers: program CPU %.1f %% of a "
        "core, %.1f KiB/s to each browser\n",
        seconds, tabs.size(), cpu * 100, bytes / tabs.size() / seconds / 1024);
    sendOsc("/kelvor/lights", 0);

    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    return 0;
}
